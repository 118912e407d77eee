// The program from start to end through its real entry point: the frame loop,
// the pump, the display modes and every start-up failure row.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include <dinput.h>
#include <failpoint.h>
#include <mmsystem.h>
#include <win32_host.h>
#include <win32_testing.h>
#include <windows.h>

#include "CD3D.h"
#include "CGame.h"
#include "CInput.h"
#include "CJet.h"
#include "CKeyboard.h"
#include "CMouse.h"
#include "CWeapon.h"
#include "CWindow.h"
#include "Globals.h"
#include "KeyState.h"
#include "WinMain.h"
#include "testing/clock.h"
#include "testing/device.h"
#include "testing/events.h"
#include "testing/msgbox.h"
#include "testing/run.h"

using namespace testing_api;

namespace {

// Literals of this program are compiled to code page 932; u8 ones stay UTF-8.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// Parameterised tests have '/' in both suite and test names, for example "StartUp/StartUpFailure".
// Replacing it with '_' keeps each test's scenario folder a single name.
void EnterFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    EnterScenarioFolder(name.c_str(), HK_ASSET_DIR);
}

RECT WindowRect() {
    RECT rect{};
    GetWindowRect(MainWindow(), &rect);
    return rect;
}

RECT ClientRect() {
    RECT rect{};
    GetClientRect(MainWindow(), &rect);
    return rect;
}

// The log's entries without their "hh:mm:ss - " prefixes.
std::vector<std::string> LogEntries() {
    // Parses entries of the form time, " - ", then text, where continuation lines begin with a
    // tab. A logged error with a "\n\t\tE_OUTOFMEMORY" line thus stays one entry. An empty log
    // gives no entries.
    std::string log = ReadErrorLog();
    std::vector<std::string> entries;
    size_t pos = 0;
    while (pos < log.size()) {
        // An entry starts with a time; continuation lines start with tabs.
        size_t end = pos;
        // Each iteration ends past one newline. The loop continues while the next line starts with
        // a tab, so continuation lines join the current entry.
        do {
            end = log.find('\n', end);
            if (end == std::string::npos) end = log.size();
            else ++end;
        } while (end < log.size() && log[end] == '\t');
        std::string entry = log.substr(pos, end - pos);
        EXPECT_GE(entry.size(), 11u);
        EXPECT_EQ(entry.substr(2, 1), ":");
        EXPECT_EQ(entry.substr(8, 3), " - ");
        // The time prefix is 11 characters: "hh:mm:ss - ". Only the entry's final newline is
        // dropped, and inner ones are kept.
        entry = entry.substr(11);
        if (!entry.empty() && entry.back() == '\n') entry.pop_back();
        entries.push_back(entry);
        pos = end;
    }
    return entries;
}

// ---- The loop and its two ways of ending ------------------------------------

TEST(Loop, RunsUntilTheCloseButton) {
    EnterFolder();
    // RunProgram runs WinMain and calls back once per frame. Frame indices start at 1, and `now`
    // is the test clock in ms.
    RunResult result = RunProgram(WinMain, [](const Frame& frame) {
        if (frame.index == 1) {
            EXPECT_EQ(GetResetInfo().count, 1) << "the first show reset the device once";
            EXPECT_EQ(frame.width, 800);
            EXPECT_EQ(frame.height, 600);
            EXPECT_FALSE(frame.fullscreen);
            EXPECT_TRUE(IsShown());
            EXPECT_TRUE(host::IsWindowForeground(MainWindow()));
            RECT client = ClientRect();
            EXPECT_EQ(client.right, 800);
            EXPECT_EQ(client.bottom, 600);
            RECT window = WindowRect();
            EXPECT_EQ(window.left, 100);
            EXPECT_EQ(window.top, 100);
            SDL_Window* sdl = SDL_GetWindowFromID(host::testing_hooks::SdlWindowId(MainWindow()));
            ASSERT_NE(sdl, nullptr);
            // Compared as UTF-8, since SDL reports titles in UTF-8 while plain literals here are
            // code page 932.
            EXPECT_EQ(std::string(SDL_GetWindowTitle(sdl)), U8(u8"ホシクダキ"));
            EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(MainWindow(), GWL_STYLE)),
                      static_cast<DWORD>(0x00CA0000 | WS_VISIBLE));
        }
        if (frame.index == 2) {
            // A second creation is refused and changes nothing.
            HWND before = g_Window.GetHWnd();
            IDirect3DDevice9* device = g_D3D.GetDevice();
            // Create returning false must leave the window, the device and the host's first window
            // untouched.
            EXPECT_FALSE(g_Window.Create(GetModuleHandleA(nullptr)));
            EXPECT_EQ(g_Window.GetHWnd(), before);
            EXPECT_EQ(g_D3D.GetDevice(), device);
            EXPECT_EQ(host::testing_hooks::FirstWindow(), before);
        }
        if (frame.index == 5) RequestClose();
    });
    EXPECT_EQ(result.exitCode, 0);
    // Closing at frame 5 means no sixth frame runs.
    EXPECT_EQ(result.frames, 5) << "the close request ends the loop before another frame";
    EXPECT_FALSE(result.stoppedBySafetyNet);
    EXPECT_FALSE(IsWindow(MainWindow()));
    EXPECT_TRUE(CapturedBoxes().empty()) << "no game-over box on closing";
    EXPECT_FALSE(ErrorLogExists());
}

