// Reading and drawing the reference scene.
#include "reference_scene.h"

#include <SDL.h>
#include <SDL_image.h>
#include <d3d9_test_hooks.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace reference_scene {

bool SavePng(IDirect3DDevice9* device, const char* path) {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    if (!d3d9_hooks::ReadRenderTarget(device, &pixels, &w, &h)) return false;
    // The surface wraps the pixels vector's memory rather than owning it, so it is freed here
    // while the vector is still alive; rows are taken as packed, w * 4 bytes each.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
    bool ok = s && IMG_SavePNG(s, path) == 0;
    if (s) SDL_FreeSurface(s);
    return ok;
}

// Compacts argv in place: a recognised flag followed by a value consumes both, and every other
// argument is moved down to index kept, so the rest keep their order and argv[0] stays first. A
// flag that is the last argument has no value and is kept as an ordinary argument. Values go
// through atoi, so non-numeric text reads as 0.
Options TakeOptions(int* argc, char** argv) {
    Options options;
    int kept = 0;
    for (int i = 0; i < *argc; ++i) {
        const std::string arg = argv[i];
        int* value = arg == "--threads" ? &options.threads
                     : arg == "--frames" ? &options.frames
                     : arg == "--vectors" ? &options.vectors
                                          : nullptr;
        if (value && i + 1 < *argc)
            *value = std::atoi(argv[++i]);
        else
            argv[kept++] = argv[i];
    }
    *argc = kept;
    // Written into the hooks' global settings, so this must run before CreateMemoryDevice.
    d3d9_hooks::Get().rasterThreads = options.threads;
    using d3d9_hooks::SpanVectors;
    // Maps the number to a tier: 512 or more gives Widest, 256 to 511 gives Avx2, and anything
    // lower, including 0 and negatives, gives None. For example, --vectors 300 selects Avx2.
    d3d9_hooks::Get().spanVectors = options.vectors >= 512   ? SpanVectors::Widest
                                    : options.vectors >= 256 ? SpanVectors::Avx2
                                                             : SpanVectors::None;
    return options;
}

IDirect3DDevice9* CreateMemoryDevice(IDirect3D9* d3d, int width, int height) {
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = (UINT)width;
    pp.BackBufferHeight = (UINT)height;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    // A handle that names no window: frames are drawn in memory and shown nowhere.
    pp.hDeviceWindow = reinterpret_cast<HWND>(uintptr_t{0x5EED});
    IDirect3DDevice9* device = nullptr;
    // A null d3d or a failed CreateDevice gives null; on success the caller owns the device and
    // must release it.
    if (!d3d || FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                         D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device)))
        return nullptr;
    return device;
}

// Parses line by line; the first word picks the record type, while blank lines, lines starting
// with '#' and unknown words are skipped. Results accumulate into *scene, so it should start
// empty.
bool ReadScene(const std::string& dir, Scene* scene) {
    std::ifstream in(dir + "/frames.txt");
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string word;
        if (!(s >> word) || word[0] == '#') continue;
        if (word == "scene") {
            s >> scene->width >> scene->height;
        } else if (word == "texture") {
            size_t index;
            std::string file;
            s >> index >> file;
            // Grows the list so the index exists. For example, "texture 3 a.png" with one entry
            // resizes it to 4, leaving entries 1 and 2 as empty names; a repeated index overwrites
            // the earlier one.
            if (scene->textureFiles.size() <= index) scene->textureFiles.resize(index + 1);
            scene->textureFiles[index] = file;
        } else if (word == "frame") {
            scene->frames.emplace_back();
        } else if (word == "quad" && !scene->frames.empty()) {
            Quad q{};
            // The record is a texture index and a blend mode, then four vertices each given as x y
            // u v and a hex colour. z = 0 and rhw = 1 make them screen-space positions.
            s >> q.texture >> q.blend;
            for (Vertex& v : q.v) {
                std::string color;
                s >> v.x >> v.y >> v.u >> v.v >> color;
                v.diffuse = (D3DCOLOR)std::stoul(color, nullptr, 16);
                v.z = 0.0f;
                v.rhw = 1.0f;
            }
            // A short or non-numeric quad line leaves the stream failed and rejects the whole
            // scene.
            if (!s) return false;
            scene->frames.back().push_back(q);
        }
    }
    return scene->width > 0 && !scene->frames.empty();
}

IDirect3DTexture9* LoadTexture(IDirect3DDevice9* device, const std::string& path) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) return nullptr;
    // Converting to ARGB8888 lets each row be copied as 32-bit words straight into the A8R8G8B8
    // texture.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!argb) return nullptr;
    IDirect3DTexture9* texture = nullptr;
    D3DLOCKED_RECT locked;
    if (SUCCEEDED(device->CreateTexture(argb->w, argb->h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr)) &&
        SUCCEEDED(texture->LockRect(0, &locked, nullptr, 0))) {
        // Copies row by row because the SDL pitch and the locked pitch can differ.
        for (int y = 0; y < argb->h; ++y)
            std::copy_n(reinterpret_cast<const uint32_t*>(static_cast<const char*>(argb->pixels) + y * argb->pitch),
                        argb->w, reinterpret_cast<uint32_t*>(static_cast<char*>(locked.pBits) + y * locked.Pitch));
        texture->UnlockRect(0);
    }
    SDL_FreeSurface(argb);
    // Null when CreateTexture fails; the caller owns the texture.
    return texture;
}

void DrawFrame(IDirect3DDevice9* device, const std::vector<Quad>& quads, const std::vector<IDirect3DTexture9*>& textures) {
    // Clears to opaque blue with depth 1.0 before drawing.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
    device->BeginScene();
    for (const Quad& q : quads) {
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        // Blend 1 gives additive blending (src * alpha + dst); any other value, not only 0, gives
        // ordinary alpha blending.
        device->SetRenderState(D3DRS_DESTBLEND, q.blend == 1 ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_BORDER);
        device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_BORDER);
        // q.texture must be a valid index into textures.
        device->SetTexture(0, textures[q.texture]);
        device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1);
        // A fan of two triangles draws (v0, v1, v2) and (v0, v2, v3). The FVF lists position with
        // rhw, diffuse, specular and one uv pair, matching Vertex's field order.
        device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, q.v, sizeof(Vertex));
        // Unbinding the texture and disabling blending after each quad is why every state is set
        // again at the top of the loop.
        device->SetTexture(0, nullptr);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    }
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
}

double FrameClockMs(int threads) {
    timespec ts;
    // One thread uses that thread's CPU clock; any other count, including 0, uses the monotonic
    // clock. For example, 2 s and 500000 ns give 2000.5 ms.
    clock_gettime(threads == 1 ? CLOCK_THREAD_CPUTIME_ID : CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

double MedianFrameMs(const Options& options, const std::function<void(int frame)>& drawFrame) {
    std::vector<double> ms;
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    // With frames set to 0, the loop runs until four seconds pass on steady_clock, whichever clock
    // times each frame. At least one frame must run so that ms is non-empty.
    for (int frame = 0; options.frames ? frame < options.frames : Clock::now() - start < std::chrono::seconds(4);
         ++frame) {
        const double t0 = FrameClockMs(options.threads);
        drawFrame(frame);
        ms.push_back(FrameClockMs(options.threads) - t0);
    }
    std::sort(ms.begin(), ms.end());
    // Takes the upper median: 5 samples give index 2 (the middle one), and 4 samples give index 2
    // (the higher of the two middle ones).
    return ms[ms.size() / 2];
}

}  // namespace reference_scene
