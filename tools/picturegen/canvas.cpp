/*
 * Holds the out-of-line parts of the drawing kit. Picture makers turn a 0..1 value into a colour
 * with Ramp (blended) or Band (hard steps), shape their pictures with value noise and segment
 * distances, outline the art against KEY, and write the packed ARGB buffer through SDL_image.
 * Noise depends only on its inputs and seed, and each Random only on its own state, so a fixed
 * seed reproduces the same picture.
 */
#include "canvas.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <cstdio>

namespace pg {

// Stops sit evenly at k/(n-1). With 5 stops and t = 0.6, f = 2.4, so stops 2 and 3 are mixed at
// 0.4; the end clamps keep i + 1 inside the vector.
Rgb Ramp(const std::vector<Rgb>& stops, float t) {
    if (t <= 0) return stops.front();
    if (t >= 1) return stops.back();
    float f = t * (stops.size() - 1);
    size_t i = static_cast<size_t>(f);
    return Mix(stops[i], stops[i + 1], f - i);
}

// With 7 entries, t = 0.5 picks index 3; t = 1 gives 7, which is clamped to the last entry.
uint32_t Band(const std::vector<uint32_t>& palette, float t) {
    int n = static_cast<int>(palette.size());
    int i = static_cast<int>(t * n);
    if (i < 0) i = 0;
    if (i >= n) i = n - 1;
    return palette[i];
}

void Image::Blit(const Image& src, int x, int y) {
    for (int j = 0; j < src.h; ++j)
        for (int i = 0; i < src.w; ++i)
            if (Inside(x + i, y + j)) At(x + i, y + j) = src.Get(i, j);
}

uint64_t Random::Next() {
    uint64_t z = (m_State += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

static float Hash(int x, int y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xFFFFFF) / 16777215.0f;
}

// Blends the hashes at the four surrounding lattice corners bilinearly, with smoothstep easing.
// For example, x = -0.25 gives xi = -1 and fx = 0.75, which eases to 0.84375.
float ValueNoise(float x, float y, uint32_t seed) {
    int xi = static_cast<int>(std::floor(x));
    int yi = static_cast<int>(std::floor(y));
    float fx = x - xi, fy = y - yi;
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    float a = Hash(xi, yi, seed), b = Hash(xi + 1, yi, seed);
    float c = Hash(xi, yi + 1, seed), d = Hash(xi + 1, yi + 1, seed);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// Each octave halves the weight, and dividing by the weights' sum (0.875 for three octaves) keeps
// the result in [0, 1].
float Fractal(float x, float y, int octaves, uint32_t seed) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * ValueNoise(x, y, seed + o * 101u);
        norm += amp;
        x *= 2.03f;
        y *= 2.03f;
        amp *= 0.5f;
    }
    return sum / norm;
}

// Clamping t makes the ends behave as points. With a = (0, 0), b = (10, 0) and p = (14, 3), t =
// 1.4 is clamped to 1, so the distance is 5. A zero-length segment measures to a.
float SegmentDistance(float px, float py, float ax, float ay, float bx, float by) {
    float dx = bx - ax, dy = by - ay;
    float len2 = dx * dx + dy * dy;
    float t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    float ex = ax + t * dx - px, ey = ay + t * dy - py;
    return std::sqrt(ex * ex + ey * ey);
}

void Outline(Image& img, uint32_t color, int x0, int y0, int x1, int y1) {
    if (x1 < 0) x1 = img.w;
    if (y1 < 0) y1 = img.h;
    // The tests read the untouched copy, so freshly coloured pixels do not count as art and the
    // outline stays one pixel wide.
    Image before = img;
    auto art = [&](int x, int y) {
        return x >= x0 && y >= y0 && x < x1 && y < y1 && before.Get(x, y) != KEY;
    };
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (before.Get(x, y) == KEY && (art(x - 1, y) || art(x + 1, y) || art(x, y - 1) || art(x, y + 1)))
                img.At(x, y) = color;
}

// The surface borrows the image's pixel buffer, so it must be freed while the image still exists.
static SDL_Surface* Surface(const Image& img) {
    return SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(img.px.data()), img.w, img.h, 32, img.w * 4,
                                              SDL_PIXELFORMAT_ARGB8888);
}

bool SavePng(const Image& img, const std::string& path) {
    SDL_Surface* s = Surface(img);
    bool ok = s && IMG_SavePNG(s, path.c_str()) == 0;
    if (!ok) std::fprintf(stderr, "picturegen: cannot write %s: %s\n", path.c_str(), SDL_GetError());
    SDL_FreeSurface(s);
    return ok;
}

bool SaveJpg(const Image& img, const std::string& path, int quality) {
    SDL_Surface* s = Surface(img);
    bool ok = s && IMG_SaveJPG(s, path.c_str(), quality) == 0;
    if (!ok) std::fprintf(stderr, "picturegen: cannot write %s: %s\n", path.c_str(), SDL_GetError());
    SDL_FreeSurface(s);
    return ok;
}

}  // namespace pg
