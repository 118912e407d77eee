// A frame of 10,000 point sprites: a cloud of particles in 3D (D3DFVF_XYZ | DIFFUSE),
// each a textured square whose size D3DRS_POINTSCALEENABLE works out from its distance,
// blended additively over a cleared 800x600 back buffer, in one DrawPrimitiveUP.
// Prints the median frame time:
//   bench_points [frame.png] [--threads N] [--frames N]
// With one thread the time is the thread's processor time, with more the wall clock.
#include <d3dx9.h>

#include "reference_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 800, kHeight = 600;
constexpr int kParticles = 10000;

struct Particle {
    float x, y, z;
    D3DCOLOR diffuse;
};

DWORD FloatBits(float f) {
    DWORD d;
    std::memcpy(&d, &f, 4);
    return d;
}

// A soft round spot: white, its alpha falling off from the centre.
IDirect3DTexture9* MakeSpot(IDirect3DDevice9* device) {
    IDirect3DTexture9* t = nullptr;
    if (FAILED(device->CreateTexture(32, 32, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr))) return nullptr;
    D3DLOCKED_RECT locked;
    t->LockRect(0, &locked, nullptr, 0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            float dx = (x + 0.5f) / 16 - 1, dy = (y + 0.5f) / 16 - 1;
            float a = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
            static_cast<uint32_t*>(locked.pBits)[y * locked.Pitch / 4 + x] = (uint32_t)(a * 255) << 24 | 0xFFFFFF;
        }
    t->UnlockRect(0);
    return t;
}

// The particles at a moment of a fountain: each rises, spreads and falls on its own phase.
void Place(std::vector<Particle>* particles, int frame) {
    for (int i = 0; i < kParticles; ++i) {
        // Phase, direction and speed from a hash of the particle's number.
        uint32_t h = (uint32_t)i * 2654435761u;
        h ^= h >> 15;
        h *= 2246822519u;
        h ^= h >> 13;
        float age = std::fmod((h & 0x3FF) / 1024.0f + frame * 0.01f, 1.0f);
        float angle = ((h >> 10) & 0x3FF) / 1024.0f * 6.2831853f;
        float speed = 0.5f + ((h >> 20) & 0x3FF) / 1024.0f;
        float r = age * speed * 2.0f;
        DWORD fade = (DWORD)((1.0f - age) * 255);
        (*particles)[i] = Particle{r * std::cos(angle), -2.0f + 8.0f * age - 8.0f * age * age, 6.0f + r * std::sin(angle),
                                   fade << 24 | 0x60A0FF};
    }
}

void DrawFrame(IDirect3DDevice9* device, IDirect3DTexture9* spot, std::vector<Particle>* particles, int frame) {
    Place(particles, frame);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000010, 1.0f, 0);
    device->BeginScene();
    device->DrawPrimitiveUP(D3DPT_POINTLIST, kParticles, particles->data(), sizeof(Particle));
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
    (void)spot;
}

void SetUp(IDirect3DDevice9* device, IDirect3DTexture9* spot) {
    D3DXMATRIX view, projection;
    D3DXVECTOR3 eye(0, 1, -4), at(0, 1, 6), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, 0.7853982f, (float)kWidth / kHeight, 0.5f, 50.0f);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
    device->SetRenderState(D3DRS_POINTSCALEENABLE, TRUE);
    device->SetRenderState(D3DRS_POINTSIZE, FloatBits(0.08f));
    device->SetRenderState(D3DRS_POINTSCALE_A, FloatBits(0.0f));
    device->SetRenderState(D3DRS_POINTSCALE_B, FloatBits(0.0f));
    device->SetRenderState(D3DRS_POINTSCALE_C, FloatBits(1.0f));
    device->SetTexture(0, spot);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
}

}  // namespace

int main(int argc, char** argv) {
    const reference_scene::Options options = reference_scene::TakeOptions(&argc, argv);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    IDirect3DDevice9* device = d3d ? reference_scene::CreateMemoryDevice(d3d, kWidth, kHeight) : nullptr;
    IDirect3DTexture9* spot = device ? MakeSpot(device) : nullptr;
    if (!spot) {
        std::fprintf(stderr, "cannot make the device or the texture\n");
        if (device) device->Release();
        if (d3d) d3d->Release();
        return 1;
    }
    SetUp(device, spot);
    std::vector<Particle> particles(kParticles);
    if (argc > 1) {
        DrawFrame(device, spot, &particles, 50);
        if (!reference_scene::SavePng(device, argv[1])) std::fprintf(stderr, "cannot write %s\n", argv[1]);
    }
    for (int i = 0; i < 10; ++i) DrawFrame(device, spot, &particles, i);  // warm-up
    const double median = reference_scene::MedianFrameMs(options, [&](int frame) { DrawFrame(device, spot, &particles, frame); });
    std::printf("particles=%d ms_per_frame=%.3f\n", kParticles, median);
    device->SetTexture(0, nullptr);
    spot->Release();
    device->Release();
    d3d->Release();
    return 0;
}
