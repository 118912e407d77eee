// Showing finished frames: an SDL renderer and a streaming texture per window,
// made when the first frame is shown. 1:1 in a window; in desktop fullscreen
// the frame is scaled with its aspect kept and black bars around it.
#include <SDL.h>

#include "internal.h"
#include "win32_host.h"
#include "win32_testing.h"

namespace win32 {

void RepaintWindow(Window* window) {
    if (!window->renderer || !window->texture || !window->visible || window->minimized) return;
    SDL_RenderClear(window->renderer);
    if (window->fullscreen) {
        SDL_RenderCopy(window->renderer, window->texture, nullptr, nullptr);
    } else {
        SDL_Rect target{0, 0, window->textureWidth, window->textureHeight};
        SDL_RenderCopy(window->renderer, window->texture, nullptr, &target);
    }
    SDL_RenderPresent(window->renderer);
}

void ReleasePresenter(Window* window) {
    if (window->texture) SDL_DestroyTexture(window->texture);
    if (window->renderer) SDL_DestroyRenderer(window->renderer);
    window->texture = nullptr;
    window->renderer = nullptr;
    window->textureWidth = window->textureHeight = 0;
}

}  // namespace win32

namespace {

using namespace win32;

struct Observer {
    host::testing_hooks::PresentObserver callback = nullptr;
    void* user = nullptr;
};

Observer& FrameObserver() {
    static Observer* observer = new Observer;  // never destroyed (used until exit)
    return *observer;
}

void SwitchFullscreen(Window* window, bool fullscreen) {
    window->fullscreen = fullscreen;
    if (!window->sdl) return;
    if (fullscreen) {
        SDL_SetWindowFullscreen(window->sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        SDL_SetWindowFullscreen(window->sdl, 0);
        SDL_SetWindowBordered(window->sdl, (window->style & WS_CAPTION) == WS_CAPTION ? SDL_TRUE : SDL_FALSE);
        // Back at the recorded place and size, whatever the desktop did meanwhile.
        ApplyGeometry(window);
    }
}

bool EnsureTexture(Window* window, int width, int height) {
    if (!window->renderer && !window->rendererFailed) {
        window->renderer = SDL_CreateRenderer(window->sdl, -1, SDL_RENDERER_SOFTWARE);
        window->rendererFailed = window->renderer == nullptr;
    }
    if (!window->renderer) return false;
    if (window->texture && window->textureWidth == width && window->textureHeight == height) return true;
    if (window->texture) SDL_DestroyTexture(window->texture);
    window->texture =
        SDL_CreateTexture(window->renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
    window->textureWidth = window->texture ? width : 0;
    window->textureHeight = window->texture ? height : 0;
    return window->texture != nullptr;
}

void ShowFrame(Window* window, const uint32_t* pixels, int width, int height, int pitchBytes, bool fullscreen);

}  // namespace

namespace host {

bool PresentFrame(HWND hwnd, const uint32_t* pixels, int width, int height, int pitchBytes, bool fullscreen) {
    Window* window = LookupWindow(hwnd);
    if (!window) return false;
    if (fullscreen != window->fullscreen) SwitchFullscreen(window, fullscreen);
    ShowFrame(window, pixels, width, height, pitchBytes, fullscreen);
    Observer observer = FrameObserver();
    if (observer.callback) observer.callback(hwnd, pixels, width, height, pitchBytes, fullscreen, observer.user);
    return true;
}

}  // namespace host

namespace host::testing_hooks {

void SetPresentObserver(PresentObserver observer, void* user) { FrameObserver() = Observer{observer, user}; }

}  // namespace host::testing_hooks

namespace {

void ShowFrame(Window* window, const uint32_t* pixels, int width, int height, int pitchBytes, bool fullscreen) {
    // Nothing to show, or nobody to see it: the frame counts as shown.
    if (!window->sdl || !pixels || width <= 0 || height <= 0 || !window->visible || window->minimized ||
        IsHeadless())
        return;
    if (!EnsureTexture(window, width, height)) return;

    SDL_Renderer* renderer = window->renderer;
    SDL_UpdateTexture(window->texture, nullptr, pixels, pitchBytes);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    if (fullscreen) {
        SDL_RenderSetLogicalSize(renderer, width, height);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, window->texture, nullptr, nullptr);
    } else {
        SDL_RenderSetLogicalSize(renderer, 0, 0);
        // The frame covers the whole window as a rule: then there is nothing to clear.
        int outputWidth = 0, outputHeight = 0;
        SDL_GetRendererOutputSize(renderer, &outputWidth, &outputHeight);
        if (outputWidth > width || outputHeight > height) SDL_RenderClear(renderer);
        SDL_Rect target{0, 0, width, height};
        SDL_RenderCopy(renderer, window->texture, nullptr, &target);
    }
    SDL_RenderPresent(renderer);
}

}  // namespace