TEST(Loop, EndsOnTheQuitRequestOfSigterm) {
    EnterFolder();
    RunResult result = RunProgram(WinMain, [](const Frame& frame) {
        if (frame.index == 3) RequestQuit();
    });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.frames, 3);
    EXPECT_TRUE(CapturedBoxes().empty());
    EXPECT_FALSE(ErrorLogExists());
}

TEST(Loop, QuitMessageEndsThePumpAfterWaitingMessagesAreDispatched) {
    EnterFolder();
    RunResult result = RunProgram(WinMain, [](const Frame& frame) {
        if (frame.index == 3) {
            // The mouse move is queued ahead of WM_QUIT, so the cursor at 42, 43 proves the pump
            // dispatched it before leaving.
            PostMessageA(MainWindow(), WM_MOUSEMOVE, 0, MAKELPARAM(42, 43));
            PostQuitMessage(0);
        }
    });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.frames, 3);
    POINT cursor = g_Input.GetMouse()->GetPosition();
    EXPECT_EQ(cursor.x, 42) << "the message before WM_QUIT was dispatched";
    EXPECT_EQ(cursor.y, 43);
    EXPECT_TRUE(IsWindow(MainWindow())) << "the window itself was not destroyed";
}

// A pass whose scene cannot be begun draws and presents nothing, but its
// update runs: the Z that it alone sees as pressed switches the weapon.
TEST(Loop, AFailedBeginSceneSkipsThePictureButNotTheUpdate) {
    EnterFolder();
    DWORD failedAt = 0;
    RunResult result = RunProgram(WinMain, [&](const Frame& frame) {
        if (frame.index == 3) {
            EXPECT_EQ(g_Game.GetJet()->GetWeapon(), WEAPON_MACHINEGUN);
            // Z goes down and BeginScene fails exactly once, so the very next pass is the one that
            // sees Z newly pressed.
            KeyDown(SDL_SCANCODE_Z);
            FailPointArm("BeginScene", E_FAIL, 1);
            failedAt = frame.now;
        }
        if (frame.index == 4) {
            // Two passes of 1 ms each: the one without a picture, then this frame's.
            EXPECT_EQ(frame.now - failedAt, 16u + 1u + 1u);
            // By frame 4, Z reads as held, so the weapon switch could only have come from the
            // failed pass.
            EXPECT_EQ(g_Input.GetKeyboard()->GetState()[DIK_Z], KEY_HELD) << "the press belonged to the pass before";
            EXPECT_EQ(g_Game.GetJet()->GetWeapon(), WEAPON_MISSILE) << "the pass without a picture updated the game";
            RequestClose();
        }
    });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.frames, 4);
    EXPECT_FALSE(ErrorLogExists()) << "a scene that cannot begin is not reported";
}

// ---- The pump ----------------------------------------------------------------

