// D3DX texture loading: the picture is decoded (picture.h), colour-keyed, placed into a power-of-two A8R8G8B8 texture and
// given a box-filtered mip chain.
#include "d3dx9tex.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <failpoint.h>

#include "file_lookup.h"
#include "picture.h"

namespace {

using picture::Picture;

// The smallest power of two not below n (n >= 1).
UINT RoundUpPow2(UINT n) {
    UINT p = 1;
    while (p < n && p < 0x80000000u) p <<= 1;
    return p;
}

// Number of levels from w×h down to 1×1.
UINT FullChainLength(UINT w, UINT h) {
    UINT levels = 1;
    while (w > 1 || h > 1) {
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
        ++levels;
    }
    return levels;
}

// Decodes a picture the device can take from bytes in memory (without a
// device: within the loader's own limits); D3D_OK or D3DXERR_INVALIDDATA (not
// a picture, or larger than the device's textures).
HRESULT DecodePicture(IDirect3DDevice9* device, const uint8_t* data, size_t size, Picture* picture) {
    if (size > picture::MAX_FILE_BYTES) return D3DXERR_INVALIDDATA;
    picture::Bytes content{data, size};
    D3DCAPS9 caps{};
    if (device && SUCCEEDED(device->GetDeviceCaps(&caps)) && caps.MaxTextureWidth && caps.MaxTextureHeight) {
        content.maxWidth = std::min<UINT>(caps.MaxTextureWidth, picture::MAX_SIDE);
        content.maxHeight = std::min<UINT>(caps.MaxTextureHeight, picture::MAX_SIDE);
    }
    if (!picture::Decode(content, picture)) return D3DXERR_INVALIDDATA;
    return D3D_OK;
}

// Reads the whole file into memory (at most MAX_FILE_BYTES) and decodes a
// picture the device can take; D3D_OK or D3DXERR_INVALIDDATA (a name too long
// to be a path, no regular file of that name, a file too large, unreadable or
// undecodable, or a picture larger than the device's textures).
HRESULT LoadPicture(IDirect3DDevice9* device, const char* srcFile, Picture* picture) {
    // File names come in code page 932; the file system speaks UTF-8. A name that does not
    // exist as written is looked up as Windows would find it: backslashes as separators, any case.
    std::string path;
    if (!d3dx_file::Utf8Name(srcFile, &path)) return D3DXERR_INVALIDDATA;
    std::vector<uint8_t> bytes;
    if (d3dx_file::ReadRegularFile(d3dx_file::FindFile(path.c_str()), picture::MAX_FILE_BYTES, &bytes) !=
        d3dx_file::ReadResult::Read)
        return D3DXERR_INVALIDDATA;
    return DecodePicture(device, bytes.data(), bytes.size(), picture);
}

// Texels of exactly the key's ARGB value become transparent black.
void ApplyColorKey(Picture* picture, D3DCOLOR colorKey) {
    if (colorKey == 0) return;
    for (DWORD& texel : picture->texels)
        if (texel == colorKey) texel = 0;
}

DWORD PictureAt(const Picture& p, UINT x, UINT y) { return p.texels[static_cast<size_t>(y) * p.width + x]; }

// Weighted mix of four texels, channel by channel (weights sum to 256).
DWORD Mix4(DWORD t00, DWORD t10, DWORD t01, DWORD t11, UINT fx, UINT fy) {
    DWORD result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        UINT c00 = (t00 >> shift) & 0xFF, c10 = (t10 >> shift) & 0xFF;
        UINT c01 = (t01 >> shift) & 0xFF, c11 = (t11 >> shift) & 0xFF;
        UINT top = c00 * (256 - fx) + c10 * fx;
        UINT bottom = c01 * (256 - fx) + c11 * fx;
        UINT c = (top * (256 - fy) + bottom * fy + 32768) >> 16;
        result |= static_cast<DWORD>(c) << shift;
    }
    return result;
}

// Level 0 with the picture unscaled at the top left; the rest stays 0.
void FillUnscaled(const Picture& p, BYTE* bits, INT pitch, UINT width, UINT height) {
    UINT w = std::min(width, p.width), h = std::min(height, p.height);
    for (UINT y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<DWORD*>(bits + static_cast<size_t>(y) * pitch);
        std::fill(row, row + width, 0u);
        if (y < h) std::memcpy(row, &p.texels[static_cast<size_t>(y) * p.width], sizeof(DWORD) * w);
    }
}

