// The seam towards the other stand-ins: SDL start-up, the translation of SDL's
// events into window messages and DirectInput events, and window state queries.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "internal.h"
#include "signals.h"
#include "win32_host.h"
#include "mmsystem.h"
#include "win32_testing.h"

namespace win32 {

namespace {

bool IsHeadlessDriver(const char* name) {
    return name && (std::strcmp(name, "dummy") == 0 || std::strcmp(name, "offscreen") == 0);
}

// A display named by the environment, with no driver chosen by the user.
bool DisplayNamed() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return !(driver && *driver) && (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"));
}

// Starts SDL's video on the display the environment names. When it cannot be reached,
// SDL settles on a driver that shows nothing: the display is asked a few times more
// (it may be starting or busy) before the program runs without windows.
bool StartVideo() {
    constexpr int kAttempts = 5;
    for (int attempt = 1;; ++attempt) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) {
            if (!DisplayNamed() || !IsHeadlessDriver(SDL_GetCurrentVideoDriver())) return true;
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
            SDL_SetError("the display %s could not be opened", std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
        }
        if (attempt == kAttempts || !DisplayNamed()) return false;
        SDL_Delay(250);
    }
}

}  // namespace

bool EnsureVideo() {
    static int state = 0;  // 0 not tried, 1 running, -1 failed
    if (state != 0) return state > 0;
    // WM_CLOSE comes from the window's own close request; SDL must not add a
    // quit event of its own when the last window asks to close.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Frames go to the window's own surface: SDL must not swap the window for
    // an OpenGL one to speed that surface up (the window would change under us).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!StartVideo()) {
        // No display: run on the dummy driver, where nothing is shown.
        std::fprintf(stderr, "video: no display (%s); running without windows\n", SDL_GetError());
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            state = -1;
            return false;
        }
    }
    // A second SIGINT or SIGTERM while the first waits ends the program.
    InstallQuitSignals();
    state = 1;
    // Game controllers play as the keyboard; without them the program runs on.
    StartGameControllers();
    return true;
}

bool IsHeadless() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return IsHeadlessDriver(SDL_GetCurrentVideoDriver());
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && *driver) return IsHeadlessDriver(driver);
    return !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
}

}  // namespace win32

