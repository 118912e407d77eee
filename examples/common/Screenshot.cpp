/*
 * Saves the device's back buffer as a PNG under the first unused numbered name in the working
 * folder. The name lives in a static buffer, so each call overwrites the text the previous call
 * returned.
 */
#include "Screenshot.h"

#include <d3dx9.h>

#include <cstdio>

const char* SaveScreenshot(IDirect3DDevice9* device) {
    static char name[32];
    if (!device) return nullptr;
    // The first free number: an existing file is never overwritten.
    for (int n = 0; n < 1000; ++n) {
        std::snprintf(name, sizeof name, "screenshot_%03d.png", n);
        std::FILE* existing = std::fopen(name, "rb");
        if (!existing) break;
        std::fclose(existing);
        // All thousand names exist, so nothing is saved.
        if (n == 999) return nullptr;
    }
    IDirect3DSurface9* back = nullptr;
    if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) return nullptr;
    HRESULT hr = D3DXSaveSurfaceToFileA(name, D3DXIFF_PNG, back, nullptr, nullptr);
    back->Release();
    return SUCCEEDED(hr) ? name : nullptr;
}
