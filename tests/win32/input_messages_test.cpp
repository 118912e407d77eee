/*
 * Checks how the host turns SDL events into Win32 window messages and input-sink events. Key
 * scancodes become virtual-key codes with lParam flag bits, and Alt makes system keys. Mouse
 * motion gives client coordinates to the window and relative deltas to the sink. Focus, minimise,
 * move, resize, close and fullscreen presentation arrive as the matching messages. Tests inject
 * events through testing_api, run DrainQueue to dispatch them, then read what the recording window
 * and the sink collected.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <vector>

#include <win32_host.h>
#include <win32_testing.h>
#include <windows.h>

#include "recording_window.h"
#include "testing/events.h"

namespace {

// Function-local static shared by every test; SetUp clears it, and the sink appends in dispatch
// order, which the index checks below rely on.
std::vector<host::InputEvent>& SinkEvents() {
    static std::vector<host::InputEvent> events;
    return events;
}

void RecordSink(const host::InputEvent& event, void*) { SinkEvents().push_back(event); }

// A shown window, with the input sink of DirectInput attached.
class InputMessagesTest : public ::testing::Test {
protected:
    // Drains before clearing so the messages from creating and showing the window are not counted,
    // and attaches the sink only after the clear for the same reason.
    void SetUp() override {
        hwnd = MakeRecordingWindow();
        ASSERT_NE(hwnd, nullptr);
        ShowWindow(hwnd, SW_SHOWDEFAULT);
        DrainQueue();
        ReceivedMessages().clear();
        SinkEvents().clear();
        host::AddInputSink(RecordSink, nullptr);
    }
    void TearDown() override {
        host::RemoveInputSink(RecordSink, nullptr);
        DestroyWindow(hwnd);
        DrainQueue();
    }
    HWND hwnd = nullptr;
};

TEST(VirtualKeyTableTest, KeysOfTheGameAndTheirNeighbours) {
    struct Case {
        SDL_Scancode scancode;
        UINT vk;
    } cases[] = {
        {SDL_SCANCODE_1, 0x31}, {SDL_SCANCODE_0, 0x30},          {SDL_SCANCODE_9, 0x39},
        {SDL_SCANCODE_A, 'A'},  {SDL_SCANCODE_Z, 'Z'},           {SDL_SCANCODE_SPACE, VK_SPACE},
        {SDL_SCANCODE_LEFT, VK_LEFT}, {SDL_SCANCODE_RIGHT, VK_RIGHT}, {SDL_SCANCODE_ESCAPE, VK_ESCAPE},
        {SDL_SCANCODE_KP_1, VK_NUMPAD0 + 1}, {SDL_SCANCODE_F12, VK_F12}, {SDL_SCANCODE_RSHIFT, VK_SHIFT},
    };
    // Uses its own window rather than the fixture's.
    HWND hwnd = MakeRecordingWindow();
    ShowWindow(hwnd, SW_SHOWDEFAULT);
    DrainQueue();
    for (const Case& c : cases) {
        ReceivedMessages().clear();
        testing_api::KeyDown(c.scancode, hwnd);
        DrainQueue();
        auto downs = Only(WM_KEYDOWN);
        ASSERT_EQ(downs.size(), 1u) << SDL_GetScancodeName(c.scancode);
        EXPECT_EQ(downs[0].wParam, c.vk) << SDL_GetScancodeName(c.scancode);
        // This KeyUp stays queued; the next pass clears the record and then drains it together
        // with its KeyDown, which does no harm because only WM_KEYDOWN is counted.
        testing_api::KeyUp(c.scancode, hwnd);
    }
    DestroyWindow(hwnd);
    DrainQueue();
}

TEST_F(InputMessagesTest, KeyRepeatsSetThePreviousStateBitAndReachOnlyTheQueue) {
    testing_api::KeyDown(SDL_SCANCODE_1);
    testing_api::KeyRepeat(SDL_SCANCODE_1);
    testing_api::KeyRepeat(SDL_SCANCODE_1);
    testing_api::KeyUp(SDL_SCANCODE_1);
    DrainQueue();
    auto downs = Only(WM_KEYDOWN);
    ASSERT_EQ(downs.size(), 3u);
    // As in Win32 key messages, bit 30 is the previous-state flag, bit 31 the transition flag and
    // the low 16 bits the repeat count. One press, two repeats and a release give three WM_KEYDOWN
    // (the first with bit 30 clear, the repeats with it set and count 1) and one WM_KEYUP with
    // both high bits set.
    const uintptr_t previousState = 1u << 30, transition = 1u << 31;
    EXPECT_EQ(static_cast<uintptr_t>(downs[0].lParam) & previousState, 0u);
    EXPECT_NE(static_cast<uintptr_t>(downs[1].lParam) & previousState, 0u);
    EXPECT_EQ(static_cast<uintptr_t>(downs[1].lParam) & 0xFFFF, 1u) << "repeat count";
    auto ups = Only(WM_KEYUP);
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_NE(static_cast<uintptr_t>(ups[0].lParam) & transition, 0u);
    EXPECT_NE(static_cast<uintptr_t>(ups[0].lParam) & previousState, 0u);

    ASSERT_EQ(SinkEvents().size(), 2u) << "DirectInput sees no repeats";
    EXPECT_EQ(SinkEvents()[0].kind, host::InputEvent::KeyDown);
    EXPECT_EQ(SinkEvents()[0].scancode, SDL_SCANCODE_1);
    EXPECT_EQ(SinkEvents()[1].kind, host::InputEvent::KeyUp);
}

TEST_F(InputMessagesTest, AltMakesSystemKeys) {
    // Pushed as a raw SDL event so the Alt modifier can be set; the window ID ties it to this
    // window.
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.windowID = host::testing_hooks::SdlWindowId(hwnd);
    event.key.keysym.scancode = SDL_SCANCODE_1;
    event.key.keysym.mod = KMOD_LALT;
    SDL_PushEvent(&event);
    DrainQueue();
    EXPECT_TRUE(Only(WM_KEYDOWN).empty()) << "Alt+1 is not the fullscreen key";
    ASSERT_EQ(Only(WM_SYSKEYDOWN).size(), 1u);
    EXPECT_EQ(Only(WM_SYSKEYDOWN)[0].wParam, 0x31u);
}

TEST_F(InputMessagesTest, MouseMotionGivesClientCoordinatesAndRelativeMotion) {
    // Arguments are client x and y, then relative dx and dy: the window gets (640, 7) packed into
    // lParam, while the sink gets (5, -3). The button and the wheel follow as two more sink
    // events, in push order.
    testing_api::MouseMove(640, 7, 5, -3);
    testing_api::MouseButton(1, true);
    testing_api::MouseWheel(-2);
    DrainQueue();
    auto moves = Only(WM_MOUSEMOVE);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(LOWORD(moves[0].lParam), 640);
    EXPECT_EQ(HIWORD(moves[0].lParam), 7);
    ASSERT_EQ(SinkEvents().size(), 3u);
    EXPECT_EQ(SinkEvents()[0].kind, host::InputEvent::MouseMotion);
    EXPECT_EQ(SinkEvents()[0].dx, 5);
    EXPECT_EQ(SinkEvents()[0].dy, -3);
    EXPECT_EQ(SinkEvents()[1].kind, host::InputEvent::MouseButtonDown);
    EXPECT_EQ(SinkEvents()[1].button, 1) << "right button";
    EXPECT_EQ(SinkEvents()[2].kind, host::InputEvent::MouseWheel);
    EXPECT_EQ(SinkEvents()[2].dy, -2);
}

TEST_F(InputMessagesTest, FocusChangesPostActivateAppOnceEach) {
    EXPECT_TRUE(host::IsWindowForeground(hwnd));
    // Losing focus twice posts only one WM_ACTIVATEAPP(FALSE); regaining it posts one TRUE, so two
    // in all.
    testing_api::FocusLost();
    testing_api::FocusLost();
    DrainQueue();
    EXPECT_FALSE(host::IsWindowForeground(hwnd));
    testing_api::FocusGained();
    DrainQueue();
    EXPECT_TRUE(host::IsWindowForeground(hwnd));
    auto activations = Only(WM_ACTIVATEAPP);
    ASSERT_EQ(activations.size(), 2u);
    EXPECT_EQ(activations[0].wParam, static_cast<WPARAM>(FALSE));
    EXPECT_EQ(activations[1].wParam, static_cast<WPARAM>(TRUE));
    ASSERT_FALSE(SinkEvents().empty());
    EXPECT_EQ(SinkEvents()[0].kind, host::InputEvent::FocusLost);
}

TEST_F(InputMessagesTest, MinimiseGivesAnEmptyClientAreaAndRestoreTheRealOne) {
    testing_api::Minimize();
    DrainQueue();
    EXPECT_TRUE(host::IsWindowMinimized(hwnd));
    EXPECT_FALSE(host::IsWindowForeground(hwnd));
    auto sizes = Only(WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].wParam, static_cast<WPARAM>(SIZE_MINIMIZED));
    // Minimised, the WM_SIZE carries an lParam of 0 and a 0 by 0 client rectangle; restoring
    // reports 800 by 600 again.
    EXPECT_EQ(sizes[0].lParam, 0);
    EXPECT_EQ(sizes[0].client.right, 0);
    EXPECT_EQ(sizes[0].client.bottom, 0);

    ReceivedMessages().clear();
    testing_api::Restore();
    DrainQueue();
    sizes = Only(WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].wParam, static_cast<WPARAM>(SIZE_RESTORED));
    EXPECT_EQ(sizes[0].client.right, 800);
    EXPECT_EQ(sizes[0].client.bottom, 600);
    EXPECT_TRUE(host::IsWindowForeground(hwnd));
}

TEST_F(InputMessagesTest, UserMovesAndResizesArriveAsMoveAndSize) {
    // Both helpers take the client area: a client corner at (203, 326) puts the outer corner at
    // (200, 300), so the frame is 3 pixels at the left and 26 at the top.
    testing_api::MoveWindowTo(203, 326);
    DrainQueue();
    RECT window{};
    GetWindowRect(hwnd, &window);
    EXPECT_EQ(window.left, 200) << "outer corner = client corner less the frame";
    EXPECT_EQ(window.top, 300);
    ASSERT_EQ(Only(WM_MOVE).size(), 1u);

    testing_api::ResizeWindowTo(320, 240);
    DrainQueue();
    auto sizes = Only(WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].client.right, 320);
    GetWindowRect(hwnd, &window);
    // A 320-pixel client gives an outer width of 326, 3 pixels of frame on each side.
    EXPECT_EQ(window.right - window.left, 326);
}

TEST_F(InputMessagesTest, CloseButtonAndQuitRequestBothBecomeWmClose) {
    testing_api::RequestQuit();
    DrainQueue();
    // Both paths end in one WM_CLOSE whose default handling destroys the window, so the second
    // case needs a fresh window.
    EXPECT_FALSE(IsWindow(hwnd)) << "WM_CLOSE -> DefWindowProcA -> DestroyWindow";
    ASSERT_EQ(Only(WM_CLOSE).size(), 1u);
    ASSERT_EQ(Only(WM_DESTROY).size(), 1u);

    ReceivedMessages().clear();
    hwnd = MakeRecordingWindow();
    ShowWindow(hwnd, SW_SHOWDEFAULT);
    testing_api::RequestClose(hwnd);
    DrainQueue();
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(Only(WM_DESTROY).size(), 1u);
}

TEST_F(InputMessagesTest, PresentingSwitchesDesktopFullscreenAndBackToTheRecordedPlace) {
    std::vector<uint32_t> frame(800 * 600, 0x000000FF);
    // The pitch is 800 * 4 bytes per row. Going into desktop fullscreen and back sends neither
    // WM_SIZE nor WM_MOVE; afterwards the client is 800 wide, the outer left edge is back at 100
    // and the SDL window is back at 800 by 600.
    ASSERT_TRUE(host::PresentFrame(hwnd, frame.data(), 800, 600, 800 * 4, true));
    EXPECT_TRUE(testing_api::IsShownFullscreen());
    DrainQueue();
    EXPECT_TRUE(Only(WM_SIZE).empty()) << "the desktop's size is not the window's";
    EXPECT_TRUE(Only(WM_MOVE).empty());

    ASSERT_TRUE(host::PresentFrame(hwnd, frame.data(), 800, 600, 800 * 4, false));
    EXPECT_FALSE(testing_api::IsShownFullscreen());
    DrainQueue();
    EXPECT_TRUE(Only(WM_SIZE).empty());
    RECT client{}, window{};
    GetClientRect(hwnd, &client);
    GetWindowRect(hwnd, &window);
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(window.left, 100);
    int width = 0, height = 0;
    SDL_GetWindowSize(SDL_GetWindowFromID(host::testing_hooks::SdlWindowId(hwnd)), &width, &height);
    EXPECT_EQ(width, 800) << "the SDL window is back at the client size";
    EXPECT_EQ(height, 600);
    // PresentFrame returns false for a handle that is not a window.
    EXPECT_FALSE(host::PresentFrame(reinterpret_cast<HWND>(0x5555), frame.data(), 800, 600, 3200, false));
}

}  // namespace
