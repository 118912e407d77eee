// star.png: a small soft star, 16x16, on the colour key; drawn additively,
// so its dim outer pixels melt into the sky.
#include <cmath>

#include "canvas.h"

namespace pg {

bool MakeStar(const std::string& dir) {
    const int N = 16;
    const float c = 8.0f;
    Image img(N, N, KEY);
    const std::vector<Rgb> ramp = {{20, 30, 70}, {60, 90, 170}, {150, 190, 250}, {230, 240, 255}, {255, 255, 255}};
    for (int y = 0; y < N; ++y) {
        for (int x = 0; x < N; ++x) {
            float dx = x + 0.5f - c, dy = y + 0.5f - c;
            float r = std::sqrt(dx * dx + dy * dy);
            // A round glow and a thin cross of light.
            float glow = std::fmax(0.0f, 1 - r / 5.0f);
            float cross = std::fmax(0.0f, 1 - std::fmin(std::fabs(dx), std::fabs(dy)) / 0.9f) *
                          std::fmax(0.0f, 1 - r / 7.5f);
            float v = std::fmax(glow * glow * 1.1f, cross * 0.8f);
            if (v < 0.06f) continue;
            img.At(x, y) = Pack(Ramp(ramp, v));
        }
    }
    return SavePng(img, dir + "/star.png");
}

}  // namespace pg
