#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <vector>

#include <win32_testing.h>
#include <windows.h>

#include "recording_window.h"
#include "testing/events.h"
#include "testing/msgbox.h"

namespace {

// Literals of this program are compiled to code page 932; u8 ones stay UTF-8.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

TEST(MessageBoxTest, CaptureRecordsRawAndConvertedTextAndAnswersOk) {
    testing_api::CaptureMessageBoxes();
    testing_api::ClearCapturedBoxes();
    int seenInside = 0;
    testing_api::OnMessageBox([&](const testing_api::CapturedBox&) { ++seenInside; });
    EXPECT_EQ(MessageBoxA(nullptr, "\x83\x47\x83\x89\x81\x5b 100%", "\x83\x47\x83\x89\x81\x5b", MB_OK), IDOK);
    testing_api::OnMessageBox(nullptr);
    testing_api::StopCapturingMessageBoxes();
    ASSERT_EQ(testing_api::CapturedBoxes().size(), 1u);
    const auto& box = testing_api::CapturedBoxes()[0];
    EXPECT_EQ(box.captionCp932, "\x83\x47\x83\x89\x81\x5b");
    EXPECT_EQ(box.captionUtf8, U8(u8"エラー"));
    EXPECT_EQ(box.textUtf8, U8(u8"エラー 100%"));
    EXPECT_EQ(box.type, static_cast<UINT>(MB_OK));
    EXPECT_EQ(seenInside, 1);
}

TEST(MessageBoxTest, WithoutADisplayTheBoxGoesToStandardErrorAndIsAnsweredOk) {
    // The test runs on SDL's dummy video driver.
    ::testing::internal::CaptureStderr();
    int answer = MessageBoxA(nullptr, "\x83\x7a\x83\x56", "\x83\x47\x83\x89\x81\x5b", MB_OK);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(err, U8(u8"エラー: ホシ\n"));
}

}  // namespace

// ---- Boxes drawn in their own window (shown on the dummy driver too) ----------------

namespace {

// A message of the program's own (WM_USER + 1).
const UINT WM_APP_PROBE = 0x0401;

struct Area {
    int x, y, width, height;
};

struct Painted {
    unsigned window;
    int width, height;
    Area button;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[size_t(y) * width + x] & 0xFFFFFF; }
};

// Runs a box; `onPaint` sees every painting of it (the first when it opens)
// and answers it with events, as a person would.
class DrawnBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::testing_hooks::ShowMessageBoxesWithoutDisplay(true);
        host::testing_hooks::SetMessageBoxObserver(&DrawnBoxTest::Observe, this);
    }
    void TearDown() override {
        host::testing_hooks::SetMessageBoxObserver(nullptr, nullptr);
        host::testing_hooks::ShowMessageBoxesWithoutDisplay(false);
    }
    static void Observe(const host::testing_hooks::ShownBox& box, void* user) {
        auto* self = static_cast<DrawnBoxTest*>(user);
        self->openWindow = box.sdlWindowId;
        Painted painted{box.sdlWindowId, box.width, box.height,
                        Area{box.buttonX, box.buttonY, box.buttonWidth, box.buttonHeight},
                        std::vector<uint32_t>(box.pixels, box.pixels + size_t(box.width) * box.height)};
        self->paints.push_back(painted);
        if (self->onPaint) self->onPaint(self->paints.back(), int(self->paints.size()));
    }
    // MessageBoxA with a bound on the wait: a box that its test leaves
    // unanswered is closed after a few seconds and the test fails.
    int RunBox(HWND owner, const char* text, const char* caption, UINT type) {
        const Uint32 limitMs = 5000;
        expired = false;
        SDL_TimerID timer = SDL_AddTimer(limitMs, &DrawnBoxTest::Expire, this);
        int answer = MessageBoxA(owner, text, caption, type);
        SDL_RemoveTimer(timer);
        if (expired) ADD_FAILURE() << "the box was not answered within " << limitMs / 1000 << " s";
        return answer;
    }
    // On SDL's timer thread: the close button of the open box.
    static Uint32 Expire(Uint32, void* user) {
        auto* self = static_cast<DrawnBoxTest*>(user);
        self->expired = true;
        SDL_Event close{};
        close.type = SDL_WINDOWEVENT;
        close.window.windowID = self->openWindow;
        close.window.event = SDL_WINDOWEVENT_CLOSE;
        SDL_PushEvent(&close);
        return 0;  // once
    }
    std::function<void(const Painted&, int)> onPaint;
    std::vector<Painted> paints;
    std::atomic<unsigned> openWindow{0};
    std::atomic<bool> expired{false};
};

void Push(SDL_Event event) { SDL_PushEvent(&event); }

SDL_Event KeyEvent(unsigned window, SDL_Scancode scancode, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = window;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    return event;
}

