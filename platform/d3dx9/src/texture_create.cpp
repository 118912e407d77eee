// Textures made in code: parameter correction, creation, filling from a
// callback, and remaking the mip chain from one level.
#include <algorithm>
#include <cstring>

#include "d3dx9math.h"
#include "d3dx9tex.h"

namespace {

// Counts mip levels by halving both sides until both reach 1, a side stopping at 1 once it gets
// there. For 256×64 the width goes 256, 128, …, 1, giving 9 levels; the height's earlier stop adds
// none.
UINT ChainLength(UINT w, UINT h) {
    UINT levels = 1;
    for (; w > 1 || h > 1; ++levels) {
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
    }
    return levels;
}

// 0 becomes 1 and D3DX_DEFAULT becomes 256; any other value is kept, not rounded to a power of
// two. The result is capped by the device maximum only when that maximum is nonzero, so zeroed
// caps mean no limit. For example, D3DX_DEFAULT with a maximum of 128 gives 128.
UINT CorrectExtent(UINT requested, UINT largest) {
    UINT extent = requested == 0 ? 1 : requested == D3DX_DEFAULT ? 256 : requested;
    return largest ? std::min(extent, largest) : extent;
}

// The device's textures are A8R8G8B8 or X8R8G8B8: the one with the same channels.
D3DFORMAT CorrectFormat(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_X8R8G8B8:
        case D3DFMT_R8G8B8:
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_R3G3B2:
        case D3DFMT_X8B8G8R8:
        case D3DFMT_L8:
            return D3DFMT_X8R8G8B8;
        default:
            return D3DFMT_A8R8G8B8;
    }
}

// Clamps to [0, 1], then scales to 0..255 and rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
DWORD Channel(float v) { return v >= 1.0f ? 255 : v <= 0.0f ? 0 : static_cast<DWORD>(v * 255.0f + 0.5f); }

// The 2×2 block's average per channel, rounded (1×2 and 2×1 where the level above is one texel thin).
DWORD Average(DWORD a, DWORD b, DWORD c, DWORD d) {
    DWORD out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        DWORD sum = ((a >> shift) & 0xFF) + ((b >> shift) & 0xFF) + ((c >> shift) & 0xFF) + ((d >> shift) & 0xFF);
        // (sum + 2) / 4 rounds halves up: channels 1, 2, 2, 2 sum to 7 and give 9 / 4 = 2. The
        // result is at most 255, so nothing carries into the next channel.
        out |= ((sum + 2) / 4) << shift;
    }
    return out;
}

}  // namespace

// Usage and pool are ignored. A null width or height is treated as D3DX_DEFAULT. The GetDeviceCaps
// result goes unchecked, but caps starts zeroed, so a failed call leaves maxima of 0, which
// CorrectExtent treats as unlimited. Once the device is non-null, this returns D3D_OK.
HRESULT D3DXCheckTextureRequirements(IDirect3DDevice9* device, UINT* width, UINT* height, UINT* numMipLevels,
                                     DWORD, D3DFORMAT* format, D3DPOOL) {
    if (!device) return D3DERR_INVALIDCALL;
    D3DCAPS9 caps{};
    device->GetDeviceCaps(&caps);
    UINT w = CorrectExtent(width ? *width : D3DX_DEFAULT, caps.MaxTextureWidth);
    UINT h = CorrectExtent(height ? *height : D3DX_DEFAULT, caps.MaxTextureHeight);
    if (width) *width = w;
    if (height) *height = h;
    if (numMipLevels) {
        // 0 or D3DX_DEFAULT asks for the full chain; any other count is capped by it. For example,
        // 20 levels on 256×256 become 9.
        UINT full = ChainLength(w, h);
        *numMipLevels = (*numMipLevels == 0 || *numMipLevels == D3DX_DEFAULT) ? full : std::min(*numMipLevels, full);
    }
    if (format) *format = CorrectFormat(*format);
    return D3D_OK;
}

HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT mipLevels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture) {
    if (!device || !texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    // Passes the addresses of its own parameters, so CreateTexture receives the corrected size,
    // level count and format.
    HRESULT hr = D3DXCheckTextureRequirements(device, &width, &height, &mipLevels, usage, &format, pool);
    if (FAILED(hr)) return hr;
    return device->CreateTexture(width, height, mipLevels, usage, format, pool, texture, nullptr);
}

// Locks each level in turn and calls the callback once per texel. The callback gets the texel
// centre in 0..1 coordinates and the size of one texel. For a 4×2 level, size is (0.25, 0.5) and
// texel (1, 0) is at (0.375, 0.25). Texels are written as 32-bit ARGB.
HRESULT D3DXFillTexture(IDirect3DTexture9* texture, LPD3DXFILL2D function, LPVOID data) {
    if (!texture || !function) return D3DERR_INVALIDCALL;
    for (DWORD level = 0; level < texture->GetLevelCount(); ++level) {
        D3DSURFACE_DESC desc{};
        D3DLOCKED_RECT rect{};
        // Levels before the failing one are already written and unlocked, and they stay that way.
        if (FAILED(texture->GetLevelDesc(level, &desc)) || FAILED(texture->LockRect(level, &rect, nullptr, 0)))
            return D3DERR_INVALIDCALL;
        const D3DXVECTOR2 size(1.0f / static_cast<float>(desc.Width), 1.0f / static_cast<float>(desc.Height));
        for (UINT y = 0; y < desc.Height; ++y) {
            auto* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(rect.pBits) + static_cast<size_t>(y) * rect.Pitch);
            for (UINT x = 0; x < desc.Width; ++x) {
                // The texel's centre.
                D3DXVECTOR2 at((static_cast<float>(x) + 0.5f) * size.x, (static_cast<float>(y) + 0.5f) * size.y);
                // Starts at zero, so a callback that writes nothing leaves black, transparent
                // except on X8R8G8B8.
                D3DXVECTOR4 colour(0, 0, 0, 0);
                function(&colour, &at, &size, data);
                // X8R8G8B8 texels always get alpha 255, whatever colour.w holds.
                DWORD alpha = desc.Format == D3DFMT_X8R8G8B8 ? 255 : Channel(colour.w);
                row[x] = alpha << 24 | Channel(colour.x) << 16 | Channel(colour.y) << 8 | Channel(colour.z);
            }
        }
        texture->UnlockRect(level);
    }
    return D3D_OK;
}

// Rebuilds every level below srcLevel, top to bottom, so each level is made from the one just
// written. D3DX_DEFAULT picks level 0 and the box filter. The low 16 bits choose the filter. Point
// filtering copies one texel; every other accepted filter averages a 2×2 block.
HRESULT D3DXFilterTexture(IDirect3DBaseTexture9* baseTexture, const PALETTEENTRY* palette, UINT srcLevel,
                          DWORD filter) {
    // Only 2D textures exist on this device.
    auto* texture = static_cast<IDirect3DTexture9*>(baseTexture);
    if (!texture || palette) return D3DERR_INVALIDCALL;
    if (srcLevel == D3DX_DEFAULT) srcLevel = 0;
    DWORD kind = filter == D3DX_DEFAULT ? D3DX_FILTER_BOX : (filter & 0xFFFF);
    if (kind == D3DX_FILTER_NONE || kind == 0 || kind > D3DX_FILTER_BOX || srcLevel >= texture->GetLevelCount())
        return D3DERR_INVALIDCALL;
    for (DWORD level = srcLevel + 1; level < texture->GetLevelCount(); ++level) {
        D3DSURFACE_DESC above{}, below{};
        D3DLOCKED_RECT from{}, to{};
        texture->GetLevelDesc(level - 1, &above);
        texture->GetLevelDesc(level, &below);
        if (FAILED(texture->LockRect(level - 1, &from, nullptr, D3DLOCK_READONLY))) return D3DERR_INVALIDCALL;
        // If the target level cannot be locked, the source level is unlocked before returning.
        if (FAILED(texture->LockRect(level, &to, nullptr, 0))) {
            texture->UnlockRect(level - 1);
            return D3DERR_INVALIDCALL;
        }
        // Clamps to the level above, so a source one texel thin repeats its edge. With a 1×4
        // source, x = 0 and x = 1 both read column 0.
        auto texel = [&](UINT x, UINT y) {
            x = std::min(x, above.Width - 1);
            y = std::min(y, above.Height - 1);
            return reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(from.pBits) + static_cast<size_t>(y) * from.Pitch)[x];
        };
        for (UINT y = 0; y < below.Height; ++y) {
            auto* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(to.pBits) + static_cast<size_t>(y) * to.Pitch);
            for (UINT x = 0; x < below.Width; ++x)
                row[x] = kind == D3DX_FILTER_POINT ? texel(2 * x, 2 * y)
                                                   : Average(texel(2 * x, 2 * y), texel(2 * x + 1, 2 * y),
                                                             texel(2 * x, 2 * y + 1), texel(2 * x + 1, 2 * y + 1));
        }
        // Both levels are unlocked before the next pass locks this level again as its source.
        texture->UnlockRect(level);
        texture->UnlockRect(level - 1);
    }
    return D3D_OK;
}
