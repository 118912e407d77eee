// Shared state of the window-system stand-in: window records, the message
// queue and the SDL connection. Only the sources of this library include it.
#pragma once

#include <string>
#include <vector>

#include "windows.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace win32 {

// One window: what Windows keeps for it, plus the SDL window that shows it.
struct Window {
    HWND handle = nullptr;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::string title;  // code page 932
    // Outer rectangle on the screen (what GetWindowRect reports).
    int x = 0, y = 0, width = 0, height = 0;
    // Client area size (the SDL window's size in windowed display).
    int clientWidth = 0, clientHeight = 0;
    bool visible = false;
    bool shownOnce = false;
    bool minimized = false;
    bool active = false;
    // Desktop fullscreen as switched by the presenter.
    bool fullscreen = false;
    SDL_Window* sdl = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureWidth = 0, textureHeight = 0;
    bool rendererFailed = false;
    bool rendererForVsync = false;  // what the renderer was made for
    bool rendererVsync = false;     // it waits for the display's refresh, as far as SDL knows
    int quickPresents = 0;          // vsync presents in a row that came back well within a refresh
    uint64_t lastPresent = 0;       // performance counter at the last present's return
};

// ---- SDL connection (host.cpp) ----
// Starts SDL's video and event services once; falls back to the dummy
// driver when no display can be opened. False if SDL cannot start at all.
bool EnsureVideo();
// True when nothing can be shown (dummy or offscreen video driver, or no display).
bool IsHeadless();
// Turns one SDL event into window messages and input events (what the pump
// does with each event it reads; a modal loop hands over the events it does
// not answer itself).
void TranslateEvent(const SDL_Event& event);
// The release (and repeats) of this key are dropped until it goes down again:
// it went down in a message box that is gone.
void IgnoreKeyRelease(int scancode);

// ---- Game controllers (gamepad.cpp) ----
// Opens the controller service (failures leave the program without pads).
void StartGameControllers();
// Handles a controller event (devices coming and going, buttons, sticks);
// false for every other event.
bool TranslateControllerEvent(const SDL_Event& event);
// A controller's control (holder: its own number) presses or lets go of the
// key it stands for (host.cpp).
void HoldKeyForController(int scancode, long long holder, bool down);

// ---- Windows (window.cpp) ----
Window* LookupWindow(HWND hwnd);
Window* WindowFromSdlId(unsigned sdlId);
// Live windows in creation order.
std::vector<Window*> LiveWindows();
// Calls the window procedure directly, as Windows does for sent messages.
LRESULT SendToWindow(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Frame sizes that AdjustWindowRect adds for a style.
RECT FrameForStyle(DWORD style);
// Updates focus state; posts WM_ACTIVATEAPP when it changes.
void SetActive(Window* window, bool active);
// Minimise / restore as reported by the system: WM_SIZE posted.
void SetMinimized(Window* window, bool minimized);
// The system moved or resized the SDL window (windowed display only).
void OnSystemMoved(Window* window, int clientX, int clientY);
void OnSystemResized(Window* window, int clientWidth, int clientHeight);
// Puts the SDL window at the recorded position and client size.
void ApplyGeometry(Window* window);

// ---- Message queue (message_queue.cpp) ----
void PostToQueue(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Drops queued messages of a destroyed window.
void PurgeQueue(HWND hwnd);
// Last mouse position in screen coordinates (MSG::pt).
void SetCursorPoint(int x, int y);
// Takes the oldest posted message without reading system events; the quit
// message is never taken here.
bool TakePostedMessage(MSG* msg);

// ---- Presenting (present.cpp) ----
void ReleasePresenter(Window* window);
// Shows the last frame again (the window was exposed); nothing before the first.
void RepaintWindow(Window* window);

// ---- The program's icon (icon.cpp) ----
// Gives the SDL window the program's icon, when the program has one.
void ApplyProgramIcon(SDL_Window* window);

// ---- Keys (keymap.cpp) ----
// Virtual-key code of an SDL scancode, 0 when the key has none.
int VirtualKeyFromScancode(int scancode);

}  // namespace win32