TEST(Pump, NoFrameRunsWhileMessagesWait) {
    EnterFolder();
    DWORD floodedAt = 0;
    RunResult result = RunProgram(WinMain, [&](const Frame& frame) {
        if (frame.index == 3) {
            // 200 moves are posted at once. The next frame may run only after all of them are
            // handled, which shows as the last x of 199.
            for (int i = 0; i < 200; ++i) PostMessageA(MainWindow(), WM_MOUSEMOVE, 0, MAKELPARAM(i, 7));
            floodedAt = frame.now;
        }
        if (frame.index == 4) {
            // One pass: the 200 messages, then the pump's one 1 ms sleep, then this frame.
            EXPECT_EQ(frame.now - floodedAt, 16u + 1u);
            POINT cursor = g_Input.GetMouse()->GetPosition();
            EXPECT_EQ(cursor.x, 199);
            EXPECT_EQ(cursor.y, 7);
            MSG msg;
            // PM_NOREMOVE checks that the queue is empty without disturbing it.
            EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
            RequestClose();
        }
    });
    EXPECT_EQ(result.frames, 4);
}

TEST(Pump, DeviceResetPulse) {
    EnterFolder();
    std::vector<bool> seen;
    RunResult result = RunProgram(WinMain, [&](const Frame& frame) {
        // Recorded before this frame's reset, so each entry shows whether a reset happened since
        // the previous frame.
        seen.push_back(g_Window.IsDeviceReset());
        // A reset after frames 3, 4 (two in a row) and 6.
        if (frame.index == 3 || frame.index == 4 || frame.index == 6) {
            EXPECT_TRUE(g_Window.ResetDevice());
        }
        if (frame.index == 8) RequestClose();
    });
    ASSERT_EQ(result.frames, 8);
    // Frame 1 follows the reset of the first show; the second of two resets in
    // consecutive passes is cleared before anybody sees it.
    std::vector<bool> expected = {true, false, false, true, false, false, true, false};
    EXPECT_EQ(seen, expected);
}

TEST(Pump, WmSizeResetsTheDeviceMinimiseAndRestore) {
    EnterFolder();
    RunResult result = RunProgram(WinMain, [&](const Frame& frame) {
        switch (frame.index) {
            case 3:
                ResizeWindowTo(640, 480);
                break;
            case 4: {
                EXPECT_EQ(frame.width, 640) << "the back buffer follows the client area";
                EXPECT_EQ(frame.height, 480);
                EXPECT_EQ(g_Window.GetClientSize().cx, 640);
                RECT window = WindowRect();
                // Outer width 646 for a 640 client: the frame adds 6 pixels across.
                EXPECT_EQ(window.right - window.left, 646);
                Minimize();
                break;
            }
            case 5:
                // A windowed device goes on while minimised, reset for the 0x0 client area.
                EXPECT_EQ(g_Window.GetClientSize().cx, 0);
                EXPECT_EQ(g_Window.GetClientSize().cy, 0);
                // Frames keep coming while minimised. Only a narrower back buffer than 640 is
                // required, not a particular size.
                EXPECT_LT(frame.width, 640);
                Restore();
                break;
            case 6:
                EXPECT_EQ(g_Window.GetClientSize().cx, 640);
                EXPECT_EQ(frame.width, 640) << "restoring resets again with the real size";
                EXPECT_EQ(frame.height, 480);
                RequestClose();
                break;
        }
    });
    EXPECT_EQ(result.frames, 6);
}

TEST(Pump, AFailedResetFromWmSizeIsNotReportedAndALaterFrameRecovers) {
    EnterFolder();
    int firstAtNewSize = 0;
    RunResult result = RunProgram(WinMain, [&](const Frame& frame) {
        if (frame.index == 3) {
            // The reset caused by the resize fails once.
            FailPointArm("Reset", D3DERR_INVALIDCALL, 1);
            ResizeWindowTo(640, 480);
        }
        if (frame.width == 640 && firstAtNewSize == 0) firstAtNewSize = frame.index;
        if (frame.index == 6) RequestClose();
    });
    EXPECT_EQ(result.frames, 6);
    EXPECT_GT(firstAtNewSize, 3);
    // The first 640-wide frame must come after the resize at frame 3 and no later than frame 5.
    EXPECT_LE(firstAtNewSize, 5) << "the device-lost handling reset the device again";
    EXPECT_FALSE(ErrorLogExists());
    EXPECT_TRUE(CapturedBoxes().empty());
}

