// weapon.png: the bullet in the cell (0, 0, 32, 32) and the missile in the
// cell (32, 0, 32, 32), both pointing up, on the colour key.
#include <cmath>

#include "canvas.h"

namespace pg {
namespace {

// A bright tracer: white-hot core, yellow sheath, orange tail.
Image Bullet() {
    Image img(32, 32, KEY);
    for (int y = 5; y < 27; ++y) {
        for (int x = 12; x < 20; ++x) {
            float dx = std::fabs(x + 0.5f - 16.0f), v = y + 0.5f;
            // Rounded tip at the top, tapering tail at the bottom.
            float hw = v < 9 ? 2.2f * std::sqrt(std::fmax(0.0f, (v - 5.0f) / 4.0f)) : 2.2f - (v - 9.0f) * 0.09f;
            if (dx > hw) continue;
            float t = (v - 5.0f) / 21.0f;
            uint32_t c;
            if (dx < 0.9f && t < 0.55f) c = Pack(255, 255, 236);
            else if (t < 0.6f) c = Pack(255, 228, 110);
            else if (t < 0.82f) c = dx < 0.9f ? Pack(255, 206, 90) : Pack(255, 150, 48);
            else c = Pack(232, 96, 36);
            img.At(x, y) = c;
        }
    }
    Outline(img, Pack(120, 48, 16));
    return img;
}

// A missile: red nose, white body with a shaded side, red fins and exhaust.
Image Missile() {
    Image img(32, 32, KEY);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            float dx = x + 0.5f - 16.0f, s = std::fabs(dx), v = y + 0.5f;
            uint32_t c = KEY;
            float body = v < 8.0f ? 2.6f * std::sqrt(std::fmax(0.0f, (v - 2.0f) / 6.0f)) : 2.6f;
            if (v >= 2.0f && v < 24.0f && s <= body) {
                float shade = -dx / 2.6f;  // lit from the left
                if (v < 7.0f) c = shade > 0.2f ? Pack(244, 84, 80) : (shade > -0.4f ? Pack(208, 44, 48) : Pack(150, 28, 38));
                else if (v >= 11.0f && v < 12.0f) c = Pack(90, 96, 116);
                else c = shade > 0.3f ? Pack(250, 252, 255) : (shade > -0.35f ? Pack(206, 212, 226) : Pack(140, 148, 170));
            } else if (v >= 17.0f && v < 25.0f && s <= 2.6f + (v - 17.0f) * 0.55f && s > 2.6f) {
                c = dx < 0 ? Pack(220, 52, 56) : Pack(160, 32, 42);
            } else if (v >= 24.0f && v < 25.5f && s <= 1.8f) {
                c = Pack(70, 74, 92);
            } else if (v >= 25.5f && v < 31.5f && s <= 1.6f - (v - 25.5f) * 0.18f) {
                c = v < 27.5f ? Pack(255, 246, 180) : (v < 29.5f ? Pack(255, 196, 70) : Pack(250, 120, 40));
            }
            img.At(x, y) = c;
        }
    }
    Outline(img, Pack(26, 28, 46));
    return img;
}

}  // namespace

bool MakeWeapon(const std::string& dir) {
    Image sheet(64, 32, KEY);
    sheet.Blit(Bullet(), 0, 0);
    sheet.Blit(Missile(), 32, 0);
    return SavePng(sheet, dir + "/weapon.png");
}

}  // namespace pg
