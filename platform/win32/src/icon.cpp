// The program's icon: a picture the executable hands over at start-up, shown
// by the windows of classes that have an icon and by message boxes.
#include <SDL.h>

#include <vector>

#include "internal.h"
#include "win32_host.h"

namespace {

struct Icon {
    std::vector<uint32_t> argb;
    int width = 0, height = 0;
};

Icon& ProgramIcon() {
    static Icon* icon = new Icon;  // never destroyed (windows live until exit)
    return *icon;
}

}  // namespace

namespace host {

void SetProgramIcon(const uint32_t* argb, int width, int height) {
    Icon& icon = ProgramIcon();
    if (!argb || width <= 0 || height <= 0) {
        icon = Icon{};
        return;
    }
    icon.argb.assign(argb, argb + size_t(width) * height);
    icon.width = width;
    icon.height = height;
}

}  // namespace host

namespace win32 {

void ApplyProgramIcon(SDL_Window* window) {
    Icon& icon = ProgramIcon();
    if (!window || icon.argb.empty()) return;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon.argb.data(), icon.width, icon.height, 32,
                                                              icon.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return;
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}

}  // namespace win32
