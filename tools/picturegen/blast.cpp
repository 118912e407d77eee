// blast.png: a 128x128 radial flash on opaque black (the key of this picture),
// drawn additively: a white-hot core, yellow and orange fire, red fringes and
// rays, fading into the black.
#include <cmath>

#include "canvas.h"

namespace pg {

bool MakeBlast(const std::string& dir) {
    const int N = 128;
    const float c = 64.0f;
    Image img(N, N, 0xFF000000u);
    const std::vector<Rgb> ramp = {{0, 0, 0},       {90, 10, 4},     {190, 40, 8},   {245, 110, 20},
                                   {255, 190, 60},  {255, 236, 150}, {255, 255, 240}};
    for (int y = 0; y < N; ++y) {
        for (int x = 0; x < N; ++x) {
            float dx = x + 0.5f - c, dy = y + 0.5f - c;
            float r = std::sqrt(dx * dx + dy * dy) / 62.0f;
            float th = std::atan2(dy, dx);
            // Ragged edge: billows of fire and a few rays.
            float billow = Fractal(std::cos(th) * 2.5f + 10, std::sin(th) * 2.5f + 10, 4, 77);
            float rays = std::pow(std::fabs(std::sin(th * 5.0f + 0.7f) * std::sin(th * 3.0f + 0.2f)), 6.0f);
            float edge = std::fmin(0.98f, 0.62f + 0.3f * billow + 0.25f * rays);
            if (r >= edge) continue;  // black beyond the ragged edge, which stays inside the picture
            float grain = Fractal(x * 0.09f, y * 0.09f, 4, 1234) - 0.5f;
            float heat = 1.0f - r / edge + grain * 0.35f * r;
            heat *= std::fmin(1.0f, (edge - r) / 0.15f);  // fade out toward the ragged edge
            if (r < 0.16f) heat = std::fmax(heat, 1.0f - r * 0.8f);
            if (heat <= 0) continue;
            Rgb col = Ramp(ramp, std::pow(heat, 0.8f));
            // Never exactly the key inside the flash (it would turn transparent anyway).
            uint32_t p = Pack(col);
            if ((p & 0xFFFFFF) == 0) continue;
            img.At(x, y) = p;
        }
    }
    return SavePng(img, dir + "/blast.png");
}

}  // namespace pg
