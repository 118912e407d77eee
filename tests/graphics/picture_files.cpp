/*
 * Writes test pictures by filling a 32-bit ARGB8888 SDL surface texel by texel from a callback and
 * saving it with SDL_image as PNG or JPEG (quality 95), or with SDL as BMP. The surface is freed
 * whatever the outcome. WriteBytes writes raw bytes with stdio. Each writer returns false when
 * creating the surface, saving or writing fails.
 */
#include "picture_files.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>

namespace pictures {

namespace {

SDL_Surface* MakeSurface(int w, int h, const TexelFn& texel) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    for (int y = 0; y < h; ++y) {
        // Rows are reached through the surface pitch, which may be more than w × 4 bytes.
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < w; ++x) row[x] = texel(x, y);
    }
    return s;
}

}  // namespace

bool WritePng(const std::string& path, int w, int h, const TexelFn& texel) {
    SDL_Surface* s = MakeSurface(w, h, texel);
    bool ok = s && IMG_SavePNG(s, path.c_str()) == 0;
    // SDL_FreeSurface does nothing when given null, so a failed MakeSurface needs no separate
    // path.
    SDL_FreeSurface(s);
    return ok;
}

bool WriteJpg(const std::string& path, int w, int h, const TexelFn& texel) {
    SDL_Surface* s = MakeSurface(w, h, texel);
    bool ok = s && IMG_SaveJPG(s, path.c_str(), 95) == 0;
    SDL_FreeSurface(s);
    return ok;
}

bool WriteBmp(const std::string& path, int w, int h, const TexelFn& texel) {
    SDL_Surface* s = MakeSurface(w, h, texel);
    bool ok = s && SDL_SaveBMP(s, path.c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose runs even after a short write, and its result is checked too, because buffered data
    // may fail only when the file is closed.
    return std::fclose(f) == 0 && ok;
}

}  // namespace pictures
