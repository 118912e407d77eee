// Draws a textured sphere of 10,000 triangles, lit by a directional and a point light
// with specular highlights, turning, at 800x600 through the device's 3D path, and prints
// the median frame time (the thread's processor time) and triangles per second:
//   bench_lit_mesh [frame.png] [--frames N] [--threads N]
// With --frames it draws exactly N frames (for instruction counts under a profiler).
// --threads N draws with N threads (default: one per core). With one thread, frame times
// are the thread's processor time; with more, wall-clock times (measure on an idle machine).
#include <SDL.h>
#include <SDL_image.h>
#include <d3d9.h>
#include <d3d9_test_hooks.h>

#include "reference_scene.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// 100 slices times 50 stacks, two triangles per cell; the 51 x 101 = 5151 vertices fit 16-bit
// indices.
constexpr int kSlices = 100, kStacks = 50;  // 2 * 100 * 50 = 10,000 triangles
constexpr int kWidth = 800, kHeight = 600;

// Position, normal and one texture pair, in the order the `kFvf` flags lay them out; 8 floats, so
// 32 bytes.
struct Vertex {
    float x, y, z, nx, ny, nz, u, v;
};
constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

D3DMATRIX Identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// Rotation about y for row vectors: the point (1,0,0) becomes (cos a, 0, -sin a).
D3DMATRIX RotationY(float a) {
    D3DMATRIX m = Identity();
    m._11 = std::cos(a);
    m._13 = -std::sin(a);
    m._31 = std::sin(a);
    m._33 = std::cos(a);
    return m;
}

// Left-handed projection with w = view z (`_34` = 1): after the divide, depth `zn` maps to 0 and
// `zf` to 1, e.g. z = `zf` gives `zf` / `zf` = 1.
D3DMATRIX Perspective(float fovY, float aspect, float zn, float zf) {
    D3DMATRIX m{};
    float yScale = 1.0f / std::tan(fovY / 2);
    m._11 = yScale / aspect;
    m._22 = yScale;
    m._33 = zf / (zf - zn);
    m._34 = 1.0f;
    m._43 = -zn * zf / (zf - zn);
    return m;
}

// A UV sphere of radius 1: (stacks + 1) x (slices + 1) vertices, two triangles per cell,
// wound clockwise seen from outside (drawn under the default culling).
void MakeSphere(std::vector<Vertex>* vertices, std::vector<uint16_t>* indices) {
    const float pi = 3.14159265f;
    for (int i = 0; i <= kStacks; ++i) {
        // `phi` runs from 0 at the top pole (y = 1) to pi at the bottom; on a unit sphere the
        // position doubles as the normal.
        float phi = pi * i / kStacks;
        for (int j = 0; j <= kSlices; ++j) {
            float theta = 2 * pi * j / kSlices;
            float x = std::sin(phi) * std::cos(theta), y = std::cos(phi), z = std::sin(phi) * std::sin(theta);
            // u repeats the texture four times around and v twice from pole to pole; column j =
            // `kSlices` duplicates the seam so u reaches 4.
            vertices->push_back(Vertex{x, y, z, x, y, z, 4.0f * j / kSlices, 2.0f * i / kStacks});
        }
    }
    for (int i = 0; i < kStacks; ++i)
        for (int j = 0; j < kSlices; ++j) {
            // a and b lie on stack i, c and d on stack i + 1; the largest index, 50 * 101 + 100 =
            // 5150, stays below 65536.
            uint16_t a = (uint16_t)(i * (kSlices + 1) + j), b = (uint16_t)(a + 1);
            uint16_t c = (uint16_t)(a + kSlices + 1), d = (uint16_t)(c + 1);
            indices->insert(indices->end(), {a, b, c, b, d, c});
        }
}

// One-level 256x256 managed texture of 32-pixel squares in two colours; null when creation fails.
IDirect3DTexture9* MakeChecker(IDirect3DDevice9* device) {
    IDirect3DTexture9* texture = nullptr;
    if (FAILED(device->CreateTexture(256, 256, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr)))
        return nullptr;
    D3DLOCKED_RECT r;
    texture->LockRect(0, &r, nullptr, 0);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            static_cast<uint32_t*>(r.pBits)[y * r.Pitch / 4 + x] =
                ((x / 32 + y / 32) % 2) ? 0xFFE0C080u : 0xFF406080u;
    texture->UnlockRect(0);
    return texture;
}

