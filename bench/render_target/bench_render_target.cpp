// Render to texture: each frame draws a lit, textured sphere (D3DXCreateSphere, 100 x 50,
// 10,000 triangles) turning into a 512x512 render-target texture with a depth surface of
// its own, then sets the back buffer again and draws the texture over it on one quad with
// linear filtering (the texture stretched to 800x600). Prints the median frame time:
//   bench_render_target [frame.png] [--threads N] [--frames N]
// With one thread the time is the thread's processor time, with more the wall clock.
#include <d3dx9.h>

#include "reference_scene.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 800, kHeight = 600;
// Width and height of both the render-target texture and its depth surface. They match, so depth
// testing covers the whole target.
constexpr UINT kTargetSize = 512;

// Pretransformed vertices (XYZRHW) given in pixels, so the quad bypasses the view and projection
// set for the sphere. The field order follows kScreenFvf: position, rhw, diffuse, texture
// coordinates.
struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse;
    float u, v;
};
constexpr DWORD kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// A 64x64 checker of 8-texel squares, coloured by the parity of x/8 + y/8. For example, texel
// (8,0) gives 1, which is odd, so it takes the first colour. Pitch is in bytes, hence the division
// by 4 to index 32-bit texels.
IDirect3DTexture9* MakeChecker(IDirect3DDevice9* device) {
    IDirect3DTexture9* t = nullptr;
    if (FAILED(device->CreateTexture(64, 64, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &t, nullptr))) return nullptr;
    D3DLOCKED_RECT locked;
    t->LockRect(0, &locked, nullptr, 0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            static_cast<uint32_t*>(locked.pBits)[y * locked.Pitch / 4 + x] =
                ((x / 8 + y / 8) % 2) ? 0xFFE0C080u : 0xFF406080u;
    t->UnlockRect(0);
    return t;
}

// Owns one reference per member. back and backDepth come from GetRenderTarget and
// GetDepthStencilSurface, which hand out references, so they are released here too.
struct Resources {
    ID3DXMesh* sphere = nullptr;
    IDirect3DTexture9* checker = nullptr;
    IDirect3DTexture9* target = nullptr;
    IDirect3DSurface9* targetSurface = nullptr;
    IDirect3DSurface9* targetDepth = nullptr;
    IDirect3DSurface9* back = nullptr;
    IDirect3DSurface9* backDepth = nullptr;

    // Null members are skipped, so this also cleans up after a Make that stopped partway. The
    // surface is released before the texture it came from.
    void Release() {
        for (IUnknown* u : std::initializer_list<IUnknown*>{sphere, checker, targetSurface, target, targetDepth, back,
                                                             backDepth})
            if (u) u->Release();
    }
};

// The && chain stops at the first failure, leaving the later members null. The render target goes
// in D3DPOOL_DEFAULT, as render-target textures require.
bool Make(IDirect3DDevice9* device, Resources* r) {
    return SUCCEEDED(D3DXCreateSphere(device, 1.0f, 100, 50, &r->sphere, nullptr)) && (r->checker = MakeChecker(device)) &&
           SUCCEEDED(device->CreateTexture(kTargetSize, kTargetSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                           D3DPOOL_DEFAULT, &r->target, nullptr)) &&
           SUCCEEDED(r->target->GetSurfaceLevel(0, &r->targetSurface)) &&
           SUCCEEDED(device->CreateDepthStencilSurface(kTargetSize, kTargetSize, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0,
                                                       TRUE, &r->targetDepth, nullptr)) &&
           SUCCEEDED(device->GetRenderTarget(0, &r->back)) && SUCCEEDED(device->GetDepthStencilSurface(&r->backDepth));
}

// Set once in main and kept across frames. The aspect ratio is 1.0 because the target is square.
// With the eye 3 units away and a unit sphere, the sphere spans depths 2 to 4, inside the 1 to 5
// range.
void SetUpLighting(IDirect3DDevice9* device) {
    D3DLIGHT9 sun{};
    sun.Type = D3DLIGHT_DIRECTIONAL;
    sun.Diffuse = {0.8f, 0.8f, 0.75f, 1};
    sun.Specular = {1, 1, 1, 1};
    sun.Ambient = {0.25f, 0.25f, 0.3f, 1};
    sun.Direction = {-1, -1, 1};
    device->SetLight(0, &sun);
    device->LightEnable(0, TRUE);
    D3DMATERIAL9 white{{1, 1, 1, 1}, {1, 1, 1, 1}, {0.6f, 0.6f, 0.6f, 1}, {0, 0, 0, 0}, 20.0f};
    device->SetMaterial(&white);
    D3DXVECTOR3 eye(0, 0, -3), at(0, 0, 0), up(0, 1, 0);
    D3DXMATRIX view, projection;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, 0.7853982f, 1.0f, 1.0f, 5.0f);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
}

