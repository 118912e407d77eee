/*
 * Fills a one-level 32 x 32 texture with white texels whose alpha depends only on distance from
 * the centre, measured so that the edge is at 1.
 */
#include "SoftSpot.h"

#include <cmath>

IDirect3DTexture9* MakeSoftSpot(IDirect3DDevice9* device, SpotFalloff falloff) {
    IDirect3DTexture9* t = nullptr;
    if (FAILED(device->CreateTexture(32, 32, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr))) return nullptr;
    D3DLOCKED_RECT locked;
    if (FAILED(t->LockRect(0, &locked, nullptr, 0))) {
        t->Release();
        return nullptr;
    }
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Texel centres map to -1 .. 1, so x = 0 gives -0.96875. Corners reach r ≈ 1.37, where
            // a < 0 and alpha is forced to 0. Pitch is in bytes, hence the division by 4 for DWORD
            // texels.
            float dx = (x + 0.5f) / 16 - 1, dy = (y + 0.5f) / 16 - 1;
            float a = 1.0f - std::sqrt(dx * dx + dy * dy);
            float shaped = falloff == SpotFalloff::kSquare ? a * a : std::sqrt(a);
            DWORD alpha = a > 0 ? (DWORD)(shaped * 255) : 0;
            static_cast<DWORD*>(locked.pBits)[y * locked.Pitch / 4 + x] = alpha << 24 | 0x00FFFFFF;
        }
    t->UnlockRect(0);
    return t;
}
