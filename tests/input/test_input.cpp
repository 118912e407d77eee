// CInput, CKeyboard and CMouse over the DirectInput stand-in, with a window
// system of the test's own: key states frame by frame, the background rule,
// and the failure boxes of creation.
#include <gtest/gtest.h>

#include <SDL_scancode.h>

#include <memory>
#include <string>
#include <vector>

#include <dinput_host.h>
#include <failpoint.h>
#include <testing/msgbox.h>

#include "CInput.h"

namespace {

HWND const WINDOW = reinterpret_cast<HWND>(0x2000);

// SetUp resets this to true, so each test starts in front. The background test clears it so that
// IsForeground reports the window as behind another.
bool g_bForeground = true;
void NoPump() {}
bool IsForeground(HWND hwnd) { return hwnd == WINDOW && g_bForeground; }
void NoSink(host::InputSink, void*) {}
// SetUp hands this table to dinput_host. Its pump and sink do nothing, so events reach the devices
// only through DeliverEvent, and whether the window is in front is decided by IsForeground alone.
const dinput_host::WindowSystem TEST_SYSTEM = {NoPump, IsForeground, NoSink};

// The event is value-initialised, so fields a kind does not use stay 0. It is delivered at once,
// but the devices only see it on their next Update.
void Send(host::InputEvent::Kind kind, int scancode, int button = 0, int dx = 0, int dy = 0) {
    host::InputEvent e{};
    e.kind = kind;
    e.scancode = scancode;
    e.button = button;
    e.dx = dx;
    e.dy = dy;
    dinput_host::DeliverEvent(e);
}
void Down(int scancode) { Send(host::InputEvent::KeyDown, scancode); }
void Up(int scancode) { Send(host::InputEvent::KeyUp, scancode); }
void Button(int button, bool down) {
    // Button events carry scancode 0; only the kind and the button index matter to the mouse.
    Send(down ? host::InputEvent::MouseButtonDown : host::InputEvent::MouseButtonUp, 0, button);
}

// The texts as the program passes them (this file is compiled as the program's
// code, so these literals are code page 932 too) and as the player sees them.
const std::string CAPTION = "エラー";
// The u8 literal is taken byte for byte through the cast. Captured boxes record the caption both
// in the program's code page and in UTF-8, and this is compared with the UTF-8 one.
const std::string CAPTION_UTF8 = reinterpret_cast<const char*>(u8"エラー");
const std::string TEXT_DIRECTINPUT = "DirectInput の作成に失敗しました";
const std::string TEXT_KEYBOARD = "キーボード・デバイスの作成に失敗しました";
const std::string TEXT_KEYBOARD_UTF8 = reinterpret_cast<const char*>(u8"キーボード・デバイスの作成に失敗しました");
const std::string TEXT_MOUSE = "マウス・デバイスの作成に失敗しました";

class InputTest : public ::testing::Test {
protected:
    // The window system and box capture are in place before the CInput is made, so any box its
    // creation shows is captured, and captures from an earlier test are cleared.
    void SetUp() override {
        g_bForeground = true;
        dinput_host::SetWindowSystem(&TEST_SYSTEM);
        testing_api::CaptureMessageBoxes();
        testing_api::ClearCapturedBoxes();
        m_pInput = std::make_unique<CInput>();
    }
    void TearDown() override {
        // The input goes first, while the window system and failpoints it may touch still exist.
        // Disarming every failpoint keeps one armed by a test from firing in the next.
        m_pInput.reset();
        FailPointDisarmAll();
        testing_api::StopCapturingMessageBoxes();
        dinput_host::SetWindowSystem(nullptr);
    }

    void CreateInput() {
        ASSERT_TRUE(m_pInput->Create(WINDOW, nullptr));
        ASSERT_TRUE(testing_api::CapturedBoxes().empty());
    }
    const BYTE* Keys() { return m_pInput->GetKeyboard()->GetState(); }
    const BYTE* Buttons() { return m_pInput->GetMouse()->GetButtons(); }

    // Runs one keyboard update and checks the given keys; every other key must be up.
    void ExpectKeyFrame(bool result, std::vector<std::pair<int, BYTE>> keys) {
        // All 256 entries are checked, so a key that is not listed but is not up fails the frame.
        // If a key is listed twice, its last pair wins.
        EXPECT_EQ(m_pInput->GetKeyboard()->Update(), result);
        for (int i = 0; i < 256; ++i) {
            BYTE expected = KEY_UP;
            for (auto& k : keys)
                if (k.first == i) expected = k.second;
            EXPECT_EQ(Keys()[i], expected) << "key " << i;
        }
    }
    // Callers pass 256 for the keyboard state and 8 for the mouse buttons.
    void ExpectAllUp(const BYTE* states, int count) {
        for (int i = 0; i < count; ++i) EXPECT_EQ(states[i], KEY_UP) << i;
    }

