// D3DXSaveSurfaceToFileA and D3DXSaveTextureToFileA: a surface's pixels, read through a
// lock (or GetRenderTargetData where it cannot be locked), written as BMP or PNG.
#include <ansi_file.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "d3dx9tex.h"
#include "picture_write.h"

namespace {

// Rounds a bits-wide value onto 0..255, so the top value maps to 255. For a 5-bit 16: (16·255 +
// 15) / 31 = 132.
uint32_t Expand(uint32_t v, int bits) {
    const uint32_t max = (1u << bits) - 1;
    return (v * 255 + max / 2) / max;
}

// One pixel of the surface formats to ARGB; false for a format not saved.
bool ToArgb(D3DFORMAT format, const uint8_t* p, uint32_t* out) {
    uint32_t v32;
    uint16_t v16;
    // Pixels are read through memcpy, which works at any alignment. X formats and R5G6B5 get alpha
    // 255. A1R5G5B5 gets 255 or 0 from its top bit. L8 copies its value into red, green and blue.
    // A8 gives black carrying the alpha.
    switch (format) {
        case D3DFMT_A8R8G8B8: std::memcpy(&v32, p, 4); *out = v32; return true;
        case D3DFMT_X8R8G8B8: std::memcpy(&v32, p, 4); *out = v32 | 0xFF000000u; return true;
        case D3DFMT_R5G6B5:
            std::memcpy(&v16, p, 2);
            *out = 0xFF000000u | Expand(v16 >> 11, 5) << 16 | Expand((v16 >> 5) & 63, 6) << 8 | Expand(v16 & 31, 5);
            return true;
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
            std::memcpy(&v16, p, 2);
            *out = (format == D3DFMT_X1R5G5B5 || (v16 & 0x8000) ? 0xFF000000u : 0u) | Expand((v16 >> 10) & 31, 5) << 16 |
                   Expand((v16 >> 5) & 31, 5) << 8 | Expand(v16 & 31, 5);
            return true;
        case D3DFMT_A4R4G4B4:
            std::memcpy(&v16, p, 2);
            *out = Expand(v16 >> 12, 4) << 24 | Expand((v16 >> 8) & 15, 4) << 16 | Expand((v16 >> 4) & 15, 4) << 8 |
                   Expand(v16 & 15, 4);
            return true;
        case D3DFMT_A8: *out = (uint32_t)p[0] << 24; return true;
        case D3DFMT_L8: *out = 0xFF000000u | p[0] * 0x010101u; return true;
        default: return false;
    }
}

// Every format not listed gets 2 bytes. This is right only for the 16-bit formats ToArgb reads, so
// the caller must check the format first.
UINT BytesPerPixel(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8: return 4;
        case D3DFMT_A8:
        case D3DFMT_L8: return 1;
        default: return 2;
    }
}

// Chooses whether the encoder writes an alpha channel. X formats, R5G6B5 and L8 are saved without
// one.
bool HasAlpha(D3DFORMAT f) {
    return f == D3DFMT_A8R8G8B8 || f == D3DFMT_A1R5G5B5 || f == D3DFMT_A4R4G4B4 || f == D3DFMT_A8;
}

// The pixels of `rect` of a surface that can be locked.
HRESULT ReadLocked(IDirect3DSurface9* surface, D3DFORMAT format, const RECT& rect, std::vector<uint32_t>* argb) {
    D3DLOCKED_RECT locked;
    // Locks only the rectangle, so pBits starts at its top-left corner and Pitch steps between
    // rows. The output is packed w texels per row. ToArgb's result is ignored because the caller
    // checks the format beforehand.
    HRESULT hr = surface->LockRect(&locked, &rect, D3DLOCK_READONLY);
    if (FAILED(hr)) return hr;
    const UINT bytes = BytesPerPixel(format);
    const LONG w = rect.right - rect.left, h = rect.bottom - rect.top;
    argb->resize((size_t)w * h);
    for (LONG y = 0; y < h; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + (size_t)y * locked.Pitch;
        for (LONG x = 0; x < w; ++x) ToArgb(format, row + (size_t)x * bytes, &(*argb)[(size_t)y * w + x]);
    }
    surface->UnlockRect();
    return D3D_OK;
}

