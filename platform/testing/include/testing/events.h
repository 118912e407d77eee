// Test interface: what a person does at the window, delivered as SDL delivers
// it (real SDL events, read by the next PeekMessageA or input update).
// Events go to `window`, or to the first window when it is null. Keys are
// SDL scancodes (SDL_SCANCODE_*).
#pragma once

#include <windows.h>

namespace testing_api {

void KeyDown(int scancode, HWND window = nullptr);
// The system's auto-repeat of a held key.
void KeyRepeat(int scancode, HWND window = nullptr);
void KeyUp(int scancode, HWND window = nullptr);
// Cursor at (x, y) in client coordinates, moved by (dx, dy).
void MouseMove(int x, int y, int dx, int dy, HWND window = nullptr);
// button: 0 left, 1 right, 2 middle, 3.. extra.
void MouseButton(int button, bool down, HWND window = nullptr);
void MouseWheel(int notches, HWND window = nullptr);
void FocusGained(HWND window = nullptr);
void FocusLost(HWND window = nullptr);
// Minimising loses the focus first; restoring gains it after.
void Minimize(HWND window = nullptr);
void Restore(HWND window = nullptr);
// The user drags the window's client area to (x, y) or resizes it.
void MoveWindowTo(int clientX, int clientY, HWND window = nullptr);
void ResizeWindowTo(int width, int height, HWND window = nullptr);
// The window's close button.
void RequestClose(HWND window = nullptr);
// The quit request that SIGINT and SIGTERM raise.
void RequestQuit();

// The program's first window, or null.
HWND MainWindow();
// Whether the window is shown as desktop fullscreen / visible at all.
bool IsShownFullscreen(HWND window = nullptr);
bool IsShown(HWND window = nullptr);

}  // namespace testing_api
