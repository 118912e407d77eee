// The picture loader through D3DXCreateTextureFromFileExA on the software
// device: with the texture manager's arguments (unscaled, full mip chain,
// colour key), and the plain form that stretches the picture.
#include <cstdint>

#include <d3dx9tex.h>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* name = fuzz::InputAsFile(data, size, ".png");
    IDirect3DDevice9* device = fuzz::Device();
    IDirect3DTexture9* texture = nullptr;
    D3DXIMAGE_INFO info{};
    if (SUCCEEDED(D3DXCreateTextureFromFileExA(device, name, 0, 0, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                               D3DX_FILTER_NONE, D3DX_DEFAULT, 0xFF000000, &info, nullptr,
                                               &texture))) {
        texture->Release();
        // Small pictures also go through the stretching load.
        if (static_cast<uint64_t>(info.Width) * info.Height <= 256 * 256 &&
            SUCCEEDED(D3DXCreateTextureFromFileA(device, name, &texture)))
            texture->Release();
    }
    return 0;
}