SDL_Event WindowEvent(unsigned window, Uint8 kind) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = window;
    event.window.event = kind;
    return event;
}

SDL_Event Mouse(unsigned window, Uint32 type, int x, int y) {
    SDL_Event event{};
    event.type = type;
    if (type == SDL_MOUSEMOTION) {
        event.motion.windowID = window;
        event.motion.x = x;
        event.motion.y = y;
    } else {
        event.button.windowID = window;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.x = x;
        event.button.y = y;
    }
    return event;
}

// The pointer goes over the OK button: the button lights up, so the box is
// painted once more (and is still open when that painting is seen).
void HoverButton(const Painted& box) {
    Push(Mouse(box.window, SDL_MOUSEMOTION, box.button.x + 10, box.button.y + 10));
}

bool IsDark(uint32_t c) { return ((c >> 16) & 0xFF) < 100 && ((c >> 8) & 0xFF) < 100 && (c & 0xFF) < 100; }

template <class Test>
int CountIn(const Painted& p, Area r, Test test) {
    int n = 0;
    for (int y = std::max(0, r.y); y < std::min(p.height, r.y + r.height); ++y)
        for (int x = std::max(0, r.x); x < std::min(p.width, r.x + r.width); ++x) n += test(p.At(x, y));
    return n;
}

TEST_F(DrawnBoxTest, ReturnSpaceEscapeAndEnterAnswerIt) {
    for (SDL_Scancode key : {SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER, SDL_SCANCODE_SPACE, SDL_SCANCODE_ESCAPE}) {
        SCOPED_TRACE(key);
        paints.clear();
        bool openAfterOtherKey = false;
        onPaint = [&](const Painted& box, int n) {
            if (n == 1) {
                Push(KeyEvent(box.window, SDL_SCANCODE_A, true));  // not an answer
                Push(WindowEvent(box.window, SDL_WINDOWEVENT_EXPOSED));  // shown again, not answered
                HoverButton(box);
            } else if (n == 2) {
                openAfterOtherKey = true;
                Push(KeyEvent(box.window, key, true));
            }
        };
        EXPECT_EQ(RunBox(nullptr, "\x83\x7a\x83\x56", "\x83\x47\x83\x89\x81\x5b", MB_OK), IDOK);
        EXPECT_TRUE(openAfterOtherKey);
        ASSERT_FALSE(paints.empty());
        EXPECT_EQ(SDL_GetWindowFromID(paints[0].window), nullptr);  // the box is gone
    }
}

TEST_F(DrawnBoxTest, AClickOnOkAnswersItAndClosingItsWindowToo) {
    // Clicks that miss; the painting `openAt` comes after the last of their
    // events, so the box is still open there. Then a real click answers it.
    struct Case {
        const char* name;
        std::function<void(const Painted&, int cx, int cy)> miss;
        int openAt;
    } cases[] = {
        {"pressed on the button, let go away from it",
         [](const Painted& box, int cx, int cy) {
             Push(Mouse(box.window, SDL_MOUSEMOTION, cx, cy));      // hot
             Push(Mouse(box.window, SDL_MOUSEBUTTONDOWN, cx, cy));  // pressed
             Push(Mouse(box.window, SDL_MOUSEBUTTONUP, 5, 5));      // normal again
         },
         4},
        {"pressed away from the button, let go on it",
         [](const Painted& box, int cx, int cy) {
             Push(Mouse(box.window, SDL_MOUSEMOTION, 5, 5));
             Push(Mouse(box.window, SDL_MOUSEBUTTONDOWN, 5, 5));
             Push(Mouse(box.window, SDL_MOUSEMOTION, cx, cy));  // hot
             Push(Mouse(box.window, SDL_MOUSEBUTTONUP, cx, cy));
             Push(Mouse(box.window, SDL_MOUSEMOTION, 5, 5));  // normal again
         },
         3},
    };
    std::vector<Painted> looks;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        paints.clear();
        bool openAfterMissedClick = false;
        onPaint = [&](const Painted& box, int n) {
            int cx = box.button.x + 10, cy = box.button.y + 10;
            if (n == 1) c.miss(box, cx, cy);
            if (n == c.openAt) {
                openAfterMissedClick = true;
                Push(Mouse(box.window, SDL_MOUSEBUTTONDOWN, cx, cy));
                Push(Mouse(box.window, SDL_MOUSEBUTTONUP, cx, cy));
            }
        };
        EXPECT_EQ(RunBox(nullptr, "text", "caption", MB_OK), IDOK);
        EXPECT_TRUE(openAfterMissedClick);
        if (looks.empty()) looks = paints;
    }
    // The button looks different when the pointer is over it and when pressed
    // (the paintings of the first case: normal, hot, pressed, normal).
    ASSERT_GE(looks.size(), 4u);
    const Painted& normal = looks[0];
    int bx = normal.button.x + 4, by = normal.button.y + normal.button.height / 2;
    EXPECT_NE(looks[1].At(bx, by), normal.At(bx, by));
    EXPECT_NE(looks[2].At(bx, by), looks[1].At(bx, by));
    EXPECT_EQ(looks[3].At(bx, by), normal.At(bx, by));

    paints.clear();
    onPaint = [&](const Painted& box, int n) {
        if (n == 1) Push(WindowEvent(box.window, SDL_WINDOWEVENT_CLOSE));
    };
    EXPECT_EQ(RunBox(nullptr, "text", "caption", MB_OK), IDOK);
}