// Both passes share one BeginScene/EndScene pair. The order matters: Clear acts on whatever target
// and depth surface are set, so the texture's surfaces are set before its clear, and the back
// buffer's are set again before the quad is drawn.
void DrawFrame(IDirect3DDevice9* device, const Resources& r, int frame) {
    device->BeginScene();
    // Into the texture: the sphere, lit and textured.
    device->SetRenderTarget(0, r.targetSurface);
    device->SetDepthStencilSurface(r.targetDepth);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF101020, 1.0f, 0);
    D3DXMATRIX world;
    // Turns 0.02 radians per frame index.
    D3DXMatrixRotationYawPitchRoll(&world, frame * 0.02f, 0.3f, 0);
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    device->SetTexture(0, r.checker);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    // A mesh from D3DXCreateSphere has a single subset, 0.
    r.sphere->DrawSubset(0);
    // The back buffer: the texture over all of it.
    device->SetRenderTarget(0, r.back);
    device->SetDepthStencilSurface(r.backDepth);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    // The half-pixel offset puts texel centres on pixel centres: x runs from -0.5 to 799.5, so u
    // from 0 to 1 covers 800 pixels exactly.
    const float w = kWidth - 0.5f, h = kHeight - 0.5f;
    ScreenVertex quad[4] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 0},
                            {w, -0.5f, 0, 1, 0xFFFFFFFF, 1, 0},
                            {w, h, 0, 1, 0xFFFFFFFF, 1, 1},
                            {-0.5f, h, 0, 1, 0xFFFFFFFF, 0, 1}};
    // The states a sprite is drawn with: texture times diffuse, alpha too.
    device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    // Texture times diffuse. White diffuse leaves the texture unchanged.
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTexture(0, r.target);
    // Clamping keeps linear filtering at the edges from pulling in texels from the opposite side.
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    device->SetFVF(kScreenFvf);
    // A fan of 4 vertices makes 2 triangles covering the screen.
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof quad[0]);
    // Unbinding the texture means it is no longer set as a texture when the next frame renders
    // into it.
    device->SetTexture(0, nullptr);
    // Sets alpha back to the texture's alone before the next frame's sphere pass, which does not
    // set ALPHAOP itself.
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    const reference_scene::Options options = reference_scene::TakeOptions(&argc, argv);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    IDirect3DDevice9* device = d3d ? reference_scene::CreateMemoryDevice(d3d, kWidth, kHeight) : nullptr;
    Resources r;
    if (!device || !Make(device, &r)) {
        std::fprintf(stderr, "cannot make the device or the render target\n");
        r.Release();
        if (device) device->Release();
        if (d3d) d3d->Release();
        return 1;
    }
    SetUpLighting(device);
    // An optional frame.png of frame 20 is saved before the warm-up and timed frames.
    if (argc > 1) {
        DrawFrame(device, r, 20);
        if (!reference_scene::SavePng(device, argv[1])) std::fprintf(stderr, "cannot write %s\n", argv[1]);
    }
    for (int i = 0; i < 10; ++i) DrawFrame(device, r, i);  // warm-up
    const double median = reference_scene::MedianFrameMs(options, [&](int frame) { DrawFrame(device, r, frame); });
    std::printf("ms_per_frame=%.3f\n", median);
    // Resources are released before the device that created them.
    r.Release();
    device->Release();
    d3d->Release();
    return 0;
}