TEST(Pump, DigitOneTogglesFullscreenAndBackToTheStoredPlace) {
    EnterFolder();
    const DWORD windowed = 0x00CA0000 | WS_VISIBLE;
    RunResult result = RunProgram(WinMain, [&](const Frame& frame) {
        DWORD style = static_cast<DWORD>(GetWindowLongA(MainWindow(), GWL_STYLE));
        switch (frame.index) {
            case 2:
                MoveWindowTo(253, 176);  // the user drags the window: outer corner 250, 150
                break;
            case 3:
                EXPECT_EQ(g_Window.GetPosition().x, 250);
                EXPECT_EQ(g_Window.GetPosition().y, 150);
                KeyDown(SDL_SCANCODE_1);
                break;
            case 4:
                EXPECT_TRUE(frame.fullscreen);
                EXPECT_TRUE(IsShownFullscreen());
                EXPECT_FALSE(g_Window.IsWindowed());
                // Fullscreen swaps the style to a visible popup, and the back buffer stays 800
                // wide.
                EXPECT_EQ(style, static_cast<DWORD>(WS_POPUP | WS_VISIBLE));
                EXPECT_EQ(frame.width, 800);
                KeyUp(SDL_SCANCODE_1);
                // Releasing and pressing again within one frame gives a fresh press, which toggles
                // back.
                KeyDown(SDL_SCANCODE_1);
                break;
            case 5: {
                EXPECT_FALSE(frame.fullscreen);
                EXPECT_FALSE(IsShownFullscreen());
                EXPECT_TRUE(g_Window.IsWindowed());
                EXPECT_EQ(style, windowed);
                RECT window = WindowRect();
                EXPECT_EQ(window.left, 250);
                EXPECT_EQ(window.top, 150);
                // The restored outer size is 806 × 629 around an 800 × 600 client, back at the
                // stored corner 250, 150.
                EXPECT_EQ(window.right - window.left, 806);
                EXPECT_EQ(window.bottom - window.top, 629);
                EXPECT_EQ(ClientRect().right, 800);
                int width = 0, height = 0;
                SDL_GetWindowSize(SDL_GetWindowFromID(host::testing_hooks::SdlWindowId(MainWindow())), &width,
                                  &height);
                EXPECT_EQ(width, 800);
                EXPECT_EQ(height, 600);
                // Holding the key: each auto-repeat switches again.
                KeyRepeat(SDL_SCANCODE_1);
                break;
            }
            case 6:
                EXPECT_TRUE(frame.fullscreen);
                KeyRepeat(SDL_SCANCODE_1);
                break;
            case 7:
                EXPECT_FALSE(frame.fullscreen);
                EXPECT_EQ(WindowRect().left, 250);
                RequestClose();
                break;
        }
    });
    EXPECT_EQ(result.frames, 7);
    EXPECT_EQ(result.exitCode, 0);
}

TEST(Pump, ActivationReacquiresBothInputDevicesBeforeTheNextFrame) {
    EnterFolder();
    // Injects a key and a click during the pump's sleep of the next pass:
    // after WM_ACTIVATEAPP was dispatched and before the input update.
    struct Injector {
        bool armed = false;
        // Fires on the first 1 ms clock advance after arming: the pump's sleep, which comes after
        // activation is dispatched and before input is read.
        static void OnClock(DWORD, DWORD advanced, void* user) {
            auto* self = static_cast<Injector*>(user);
            if (!self->armed || advanced != 1) return;
            self->armed = false;
            KeyDown(SDL_SCANCODE_Z);
            MouseButton(0, true);
        }
    } injector;
    // The listener points at a local object, so it is removed after the run.
    host::AddClockListener(Injector::OnClock, &injector);
    RunResult result = RunProgram(WinMain, [&](const Frame& frame) {
        BYTE* keys = g_Input.GetKeyboard()->GetState();
        BYTE* buttons = g_Input.GetMouse()->GetButtons();
        switch (frame.index) {
            case 2:
                FocusLost();
                break;
            case 3:
                EXPECT_FALSE(host::IsWindowForeground(MainWindow()));
                FocusGained();
                injector.armed = true;
                break;
            case 4:
                // KEY_PRESSED on both devices means they were reacquired before the frame's input
                // update read them.
                EXPECT_EQ(keys[DIK_Z], KEY_PRESSED) << "the keyboard was acquired on activation";
                EXPECT_EQ(buttons[0], KEY_PRESSED) << "the mouse was acquired on activation";
                RequestClose();
                break;
        }
    });
    host::RemoveClockListener(Injector::OnClock, &injector);
    EXPECT_EQ(result.frames, 4);
}

