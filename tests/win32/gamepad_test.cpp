// Game controllers as keys: SDL's virtual controller plugged in, its controls
// seen by the window as key messages and by the input sink as key events.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <vector>

#include <win32_host.h>
#include <windows.h>

#include "recording_window.h"
#include "testing/events.h"
#include "testing/pad.h"

namespace {

struct KeyEvent {
    int scancode;
    bool down;
    bool operator==(const KeyEvent&) const = default;
};

std::vector<KeyEvent>& SinkKeys() {
    static std::vector<KeyEvent> keys;
    return keys;
}

void RecordSink(const host::InputEvent& event, void*) {
    if (event.kind == host::InputEvent::KeyDown || event.kind == host::InputEvent::KeyUp)
        SinkKeys().push_back({event.scancode, event.kind == host::InputEvent::KeyDown});
}

// What the window was told: +vk for a press, -vk for a release.
std::vector<int> KeyMessages() {
    std::vector<int> out;
    for (const Received& r : ReceivedMessages()) {
        if (r.message == WM_KEYDOWN) out.push_back(int(r.wParam));
        if (r.message == WM_KEYUP) out.push_back(-int(r.wParam));
    }
    return out;
}

class GamepadTest : public ::testing::Test {
protected:
    void SetUp() override {
        hwnd = MakeRecordingWindow();
        ASSERT_NE(hwnd, nullptr);
        ShowWindow(hwnd, SW_SHOWDEFAULT);
        // Keys left held by earlier tests are forgotten with the focus.
        testing_api::FocusLost(hwnd);
        testing_api::FocusGained(hwnd);
        pad = testing_api::AttachPad();
        ASSERT_GE(pad, 0) << SDL_GetError();
        DrainQueue();  // the controller is reported and opened
        host::AddInputSink(RecordSink, nullptr);
        Clear();
    }
    void TearDown() override {
        host::RemoveInputSink(RecordSink, nullptr);
        testing_api::DetachPad(pad);
        DrainQueue();
        DestroyWindow(hwnd);
        DrainQueue();
    }
    void Clear() {
        ReceivedMessages().clear();
        SinkKeys().clear();
    }
    HWND hwnd = nullptr;
    int pad = -1;
};

TEST_F(GamepadTest, EachControlStandsForItsKey) {
    struct Case {
        int button;
        int scancode;
        int vk;
    } cases[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_SCANCODE_LEFT, VK_LEFT},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_SCANCODE_RIGHT, VK_RIGHT},
        {SDL_CONTROLLER_BUTTON_A, SDL_SCANCODE_SPACE, VK_SPACE},
        {SDL_CONTROLLER_BUTTON_X, SDL_SCANCODE_Z, 'Z'},
        {SDL_CONTROLLER_BUTTON_BACK, SDL_SCANCODE_1, 0x31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        Clear();
        testing_api::PadButton(pad, c.button, true);
        DrainQueue();
        testing_api::PadButton(pad, c.button, false);
        DrainQueue();
        EXPECT_EQ(SinkKeys(), (std::vector<KeyEvent>{{c.scancode, true}, {c.scancode, false}}));
        EXPECT_EQ(KeyMessages(), (std::vector<int>{c.vk, -c.vk}));
    }
    // The other buttons stand for nothing.
    Clear();
    testing_api::PadButton(pad, SDL_CONTROLLER_BUTTON_B, true);
    testing_api::PadButton(pad, SDL_CONTROLLER_BUTTON_Y, true);
    DrainQueue();
    EXPECT_TRUE(SinkKeys().empty());
    EXPECT_TRUE(KeyMessages().empty());
}

TEST_F(GamepadTest, TheLeftStickSteersOutsideItsDeadZone) {
    struct Step {
        int value;
        std::vector<KeyEvent> events;
    } steps[] = {
        {5000, {}},                                              // inside the dead zone
        {-7999, {}},
        {-20000, {{SDL_SCANCODE_LEFT, true}}},
        {-32768, {}},                                            // further left: still held, no repeat
        {30000, {{SDL_SCANCODE_LEFT, false}, {SDL_SCANCODE_RIGHT, true}}},  // straight across
        {0, {{SDL_SCANCODE_RIGHT, false}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.value);
        Clear();
        testing_api::PadAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, step.value);
        DrainQueue();
        EXPECT_EQ(SinkKeys(), step.events);
    }
    // Up and down on the stick, and the other stick, stand for nothing.
    Clear();
    testing_api::PadAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, -32768);
    testing_api::PadAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX, -32768);
    DrainQueue();
    EXPECT_TRUE(SinkKeys().empty());
}

