// A windowless device for the Direct3D 9 tests, and small drawing helpers.
#pragma once

#include <d3d9.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// One vertex of the sprite layout: XYZRHW | DIFFUSE | SPECULAR | TEX1 (32 bytes).
struct SpriteVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse, specular;
    float u, v;
};
constexpr DWORD kSpriteFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;

// A handle that names no window: the device works in memory and its frames go nowhere.
inline HWND OffscreenWindow() { return reinterpret_cast<HWND>(uintptr_t{0x5EED}); }

// Windowed parameters of a back buffer of the given size, D24S8 depth.
D3DPRESENT_PARAMETERS WindowedParams(UINT width, UINT height, HWND window = OffscreenWindow());

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Recreates the device with another size or format.
    void MakeDevice(UINT width, UINT height, D3DFORMAT format = D3DFMT_X8R8G8B8, BOOL autoDepth = TRUE);

    std::vector<uint32_t> Pixels();
    uint32_t Pixel(int x, int y);
    // A texture of the given size whose texels come from `texel(x, y)`.
    template <typename F>
    IDirect3DTexture9* MakeTexture(UINT w, UINT h, F texel);
    // A quad (fan: top-left, top-right, bottom-right, bottom-left) with one colour.
    void DrawQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                  D3DCOLOR color = 0xFFFFFFFF);

    IDirect3D9* m_D3D = nullptr;
    IDirect3DDevice9* m_Device = nullptr;
    int m_Width = 0, m_Height = 0;
};

template <typename F>
IDirect3DTexture9* DeviceTest::MakeTexture(UINT w, UINT h, F texel) {
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(D3D_OK, m_Device->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr));
    if (!texture) return nullptr;
    D3DLOCKED_RECT locked;
    EXPECT_EQ(D3D_OK, texture->LockRect(0, &locked, nullptr, 0));
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x)
            reinterpret_cast<uint32_t*>(static_cast<char*>(locked.pBits) + y * locked.Pitch)[x] = texel(x, y);
    EXPECT_EQ(D3D_OK, texture->UnlockRect(0));
    return texture;
}