    std::unique_ptr<CInput> m_pInput;
};

// ---- Keyboard sequences -------------------------------------------------------------------
TEST_F(InputTest, KeyHeldDownReadsPressedThenHeldThenReleasedThenUp) {
    CreateInput();
    // The down event is pending before the first Update. Space then reads pressed once, held until
    // the up event is consumed, released for one frame, then up.
    Down(SDL_SCANCODE_SPACE);
    ExpectKeyFrame(true, {{DIK_SPACE, KEY_PRESSED}});
    ExpectKeyFrame(true, {{DIK_SPACE, KEY_HELD}});
    ExpectKeyFrame(true, {{DIK_SPACE, KEY_HELD}});
    Up(SDL_SCANCODE_SPACE);
    ExpectKeyFrame(true, {{DIK_SPACE, KEY_RELEASED}});
    ExpectKeyFrame(true, {});
}

TEST_F(InputTest, QuickTapBetweenFramesIsSeenOverTwoFrames) {
    CreateInput();
    // Both events are pending before one frame, and the keyboard consumes one per frame, so the
    // tap shows as pressed and then as released.
    Down(SDL_SCANCODE_Z);
    Up(SDL_SCANCODE_Z);
    ExpectKeyFrame(true, {{DIK_Z, KEY_PRESSED}});
    ExpectKeyFrame(true, {{DIK_Z, KEY_RELEASED}});
    ExpectKeyFrame(true, {});
}

TEST_F(InputTest, TwoKeysInOneFrameArePressedOneFrameApart) {
    CreateInput();
    Down(SDL_SCANCODE_LEFT);
    Down(SDL_SCANCODE_Z);
    // Left was delivered first, so this frame consumes its press. The expectations also hold Z at
    // held here and then pressed in the next frame.
    ExpectKeyFrame(true, {{DIK_LEFT, KEY_PRESSED}, {DIK_Z, KEY_HELD}});
    ExpectKeyFrame(true, {{DIK_LEFT, KEY_HELD}, {DIK_Z, KEY_PRESSED}});
    ExpectKeyFrame(true, {{DIK_LEFT, KEY_HELD}, {DIK_Z, KEY_HELD}});
}

TEST_F(InputTest, KeyboardConsumesOneEventPerFrameSoPendingEventsLag) {
    CreateInput();
    // Three taps between two frames: six events, reported one per frame.
    const int taps[] = {SDL_SCANCODE_1, SDL_SCANCODE_UP, SDL_SCANCODE_ESCAPE};
    const int diks[] = {DIK_1, DIK_UP, DIK_ESCAPE};
    // Each tap yields a down and an up event, so every key takes two frames in delivery order.
    // After 1, Up and Escape, one quiet frame follows.
    for (int scancode : taps) {
        Down(scancode);
        Up(scancode);
    }
    for (int dik : diks) {
        SCOPED_TRACE(dik);
        ExpectKeyFrame(true, {{dik, KEY_PRESSED}});
        ExpectKeyFrame(true, {{dik, KEY_RELEASED}});
    }
    ExpectKeyFrame(true, {});
}

TEST_F(InputTest, KeyboardDeviceHoldsAtMostOneHundredPendingEvents) {
    CreateInput();
    // 60 taps = 120 events; the last 20 do not fit and are lost.
    for (int i = 0; i < 60; ++i) {
        Down(SDL_SCANCODE_X);
        Up(SDL_SCANCODE_X);
    }
    int transitions = 0;
    while (m_pInput->GetKeyboard()->Update() && Keys()[DIK_X] != KEY_UP) ++transitions;
    EXPECT_EQ(transitions, 100);
}

// ---- Mouse ------------------------------------------------------------------------------
TEST_F(InputTest, MouseAppliesEveryPendingEventInOrder) {
    CreateInput();
    CMouse* mouse = m_pInput->GetMouse();
    // All pending events are applied in one Update. Button 0 goes down and up, so it ends
    // released, while button 1 ends pressed.
    Button(0, true);  // a click within one frame
    Button(0, false);
    Button(1, true);
    Send(host::InputEvent::MouseMotion, 0, 0, 5, -3);
    // The wheel step travels in dy. One step reads 120 on axis 2, per the expectation below.
    Send(host::InputEvent::MouseWheel, 0, 0, 0, 1);
    ASSERT_TRUE(mouse->Update());
    EXPECT_EQ(Buttons()[0], KEY_RELEASED);
    EXPECT_EQ(Buttons()[1], KEY_PRESSED);
    for (int i = 2; i < 8; ++i) EXPECT_EQ(Buttons()[i], KEY_UP);
    EXPECT_EQ(mouse->GetMovement(0), 5);
    EXPECT_EQ(mouse->GetMovement(1), -3);
    EXPECT_EQ(mouse->GetMovement(2), 120);

    // In a frame with no events, released decays to up and pressed to held. Movement is per frame,
    // so it falls back to 0.
    ASSERT_TRUE(mouse->Update());
    EXPECT_EQ(Buttons()[0], KEY_UP);
    EXPECT_EQ(Buttons()[1], KEY_HELD);
    EXPECT_EQ(mouse->GetMovement(0), 0);

    // A press within one frame after a release: the later event wins.
    Button(1, false);
    // A release and then a press in one frame: the press is applied last, so the button reads
    // pressed rather than held.
    Button(1, true);
    ASSERT_TRUE(mouse->Update());
    EXPECT_EQ(Buttons()[1], KEY_PRESSED);
}

TEST_F(InputTest, MousePositionAndMovementAccessors) {
    // CreateInput is not called: these accessors work on a CInput that was never created.
    CMouse* mouse = m_pInput->GetMouse();
    EXPECT_EQ(mouse->GetPosition().x, 0);
    EXPECT_EQ(mouse->GetPosition().y, 0);
    mouse->SetPosition(320, -4);
    EXPECT_EQ(mouse->GetPosition().x, 320);
    EXPECT_EQ(mouse->GetPosition().y, -4);
    // Only axes 0 to 2 exist.
    EXPECT_EQ(mouse->GetMovement(3), 0);
    // Axes outside 0 to 2 read 0 rather than failing.
    EXPECT_EQ(mouse->GetMovement(-1), 0);
}

// ---- Background ----------------------------------------------------------------------------
TEST_F(InputTest, InTheBackgroundEveryUpdateFailsWithEverythingUp) {
    CreateInput();
    Down(SDL_SCANCODE_RIGHT);
    Button(2, true);
    // Both devices first read successfully with Right and button 2 pressed, so the background
    // frames show that held state being cleared.
    ASSERT_TRUE(m_pInput->GetKeyboard()->Update());
    ASSERT_TRUE(m_pInput->GetMouse()->Update());

    // With IsForeground false and a FocusLost event, both updates fail and every entry reads up.
    // This holds in each of the three frames, despite the Acquire calls.
    g_bForeground = false;
    Send(host::InputEvent::FocusLost, 0);
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_FALSE(m_pInput->GetKeyboard()->Update());
        EXPECT_FALSE(m_pInput->GetMouse()->Update());
        ExpectAllUp(Keys(), 256);
        ExpectAllUp(Buttons(), 8);
        // Activation cannot acquire while the window is behind another.
        m_pInput->Acquire();
    }