// ---- Device loss through the whole program -------------------------------------

TEST(DeviceLoss, NoFrameRunsUntilTheLostDeviceIsResetThenOneRunsInThatPass) {
    EnterFolder();
    DWORD lostAt = 0;
    int resetsBefore = 0;
    RunResult result = RunProgram(WinMain, [&](const Frame& frame) {
        if (frame.index == 3) {
            // The next present fails, and the device then stays lost for two more checks.
            ForceDeviceLost(2);  // the next present fails; two checks still find it lost
            lostAt = frame.now;
            resetsBefore = GetResetInfo().count;
        }
        if (frame.index == 4) {
            // The failed frame's pass (1 ms), then three checks of 1 + 100 ms:
            // lost, lost, not reset -> reset, and this frame in the same pass.
            EXPECT_EQ(frame.now - lostAt, 16u + 1u + 3u * 101u);
            EXPECT_EQ(GetResetInfo().count, resetsBefore + 1);
            EXPECT_TRUE(g_Window.IsDeviceReset());
            EXPECT_FALSE(g_D3D.IsLost());
            RequestClose();
        }
    });
    EXPECT_EQ(result.frames, 4);
    EXPECT_FALSE(ErrorLogExists()) << "device loss is not reported";
    EXPECT_TRUE(CapturedBoxes().empty());
}

TEST(DeviceLoss, AFailedPresentOfAUsableDeviceCostsOneCheck) {
    EnterFolder();
    DWORD failedAt = 0;
    int resetsBefore = 0;
    RunResult result = RunProgram(WinMain, [&](const Frame& frame) {
        if (frame.index == 3) {
            FailPointArm("Present", E_FAIL, 1);
            failedAt = frame.now;
            resetsBefore = GetResetInfo().count;
        }
        if (frame.index == 4) {
            // One check of 101 ms and no reset: the device was never lost.
            EXPECT_EQ(frame.now - failedAt, 16u + 1u + 101u);
            EXPECT_EQ(GetResetInfo().count, resetsBefore) << "no reset was needed";
            RequestClose();
        }
    });
    EXPECT_EQ(result.frames, 4);
}

// ---- Start-up failures ---------------------------------------------------------

struct ArmedPoint {
    const char* name;
    HRESULT code;
    int count;
};

// One start-up scenario: the failure points to arm, the expected log entries and message boxes,
// and whether frames still run.
struct FailureRow {
    const char* label;
    std::vector<ArmedPoint> points;
    std::vector<std::string> log;          // entries without their times
    std::vector<std::string> boxes;        // texts, caption "エラー"
    bool runs;                             // frames run after the failure
    bool shownAtFirstBox;                  // the window was visible when the first box came
};

class StartUpFailure : public ::testing::TestWithParam<FailureRow> {};

// Every point is armed before WinMain starts. A visibility flag is recorded at each message box,
// and the run is closed at frame 2 when it survives.
TEST_P(StartUpFailure, ReportsAndEnds) {
    const FailureRow& row = GetParam();
    EnterFolder();
    for (const ArmedPoint& point : row.points) FailPointArm(point.name, point.code, point.count);
    std::vector<bool> shownAtBox;
    OnMessageBox([&](const CapturedBox&) { shownAtBox.push_back(IsShown()); });
    RunResult result = RunProgram(WinMain, [](const Frame& frame) {
        if (frame.index == 2) RequestClose();
    });
    EXPECT_EQ(result.exitCode, 0);
    // Surviving rows run exactly two frames, and fatal rows run none.
    EXPECT_EQ(result.frames, row.runs ? 2 : 0);
    EXPECT_EQ(LogEntries(), row.log);
    if (row.log.empty()) {
        EXPECT_FALSE(ErrorLogExists());
    }
    std::vector<std::string> texts;
    for (const CapturedBox& box : CapturedBoxes()) {
        EXPECT_EQ(box.captionCp932, "エラー");
        texts.push_back(box.textCp932);
    }
    EXPECT_EQ(texts, row.boxes);
    // The visibility check applies only to rows where a box appeared.
    if (!shownAtBox.empty()) {
        EXPECT_EQ(shownAtBox[0], row.shownAtFirstBox);
    }
}

