// Replays the reference scene through the Direct3D 9 device and reports the median
// frame time: scene_replay <scene dir> [frame0.png] [--check] [--threads N] [--vectors 512|256|0]
// --check also draws frame 0 with a plain floating-point evaluation of the same rules
// (pixel centres at integers, top-left rule, bilinear with border colour 0, texture x
// diffuse, blending in real numbers, 8 bits kept after each quad) and prints how far
// the device's frame 0 is from it.
// --threads N draws with N threads (default: one per core, as the game runs). With one
// thread, frame times are the thread's processor time, so that other work on a shared
// machine does not count; with more, they are wall-clock times (measure on an idle machine).
// --vectors 256 keeps the span loops to AVX2, 0 to plain code (to compare them).
#include <SDL.h>
#include <SDL_image.h>
#include <d3d9.h>
#include <d3d9_test_hooks.h>

#include "reference_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace reference_scene;

// Area of a quad inside the screen (Sutherland-Hodgman against the four sides).
double ClippedArea(const Quad& q, double w, double h) {
    std::vector<std::pair<double, double>> poly;
    for (const Vertex& v : q.v) poly.emplace_back(v.x, v.y);
    auto clip = [&](auto inside, auto cross) {
        std::vector<std::pair<double, double>> out;
        for (size_t i = 0; i < poly.size(); ++i) {
            auto a = poly[i], b = poly[(i + 1) % poly.size()];
            bool ia = inside(a), ib = inside(b);
            if (ia) out.push_back(a);
            if (ia != ib) out.push_back(cross(a, b));
        }
        poly = out;
    };
    auto lerpX = [](std::pair<double, double> a, std::pair<double, double> b, double x) {
        double t = (x - a.first) / (b.first - a.first);
        return std::make_pair(x, a.second + t * (b.second - a.second));
    };
    auto lerpY = [](std::pair<double, double> a, std::pair<double, double> b, double y) {
        double t = (y - a.second) / (b.second - a.second);
        return std::make_pair(a.first + t * (b.first - a.first), y);
    };
    const double x0 = -0.5, y0 = -0.5, x1 = w - 0.5, y1 = h - 0.5;
    clip([&](auto p) { return p.first >= x0; }, [&](auto a, auto b) { return lerpX(a, b, x0); });
    clip([&](auto p) { return p.first <= x1; }, [&](auto a, auto b) { return lerpX(a, b, x1); });
    clip([&](auto p) { return p.second >= y0; }, [&](auto a, auto b) { return lerpY(a, b, y0); });
    clip([&](auto p) { return p.second <= y1; }, [&](auto a, auto b) { return lerpY(a, b, y1); });
    double area = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        auto a = poly[i], b = poly[(i + 1) % poly.size()];
        area += a.first * b.second - b.first * a.second;
    }
    return std::abs(area) / 2;
}

// One frame as the README says: clear, then per quad the sprite states and a fan of two.

// ---- Floating-point reference of one frame ---------------------------------------------
struct Picture {
    int w, h;
    std::vector<uint32_t> texels;
};

double ChannelOf(uint32_t c, int shift) { return ((c >> shift) & 0xFF) / 255.0; }

// Bilinear sample (texel centres at (i + 0.5) / size, border colour 0) of channel `shift`.
double SampleReference(const Picture& p, double u, double v, int shift) {
    double x = u * p.w - 0.5, y = v * p.h - 0.5;
    int i = (int)std::floor(x), j = (int)std::floor(y);
    double fx = x - i, fy = y - j;
    auto texel = [&](int a, int b) {
        if (a < 0 || b < 0 || a >= p.w || b >= p.h) return 0.0;
        return ChannelOf(p.texels[(size_t)b * p.w + a], shift);
    };
    return (texel(i, j) * (1 - fx) + texel(i + 1, j) * fx) * (1 - fy) +
           (texel(i, j + 1) * (1 - fx) + texel(i + 1, j + 1) * fx) * fy;
}

