// fire.png: the flame trail of a large meteor. The game draws it unrotated
// 40 left of and 50 above the meteor's drawing position, under the meteor, so
// the meteor's middle falls on (61, 76.5) of this picture: the trail's head
// glows there and its tongues stream up and to the left, behind a meteor that
// falls down and to the right.
#include <cmath>

#include "canvas.h"

namespace pg {
namespace {

const std::vector<uint32_t> FLAME = {Pack(112, 18, 10),  Pack(170, 36, 12),  Pack(220, 72, 16), Pack(248, 124, 26),
                                     Pack(255, 184, 52), Pack(255, 230, 122), Pack(255, 250, 214)};

}  // namespace

bool MakeFire(const std::string& dir) {
    const int W = 96, H = 112;
    const float hx = 61.0f, hy = 76.5f;  // the meteor's middle
    const float tx = 5.0f, ty = 5.0f;    // the far end of the trail
    const float ax = tx - hx, ay = ty - hy;
    const float len = std::sqrt(ax * ax + ay * ay);
    const float ux = ax / len, uy = ay / len;
    const float headR = 25.0f;
    Image img(W, H, KEY);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            float px = x + 0.5f - hx, py = y + 0.5f - hy;
            float along = px * ux + py * uy;        // distance along the trail
            float across = -px * uy + py * ux;      // signed distance across it
            float t = along / len;
            float d, w;
            if (t < 0) {
                // Ahead of the head the trail ends in a round cap, hidden under the meteor.
                d = std::sqrt(across * across + along * along * 2.2f);
                w = headR * 0.9f;
                t = 0;
            } else {
                d = std::fabs(across);
                w = headR * std::pow(1 - t, 0.75f);
            }
            // Tongues: noise stretched along the trail, growing toward the tail.
            float n = Fractal(along * 0.07f, across * 0.22f, 4, 913);
            float ragged = t < 0.12f ? 0.3f : 0.75f;  // a smooth cap, ragged tongues behind it
            float limit = w * (1.0f - ragged * 0.5f + ragged * n) * (1 - 0.25f * t);
            if (d >= limit || t > 0.97f) continue;
            // The game draws the trail at about 39 % brightness and opacity: keep it hot.
            float heat = (1 - d / limit) * 0.75f + (1 - t) * 0.55f - 0.12f + (n - 0.5f) * 0.35f;
            img.At(x, y) = Band(FLAME, heat);
        }
    }
    return SavePng(img, dir + "/fire.png");
}

}  // namespace pg