TEST_F(DrawnBoxTest, TheQuitRequestOfSigtermClosesItAndAsksTheWindowsToClose) {
    HWND hwnd = MakeRecordingWindow();
    ShowWindow(hwnd, SW_SHOWDEFAULT);
    DrainQueue();
    ReceivedMessages().clear();
    onPaint = [&](const Painted&, int n) {
        if (n == 1) testing_api::RequestQuit();
    };
    EXPECT_EQ(RunBox(nullptr, "text", "caption", MB_OK), IDOK);
    EXPECT_EQ(Only(WM_CLOSE).size(), 1u);
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(DrawnBoxTest, ItShowsTheCaptionTheTextLinesAndTheSymbolOfItsFlag) {
    struct Case {
        const char* text;
        UINT type;
    } cases[] = {
        {"one line", MB_OK},
        {"one line\nand a second line, much longer than the narrowest box", MB_OK},
        {"one line\nand a second line, much longer than the narrowest box", MB_ICONERROR},
        {"one line\nand a second line, much longer than the narrowest box", MB_ICONINFORMATION},
    };
    std::vector<Painted> shown;
    onPaint = [&](const Painted& box, int n) {
        if (n == 1) Push(KeyEvent(box.window, SDL_SCANCODE_RETURN, true));
    };
    for (const Case& c : cases) {
        paints.clear();
        RunBox(nullptr, c.text, "Caption", c.type);
        ASSERT_EQ(paints.size(), 1u);
        shown.push_back(paints[0]);
    }
    // Sized to the text: a longer line widens it, a second line makes it taller.
    EXPECT_GT(shown[1].width, shown[0].width);
    EXPECT_GT(shown[1].height, shown[0].height);
    // The heading (top band) and the text (below it) are drawn in dark ink.
    const Painted& plain = shown[1];
    EXPECT_GT(CountIn(plain, Area{0, 0, plain.width, 45}, IsDark), 30);
    EXPECT_GT(CountIn(plain, Area{0, 50, plain.width, plain.button.y - 60}, IsDark), 60);
    // The OK button: blue, with white letters.
    const Area& b = plain.button;
    EXPECT_EQ(plain.At(b.x + 4, b.y + b.height / 2), 0x2F6FD6u);
    auto bright = [](uint32_t c) { return ((c >> 16) & 0xFF) > 200 && ((c >> 8) & 0xFF) > 200 && (c & 0xFF) > 200; };
    EXPECT_GT(CountIn(plain, Area{b.x, b.y, b.width, b.height}, bright), 20);
    // The symbols sit left of the text, which moves right to make room.
    auto red = [](uint32_t c) { return ((c >> 16) & 0xFF) > 180 && ((c >> 8) & 0xFF) < 90 && (c & 0xFF) < 90; };
    auto blue = [](uint32_t c) { return ((c >> 16) & 0xFF) < 80 && (c & 0xFF) > 180; };
    Area symbolArea{0, 40, 60, 50};
    EXPECT_EQ(CountIn(shown[1], symbolArea, red), 0);
    EXPECT_GT(CountIn(shown[2], symbolArea, red), 300);
    EXPECT_GT(CountIn(shown[3], symbolArea, blue), 300);
    EXPECT_EQ(CountIn(shown[3], symbolArea, red), 0);
    EXPECT_GT(shown[2].width, shown[1].width);
}

// A main window: records its messages and ends the loop when destroyed.
LRESULT MainWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_DESTROY) PostQuitMessage(0);
    return RecordingProc(hwnd, msg, wParam, lParam);
}