void DrawReferenceTriangle(std::vector<uint32_t>& target, int w, int h, const Picture& tex, int blend, const Vertex& a,
                           const Vertex& b, const Vertex& c) {
    double area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (area <= 0) return;  // the scene's quads are clockwise; counter-clockwise ones are culled
    const Vertex* v[3] = {&a, &b, &c};
    int x0 = std::max(0, (int)std::ceil(std::min({a.x, b.x, c.x}))), x1 = std::min(w - 1, (int)std::floor(std::max({a.x, b.x, c.x})));
    int y0 = std::max(0, (int)std::ceil(std::min({a.y, b.y, c.y}))), y1 = std::min(h - 1, (int)std::floor(std::max({a.y, b.y, c.y})));
    for (int py = y0; py <= y1; ++py)
        for (int px = x0; px <= x1; ++px) {
            double l[3];
            bool inside = true;
            for (int k = 0; k < 3; ++k) {
                const Vertex& p = *v[k];
                const Vertex& q = *v[(k + 1) % 3];
                double dx = q.x - p.x, dy = q.y - p.y;
                double e = dx * (py - p.y) - dy * (px - p.x);
                bool topLeft = dy < 0 || (dy == 0 && dx > 0);
                inside &= e > 0 || (e == 0 && topLeft);
                l[(k + 2) % 3] = e / area;  // weight of the vertex opposite the edge
            }
            if (!inside) continue;
            double u = 0, vv = 0, d[4] = {0, 0, 0, 0};
            for (int k = 0; k < 3; ++k) {
                u += l[k] * v[k]->u;
                vv += l[k] * v[k]->v;
                for (int ch = 0; ch < 4; ++ch) d[ch] += l[k] * ChannelOf(v[k]->diffuse, 24 - 8 * ch);
            }
            double src[4];
            for (int ch = 0; ch < 4; ++ch) src[ch] = SampleReference(tex, u, vv, 24 - 8 * ch) * d[ch];
            uint32_t& out = target[(size_t)py * w + px];
            uint32_t result = 0xFF000000u;
            for (int ch = 1; ch < 4; ++ch) {
                double dst = ChannelOf(out, 24 - 8 * ch);
                double value = src[ch] * src[0] + dst * (blend == 1 ? 1.0 : 1.0 - src[0]);
                result |= (uint32_t)std::lround(std::clamp(value, 0.0, 1.0) * 255.0) << (24 - 8 * ch);
            }
            out = result;
        }
}

std::vector<uint32_t> DrawReference(const Scene& scene, const std::vector<Picture>& pictures, int frame) {
    std::vector<uint32_t> target((size_t)scene.width * scene.height, 0xFF0000FFu);
    for (const Quad& q : scene.frames[frame]) {
        DrawReferenceTriangle(target, scene.width, scene.height, pictures[q.texture], q.blend, q.v[0], q.v[1], q.v[2]);
        DrawReferenceTriangle(target, scene.width, scene.height, pictures[q.texture], q.blend, q.v[0], q.v[2], q.v[3]);
    }
    return target;
}

Picture ReadPicture(IDirect3DTexture9* texture) {
    D3DSURFACE_DESC desc;
    texture->GetLevelDesc(0, &desc);
    Picture p{(int)desc.Width, (int)desc.Height, {}};
    D3DLOCKED_RECT locked;
    texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY);
    for (int y = 0; y < p.h; ++y)
        p.texels.insert(p.texels.end(), reinterpret_cast<const uint32_t*>(static_cast<const char*>(locked.pBits) + y * locked.Pitch),
                        reinterpret_cast<const uint32_t*>(static_cast<const char*>(locked.pBits) + y * locked.Pitch) + p.w);
    texture->UnlockRect(0);
    return p;
}

