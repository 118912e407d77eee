// space.jpg: the 800x600 backdrop -- deep space with nebula clouds, dark
// dust and three layers of stars (faint, bright, glowing) for depth.
#include <cmath>

#include "canvas.h"

namespace pg {
namespace {

// Adds a Gaussian glow exp(-d²/radius²) of colour c into the float sky, over a square of half-size
// radius·3 + 2 clipped to w x h. Radius 0.7 gives r = 4, a 9x9 square. Values accumulate past 255
// until Pack clamps them.
void AddLight(std::vector<Rgb>& sky, int w, int h, float x, float y, Rgb c, float radius, float spikes) {
    int r = static_cast<int>(radius * 3 + 2);
    for (int j = -r; j <= r; ++j) {
        for (int i = -r; i <= r; ++i) {
            int px = static_cast<int>(x) + i, py = static_cast<int>(y) + j;
            if (px < 0 || py < 0 || px >= w || py >= h) continue;
            float dx = px + 0.5f - x, dy = py + 0.5f - y;
            float d2 = dx * dx + dy * dy;
            float k = std::exp(-d2 / (radius * radius));
            // Spikes add a horizontal and a vertical streak, narrow across and fading along their
            // length with scale radius·2.2.
            if (spikes > 0) {
                float ax = std::fabs(dx), ay = std::fabs(dy);
                k += spikes * (std::exp(-ay * ay * 2.5f) * std::exp(-ax / (radius * 2.2f)) +
                               std::exp(-ax * ax * 2.5f) * std::exp(-ay / (radius * 2.2f)));
            }
            Rgb& s = sky[size_t(py) * w + px];
            s.r += c.r * k;
            s.g += c.g * k;
            s.b += c.b * k;
        }
    }
}

}  // namespace

bool MakeSpace(const std::string& dir) {
    const int W = 800, H = 600;
    std::vector<Rgb> sky(size_t(W) * H);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            float fx = x / 800.0f, fy = y / 600.0f;
            Rgb c = Mix({3, 5, 16}, {9, 6, 24}, fy);
            // A diagonal band of nebula: violet clouds with a teal heart.
            float band = std::exp(-std::pow((fy - 0.55f + (fx - 0.5f) * 0.55f) / 0.32f, 2.0f));
            float cloud = Fractal(fx * 3.2f, fy * 3.2f, 6, 11);
            float wisp = Fractal(fx * 7.0f + 3, fy * 7.0f, 5, 23);
            // The offsets threshold the noise: violet appears only where cloud exceeds about 0.37,
            // and teal only where wisp exceeds about 0.53.
            float violet = std::fmax(0.0f, cloud * 1.5f - 0.55f) * band;
            float teal = std::fmax(0.0f, wisp * 1.6f - 0.85f) * band * 1.4f;
            float dust = std::fmax(0.0f, Fractal(fx * 5.0f + 7, fy * 5.0f + 1, 5, 37) * 1.8f - 1.0f);
            // Dust is at most 0.8, so it dims the nebula down to 0.36 of its glow.
            float glowR = 1 - dust * 0.8f;
            c.r += (125 * violet + 10 * teal) * glowR;
            c.g += (34 * violet + 85 * teal) * glowR;
            c.b += (135 * violet + 110 * teal) * glowR;
            // A faint warm glow at the lower right, like a far-off sun.
            float sun = std::exp(-((fx - 0.92f) * (fx - 0.92f) + (fy - 0.9f) * (fy - 0.9f)) / 0.05f);
            c.r += 40 * sun;
            c.g += 18 * sun;
            c.b += 10 * sun;
            sky[size_t(y) * W + x] = c;
        }
    }
    // All stars draw from one sequence in a fixed order, so adding or reordering a draw moves
    // every later star.
    Random rnd(20261212);
    // Far layer: many faint points.
    for (int i = 0; i < 2200; ++i) {
        int x = static_cast<int>(rnd.Range(0, W)), y = static_cast<int>(rnd.Range(0, H));
        float b = rnd.Range(25, 95);
        Rgb& s = sky[size_t(y) * W + x];
        s.r += b * 0.9f;
        s.g += b * 0.92f;
        s.b += b;
    }
    // Middle layer: brighter, tinted points.
    const Rgb tints[] = {{255, 240, 220}, {200, 220, 255}, {255, 220, 180}, {230, 235, 255}};
    for (int i = 0; i < 320; ++i) {
        float x = rnd.Range(0, W), y = rnd.Range(0, H);
        Rgb t = tints[rnd.Next() % 4];
        float b = rnd.Range(0.45f, 0.85f);
        AddLight(sky, W, H, x, y, {t.r * b, t.g * b, t.b * b}, 0.7f, 0);
    }
    // Near layer: a few glowing stars with spikes.
    for (int i = 0; i < 26; ++i) {
        // Near stars stay 10 pixels from the edges, and every third one gets stronger spikes.
        float x = rnd.Range(10, W - 10), y = rnd.Range(10, H - 10);
        Rgb t = tints[rnd.Next() % 4];
        float b = rnd.Range(0.6f, 1.0f);
        AddLight(sky, W, H, x, y, {t.r * b, t.g * b, t.b * b}, rnd.Range(1.1f, 1.8f), i % 3 == 0 ? 0.35f : 0.12f);
    }
    Image img(W, H, 0xFF000000u);
    // Pack rounds and clamps each channel to 0..255 with full alpha, replacing the black fill
    // entirely.
    for (size_t i = 0; i < sky.size(); ++i) img.px[i] = Pack(sky[i]);
    return SaveJpg(img, dir + "/space.jpg", 90);
}

}  // namespace pg