TEST_F(DrawnBoxTest, ALineTooWideForTheScreenIsBroken) {
    onPaint = [&](const Painted& box, int) { Push(KeyEvent(box.window, SDL_SCANCODE_RETURN, true)); };
    std::string words, japanese;
    for (int i = 0; i < 60; ++i) words += "word ";
    for (int i = 0; i < 120; ++i) japanese += "\x83\x7a";  // ホ, no spaces to break at
    RunBox(nullptr, "short", "caption", MB_OK);
    RunBox(nullptr, words.c_str(), "caption", MB_OK);
    RunBox(nullptr, japanese.c_str(), "caption", MB_OK);
    ASSERT_EQ(paints.size(), 3u);
    SDL_Rect screen{};
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &screen), 0);
    for (int i = 1; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_LE(paints[i].width, screen.w - 80);
        // Three lines or more where the short text took one.
        EXPECT_GE(paints[i].height - paints[0].height, 2 * 20);
        // The ink reaches close to the right margin but not into it.
        const Painted& p = paints[i];
        EXPECT_EQ(CountIn(p, Area{p.width - 20, 0, 20, p.button.y - 10}, IsDark), 0);
        EXPECT_GT(CountIn(p, Area{p.width - 80, 40, 60, p.button.y - 50}, IsDark), 0);
    }
}

TEST_F(DrawnBoxTest, WhileOpenTheProgramsWindowsAnswerAndTheQuitMessageWaitsForTheLoop) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = MainWindowProc;
    wc.lpszClassName = "MainWindow";
    RegisterClassExA(&wc);
    HWND hwnd = CreateWindowExA(0, "MainWindow", "main", kWindowedStyle, 100, 100, 640, 480, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(hwnd, nullptr);
    ShowWindow(hwnd, SW_SHOWDEFAULT);
    DrainQueue();
    ReceivedMessages().clear();
    PostMessageA(hwnd, WM_APP_PROBE, 7, 0);
    std::vector<UINT> seenWhileOpen;
    onPaint = [&](const Painted& box, int n) {
        if (n == 1) {
            testing_api::RequestClose(hwnd);  // the close button of the program's window
            HoverButton(box);
        } else if (n == 2) {
            for (const Received& r : ReceivedMessages()) seenWhileOpen.push_back(r.message);
            Push(KeyEvent(box.window, SDL_SCANCODE_RETURN, true));
        }
    };
    EXPECT_EQ(RunBox(hwnd, "text", "caption", MB_OK), IDOK);
    // The posted message and the close request reached the window procedure
    // while the box was open; the close destroyed the window.
    EXPECT_NE(std::find(seenWhileOpen.begin(), seenWhileOpen.end(), UINT(WM_APP_PROBE)), seenWhileOpen.end());
    EXPECT_NE(std::find(seenWhileOpen.begin(), seenWhileOpen.end(), UINT(WM_CLOSE)), seenWhileOpen.end());
    EXPECT_NE(std::find(seenWhileOpen.begin(), seenWhileOpen.end(), UINT(WM_DESTROY)), seenWhileOpen.end());
    EXPECT_FALSE(IsWindow(hwnd));
    // The quit message is there for the program's own loop.
    MSG msg{};
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_QUIT));
}

TEST_F(DrawnBoxTest, KeysTypedIntoTheBoxNeverReachTheProgram) {
    HWND hwnd = MakeRecordingWindow();
    ShowWindow(hwnd, SW_SHOWDEFAULT);
    DrainQueue();
    // Right was held in the program before the box opened.
    testing_api::KeyDown(SDL_SCANCODE_RIGHT, hwnd);
    DrainQueue();
    ReceivedMessages().clear();
    onPaint = [&](const Painted& box, int n) {
        if (n != 1) return;
        Push(KeyEvent(box.window, SDL_SCANCODE_RIGHT, false));  // let go while the box is open
        Push(KeyEvent(box.window, SDL_SCANCODE_Z, true));
        Push(KeyEvent(box.window, SDL_SCANCODE_RETURN, true));
    };
    EXPECT_EQ(RunBox(nullptr, "text", "caption", MB_OK), IDOK);
    // The releases of the box's keys come after it is gone (to no window in particular).
    Push(KeyEvent(0, SDL_SCANCODE_Z, false));
    Push(KeyEvent(0, SDL_SCANCODE_RETURN, false));
    DrainQueue();
    std::vector<WPARAM> keys;
    for (const Received& r : ReceivedMessages())
        if (r.message == WM_KEYDOWN || r.message == WM_KEYUP) keys.push_back(r.message == WM_KEYUP ? 0x1000 | r.wParam : r.wParam);
    // Only the release of the key held before the box.
    EXPECT_EQ(keys, (std::vector<WPARAM>{0x1000 | VK_RIGHT}));
    // Later presses of the same keys are the program's again.
    testing_api::KeyDown(SDL_SCANCODE_RETURN, hwnd);
    testing_api::KeyUp(SDL_SCANCODE_RETURN, hwnd);
    DrainQueue();
    EXPECT_EQ(Only(WM_KEYDOWN).size(), 1u);
    EXPECT_EQ(Only(WM_KEYUP).size(), 2u);
    DestroyWindow(hwnd);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}

}  // namespace