void CheckFrame0(IDirect3DDevice9* device, const Scene& scene, const std::vector<IDirect3DTexture9*>& textures) {
    DrawFrame(device, scene.frames[0], textures);
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    d3d9_hooks::ReadRenderTarget(device, &pixels, &w, &h);
    std::vector<Picture> pictures;
    for (IDirect3DTexture9* t : textures) pictures.push_back(ReadPicture(t));
    std::vector<uint32_t> reference = DrawReference(scene, pictures, 0);
    int maxDiff = 0, over2 = 0;
    double sum = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        int worst = 0;
        for (int shift = 0; shift < 24; shift += 8)
            worst = std::max(worst, std::abs((int)((pixels[i] >> shift) & 0xFF) - (int)((reference[i] >> shift) & 0xFF)));
        maxDiff = std::max(maxDiff, worst);
        over2 += worst > 2;
        sum += worst;
    }
    std::printf("frame0_vs_reference: max_channel_diff=%d mean_channel_diff=%.3f pixels_off_by_more_than_2=%d of %zu\n",
                maxDiff, sum / pixels.size(), over2, pixels.size());
}

}  // namespace

int main(int argc, char** argv) {
    const reference_scene::Options options = reference_scene::TakeOptions(&argc, argv);
    const int threads = options.threads;
    if (argc < 2) {
        std::fprintf(stderr, "usage: scene_replay <scene dir> [frame0.png] [--check] [--threads N] [--vectors 512|256|0]\n");
        return 2;
    }
    const std::string dir = argv[1];
    Scene scene;
    if (!ReadScene(dir, &scene)) {
        std::fprintf(stderr, "cannot read %s/frames.txt\n", dir.c_str());
        return 1;
    }
    IMG_Init(IMG_INIT_PNG);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    IDirect3DDevice9* device = CreateMemoryDevice(d3d, scene.width, scene.height);
    if (!device) {
        std::fprintf(stderr, "no device\n");
        return 1;
    }
    std::vector<IDirect3DTexture9*> textures;
    for (const std::string& file : scene.textureFiles) {
        textures.push_back(LoadTexture(device, dir + "/" + file));
        if (!textures.back()) {
            std::fprintf(stderr, "cannot load %s\n", file.c_str());
            return 1;
        }
    }

    if (argc > 2 && std::string(argv[2]) != "--check") {
        DrawFrame(device, scene.frames[0], textures);
        if (!reference_scene::SavePng(device, argv[2])) std::fprintf(stderr, "cannot write %s\n", argv[2]);
    }
    if (std::string(argv[argc - 1]) == "--check") CheckFrame0(device, scene, textures);

    double pixelsPerPass = 0;
    for (const auto& frame : scene.frames)
        for (const Quad& q : frame) pixelsPerPass += ClippedArea(q, scene.width, scene.height);

    using Clock = std::chrono::steady_clock;
    // One thread: its processor time. Several: the wall clock.
    const clockid_t clock = threads == 1 ? CLOCK_THREAD_CPUTIME_ID : CLOCK_MONOTONIC;
    auto cpuMs = [clock] {
        timespec ts;
        clock_gettime(clock, &ts);
        return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
    };
    for (const auto& frame : scene.frames) DrawFrame(device, frame, textures);  // warm-up
    std::vector<double> ms;
    auto start = Clock::now();
    while (Clock::now() - start < std::chrono::seconds(4)) {
        for (const auto& frame : scene.frames) {
            double t0 = cpuMs();
            DrawFrame(device, frame, textures);
            ms.push_back(cpuMs() - t0);
        }
    }
    std::sort(ms.begin(), ms.end());
    double median = ms[ms.size() / 2];
    double pixelsPerFrame = pixelsPerPass / scene.frames.size();
    std::printf("ms_per_frame=%.3f mpix_per_s=%.1f\n", median, pixelsPerFrame / (median * 1000.0));

    for (IDirect3DTexture9* t : textures) t->Release();
    device->Release();
    d3d->Release();
    IMG_Quit();
    return 0;
}