    // Back in front: the update that meets the lost device acquires it again.
    g_bForeground = true;
    // The first keyboard update back in front meets the lost device and acquires it, yet still
    // returns false. Only the next update reads.
    EXPECT_FALSE(m_pInput->GetKeyboard()->Update());
    EXPECT_TRUE(m_pInput->GetKeyboard()->Update());
    // Activation acquires at once.
    m_pInput->Acquire();
    // After Acquire, the mouse reads successfully in its very first update, with no failing frame.
    EXPECT_TRUE(m_pInput->GetMouse()->Update());
    Down(SDL_SCANCODE_RIGHT);
    // A fresh down for Right reads pressed, not held: the state from before the window went behind
    // is gone.
    ExpectKeyFrame(true, {{DIK_RIGHT, KEY_PRESSED}});
}

// ---- Creation failures ---------------------------------------------------------------------
TEST_F(InputTest, DirectInputFailureShowsItsBoxAndFailsCreation) {
    // When DirectInput itself cannot be created, Create returns false after one MB_OK box with no
    // owner.
    FailPointArm("DirectInput8Create", E_FAIL);
    EXPECT_FALSE(m_pInput->Create(WINDOW, nullptr));
    const auto& boxes = testing_api::CapturedBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].captionCp932, CAPTION);
    EXPECT_EQ(boxes[0].captionUtf8, CAPTION_UTF8);
    EXPECT_EQ(boxes[0].textCp932, TEXT_DIRECTINPUT);
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK));
    EXPECT_EQ(boxes[0].owner, nullptr);
    // No devices: both updates fail with everything up.
    EXPECT_FALSE(m_pInput->GetKeyboard()->Update());
    EXPECT_FALSE(m_pInput->GetMouse()->Update());
    ExpectAllUp(Keys(), 256);
}

