// The display a window is on: its refresh rate, for pacing presented frames.
#include <SDL.h>

#include "internal.h"
#include "win32_host.h"

namespace host {

int GetRefreshRate(HWND hwnd) {
    constexpr int kUnknown = 60;
    if (win32::IsHeadless()) return kUnknown;
    win32::Window* window = win32::LookupWindow(hwnd);
    int display = window && window->sdl ? SDL_GetWindowDisplayIndex(window->sdl) : 0;
    SDL_DisplayMode mode;
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0 || mode.refresh_rate <= 0) return kUnknown;
    return mode.refresh_rate;
}

}  // namespace host