TEST_F(GamepadTest, PadAndKeyboardHeldTogetherGoUpOnlyWhenBothAreUp) {
    // Key first, pad second; the key lets go first.
    testing_api::KeyDown(SDL_SCANCODE_RIGHT, hwnd);
    DrainQueue();
    testing_api::PadButton(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    DrainQueue();
    testing_api::KeyUp(SDL_SCANCODE_RIGHT, hwnd);
    DrainQueue();
    EXPECT_EQ(SinkKeys(), (std::vector<KeyEvent>{{SDL_SCANCODE_RIGHT, true}}));
    testing_api::PadButton(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
    DrainQueue();
    EXPECT_EQ(SinkKeys(), (std::vector<KeyEvent>{{SDL_SCANCODE_RIGHT, true}, {SDL_SCANCODE_RIGHT, false}}));
    // The second press reached the window as a repeat (previous state down).
    std::vector<Received> downs = Only(WM_KEYDOWN);
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(downs[0].lParam & (1 << 30), 0);
    EXPECT_NE(downs[1].lParam & (1 << 30), 0);
    EXPECT_EQ(Only(WM_KEYUP).size(), 1u);

    // Pad first (d-pad and stick both), key second; the pad lets go first.
    Clear();
    testing_api::PadButton(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    testing_api::PadAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, -30000);
    DrainQueue();
    testing_api::KeyDown(SDL_SCANCODE_LEFT, hwnd);
    DrainQueue();
    testing_api::PadButton(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
    testing_api::PadAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0);
    DrainQueue();
    EXPECT_EQ(SinkKeys(), (std::vector<KeyEvent>{{SDL_SCANCODE_LEFT, true}}));
    testing_api::KeyUp(SDL_SCANCODE_LEFT, hwnd);
    DrainQueue();
    EXPECT_EQ(SinkKeys(), (std::vector<KeyEvent>{{SDL_SCANCODE_LEFT, true}, {SDL_SCANCODE_LEFT, false}}));
}

// Unplugged, SDL first centres the stick and lets go of the buttons, then
// reports the removal; a removal reported alone lets go of them too.
TEST_F(GamepadTest, UnpluggingLetsGoOfWhatThePadHeld) {
    struct Case {
        const char* name;
        int button;  // held with the stick, or -1
        int stick;   // the left stick's x
        bool removalAlone;
        std::vector<KeyEvent> ups;  // in scancode order
    } cases[] = {
        {"south button and stick right", SDL_CONTROLLER_BUTTON_A, 32767, false,
         {{SDL_SCANCODE_SPACE, false}, {SDL_SCANCODE_RIGHT, false}}},
        {"stick left", -1, -32768, false, {{SDL_SCANCODE_LEFT, false}}},
        {"south button and stick left, removal reported alone", SDL_CONTROLLER_BUTTON_A, -32768, true,
         {{SDL_SCANCODE_SPACE, false}, {SDL_SCANCODE_LEFT, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        if (c.button >= 0) testing_api::PadButton(pad, c.button, true);
        testing_api::PadAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, c.stick);
        DrainQueue();
        if (c.removalAlone) {
            SDL_Event removed{};
            removed.type = SDL_CONTROLLERDEVICEREMOVED;
            removed.cdevice.which = pad;
            SDL_PushEvent(&removed);
        } else {
            testing_api::DetachPad(pad);
        }
        DrainQueue();
        std::vector<KeyEvent> ups;
        for (const KeyEvent& e : SinkKeys())
            if (!e.down) ups.push_back(e);
        std::sort(ups.begin(), ups.end(), [](const KeyEvent& a, const KeyEvent& b) { return a.scancode < b.scancode; });
        EXPECT_EQ(ups, c.ups);
        testing_api::DetachPad(pad);  // (a no-op when it is gone already)
        DrainQueue();
        pad = testing_api::AttachPad();  // plugged in during play: it plays at once
        ASSERT_GE(pad, 0) << SDL_GetError();
        DrainQueue();
    }
    Clear();
    testing_api::PadButton(pad, SDL_CONTROLLER_BUTTON_X, true);
    DrainQueue();
    EXPECT_EQ(SinkKeys(), (std::vector<KeyEvent>{{SDL_SCANCODE_Z, true}}));
    testing_api::PadButton(pad, SDL_CONTROLLER_BUTTON_X, false);
    DrainQueue();
}

TEST_F(GamepadTest, WhileNoWindowIsActiveThePadPressesNothing) {
    testing_api::FocusLost(hwnd);
    DrainQueue();
    Clear();
    testing_api::PadButton(pad, SDL_CONTROLLER_BUTTON_A, true);
    DrainQueue();
    EXPECT_TRUE(SinkKeys().empty());
    EXPECT_TRUE(KeyMessages().empty());
    testing_api::PadButton(pad, SDL_CONTROLLER_BUTTON_A, false);
    DrainQueue();
    EXPECT_TRUE(SinkKeys().empty());
    EXPECT_TRUE(KeyMessages().empty());
    testing_api::FocusGained(hwnd);
    DrainQueue();
}

}  // namespace
