// Small drawing kit of the picture generator: an ARGB canvas, colours,
// deterministic noise and the writers for PNG and JPEG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pg {

// The colour key of the keyed pictures: red 255, green 0, blue 128.
constexpr uint32_t KEY = 0xFFFF0080u;

struct Rgb {
    float r, g, b;
};

inline uint32_t Pack(int r, int g, int b, int a = 255) {
    auto c = [](int v) { return static_cast<uint32_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
    return c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
}
inline uint32_t Pack(const Rgb& c) {
    return Pack(static_cast<int>(c.r + 0.5f), static_cast<int>(c.g + 0.5f), static_cast<int>(c.b + 0.5f));
}
inline Rgb Mix(const Rgb& a, const Rgb& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
// Picks a colour from a ramp of stops spread evenly over 0..1.
Rgb Ramp(const std::vector<Rgb>& stops, float t);
// Picks one of the palette's entries (hard bands: no blending between them).
uint32_t Band(const std::vector<uint32_t>& palette, float t);

struct Image {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    Image(int width, int height, uint32_t fill) : w(width), h(height), px(size_t(width) * height, fill) {}
    uint32_t& At(int x, int y) { return px[size_t(y) * w + x]; }
    uint32_t Get(int x, int y) const { return px[size_t(y) * w + x]; }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
    // Copies `src` with its top-left corner at (x, y).
    void Blit(const Image& src, int x, int y);
};

// Deterministic generator (splitmix64): the same seed gives the same pictures.
class Random {
public:
    explicit Random(uint64_t seed) : m_State(seed) {}
    uint64_t Next();
    // Uniform in [0, 1).
    float Unit() { return static_cast<float>(Next() >> 40) / 16777216.0f; }
    float Range(float lo, float hi) { return lo + (hi - lo) * Unit(); }

private:
    uint64_t m_State;
};

// Smooth value noise in [0, 1] and its fractal sum (octaves halve in size).
float ValueNoise(float x, float y, uint32_t seed);
float Fractal(float x, float y, int octaves, uint32_t seed);

// Distance from p to the segment a-b.
float SegmentDistance(float px, float py, float ax, float ay, float bx, float by);

// Dark outline: every key pixel that touches art (4-neighbours) takes `color`.
void Outline(Image& img, uint32_t color, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1);

// Writers; false (with a message on stderr) when the file cannot be written.
bool SavePng(const Image& img, const std::string& path);
bool SaveJpg(const Image& img, const std::string& path, int quality);

// One 32x32 frame of the jet on the colour key: bank 0 straight, +1 right, -1 left.
Image JetFrame(int bank);

// The pictures, each written into `dir`.
bool MakeJet(const std::string& dir);
bool MakeWeapon(const std::string& dir);
bool MakeMeteo(const std::string& dir);
bool MakeFire(const std::string& dir);
bool MakeBlast(const std::string& dir);
bool MakeStar(const std::string& dir);
bool MakeSpace(const std::string& dir);
bool MakeNumber(const std::string& dir);
// icon.png, the program's icon (the jet on a tile of night sky), and the same
// picture as a C++ header of ARGB pixels for the executables.
bool MakeIcon(const std::string& dir, const std::string& headerPath);
// The same icon at the desktop's sizes (48, 64, 128, 256) in an icon theme's
// folder: <themeDir>/<n>x<n>/apps/hoshikudaki.png.
bool MakeThemeIcons(const std::string& themeDir);

}  // namespace pg