// Level 0 with the picture stretched over it: point sampling for the point
// filter, bilinear at texel centres otherwise.
void FillStretched(const Picture& p, BYTE* bits, INT pitch, UINT width, UINT height, bool point) {
    for (UINT y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<DWORD*>(bits + static_cast<size_t>(y) * pitch);
        // Source position of the texel centre, in 1/256 texel.
        long long sy = ((2LL * y + 1) * p.height * 128) / height - 128;
        sy = std::clamp(sy, 0LL, (static_cast<long long>(p.height) - 1) * 256);
        UINT y0 = static_cast<UINT>(sy >> 8), y1 = std::min(y0 + 1, p.height - 1);
        UINT fy = static_cast<UINT>(sy & 0xFF);
        for (UINT x = 0; x < width; ++x) {
            long long sx = ((2LL * x + 1) * p.width * 128) / width - 128;
            sx = std::clamp(sx, 0LL, (static_cast<long long>(p.width) - 1) * 256);
            UINT x0 = static_cast<UINT>(sx >> 8), x1 = std::min(x0 + 1, p.width - 1);
            UINT fx = static_cast<UINT>(sx & 0xFF);
            if (point) {
                UINT px = std::min(static_cast<UINT>((2ULL * x + 1) * p.width / (2ULL * width)), p.width - 1);
                UINT py = std::min(static_cast<UINT>((2ULL * y + 1) * p.height / (2ULL * height)), p.height - 1);
                row[x] = PictureAt(p, px, py);
            } else {
                row[x] = Mix4(PictureAt(p, x0, y0), PictureAt(p, x1, y0), PictureAt(p, x0, y1),
                              PictureAt(p, x1, y1), fx, fy);
            }
        }
    }
}

// One mip level from the one above: each texel the average of its 2×2 block
// (1×2 or 2×1 where the level above is one texel thin).
void Downsample(const BYTE* src, INT srcPitch, UINT srcW, UINT srcH, BYTE* dst, INT dstPitch, UINT dstW,
                UINT dstH) {
    for (UINT y = 0; y < dstH; ++y) {
        UINT sy0 = std::min(2 * y, srcH - 1), sy1 = std::min(2 * y + 1, srcH - 1);
        const auto* r0 = reinterpret_cast<const DWORD*>(src + static_cast<size_t>(sy0) * srcPitch);
        const auto* r1 = reinterpret_cast<const DWORD*>(src + static_cast<size_t>(sy1) * srcPitch);
        auto* out = reinterpret_cast<DWORD*>(dst + static_cast<size_t>(y) * dstPitch);
        for (UINT x = 0; x < dstW; ++x) {
            UINT sx0 = std::min(2 * x, srcW - 1), sx1 = std::min(2 * x + 1, srcW - 1);
            out[x] = Mix4(r0[sx0], r0[sx1], r1[sx0], r1[sx1], 128, 128);
        }
    }
}

// Writes level 0 from the picture and every lower level from the one above.
HRESULT FillTexture(IDirect3DTexture9* texture, const Picture& picture, DWORD filter) {
    DWORD levels = texture->GetLevelCount();
    D3DSURFACE_DESC above{};
    D3DLOCKED_RECT aboveRect{};
    for (DWORD level = 0; level < levels; ++level) {
        D3DSURFACE_DESC desc{};
        D3DLOCKED_RECT rect{};
        if (FAILED(texture->GetLevelDesc(level, &desc)) || FAILED(texture->LockRect(level, &rect, nullptr, 0)))
            return D3DERR_INVALIDCALL;
        auto* bits = static_cast<BYTE*>(rect.pBits);
        if (level == 0) {
            DWORD kind = filter & 0xFFFF;
            if (kind == D3DX_FILTER_NONE)
                FillUnscaled(picture, bits, rect.Pitch, desc.Width, desc.Height);
            else
                FillStretched(picture, bits, rect.Pitch, desc.Width, desc.Height, kind == D3DX_FILTER_POINT);
        } else {
            Downsample(static_cast<const BYTE*>(aboveRect.pBits), aboveRect.Pitch, above.Width, above.Height,
                       bits, rect.Pitch, desc.Width, desc.Height);
            texture->UnlockRect(level - 1);
        }
        above = desc;
        aboveRect = rect;
    }
    texture->UnlockRect(levels - 1);
    return D3D_OK;
}

// Width or height of level 0 for a requested value.
UINT TextureExtent(UINT requested, UINT pictureExtent) {
    if (requested == D3DX_DEFAULT_NONPOW2 || requested == D3DX_FROM_FILE) return pictureExtent;
    if (requested == 0 || requested == D3DX_DEFAULT) return RoundUpPow2(pictureExtent);
    return requested;
}

}  // namespace

