/*
 * Checks window creation, placement, style changes, closing, titles and stock handles in the Win32
 * layer. WindowTest gives each case a hidden window created by MakeRecordingWindow, with the
 * record cleared. Most checks run right after ShowWindow, SetWindowPos or DispatchMessageA and
 * read the record through Only, without pumping. This shows which messages are sent synchronously
 * inside those calls. TearDown destroys the window unless a test already did, then drains and
 * discards whatever is still queued.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <failpoint.h>
#include <win32_host.h>
#include <win32_testing.h>
#include <windows.h>

#include "recording_window.h"

namespace {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        hwnd = MakeRecordingWindow();
        ASSERT_NE(hwnd, nullptr);
        DrainQueue();
        ReceivedMessages().clear();
    }
    void TearDown() override {
        if (IsWindow(hwnd)) DestroyWindow(hwnd);
        DrainQueue();
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    HWND hwnd = nullptr;
};

TEST(AdjustWindowRectTest, FrameDependsOnStyle) {
    struct Case {
        DWORD style;
        RECT expected;
    };
    // Frame widths: the caption style adds 3 on the sides and bottom and 26 on top. The overlapped
    // window adds 8 and 31. A bare popup adds nothing, and a bordered popup adds 3 on every side.
    const Case cases[] = {
        {WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, {-3, -26, 803, 603}},
        {WS_OVERLAPPEDWINDOW, {-8, -31, 808, 608}},
        {WS_POPUP, {0, 0, 800, 600}},
        {WS_POPUP | WS_BORDER, {-3, -3, 803, 603}},
    };
    for (const Case& c : cases) {
        RECT rect{0, 0, 800, 600};
        ASSERT_TRUE(AdjustWindowRect(&rect, c.style, FALSE));
        EXPECT_EQ(rect.left, c.expected.left) << std::hex << c.style;
        EXPECT_EQ(rect.top, c.expected.top) << std::hex << c.style;
        EXPECT_EQ(rect.right, c.expected.right) << std::hex << c.style;
        EXPECT_EQ(rect.bottom, c.expected.bottom) << std::hex << c.style;
    }
}

TEST_F(WindowTest, CreatedHiddenWithClientAreaOfTheOuterSizeLessTheFrame) {
    RECT window{}, client{};
    ASSERT_TRUE(GetWindowRect(hwnd, &window));
    ASSERT_TRUE(GetClientRect(hwnd, &client));
    EXPECT_EQ(window.left, 100);
    EXPECT_EQ(window.top, 100);
    EXPECT_EQ(window.right - window.left, 806);
    EXPECT_EQ(window.bottom - window.top, 629);
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 600);
    EXPECT_EQ(GetWindowLongA(hwnd, GWL_STYLE) & WS_VISIBLE, 0);
    // The record was cleared in SetUp, and nothing has arrived since creation.
    EXPECT_TRUE(ReceivedMessages().empty()) << "creation sends nothing the program relies on";
}

TEST_F(WindowTest, FirstShowSendsSizeAndMoveAtOnceLaterShowsDoNot) {
    // The first show sends WM_SIZE, WM_MOVE and WM_ACTIVATEAPP before returning, and it makes the
    // window the foreground window.
    ShowWindow(hwnd, SW_SHOWDEFAULT);
    auto sizes = Only(WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u) << "sent during ShowWindow, before any pump";
    EXPECT_EQ(sizes[0].wParam, static_cast<WPARAM>(SIZE_RESTORED));
    EXPECT_EQ(LOWORD(sizes[0].lParam), 800);
    EXPECT_EQ(HIWORD(sizes[0].lParam), 600);
    ASSERT_EQ(Only(WM_MOVE).size(), 1u);
    // The client origin is the window position plus the frame: 100+3 = 103 across and 100+26 = 126
    // down.
    EXPECT_EQ(LOWORD(Only(WM_MOVE)[0].lParam), 103) << "client origin";
    EXPECT_EQ(HIWORD(Only(WM_MOVE)[0].lParam), 126);
    ASSERT_EQ(Only(WM_ACTIVATEAPP).size(), 1u);
    EXPECT_EQ(Only(WM_ACTIVATEAPP)[0].wParam, static_cast<WPARAM>(TRUE));
    EXPECT_NE(GetWindowLongA(hwnd, GWL_STYLE) & WS_VISIBLE, 0);
    EXPECT_EQ(GetForegroundWindow(), hwnd);

    ReceivedMessages().clear();
    ShowWindow(hwnd, SW_SHOWDEFAULT);
    // Even after pumping, a show of an already shown window produces no WM_SIZE.
    DrainQueue();
    EXPECT_TRUE(Only(WM_SIZE).empty());
}

TEST_F(WindowTest, SetWindowPosSendsSizeOnlyWhenTheClientSizeChanges) {
    ShowWindow(hwnd, SW_SHOWDEFAULT);
    ReceivedMessages().clear();

    // Same place, same size: nothing is sent.
    SetWindowPos(hwnd, HWND_NOTOPMOST, 100, 100, 806, 629, SWP_SHOWWINDOW);
    EXPECT_TRUE(Only(WM_SIZE).empty());
    EXPECT_TRUE(Only(WM_MOVE).empty());

    // An outer size of 646x509, less 6 across and 29 down, gives a 640x480 client area.
    SetWindowPos(hwnd, HWND_NOTOPMOST, 40, 50, 646, 509, SWP_SHOWWINDOW);
    auto sizes = Only(WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].client.right, 640) << "the procedure already sees the new client size";
    EXPECT_EQ(sizes[0].client.bottom, 480);
    ASSERT_EQ(Only(WM_MOVE).size(), 1u);
    RECT window{};
    GetWindowRect(hwnd, &window);
    EXPECT_EQ(window.left, 40);
    EXPECT_EQ(window.top, 50);
    EXPECT_EQ(window.right, 40 + 646);
}

TEST_F(WindowTest, StyleIsStoredAndRectanglesStayUntilTheNextPlacement) {
    // SetWindowLongA returns the previous style, which here is kWindowedStyle.
    LONG previous = SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_VISIBLE));
    EXPECT_EQ(static_cast<DWORD>(previous), kWindowedStyle);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)), static_cast<DWORD>(WS_POPUP | WS_VISIBLE));
    RECT client{};
    GetClientRect(hwnd, &client);
    // Changing the style alone does not recompute the rectangles. The client area keeps its 800
    // width until the next SetWindowPos.
    EXPECT_EQ(client.right, 800);
    // A popup has no frame: the outer size is the client size.
    SetWindowPos(hwnd, HWND_NOTOPMOST, 0, 0, 800, 600, 0);
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 600);
}

TEST_F(WindowTest, CloseGoesThroughDefWindowProcToDestroyAndPurgesTheQueue) {
    ShowWindow(hwnd, SW_SHOWDEFAULT);
    // The WM_NULL queued behind WM_CLOSE is later dropped because its window is destroyed.
    PostMessageA(hwnd, WM_CLOSE, 0, 0);
    PostMessageA(hwnd, WM_NULL, 0, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    ASSERT_EQ(msg.message, static_cast<UINT>(WM_CLOSE));
    ReceivedMessages().clear();
    DispatchMessageA(&msg);
    ASSERT_EQ(ReceivedMessages().size(), 2u);
    EXPECT_EQ(ReceivedMessages()[0].message, static_cast<UINT>(WM_CLOSE));
    EXPECT_EQ(ReceivedMessages()[1].message, static_cast<UINT>(WM_DESTROY)) << "sent inside DefWindowProcA";
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "messages of a destroyed window are dropped";
    EXPECT_FALSE(DestroyWindow(hwnd));
}

TEST(WindowCreationTest, UnknownClassAndFailPointsGiveNoWindow) {
    RegisterRecordingClass();
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
    FailPointArm("CreateWindowExA", E_FAIL, 1);
    EXPECT_EQ(CreateWindowExA(0, "Recording", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
    FailPointArm("RegisterClassExA", E_FAIL, 1);
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "Another";
    EXPECT_EQ(RegisterClassExA(&wc), 0);
    EXPECT_NE(RegisterClassExA(&wc), 0) << "the point fired once";
    EXPECT_EQ(RegisterClassExA(&wc), 0) << "a class is registered once";
}

TEST_F(WindowTest, TitleIsShownInUtf8) {
    ASSERT_TRUE(SetWindowTextA(hwnd, "\x83\x7a\x83\x56\x83\x4e\x83\x5f\x83\x4c"));
    // A testing hook maps the HWND to its SDL window, and the CP932 title is read back there as
    // UTF-8.
    SDL_Window* sdl = SDL_GetWindowFromID(host::testing_hooks::SdlWindowId(hwnd));
    ASSERT_NE(sdl, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(sdl), reinterpret_cast<const char*>(u8"ホシクダキ"));
    // A handle that names no created window makes SetWindowTextA fail.
    EXPECT_FALSE(SetWindowTextA(reinterpret_cast<HWND>(0x5555), "x"));
}

TEST_F(WindowTest, DesktopSizeIsKnownOnceWindowsExist) {
    // This runs inside the fixture, so a window exists when the desktop size is requested.
    int width = 0, height = 0;
    ASSERT_TRUE(host::GetDesktopSize(&width, &height));
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
}

TEST(StockObjectsTest, TheClassRecordGetsRealHandles) {
    // Null instance, icon, cursor or brush handles would leave gaps in a class record, so each
    // must be non-null.
    EXPECT_NE(GetModuleHandleA(nullptr), nullptr);
    EXPECT_NE(LoadIconA(nullptr, IDI_APPLICATION), nullptr);
    EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
    EXPECT_NE(GetStockObject(WHITE_BRUSH), nullptr);
}

}  // namespace
