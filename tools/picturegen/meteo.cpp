// meteo.png: the large meteor (42x53 at (0, 0)) and the small one (24x26 at
// (44, 0)): lumpy rocks lit from the upper left, with craters, on the key.
#include <cmath>

#include "canvas.h"

namespace pg {
namespace {

struct Crater {
    float x, y, r;  // in the rock's unit coordinates
};

const std::vector<uint32_t> ROCK = {Pack(34, 26, 30),   Pack(56, 44, 44),    Pack(84, 66, 58),
                                    Pack(114, 92, 76),  Pack(148, 122, 98),  Pack(184, 160, 128),
                                    Pack(220, 204, 172)};

// Draws one rock centred in a w x h cell, filling the radii rx, ry.
Image Rock(int w, int h, float rx, float ry, uint64_t seed, const std::vector<Crater>& craters) {
    Random rnd(seed);
    float amp[6], phase[6];
    for (int k = 0; k < 6; ++k) {
        amp[k] = rnd.Range(0.02f, 0.07f) / (1 + k * 0.35f);
        phase[k] = rnd.Range(0, 6.2831853f);
    }
    const float lx = -0.66f, ly = -0.58f, lz = 0.47f;
    const float lxy = std::sqrt(lx * lx + ly * ly);
    float cx = w / 2.0f, cy = h / 2.0f;
    Image img(w, h, KEY);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float dx = (x + 0.5f - cx) / rx, dy = (y + 0.5f - cy) / ry;
            float rho = std::sqrt(dx * dx + dy * dy), th = std::atan2(dy, dx);
            float edge = 1.0f;
            for (int k = 0; k < 6; ++k) edge -= amp[k] * (1 + std::cos((k + 2) * th + phase[k]));
            if (rho >= edge) continue;
            float q = rho / edge;
            float nx = dx / edge, ny = dy / edge, nz = std::sqrt(std::fmax(0.0f, 1 - q * q));
            float light = 0.04f + 1.0f * std::fmax(0.0f, nx * lx + ny * ly + nz * lz);
            light += (Fractal(x * 0.35f, y * 0.35f, 3, static_cast<uint32_t>(seed)) - 0.5f) * 0.32f;
            for (const Crater& c : craters) {
                float ox = (dx - c.x) / c.r, oy = (dy - c.y) / c.r;
                float d = std::sqrt(ox * ox + oy * oy);
                float toward = (ox * lx + oy * ly) / lxy;  // +1 on the side facing the light
                if (d < 1.0f) light += -0.2f - 0.42f * toward;  // the bowl: far wall lit, near wall shaded
                else if (d < 1.3f) light += 0.2f * toward;  // the rim
            }
            img.At(x, y) = Band(ROCK, light);
        }
    }
    Outline(img, Pack(28, 20, 22));
    return img;
}

}  // namespace

bool MakeMeteo(const std::string& dir) {
    Image sheet(68, 53, KEY);
    sheet.Blit(Rock(42, 53, 19.5f, 25.0f, 7331,
                    {{-0.25f, -0.35f, 0.26f}, {0.35f, 0.2f, 0.2f}, {-0.3f, 0.45f, 0.16f}, {0.2f, -0.6f, 0.12f},
                     {0.05f, 0.05f, 0.1f}}),
               0, 0);
    sheet.Blit(Rock(24, 26, 11.0f, 12.0f, 4242, {{-0.2f, -0.25f, 0.3f}, {0.35f, 0.35f, 0.22f}}), 44, 0);
    return SavePng(sheet, dir + "/meteo.png");
}

}  // namespace pg
