// Two texture stages with mipmaps: each frame draws a room (a floor, a ceiling and four
// walls, each a 24 x 24 grid of quads, 6,912 triangles) whose surfaces take a 256x256
// base texture with its whole mip chain (stage 0, trilinear) times a 64x64 light map
// (stage 1, its own coordinate set, bilinear), under linear vertex fog, the camera turning
// inside it. Prints the median frame time:
//   bench_stages [frame.png] [--threads N] [--frames N] [--no-fog]
// With one thread the time is the thread's processor time, with more the wall clock.
#include <d3dx9.h>

#include "reference_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 800, kHeight = 600;
constexpr int kGrid = 24;

struct RoomVertex {
    float x, y, z;
    float u0, v0;  // base texture, repeating
    float u1, v1;  // light map, once over each surface
};
constexpr DWORD kRoomFvf = D3DFVF_XYZ | D3DFVF_TEX2;

DWORD FloatBits(float f) {
    DWORD d;
    std::memcpy(&d, &f, 4);
    return d;
}

// Bricks: 256x256, its chain made by D3DX's box filter.
IDirect3DTexture9* MakeBase(IDirect3DDevice9* device) {
    IDirect3DTexture9* t = nullptr;
    if (FAILED(D3DXCreateTexture(device, 256, 256, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &t))) return nullptr;
    D3DLOCKED_RECT locked;
    t->LockRect(0, &locked, nullptr, 0);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            int row = y / 32, shift = row % 2 ? 32 : 0;
            bool mortar = y % 32 < 3 || (x + shift) % 64 < 3;
            uint32_t grain = (uint32_t)((x * 7 + y * 13) % 23);
            static_cast<uint32_t*>(locked.pBits)[y * locked.Pitch / 4 + x] =
                mortar ? 0xFFB0B0A8u : (0xFF000000u | (150 + grain) << 16 | (70 + grain) << 8 | (50 + grain));
        }
    t->UnlockRect(0);
    if (FAILED(D3DXFilterTexture(t, nullptr, 0, D3DX_FILTER_BOX))) {
        t->Release();
        return nullptr;
    }
    return t;
}

// A light map: a bright pool in the middle of each surface, dark towards the edges.
IDirect3DTexture9* MakeLightMap(IDirect3DDevice9* device) {
    IDirect3DTexture9* t = nullptr;
    if (FAILED(device->CreateTexture(64, 64, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &t, nullptr))) return nullptr;
    D3DLOCKED_RECT locked;
    t->LockRect(0, &locked, nullptr, 0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            float dx = (x - 31.5f) / 32.0f, dy = (y - 31.5f) / 32.0f;
            float light = std::clamp(1.1f - 0.9f * std::sqrt(dx * dx + dy * dy), 0.15f, 1.0f);
            uint32_t l = (uint32_t)(light * 255.0f);
            static_cast<uint32_t*>(locked.pBits)[y * locked.Pitch / 4 + x] = 0xFF000000u | l << 16 | l << 8 | (l * 9 / 10);
        }
    t->UnlockRect(0);
    return t;
}

