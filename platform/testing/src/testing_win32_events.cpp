// Injected input: real SDL events, pushed onto SDL's queue as the system would.
#include "testing/events.h"

#include <SDL.h>

#include <win32_testing.h>

namespace testing_api {
namespace {

// A null window falls back to the host's first window.
HWND Target(HWND window) { return window ? window : host::testing_hooks::FirstWindow(); }

// SDL addresses windows by id; the host maps the HWND to that id.
Uint32 WindowId(HWND window) { return host::testing_hooks::SdlWindowId(Target(window)); }

// Every injected event passes through here, so the host's StartEvents hook runs before each
// SDL_PushEvent.
void Push(SDL_Event& event) {
    host::testing_hooks::StartEvents();
    SDL_PushEvent(&event);
}

// The key state follows the event type, and sym comes from the scancode through SDL's current
// keymap so both agree; modifiers are always reported as none.
void PushKey(Uint32 type, int scancode, bool repeat, HWND window) {
    SDL_Event event{};
    event.type = type;
    event.key.windowID = WindowId(window);
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
    event.key.keysym.sym = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
    event.key.keysym.mod = KMOD_NONE;
    Push(event);
}

// data1 and data2 carry the position or size for moves and resizes and stay 0 for the other window
// events.
void PushWindowEvent(Uint8 kind, HWND window, int data1 = 0, int data2 = 0) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = WindowId(window);
    event.window.event = kind;
    event.window.data1 = data1;
    event.window.data2 = data2;
    Push(event);
}

// Null when SDL has no window with that id.
SDL_Window* SdlWindow(HWND window) { return SDL_GetWindowFromID(WindowId(window)); }

}  // namespace

void KeyDown(int scancode, HWND window) { PushKey(SDL_KEYDOWN, scancode, false, window); }
void KeyRepeat(int scancode, HWND window) { PushKey(SDL_KEYDOWN, scancode, true, window); }
void KeyUp(int scancode, HWND window) { PushKey(SDL_KEYUP, scancode, false, window); }

// Position and relative motion are passed as given; nothing checks that dx and dy match the change
// in x and y.
void MouseMove(int x, int y, int dx, int dy, HWND window) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = WindowId(window);
    event.motion.x = x;
    event.motion.y = y;
    event.motion.xrel = dx;
    event.motion.yrel = dy;
    Push(event);
}

void MouseButton(int button, bool down, HWND window) {
    static const Uint8 kSdlButtons[] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE};
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = WindowId(window);
    // Indices 0 to 2 go through the table, because SDL numbers left 1, middle 2, right 3; indices
    // from 3 up become button + 1, so 3 gives 4, SDL_BUTTON_X1.
    event.button.button = button < 3 ? kSdlButtons[button] : static_cast<Uint8>(button + 1);
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    Push(event);
}

void MouseWheel(int notches, HWND window) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = WindowId(window);
    // Only the vertical axis is set; positive notches scroll away from the user in SDL's
    // convention.
    event.wheel.y = notches;
    Push(event);
}

void FocusGained(HWND window) { PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED, window); }
void FocusLost(HWND window) { PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST, window); }

// The focus loss is queued before the minimise here, and in Restore the focus gain after the
// restore, so the program reads them in that order.
void Minimize(HWND window) {
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST, window);
    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED, window);
}

void Restore(HWND window) {
    PushWindowEvent(SDL_WINDOWEVENT_RESTORED, window);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED, window);
}

// Dragging and resizing really move the SDL window, which reports it.
void MoveWindowTo(int clientX, int clientY, HWND window) {
    // The event is pushed even when no SDL window is found, so the program still receives the
    // move.
    if (SDL_Window* sdl = SdlWindow(window)) SDL_SetWindowPosition(sdl, clientX, clientY);
    PushWindowEvent(SDL_WINDOWEVENT_MOVED, window, clientX, clientY);
}

void ResizeWindowTo(int width, int height, HWND window) {
    // As with the move, the size event is pushed whether or not the SDL window exists.
    if (SDL_Window* sdl = SdlWindow(window)) SDL_SetWindowSize(sdl, width, height);
    PushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, window, width, height);
}

void RequestClose(HWND window) { PushWindowEvent(SDL_WINDOWEVENT_CLOSE, window); }

// SDL_QUIT carries no window id; this is also the event the run harness raises when a safety net
// trips.
void RequestQuit() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    Push(event);
}

HWND MainWindow() { return host::testing_hooks::FirstWindow(); }
// A null window resolves as in the event functions.
bool IsShownFullscreen(HWND window) { return host::testing_hooks::IsShownFullscreen(Target(window)); }
bool IsShown(HWND window) { return host::testing_hooks::IsVisible(Target(window)); }

}  // namespace testing_api