// Rows with an empty log also expect no log file at all. A refused hardware device only logs and
// runs on, and a failed keyboard or mouse device shows a box yet still runs. A missing window
// class or window fails like both device kinds being refused, each with D3DERR_INVALIDCALL.
const FailureRow kRows[] = {
    {"Direct3DCreate9", {{"Direct3DCreate9", E_FAIL, -1}},
     {"CD3D::Create() : Direct3DCreate9()"}, {"Direct3D の作成に失敗しました"}, false, false},
    {"HardwareVertexProcessingRefused", {{"CreateDevice.HARDWARE", D3DERR_NOTAVAILABLE, -1}},
     {"CD3D::CreateDevice() : CreateDevice() T&L HAL\n\t\tD3DERR_NOTAVAILABLE"}, {}, true, false},
    {"BothVertexProcessingsRefused",
     {{"CreateDevice.HARDWARE", D3DERR_NOTAVAILABLE, -1}, {"CreateDevice.SOFTWARE", D3DERR_OUTOFVIDEOMEMORY, -1}},
     {"CD3D::CreateDevice() : CreateDevice() T&L HAL\n\t\tD3DERR_NOTAVAILABLE",
      "CD3D::CreateDevice() : CreateDevice() HAL\n\t\tD3DERR_OUTOFVIDEOMEMORY", "CD3D::Create() : CreateDevice()"},
     {"Direct3D デバイスの作成に失敗しました"}, false, false},
    {"ViewportAtCreation", {{"SetViewport", D3DERR_INVALIDCALL, 1}},
     {"CD3D::Create() : SetViewport()"}, {"ビューポートの設定に失敗しました"}, false, false},
    // A window that was not made shows up as the device's failure.
    {"ClassNotRegistered", {{"RegisterClassExA", E_FAIL, -1}},
     {"CD3D::CreateDevice() : CreateDevice() T&L HAL\n\t\tD3DERR_INVALIDCALL",
      "CD3D::CreateDevice() : CreateDevice() HAL\n\t\tD3DERR_INVALIDCALL", "CD3D::Create() : CreateDevice()"},
     {"Direct3D デバイスの作成に失敗しました"}, false, false},
    {"WindowNotMade", {{"CreateWindowExA", E_FAIL, -1}},
     {"CD3D::CreateDevice() : CreateDevice() T&L HAL\n\t\tD3DERR_INVALIDCALL",
      "CD3D::CreateDevice() : CreateDevice() HAL\n\t\tD3DERR_INVALIDCALL", "CD3D::Create() : CreateDevice()"},
     {"Direct3D デバイスの作成に失敗しました"}, false, false},
    {"DxSpriteInit", {{"D3DXCreateSprite", E_OUTOFMEMORY, 1}},
     {"CDXSpriteManager::Init() : D3DXCreateSprite()\n\t\tE_OUTOFMEMORY"}, {"DXスプライトの初期化に失敗しました"},
     false, true},
    {"DirectSound", {{"DirectSoundCreate8", E_FAIL, -1}}, {}, {"DirectSound の作成に失敗しました"}, false, true},
    {"DirectInput", {{"DirectInput8Create", E_FAIL, -1}}, {}, {"DirectInput の作成に失敗しました"}, false, true},
    {"KeyboardDevice", {{"CreateDevice.Keyboard", E_FAIL, -1}}, {}, {"キーボード・デバイスの作成に失敗しました"},
     true, true},
    {"MouseDevice", {{"CreateDevice.Mouse", E_FAIL, -1}}, {}, {"マウス・デバイスの作成に失敗しました"}, true, true},
    // Start-up order: a step that fails keeps every later step from running.
    {"OrderDeviceBeforeSound", {{"Direct3DCreate9", E_FAIL, -1}, {"DirectSoundCreate8", E_FAIL, -1}},
     {"CD3D::Create() : Direct3DCreate9()"}, {"Direct3D の作成に失敗しました"}, false, false},
    {"OrderSoundBeforeInput", {{"DirectSoundCreate8", E_FAIL, -1}, {"DirectInput8Create", E_FAIL, -1}}, {},
     {"DirectSound の作成に失敗しました"}, false, true},
};

// Instances are named by label, for example StartUp/StartUpFailure.ReportsAndEnds/DirectSound. So
// labels must be unique, and EnterFolder turns those slashes into underscores.
INSTANTIATE_TEST_SUITE_P(StartUp, StartUpFailure, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<FailureRow>& info) { return info.param.label; });

}  // namespace
