// CInput on the real window system: SDL events injected as a person would
// cause them reach the devices through the window system's event pump.
#include <gtest/gtest.h>

#include <SDL_scancode.h>

#include <windows.h>
#include <testing/events.h>
#include <testing/msgbox.h>

#include "CInput.h"

namespace {

LRESULT TestProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProcA(hwnd, msg, wParam, lParam); }

HWND MakeWindow() {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = TestProc;
    wc.lpszClassName = "InputTest";
    RegisterClassExA(&wc);
    HWND hwnd = CreateWindowExA(0, "InputTest", "input", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 100, 100, 800,
                                600, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    testing_api::FocusGained(hwnd);
    return hwnd;
}

void DrainMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

TEST(InputOnWindowSystem, KeysMouseAndFocusFollowInjectedEvents) {
    testing_api::CaptureMessageBoxes();
    HWND hwnd = MakeWindow();
    ASSERT_NE(hwnd, nullptr);
    DrainMessages();

    CInput input;
    ASSERT_TRUE(input.Create(hwnd, GetModuleHandleA(nullptr)));
    ASSERT_TRUE(testing_api::CapturedBoxes().empty());
    CKeyboard* keyboard = input.GetKeyboard();
    CMouse* mouse = input.GetMouse();

    testing_api::KeyDown(SDL_SCANCODE_SPACE, hwnd);
    ASSERT_TRUE(keyboard->Update());
    EXPECT_EQ(keyboard->GetState()[DIK_SPACE], KEY_PRESSED);
    // The system's auto-repeat makes window messages, never device events.
    testing_api::KeyRepeat(SDL_SCANCODE_SPACE, hwnd);
    testing_api::KeyRepeat(SDL_SCANCODE_SPACE, hwnd);
    ASSERT_TRUE(keyboard->Update());
    EXPECT_EQ(keyboard->GetState()[DIK_SPACE], KEY_HELD);
    testing_api::KeyUp(SDL_SCANCODE_SPACE, hwnd);
    ASSERT_TRUE(keyboard->Update());
    EXPECT_EQ(keyboard->GetState()[DIK_SPACE], KEY_RELEASED);
    ASSERT_TRUE(keyboard->Update());
    EXPECT_EQ(keyboard->GetState()[DIK_SPACE], KEY_UP);

    testing_api::MouseButton(1, true, hwnd);
    testing_api::MouseWheel(-2, hwnd);
    ASSERT_TRUE(mouse->Update());
    EXPECT_EQ(mouse->GetButtons()[1], KEY_PRESSED);
    EXPECT_EQ(mouse->GetMovement(2), -240);
    DrainMessages();

    // Minimised: the devices are lost; everything reads up.
    testing_api::KeyDown(SDL_SCANCODE_LEFT, hwnd);
    ASSERT_TRUE(keyboard->Update());
    testing_api::Minimize(hwnd);
    EXPECT_FALSE(keyboard->Update());
    EXPECT_FALSE(mouse->Update());
    for (int i = 0; i < 256; ++i) ASSERT_EQ(keyboard->GetState()[i], KEY_UP) << i;
    for (int i = 0; i < 8; ++i) ASSERT_EQ(mouse->GetButtons()[i], KEY_UP) << i;
    EXPECT_FALSE(keyboard->Update());

    // Restored and in front again: the next update acquires, the one after reads.
    testing_api::Restore(hwnd);
    DrainMessages();
    EXPECT_FALSE(keyboard->Update());
    EXPECT_TRUE(keyboard->Update());
    // Left went down before the window was minimised: it is not stuck down.
    EXPECT_EQ(keyboard->GetState()[DIK_LEFT], KEY_UP);
    input.Acquire();
    EXPECT_TRUE(mouse->Update());
    testing_api::KeyDown(SDL_SCANCODE_Z, hwnd);
    ASSERT_TRUE(keyboard->Update());
    EXPECT_EQ(keyboard->GetState()[DIK_Z], KEY_PRESSED);

    DestroyWindow(hwnd);
    DrainMessages();
    testing_api::StopCapturingMessageBoxes();
}

}  // namespace