namespace {

// What the file held, before any rounding.
void InfoFromPicture(const Picture& picture, D3DXIMAGE_INFO* info) {
    info->Width = picture.width;
    info->Height = picture.height;
    info->Depth = 1;
    info->MipLevels = 1;
    info->Format = picture.hasAlpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    info->ResourceType = D3DRTYPE_TEXTURE;
    info->ImageFileFormat = picture.fileFormat;
}

// The texture of a decoded picture, as D3DXCreateTextureFromFileExA describes it.
HRESULT CreateFromPicture(IDirect3DDevice9* device, Picture* picture, UINT width, UINT height, UINT mipLevels,
                          DWORD usage, D3DPOOL pool, DWORD filter, D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo,
                          IDirect3DTexture9** texture) {
    ApplyColorKey(picture, colorKey);

    UINT texWidth = TextureExtent(width, picture->width);
    UINT texHeight = TextureExtent(height, picture->height);
    UINT fullChain = FullChainLength(texWidth, texHeight);
    UINT levels = (mipLevels == 0 || mipLevels == D3DX_DEFAULT || mipLevels == D3DX_FROM_FILE)
                      ? fullChain
                      : std::min(mipLevels, fullChain);

    // Every texture is A8R8G8B8, whatever format was asked for.
    IDirect3DTexture9* created = nullptr;
    HRESULT hr = device->CreateTexture(texWidth, texHeight, levels, usage, D3DFMT_A8R8G8B8, pool, &created, nullptr);
    if (FAILED(hr)) return hr;
    hr = FillTexture(created, *picture, filter);
    if (FAILED(hr)) {
        created->Release();
        return hr;
    }

    if (srcInfo) InfoFromPicture(*picture, srcInfo);
    *texture = created;
    return D3D_OK;
}

}  // namespace

HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice9* device, LPCSTR srcFile, UINT width, UINT height,
                                     UINT mipLevels, DWORD usage, D3DFORMAT /*format*/, D3DPOOL pool,
                                     DWORD filter, DWORD /*mipFilter*/, D3DCOLOR colorKey,
                                     D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* /*palette*/,
                                     IDirect3DTexture9** texture) {
    if (!device || !srcFile || !texture) return D3DERR_INVALIDCALL;
    if (HRESULT hr = FailPointCheck("D3DXCreateTextureFromFileExA"); hr != S_OK) return hr;

    Picture picture;
    HRESULT hr = LoadPicture(device, srcFile, &picture);
    if (FAILED(hr)) return hr;
    return CreateFromPicture(device, &picture, width, height, mipLevels, usage, pool, filter, colorKey, srcInfo,
                             texture);
}

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, LPCVOID srcData, UINT srcDataSize,
                                            UINT width, UINT height, UINT mipLevels, DWORD usage,
                                            D3DFORMAT /*format*/, D3DPOOL pool, DWORD filter, DWORD /*mipFilter*/,
                                            D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo,
                                            PALETTEENTRY* /*palette*/, IDirect3DTexture9** texture) {
    if (!device || !srcData || srcDataSize == 0 || !texture) return D3DERR_INVALIDCALL;
    Picture picture;
    HRESULT hr = DecodePicture(device, static_cast<const uint8_t*>(srcData), srcDataSize, &picture);
    if (FAILED(hr)) return hr;
    return CreateFromPicture(device, &picture, width, height, mipLevels, usage, pool, filter, colorKey, srcInfo,
                             texture);
}

HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice9* device, LPCVOID srcData, UINT srcDataSize,
                                          IDirect3DTexture9** texture) {
    return D3DXCreateTextureFromFileInMemoryEx(device, srcData, srcDataSize, D3DX_DEFAULT, D3DX_DEFAULT,
                                               D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                               D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER, D3DX_FILTER_BOX, 0,
                                               nullptr, nullptr, texture);
}

HRESULT D3DXGetImageInfoFromFileInMemory(LPCVOID srcData, UINT srcDataSize, D3DXIMAGE_INFO* srcInfo) {
    if (!srcData || srcDataSize == 0 || !srcInfo) return D3DERR_INVALIDCALL;
    Picture picture;
    HRESULT hr = DecodePicture(nullptr, static_cast<const uint8_t*>(srcData), srcDataSize, &picture);
    if (FAILED(hr)) return hr;
    InfoFromPicture(picture, srcInfo);
    return D3D_OK;
}

HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* device, LPCSTR srcFile, IDirect3DTexture9** texture) {
    return D3DXCreateTextureFromFileExA(device, srcFile, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                        D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER,
                                        D3DX_FILTER_BOX, 0, nullptr, nullptr, texture);
}