// One surface: corner + a * s + b * t for s, t in 0 .. 1, as a grid of triangles.
void AddSurface(std::vector<RoomVertex>* out, D3DXVECTOR3 corner, D3DXVECTOR3 a, D3DXVECTOR3 b, float repeat) {
    auto at = [&](int i, int j) {
        float s = (float)i / kGrid, t = (float)j / kGrid;
        D3DXVECTOR3 p = corner + a * s + b * t;
        return RoomVertex{p.x, p.y, p.z, s * repeat, t * repeat, s, t};
    };
    for (int j = 0; j < kGrid; ++j)
        for (int i = 0; i < kGrid; ++i) {
            out->insert(out->end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            out->insert(out->end(), {at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
}

std::vector<RoomVertex> MakeRoom() {
    std::vector<RoomVertex> v;
    const float s = 20.0f, h = 6.0f;
    AddSurface(&v, {-s, 0, -s}, {2 * s, 0, 0}, {0, 0, 2 * s}, 16);   // floor
    AddSurface(&v, {-s, h, s}, {2 * s, 0, 0}, {0, 0, -2 * s}, 16);   // ceiling
    AddSurface(&v, {-s, h, s}, {2 * s, 0, 0}, {0, -h, 0}, 8);        // far wall
    AddSurface(&v, {s, h, -s}, {-2 * s, 0, 0}, {0, -h, 0}, 8);       // near wall
    AddSurface(&v, {-s, h, -s}, {0, 0, 2 * s}, {0, -h, 0}, 8);       // left wall
    AddSurface(&v, {s, h, s}, {0, 0, -2 * s}, {0, -h, 0}, 8);        // right wall
    return v;
}

void SetUp(IDirect3DDevice9* device, IDirect3DTexture9* base, IDirect3DTexture9* light, bool fog) {
    D3DXMATRIX projection, identity;
    D3DXMatrixPerspectiveFovLH(&projection, 1.0f, (float)kWidth / kHeight, 0.5f, 100.0f);
    D3DXMatrixIdentity(&identity);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetTexture(0, base);
    device->SetTexture(1, light);
    for (DWORD s = 0; s < 2; ++s) {
        device->SetSamplerState(s, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(s, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    }
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(1, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE2X);
    device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    device->SetRenderState(D3DRS_FOGENABLE, fog);
    device->SetRenderState(D3DRS_FOGCOLOR, 0xFF303840);
    device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    device->SetRenderState(D3DRS_FOGSTART, FloatBits(5.0f));
    device->SetRenderState(D3DRS_FOGEND, FloatBits(45.0f));
    device->SetFVF(kRoomFvf);
}

void DrawFrame(IDirect3DDevice9* device, const std::vector<RoomVertex>& room, int frame) {
    D3DXVECTOR3 eye(0, 1.7f, 0), at(std::sin(frame * 0.01f), 1.4f, std::cos(frame * 0.01f)), up(0, 1, 0);
    D3DXMATRIX view;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    device->SetTransform(D3DTS_VIEW, &view);
    device->BeginScene();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF303840, 1.0f, 0);
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, (UINT)(room.size() / 3), room.data(), sizeof(RoomVertex));
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    const reference_scene::Options options = reference_scene::TakeOptions(&argc, argv);
    bool fog = true;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--no-fog") == 0) {
            fog = false;
            for (int k = i; k + 1 < argc; ++k) argv[k] = argv[k + 1];
            --argc;
            --i;
        }
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    IDirect3DDevice9* device = d3d ? reference_scene::CreateMemoryDevice(d3d, kWidth, kHeight) : nullptr;
    IDirect3DTexture9* base = device ? MakeBase(device) : nullptr;
    IDirect3DTexture9* light = device ? MakeLightMap(device) : nullptr;
    if (!base || !light) {
        std::fprintf(stderr, "cannot make the device or the textures\n");
        if (light) light->Release();
        if (base) base->Release();
        if (device) device->Release();
        if (d3d) d3d->Release();
        return 1;
    }
    const std::vector<RoomVertex> room = MakeRoom();
    SetUp(device, base, light, fog);
    if (argc > 1) {
        DrawFrame(device, room, 40);
        if (!reference_scene::SavePng(device, argv[1])) std::fprintf(stderr, "cannot write %s\n", argv[1]);
    }
    for (int i = 0; i < 5; ++i) DrawFrame(device, room, i);  // warm-up
    const double median = reference_scene::MedianFrameMs(options, [&](int frame) { DrawFrame(device, room, frame); });
    std::printf("ms_per_frame=%.3f\n", median);
    light->Release();
    base->Release();
    device->Release();
    d3d->Release();
    return 0;
}
