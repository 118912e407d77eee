// icon.png: the program's icon, 80x80 -- the straight jet frame at twice its
// size on a rounded tile of night sky with a few stars; transparent corners.
// The same pixels also go into a C++ header that the executables include.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "canvas.h"

namespace pg {
namespace {

const int SIZE = 80;
const float RADIUS = 16.0f;

// How much of the pixel (x, y) lies inside the rounded tile (0..1).
float TileCoverage(int x, int y) {
    float px = x + 0.5f, py = y + 0.5f, half = SIZE * 0.5f;
    float qx = std::fabs(px - half) - (half - RADIUS), qy = std::fabs(py - half) - (half - RADIUS);
    float outside = std::hypot(std::fmax(qx, 0.0f), std::fmax(qy, 0.0f)) + std::fmin(std::fmax(qx, qy), 0.0f);
    return std::clamp(RADIUS + 0.5f - outside, 0.0f, 1.0f);
}

Image Icon() {
    Image img(SIZE, SIZE, 0);
    const Rgb top{12, 18, 48}, bottom{44, 30, 88};
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x) {
            float coverage = TileCoverage(x, y);
            if (coverage <= 0) continue;
            Rgb sky = Mix(top, bottom, y / float(SIZE - 1));
            img.At(x, y) = (Pack(sky) & 0x00FFFFFFu) | uint32_t(std::lround(coverage * 255)) << 24;
        }
    // Stars: single bright pixels, a few with a dimmer cross.
    Random random(0x1C0);
    for (int i = 0; i < 14; ++i) {
        int x = 8 + int(random.Range(0, SIZE - 16)), y = 8 + int(random.Range(0, SIZE - 16));
        int bright = 150 + int(random.Range(0, 100));
        img.At(x, y) = Pack(bright, bright, std::min(255, bright + 30));
        if (i % 4 == 0)
            for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
                img.At(x + dx, y + dy) = Pack(bright / 2, bright / 2, bright / 2 + 30);
    }
    // The jet, each of its pixels a 2x2 block, centred.
    Image jet = JetFrame(0);
    const int origin = (SIZE - 2 * jet.w) / 2;
    for (int y = 0; y < jet.h; ++y)
        for (int x = 0; x < jet.w; ++x) {
            uint32_t pixel = jet.Get(x, y);
            if (pixel == KEY) continue;
            for (int k = 0; k < 4; ++k) img.At(origin + 2 * x + k % 2, origin + 2 * y + k / 2) = pixel;
        }
    return img;
}

bool WriteHeader(const Image& img, const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) {
        std::fprintf(stderr, "picturegen: cannot write %s\n", path.c_str());
        return false;
    }
    std::fprintf(file,
                 "// Written by picturegen: the program's icon, %dx%d ARGB pixels, top row first.\n"
                 "#pragma once\n#include <cstdint>\n"
                 "inline constexpr int PROGRAM_ICON_WIDTH = %d;\n"
                 "inline constexpr int PROGRAM_ICON_HEIGHT = %d;\n"
                 "inline constexpr uint32_t PROGRAM_ICON[] = {\n",
                 img.w, img.h, img.w, img.h);
    for (size_t i = 0; i < img.px.size(); ++i)
        std::fprintf(file, "0x%08Xu,%s", img.px[i], (i + 1) % 8 == 0 ? "\n" : " ");
    std::fprintf(file, "};\n");
    return std::fclose(file) == 0;
}

}  // namespace

bool MakeIcon(const std::string& dir, const std::string& headerPath) {
    Image icon = Icon();
    return SavePng(icon, dir + "/icon.png") && (headerPath.empty() || WriteHeader(icon, headerPath));
}

}  // namespace pg