TEST_F(InputTest, DeviceFailuresShowTheirBoxesAndTheOtherDeviceWorks) {
    // Each case names a failpoint, the box it must raise, and which device must still work after
    // creation.
    struct Case {
        const char* point;
        std::vector<std::string> boxes;
        bool keyboardWorks, mouseWorks;
    } cases[] = {
        {"CreateDevice.Keyboard", {TEXT_KEYBOARD}, false, true},
        {"SetDataFormat.Keyboard", {TEXT_KEYBOARD}, false, true},
        {"SetCooperativeLevel.Keyboard", {TEXT_KEYBOARD}, false, true},
        {"CreateDevice.Mouse", {TEXT_MOUSE}, true, false},
        {"SetCooperativeLevel.Mouse", {TEXT_MOUSE}, true, false},
        {"SetProperty.Mouse", {TEXT_MOUSE}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        // A fresh CInput replaces the previous one, so each case creates from scratch with only
        // its own failpoint armed.
        m_pInput = std::make_unique<CInput>();
        testing_api::ClearCapturedBoxes();
        FailPointArm(c.point, E_FAIL, 1);
        // A single device failing still lets Create succeed; only the failed device's Update
        // returns false.
        EXPECT_TRUE(m_pInput->Create(WINDOW, nullptr));
        const auto& boxes = testing_api::CapturedBoxes();
        ASSERT_EQ(boxes.size(), c.boxes.size());
        for (size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_EQ(boxes[i].captionCp932, CAPTION);
            EXPECT_EQ(boxes[i].textCp932, c.boxes[i]);
        }
        // Space and button 0 go down so the working device reads pressed and the failed one stays
        // up. They are released at the end so the next case starts with nothing held.
        Down(SDL_SCANCODE_SPACE);
        Button(0, true);
        EXPECT_EQ(m_pInput->GetKeyboard()->Update(), c.keyboardWorks);
        EXPECT_EQ(Keys()[DIK_SPACE], c.keyboardWorks ? KEY_PRESSED : KEY_UP);
        EXPECT_EQ(m_pInput->GetMouse()->Update(), c.mouseWorks);
        EXPECT_EQ(Buttons()[0], c.mouseWorks ? KEY_PRESSED : KEY_UP);
        Up(SDL_SCANCODE_SPACE);
        Button(0, false);
    }
}

TEST_F(InputTest, BothDevicesFailingShowTwoBoxesInOrderAndStartUpGoesOn) {
    // With both devices failing, the keyboard box comes before the mouse box and Create still
    // returns true. Both updates then fail frame after frame.
    FailPointArm("CreateDevice.Keyboard", DIERR_OUTOFMEMORY);
    FailPointArm("CreateDevice.Mouse", DIERR_OUTOFMEMORY);
    EXPECT_TRUE(m_pInput->Create(WINDOW, nullptr));
    const auto& boxes = testing_api::CapturedBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].textCp932, TEXT_KEYBOARD);
    EXPECT_EQ(boxes[0].textUtf8, TEXT_KEYBOARD_UTF8);
    EXPECT_EQ(boxes[1].textCp932, TEXT_MOUSE);
    for (int frame = 0; frame < 2; ++frame) {
        EXPECT_FALSE(m_pInput->GetKeyboard()->Update());
        EXPECT_FALSE(m_pInput->GetMouse()->Update());
    }
}

TEST_F(InputTest, KeyboardWithoutEventBufferKeepsTheRawBytesOfItsState) {
    // The buffer size cannot be set: creation stops before acquiring.
    FailPointArm("SetProperty.Keyboard", E_FAIL, 1);
    EXPECT_TRUE(m_pInput->Create(WINDOW, nullptr));
    ASSERT_EQ(testing_api::CapturedBoxes().size(), 1u);
    EXPECT_EQ(testing_api::CapturedBoxes()[0].textCp932, TEXT_KEYBOARD);
    Down(SDL_SCANCODE_LEFT);
    ExpectKeyFrame(false, {});
    // Activation acquires it: the immediate state reads, the buffered read
    // fails, and the frame keeps the device's raw bytes.
    m_pInput->Acquire();
    Down(SDL_SCANCODE_RIGHT);
    // Left, down from before, and Right, new, both read the device's raw byte 0x80 rather than
    // KEY_PRESSED, while Update still returns false.
    ExpectKeyFrame(false, {{DIK_LEFT, 0x80}, {DIK_RIGHT, 0x80}});
}

}  // namespace