namespace {

using namespace win32;

// Who holds each key down: the keyboard or controls of game controllers. A key
// is down while anyone holds it, so that a key and a pad's control for it
// pressed together go up only when both are up.
const long long KEYBOARD_HOLDER = -1;

std::map<int, std::set<long long>>& Holders() {
    static auto* holders = new std::map<int, std::set<long long>>;  // never destroyed
    return *holders;
}

// Keys lose the keyboard's hold when the focus goes (the input devices forget
// them too); a pad's hold stays until the pad lets go.
void ForgetKeyboardHolds() {
    auto& holders = Holders();
    for (auto it = holders.begin(); it != holders.end();) {
        it->second.erase(KEYBOARD_HOLDER);
        it = it->second.empty() ? holders.erase(it) : std::next(it);
    }
}

// Keys that went down in a message box that is gone: their release is dropped.
std::set<int>& IgnoredReleases() {
    static auto* keys = new std::set<int>;  // never destroyed
    return *keys;
}

std::vector<std::pair<host::InputSink, void*>>& Sinks() {
    // Never destroyed: input devices remove their sinks during static destruction.
    static auto* sinks = new std::vector<std::pair<host::InputSink, void*>>;
    return *sinks;
}

void Deliver(host::InputEvent::Kind kind, int scancode, int button, int dx, int dy) {
    host::InputEvent event{kind, scancode, button, dx, dy, timeGetTime()};
    auto sinks = Sinks();  // a sink may remove itself
    for (auto& [sink, user] : sinks) sink(event, user);
}

// Keyboard and mouse messages go to the window named by the event, else to
// the active window, else to the first window.
Window* TargetWindow(unsigned sdlId) {
    if (Window* window = WindowFromSdlId(sdlId)) return window;
    Window* first = nullptr;
    for (Window* window : LiveWindows()) {
        if (window->active) return window;
        if (!first) first = window;
    }
    return first;
}

// lParam of a key message: repeat count 1, scan code, context code (Alt),
// previous key state (bit 30: down before, so set for repeats and releases)
// and transition state (bit 31: set for releases).
LPARAM KeyLParam(int scancode, bool up, bool wasDown, bool alt) {
    DWORD value = 1u | ((static_cast<DWORD>(scancode) & 0xFFu) << 16);
    if (alt) value |= 1u << 29;
    if (up || wasDown) value |= 1u << 30;
    if (up) value |= 1u << 31;
    return static_cast<LPARAM>(value);
}

void PostKeyMessage(Window* window, int scancode, bool up, bool wasDown, Uint16 modifiers) {
    int vk = VirtualKeyFromScancode(scancode);
    if (!window || vk == 0) return;
    // With Alt held (or for Alt and F10 themselves) keys are system keys.
    bool altKey = scancode == SDL_SCANCODE_LALT || scancode == SDL_SCANCODE_RALT;
    bool alt = (modifiers & KMOD_ALT) != 0 || altKey;
    bool system = alt || scancode == SDL_SCANCODE_F10;
    UINT message = system ? (up ? WM_SYSKEYUP : WM_SYSKEYDOWN) : (up ? WM_KEYUP : WM_KEYDOWN);
    PostToQueue(window->handle, message, static_cast<WPARAM>(vk), KeyLParam(scancode, up, wasDown, alt));
}

// One holder presses or lets go of a key: the input devices see the key go
// down when the first holder presses it and up when the last lets go; the
// window sees a press (a repeat when the key was already down) and the last release.
void Hold(int scancode, long long holder, bool down, Window* window, Uint16 modifiers) {
    auto& holders = Holders();
    std::set<long long>& keyHolders = holders[scancode];
    bool wasDown = !keyHolders.empty();
    if (down) {
        keyHolders.insert(holder);
        if (!wasDown) Deliver(host::InputEvent::KeyDown, scancode, 0, 0, 0);
        PostKeyMessage(window, scancode, false, wasDown, modifiers);
        return;
    }
    // A release by a holder that never pressed (a key already down when the
    // program started) still reaches everyone once.
    bool held = keyHolders.erase(holder) > 0;
    if (!keyHolders.empty()) return;
    holders.erase(scancode);
    if (!held && holder != KEYBOARD_HOLDER) return;
    Deliver(host::InputEvent::KeyUp, scancode, 0, 0, 0);
    PostKeyMessage(window, scancode, true, true, modifiers);
}

void OnKey(const SDL_KeyboardEvent& key, bool up) {
    const int scancode = key.keysym.scancode;
    auto& ignored = IgnoredReleases();
    if (ignored.count(scancode)) {
        if (up || key.repeat) {
            if (up) ignored.erase(scancode);
            return;
        }
        ignored.erase(scancode);
    }
    Window* window = TargetWindow(key.windowID);
    if (key.repeat) {
        // The system's auto-repeat: a message only.
        PostKeyMessage(window, scancode, false, true, key.keysym.mod);
        return;
    }
    Hold(scancode, KEYBOARD_HOLDER, !up, window, key.keysym.mod);
}

void OnMouseMotion(const SDL_MouseMotionEvent& motion) {
    Deliver(host::InputEvent::MouseMotion, 0, 0, motion.xrel, motion.yrel);
    Window* window = TargetWindow(motion.windowID);
    if (!window) return;
    SetCursorPoint(window->x + FrameForStyle(window->style).left + motion.x,
                   window->y + FrameForStyle(window->style).top + motion.y);
    PostToQueue(window->handle, WM_MOUSEMOVE, 0, MAKELPARAM(motion.x, motion.y));
}

// SDL numbers buttons 1 left, 2 middle, 3 right, 4.. extra.
int ButtonIndex(Uint8 sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        default: return sdlButton - 1;
    }
}

