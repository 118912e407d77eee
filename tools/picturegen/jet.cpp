// jet.png: three 32x32 frames side by side -- straight, banking right,
// banking left -- of a fighter pointing up, on the colour key.
#include <cmath>

#include "canvas.h"

namespace pg {
namespace {

const float AXIS = 16.0f;

enum Part { NONE, HULL, CANOPY, WING, STRIPE, CANNON, MUZZLE, FIN, NOZZLE, FLAME_HOT, FLAME };

// Half-width of the fuselage at height v (0 outside it).
float HullHalfWidth(float v) {
    if (v < 1.5f || v > 29.0f) return 0;
    if (v < 11.0f) return 3.4f * std::sqrt((v - 1.5f) / 9.5f);
    if (v < 25.0f) return 3.4f;
    return 3.4f - (v - 25.0f) * 0.25f;
}

// Which part covers the point at distance s from the axis, height v (unbanked).
Part PartAt(float s, float v) {
    if (((s / 2.0f) * (s / 2.0f) + ((v - 10.0f) / 3.8f) * ((v - 10.0f) / 3.8f)) <= 1.0f) return CANOPY;
    if (s >= 8.0f && s < 10.0f && v >= 10.0f && v < 20.0f) return v < 11.0f ? MUZZLE : CANNON;
    float hw = HullHalfWidth(v);
    if (s <= hw) return HULL;
    if (s <= 14.5f && v <= 24.0f && v >= 11.0f + (s - 2.5f) * (9.5f / 12.0f)) return (s >= 11.5f && s < 13.0f) ? STRIPE : WING;
    if (s <= 7.5f && v >= 24.5f + (s - 2.5f) * 0.8f && v <= 29.5f + (s - 2.5f) * 0.1f) return FIN;
    if (s <= 1.8f && v > 29.0f && v <= 30.0f) return NOZZLE;
    if (s <= 1.0f && v > 30.0f && v <= 31.0f) return FLAME_HOT;
    if (s <= 1.0f && v > 31.0f) return FLAME;
    return NONE;
}

// Hull metal from dark to bright, canopy glass, accents.
const std::vector<uint32_t> HULL_RAMP = {Pack(70, 80, 104), Pack(118, 130, 156), Pack(168, 180, 202),
                                         Pack(214, 222, 236), Pack(246, 250, 255)};
const std::vector<uint32_t> GLASS_RAMP = {Pack(18, 42, 98), Pack(36, 96, 184), Pack(96, 178, 240),
                                          Pack(214, 244, 255)};

}  // namespace

// Draws one frame; bank is 0 straight, +1 banking right, -1 banking left.
Image JetFrame(int bank) {
    Image img(32, 32, KEY);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            float dx = x + 0.5f - AXIS, v = y + 0.5f;
            int side = dx < 0 ? -1 : 1;
            float sScreen = std::fabs(dx);
            // The wing on the side of the turn dips away and looks shorter.
            float span = bank == 0 ? 1.0f : (side == bank ? 0.72f : 0.96f);
            float s = sScreen <= 2.5f ? sScreen : 2.5f + (sScreen - 2.5f) / span;
            Part part = PartAt(s, v);
            if (part == NONE) continue;
            // Light from the upper left; the raised wing catches more of it.
            float tilt = bank == 0 ? 0.0f : (side == bank ? -0.28f : 0.22f);
            float light = 0;
            switch (part) {
            case HULL: {
                float hw = HullHalfWidth(v);
                float nx = dx / (hw + 0.6f) - bank * 0.25f;
                float nz = std::sqrt(std::fmax(0.0f, 1 - nx * nx));
                light = -0.62f * nx + 0.78f * nz - (v > 20 ? (v - 20) * 0.03f : 0) - (v < 4 ? 0.1f : 0);
                img.At(x, y) = Band(HULL_RAMP, light * 0.95f);
                break;
            }
            case CANOPY: {
                float cx = dx / 2.0f, cy = (v - 10.0f) / 3.8f;
                bool glint = cx < -0.1f && cx > -0.75f && cy < -0.15f && cy > -0.7f;
                light = 0.55f - 0.45f * cx - 0.35f * cy;
                img.At(x, y) = glint ? GLASS_RAMP[3] : Band(GLASS_RAMP, light * 0.75f);
                break;
            }
            case WING:
                light = (side < 0 ? 0.62f : 0.42f) + tilt - (v - 11) * 0.012f - (s > 6.0f && s < 6.8f ? 0.18f : 0);
                img.At(x, y) = Band(HULL_RAMP, light);
                break;
            case STRIPE:
                img.At(x, y) = (side < 0) != (tilt < 0) ? Pack(226, 58, 60) : Pack(166, 30, 42);
                if (bank == 0) img.At(x, y) = side < 0 ? Pack(226, 58, 60) : Pack(190, 40, 50);
                break;
            case CANNON:
                img.At(x, y) = (x + y) % 7 == 0 ? Pack(112, 116, 132) : (dx < 0 ? Pack(92, 96, 114) : Pack(70, 74, 92));
                if (side * dx > 0 && std::fabs(std::fabs(dx) - 8.0f * span - 2.5f * (1 - span)) < 0.6f)
                    img.At(x, y) = Pack(120, 126, 144);
                break;
            case MUZZLE: img.At(x, y) = Pack(255, 214, 120); break;
            case FIN:
                light = (side < 0 ? 0.5f : 0.32f) + tilt;
                img.At(x, y) = Band(HULL_RAMP, light);
                break;
            case NOZZLE: img.At(x, y) = Pack(54, 58, 74); break;
            case FLAME_HOT: img.At(x, y) = Pack(255, 244, 170); break;
            case FLAME: img.At(x, y) = Pack(255, 150, 40); break;
            default: break;
            }
        }
    }
    Outline(img, Pack(22, 26, 44));
    return img;
}

bool MakeJet(const std::string& dir) {
    Image sheet(96, 32, KEY);
    sheet.Blit(JetFrame(0), 0, 0);
    sheet.Blit(JetFrame(1), 32, 0);
    sheet.Blit(JetFrame(-1), 64, 0);
    return SavePng(sheet, dir + "/jet.png");
}

}  // namespace pg