bool SavePng(IDirect3DDevice9* device, const char* path) {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    if (!d3d9_hooks::ReadRenderTarget(device, &pixels, &w, &h)) return false;
    // The SDL surface wraps `pixels` without copying, so the vector must outlive it; it is freed
    // before returning.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
    bool ok = s && IMG_SavePNG(s, path) == 0;
    if (s) SDL_FreeSurface(s);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    int fixedFrames = 0, threads = 0;
    const char* picture = nullptr;
    // "--frames N" and "--threads N" consume the next argument; any other argument, including a
    // trailing flag without a value, becomes the picture path, the last one winning. `atoi` yields
    // 0 for non-numbers.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc)
            fixedFrames = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc)
            threads = std::atoi(argv[++i]);
        else
            picture = argv[i];
    }
    // Set before the device is created so the rasterizer is built with this thread count.
    d3d9_hooks::Get().rasterThreads = threads;
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    IDirect3DDevice9* device = reference_scene::CreateMemoryDevice(d3d, kWidth, kHeight);
    if (!device) {
        std::fprintf(stderr, "no device\n");
        return 1;
    }
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
    MakeSphere(&vertices, &indices);
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    // Byte sizes: 5151 vertices x 32 bytes and 30,000 indices x 2 bytes.
    device->CreateVertexBuffer((UINT)(vertices.size() * sizeof(Vertex)), 0, kFvf, D3DPOOL_MANAGED, &vb, nullptr);
    device->CreateIndexBuffer((UINT)(indices.size() * 2), 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr);
    void* p;
    vb->Lock(0, 0, &p, 0);
    std::memcpy(p, vertices.data(), vertices.size() * sizeof(Vertex));
    vb->Unlock();
    ib->Lock(0, 0, &p, 0);
    std::memcpy(p, indices.data(), indices.size() * 2);
    ib->Unlock();
    IDirect3DTexture9* texture = MakeChecker(device);

    D3DMATRIX view = Identity();
    // The sphere's angular radius, asin(1/2.6) ≈ 22.6°, slightly exceeds half the 45° field of
    // view, so it spans the full frame height.
    view._43 = 2.6f;  // the camera 2.6 units in front of the sphere's centre
    D3DMATRIX projection = Perspective(0.7853982f, (float)kWidth / kHeight, 0.1f, 100.0f);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    // White diffuse and ambient, 0.6 grey specular, no emission, specular power 20.
    D3DMATERIAL9 material{{1, 1, 1, 1}, {1, 1, 1, 1}, {0.6f, 0.6f, 0.6f, 1}, {0, 0, 0, 0}, 20.0f};
    device->SetMaterial(&material);
    D3DLIGHT9 sun{};
    sun.Type = D3DLIGHT_DIRECTIONAL;
    sun.Diffuse = {0.8f, 0.8f, 0.75f, 1};
    sun.Specular = {1, 1, 1, 1};
    sun.Ambient = {0.15f, 0.15f, 0.2f, 1};
    sun.Direction = {-1, -1, 1};
    D3DLIGHT9 lamp{};
    lamp.Type = D3DLIGHT_POINT;
    lamp.Diffuse = {0.5f, 0.2f, 0.1f, 1};
    // Constant attenuation 1 gives no falloff inside the 10-unit range; the lamp adds diffuse
    // light only.
    lamp.Position = {2, 0, -1};
    lamp.Range = 10;
    lamp.Attenuation0 = 1;
    device->SetLight(0, &sun);
    device->SetLight(1, &lamp);
    device->LightEnable(0, TRUE);
    device->LightEnable(1, TRUE);
    device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    // Transformed normals are rescaled to unit length before lighting.
    device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetTexture(0, texture);
    device->SetFVF(kFvf);
    device->SetStreamSource(0, vb, 0, sizeof(Vertex));
    device->SetIndices(ib);

    // 30,000 indices / 3 = 10,000 triangles.
    const UINT triangles = (UINT)(indices.size() / 3);
    auto drawFrame = [&](int frame) {
        // 0.02 radians per frame, so frame 20 is turned 0.4 radians.
        D3DMATRIX world = RotationY(frame * 0.02f);
        device->SetTransform(D3DTS_WORLD, &world);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF101020, 1.0f, 0);
        device->BeginScene();
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, (UINT)vertices.size(), 0, triangles);
        device->EndScene();
    };
    const clockid_t clock = threads == 1 ? CLOCK_THREAD_CPUTIME_ID : CLOCK_MONOTONIC;
    auto cpuMs = [clock] {
        timespec ts;
        clock_gettime(clock, &ts);
        // Seconds and nanoseconds joined into milliseconds as a double.
        return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
    };
    if (picture) {
        // The picture always shows frame 20 and is taken before the warm-up, so it looks the same
        // on every run.
        drawFrame(20);
        if (!SavePng(device, picture)) std::fprintf(stderr, "cannot write %s\n", picture);
    }
    for (int i = 0; i < 10; ++i) drawFrame(i);  // warm-up
    std::vector<double> ms;
    using Clock = std::chrono::steady_clock;
    auto start = Clock::now();
    // A fixed count when `--frames` is nonzero, else four seconds of steady-clock time, whichever
    // clock times the frames.
    for (int frame = 0; fixedFrames ? frame < fixedFrames : Clock::now() - start < std::chrono::seconds(4); ++frame) {
        double t0 = cpuMs();
        drawFrame(frame);
        ms.push_back(cpuMs() - t0);
    }
    std::sort(ms.begin(), ms.end());
    // After sorting, the element at size/2; for an even count this is the upper of the two middle
    // values.
    double median = ms[ms.size() / 2];
    // For example, a 5 ms median gives 10,000 / 0.005 = 2,000,000 triangles per second.
    std::printf("ms_per_frame=%.3f triangles_per_s=%.0f\n", median, triangles / (median / 1000.0));
    texture->Release();
    // The stream and index bindings are cleared before the buffers are released, so the device no
    // longer refers to them.
    device->SetStreamSource(0, nullptr, 0, 0);
    device->SetIndices(nullptr);
    vb->Release();
    ib->Release();
    device->Release();
    d3d->Release();
    return 0;
}
