// icon.png: the program's icon, 80x80 -- the straight jet frame at twice its
// size on a rounded tile of night sky with a few stars; transparent corners.
// The same pixels also go into a C++ header that the executables include, and
// the same design at the desktop's icon sizes into a hicolor theme folder.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "canvas.h"

namespace pg {
namespace {

const int SIZE = 80;

// The desktop's icon theme sizes (hicolor/<n>x<n>/apps/hoshikudaki.png).
const int THEME_SIZES[] = {48, 64, 128, 256};

// How much of the pixel (x, y) lies inside the rounded tile of `size` (0..1).
float TileCoverage(int x, int y, int size) {
    const float radius = size / 5.0f;
    float px = x + 0.5f, py = y + 0.5f, half = size * 0.5f;
    float qx = std::fabs(px - half) - (half - radius), qy = std::fabs(py - half) - (half - radius);
    float outside = std::hypot(std::fmax(qx, 0.0f), std::fmax(qy, 0.0f)) + std::fmin(std::fmax(qx, qy), 0.0f);
    return std::clamp(radius + 0.5f - outside, 0.0f, 1.0f);
}

// Fills the square of `cell` pixels whose corner is (x, y) (clipped to the picture).
void Block(Image& img, int x, int y, int cell, uint32_t pixel) {
    for (int dy = 0; dy < cell; ++dy)
        for (int dx = 0; dx < cell; ++dx)
            if (x + dx >= 0 && x + dx < img.w && y + dy >= 0 && y + dy < img.h) img.At(x + dx, y + dy) = pixel;
}

// The icon at `size` pixels: stars and the jet drawn in blocks of whole
// pixels, so the pixel art keeps its hard edges at every size.
Image Icon(int size) {
    Image img(size, size, 0);
    const Rgb top{12, 18, 48}, bottom{44, 30, 88};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float coverage = TileCoverage(x, y, size);
            if (coverage <= 0) continue;
            Rgb sky = Mix(top, bottom, y / float(size - 1));
            img.At(x, y) = (Pack(sky) & 0x00FFFFFFu) | uint32_t(std::lround(coverage * 255)) << 24;
        }
    // Stars: single bright pixels, a few with a dimmer cross.
    const int margin = size / 10, cell = std::max(1, size / SIZE);
    Random random(0x1C0);
    for (int i = 0; i < 14; ++i) {
        int x = margin + int(random.Range(0, size - 2 * margin)), y = margin + int(random.Range(0, size - 2 * margin));
        int bright = 150 + int(random.Range(0, 100));
        Block(img, x, y, cell, Pack(bright, bright, std::min(255, bright + 30)));
        if (i % 4 == 0)
            for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
                Block(img, x + dx * cell, y + dy * cell, cell, Pack(bright / 2, bright / 2, bright / 2 + 30));
    }
    // The jet, each of its pixels a square block (2x2 at 80), centred.
    Image jet = JetFrame(0);
    const int scale = std::max(1, size * 4 / (5 * jet.w));
    const int origin = (size - scale * jet.w) / 2;
    for (int y = 0; y < jet.h; ++y)
        for (int x = 0; x < jet.w; ++x) {
            uint32_t pixel = jet.Get(x, y);
            if (pixel != KEY) Block(img, origin + scale * x, origin + scale * y, scale, pixel);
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
    Image icon = Icon(SIZE);
    return SavePng(icon, dir + "/icon.png") && (headerPath.empty() || WriteHeader(icon, headerPath));
}

bool MakeThemeIcons(const std::string& themeDir) {
    for (int size : THEME_SIZES) {
        std::string folder = themeDir + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (!SavePng(Icon(size), folder + "/hoshikudaki.png")) return false;
    }
    return true;
}

}  // namespace pg