// A render target is copied into system memory first.
HRESULT ReadTarget(IDirect3DSurface9* surface, const D3DSURFACE_DESC& desc, const RECT& rect,
                   std::vector<uint32_t>* argb) {
    IDirect3DDevice9* device = nullptr;
    // GetDevice adds a reference, which is released at the end. Each later step runs only if the
    // one before it succeeded.
    if (FAILED(surface->GetDevice(&device))) return D3DERR_INVALIDCALL;
    IDirect3DSurface9* copy = nullptr;
    // Copies the whole surface, at the same size and format, into system memory. ReadLocked then
    // takes the rectangle from that copy.
    HRESULT hr = device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                     nullptr);
    if (SUCCEEDED(hr)) hr = device->GetRenderTargetData(surface, copy);
    if (SUCCEEDED(hr)) hr = ReadLocked(copy, desc.Format, rect, argb);
    if (copy) copy->Release();
    device->Release();
    return hr;
}

}  // namespace

HRESULT D3DXSaveSurfaceToFileA(LPCSTR destFile, D3DXIMAGE_FILEFORMAT destFormat, IDirect3DSurface9* srcSurface,
                               const PALETTEENTRY*, const RECT* srcRect) {
    if (!destFile || !srcSurface) return D3DERR_INVALIDCALL;
    if (destFormat != D3DXIFF_BMP && destFormat != D3DXIFF_PNG) return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc;
    if (FAILED(srcSurface->GetDesc(&desc))) return D3DERR_INVALIDCALL;
    uint32_t probe;
    const uint8_t zero[4] = {};
    // Converts a zero pixel only to test whether the format is supported, before anything is
    // locked.
    if (!ToArgb(desc.Format, zero, &probe)) return D3DERR_INVALIDCALL;  // depth and other formats
    RECT rect = srcRect ? *srcRect : RECT{0, 0, (LONG)desc.Width, (LONG)desc.Height};
    // The rectangle must be non-empty and lie inside the surface. On a 64×32 surface, {10, 0, 74,
    // 32} is refused because right = 74 exceeds 64.
    if (rect.left < 0 || rect.top < 0 || rect.left >= rect.right || rect.top >= rect.bottom ||
        (UINT)rect.right > desc.Width || (UINT)rect.bottom > desc.Height)
        return D3DERR_INVALIDCALL;

    std::vector<uint32_t> argb;
    HRESULT hr = ReadLocked(srcSurface, desc.Format, rect, &argb);
    // Falls back to the system-memory copy only for render targets whose lock failed. Every read
    // failure is reported as D3DERR_INVALIDCALL.
    if (FAILED(hr) && (desc.Usage & D3DUSAGE_RENDERTARGET)) hr = ReadTarget(srcSurface, desc, rect, &argb);
    if (FAILED(hr)) return D3DERR_INVALIDCALL;

    const uint32_t w = (uint32_t)(rect.right - rect.left), h = (uint32_t)(rect.bottom - rect.top);
    const bool alpha = HasAlpha(desc.Format);
    std::string bytes = destFormat == D3DXIFF_BMP ? picture::EncodeBmp(argb, w, h, alpha)
                                                  : picture::EncodePng(argb, w, h, alpha);
    if (bytes.empty()) return D3DERR_INVALIDCALL;
    std::FILE* file = OpenFileAnsi(destFile, "wb");
    if (!file) return D3DERR_INVALIDCALL;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The fclose result counts too, so a failed final flush also fails the call. A partly written
    // file is left on disk.
    written = std::fclose(file) == 0 && written;
    return written ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT D3DXSaveTextureToFileA(LPCSTR destFile, D3DXIMAGE_FILEFORMAT destFormat, IDirect3DBaseTexture9* srcTexture,
                               const PALETTEENTRY* srcPalette) {
    if (!destFile || !srcTexture) return D3DERR_INVALIDCALL;
    IDirect3DTexture9* texture = nullptr;
    // QueryInterface adds a reference, which is released as soon as level 0 is obtained. Only
    // level 0 is saved.
    if (FAILED(srcTexture->QueryInterface(ComInterfaceId<IDirect3DTexture9>::value, (void**)&texture)))
        return D3DERR_INVALIDCALL;  // only 2D textures
    IDirect3DSurface9* level = nullptr;
    HRESULT hr = texture->GetSurfaceLevel(0, &level);
    texture->Release();
    if (FAILED(hr)) return D3DERR_INVALIDCALL;
    hr = D3DXSaveSurfaceToFileA(destFile, destFormat, level, srcPalette, nullptr);
    level->Release();
    return hr;
}