void OnWindowEvent(const SDL_WindowEvent& event) {
    Window* window = WindowFromSdlId(event.windowID);
    if (!window) return;
    switch (event.event) {
        case SDL_WINDOWEVENT_CLOSE:
            PostToQueue(window->handle, WM_CLOSE, 0, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            SetActive(window, true);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            SetActive(window, false);
            ForgetKeyboardHolds();
            Deliver(host::InputEvent::FocusLost, 0, 0, 0, 0);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            SetMinimized(window, true);
            Deliver(host::InputEvent::FocusLost, 0, 0, 0, 0);
            break;
        case SDL_WINDOWEVENT_RESTORED:
            SetMinimized(window, false);
            break;
        case SDL_WINDOWEVENT_MOVED:
            OnSystemMoved(window, event.data1, event.data2);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            OnSystemResized(window, event.data1, event.data2);
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            RepaintWindow(window);
            break;
        default:
            break;
    }
}

}  // namespace

namespace win32 {

void HoldKeyForController(int scancode, long long holder, bool down) {
    // A pad's control stands for a key of the active window; while none of
    // the program's windows is active, its presses go nowhere.
    if (down && !GetForegroundWindow()) return;
    Hold(scancode, holder, down, TargetWindow(0), KMOD_NONE);
}

void IgnoreKeyRelease(int scancode) { IgnoredReleases().insert(scancode); }

void TranslateEvent(const SDL_Event& event) {
    if (TranslateControllerEvent(event)) return;
    switch (event.type) {
        case SDL_QUIT:
            // SIGINT, SIGTERM or the session ending: every window is asked to close.
            win32::QuitSignalTaken();
            for (Window* window : LiveWindows()) PostToQueue(window->handle, WM_CLOSE, 0, 0);
            break;
        case SDL_WINDOWEVENT:
            OnWindowEvent(event.window);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            OnKey(event.key, event.type == SDL_KEYUP);
            break;
        case SDL_MOUSEMOTION:
            OnMouseMotion(event.motion);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            Deliver(event.type == SDL_MOUSEBUTTONDOWN ? host::InputEvent::MouseButtonDown
                                                      : host::InputEvent::MouseButtonUp,
                    0, ButtonIndex(event.button.button), 0, 0);
            break;
        case SDL_MOUSEWHEEL:
            Deliver(host::InputEvent::MouseWheel, 0, 0, 0, event.wheel.y);
            break;
        default:
            break;
    }
}

}  // namespace win32

namespace host {

void PumpEvents() {
    static bool pumping = false;
    if (pumping || !EnsureVideo()) return;
    pumping = true;
    SDL_Event event;
    while (SDL_PollEvent(&event)) TranslateEvent(event);
    pumping = false;
}

void AddInputSink(InputSink sink, void* user) { Sinks().emplace_back(sink, user); }

void RemoveInputSink(InputSink sink, void* user) {
    auto& sinks = Sinks();
    for (auto it = sinks.begin(); it != sinks.end(); ++it) {
        if (it->first == sink && it->second == user) {
            sinks.erase(it);
            return;
        }
    }
}

bool IsWindowForeground(HWND hwnd) {
    Window* window = LookupWindow(hwnd);
    return window && window->visible && window->active && !window->minimized;
}

bool IsWindowMinimized(HWND hwnd) {
    Window* window = LookupWindow(hwnd);
    return window && window->minimized;
}

bool GetDesktopSize(int* width, int* height) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0 || mode.w <= 0 || mode.h <= 0) return false;
    if (width) *width = mode.w;
    if (height) *height = mode.h;
    return true;
}

}  // namespace host

namespace host::testing_hooks {

bool StartEvents() { return EnsureVideo(); }

unsigned SdlWindowId(HWND hwnd) {
    Window* window = LookupWindow(hwnd);
    return window && window->sdl ? SDL_GetWindowID(window->sdl) : 0;
}

HWND FirstWindow() {
    auto windows = LiveWindows();
    return windows.empty() ? nullptr : windows.front()->handle;
}

bool IsShownFullscreen(HWND hwnd) {
    Window* window = LookupWindow(hwnd);
    return window && window->fullscreen;
}

bool IsVisible(HWND hwnd) {
    Window* window = LookupWindow(hwnd);
    return window && window->visible;
}

}  // namespace host::testing_hooks
