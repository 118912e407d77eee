// Showing finished frames: an SDL renderer and a streaming texture per window,
// made when the first frame is shown. 1:1 in a window; in desktop fullscreen
// the frame is scaled with its aspect kept and black bars around it. Frames that
// should wait for the display's refresh go through an accelerated renderer with
// vsync where one can be made; otherwise through the software renderer.
#include <SDL.h>

#include <cstring>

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
    window->rendererFailed = false;
    window->rendererVsync = false;
    window->quickPresents = 0;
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

// Presents in a row that came back within half a refresh after which a renderer's vsync
// counts as ignored (some drivers accept it and never wait).
constexpr int kIgnoredVsyncPresents = 8;

// True when the renderer's OpenGL is a software rasterizer (as under a virtual X server).
bool DrawnInSoftware(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE)) return true;
    if (std::strncmp(info.name, "opengl", 6) != 0) return false;
    // The renderer's context is current after it was made.
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned int kGlRenderer = 0x1F01;
    const char* name = getString ? reinterpret_cast<const char*>(getString(kGlRenderer)) : nullptr;
    if (!name) return false;
    for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
        if (std::strstr(name, soft)) return true;
    return false;
}

// Whether the display has an OpenGL drawn by hardware, asked once of a hidden window of
// its own: making an accelerated renderer for a window that was not made for OpenGL makes
// SDL recreate that window, which a program's window must not go through for nothing.
bool HardwareGlAvailable() {
    static const bool available = [] {
        SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!probe) return false;
        SDL_Renderer* renderer = SDL_CreateRenderer(probe, -1, SDL_RENDERER_ACCELERATED);
        bool hardware = renderer && !DrawnInSoftware(renderer);
        if (renderer) SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(probe);
        return hardware;
    }();
    return available;
}

void EnsureRenderer(Window* window, bool vsync) {
    if (window->renderer && window->rendererForVsync != vsync) ReleasePresenter(window);
    if (window->renderer || window->rendererFailed) return;
    window->rendererForVsync = vsync;
    if (vsync && HardwareGlAvailable()) {
        window->renderer = SDL_CreateRenderer(window->sdl, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        SDL_RendererInfo info;
        window->rendererVsync = window->renderer && SDL_GetRendererInfo(window->renderer, &info) == 0 &&
                                (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
        // A GL drawn by the processor costs more than the software renderer: only real
        // acceleration is worth it.
        if (window->renderer && DrawnInSoftware(window->renderer)) window->rendererVsync = false;
        if (window->renderer && !window->rendererVsync) {
            SDL_DestroyRenderer(window->renderer);
            window->renderer = nullptr;
        }
    }
    if (!window->renderer) window->renderer = SDL_CreateRenderer(window->sdl, -1, SDL_RENDERER_SOFTWARE);
    window->rendererFailed = window->renderer == nullptr;
}

bool EnsureTexture(Window* window, int width, int height, bool vsync) {
    EnsureRenderer(window, vsync);
    if (!window->renderer) return false;
    if (window->texture && window->textureWidth == width && window->textureHeight == height) return true;
    if (window->texture) SDL_DestroyTexture(window->texture);
    window->texture =
        SDL_CreateTexture(window->renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
    window->textureWidth = window->texture ? width : 0;
    window->textureHeight = window->texture ? height : 0;
    return window->texture != nullptr;
}

// Shows the frame; true when the display's refresh paced it.
bool ShowFrame(Window* window, const uint32_t* pixels, int width, int height, int pitchBytes, bool fullscreen,
               bool vsync);

}  // namespace

namespace host {

bool PresentFrame(HWND hwnd, const uint32_t* pixels, int width, int height, int pitchBytes, bool fullscreen,
                  bool vsync, bool* pacedByDisplay) {
    if (pacedByDisplay) *pacedByDisplay = false;
    Window* window = LookupWindow(hwnd);
    if (!window) return false;
    if (fullscreen != window->fullscreen) SwitchFullscreen(window, fullscreen);
    bool paced = ShowFrame(window, pixels, width, height, pitchBytes, fullscreen, vsync);
    if (pacedByDisplay) *pacedByDisplay = paced;
    Observer observer = FrameObserver();
    if (observer.callback) observer.callback(hwnd, pixels, width, height, pitchBytes, fullscreen, observer.user);
    return true;
}

}  // namespace host

namespace host::testing_hooks {

void SetPresentObserver(PresentObserver observer, void* user) { FrameObserver() = Observer{observer, user}; }

}  // namespace host::testing_hooks

namespace {

// Whether the renderer's vsync held this present back: after enough presents in a row
// that came back well within a refresh, it is taken to be ignored.
bool DisplayPaced(Window* window) {
    if (!window->rendererVsync) return false;
    const uint64_t now = SDL_GetPerformanceCounter();
    const double seconds = (double)(now - window->lastPresent) / (double)SDL_GetPerformanceFrequency();
    window->lastPresent = now;
    const double halfRefresh = 0.5 / host::GetRefreshRate(window->handle);
    if (seconds >= halfRefresh)
        window->quickPresents = 0;
    else if (window->quickPresents < kIgnoredVsyncPresents)
        ++window->quickPresents;
    return window->quickPresents < kIgnoredVsyncPresents;
}

bool ShowFrame(Window* window, const uint32_t* pixels, int width, int height, int pitchBytes, bool fullscreen,
               bool vsync) {
    // Nothing to show, or nobody to see it: the frame counts as shown.
    if (!window->sdl || !pixels || width <= 0 || height <= 0 || !window->visible || window->minimized ||
        IsHeadless())
        return false;
    if (!EnsureTexture(window, width, height, vsync)) return false;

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
    return DisplayPaced(window);
}

}  // namespace
