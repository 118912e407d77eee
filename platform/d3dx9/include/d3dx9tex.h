// D3DX texture loading: pictures from files (PNG, JPEG, BMP and the other
// formats the picture decoder reads) into 32-bit ARGB textures.
#pragma once

#include <d3d9.h>

// A colour-table entry; palettes are not used by the loader (always null).
struct PALETTEENTRY;

#define D3DX_DEFAULT ((UINT)-1)
#define D3DX_DEFAULT_NONPOW2 ((UINT)-2)
#define D3DX_FROM_FILE ((UINT)-3)

// Filters: the low bits choose the filter, the high bits are flags.
#define D3DX_FILTER_NONE (1 << 0)
#define D3DX_FILTER_POINT (2 << 0)
#define D3DX_FILTER_LINEAR (3 << 0)
#define D3DX_FILTER_TRIANGLE (4 << 0)
#define D3DX_FILTER_BOX (5 << 0)
#define D3DX_FILTER_DITHER (1 << 19)

// The file's data cannot be read as a picture (also: the file cannot be opened).
#define D3DXERR_INVALIDDATA ((HRESULT)0x88760B59L)

enum D3DXIMAGE_FILEFORMAT {
    D3DXIFF_BMP = 0,
    D3DXIFF_JPG = 1,
    D3DXIFF_TGA = 2,
    D3DXIFF_PNG = 3,
    D3DXIFF_DDS = 4,
    D3DXIFF_PPM = 5,
    D3DXIFF_DIB = 6,
    D3DXIFF_HDR = 7,
    D3DXIFF_PFM = 8,
    D3DXIFF_FORCE_DWORD = 0x7fffffff
};

// What the file held: its picture size and format, before any rounding.
struct D3DXIMAGE_INFO {
    UINT Width;
    UINT Height;
    UINT Depth;
    UINT MipLevels;
    D3DFORMAT Format;
    D3DRESOURCETYPE ResourceType;
    D3DXIMAGE_FILEFORMAT ImageFileFormat;
};

// Loads a picture file into a new A8R8G8B8 texture.
// width/height 0 or D3DX_DEFAULT: the picture size rounded up to powers of two.
// mipLevels 0 or D3DX_DEFAULT: a full chain down to 1×1 (lower levels box-filtered).
// filter D3DX_FILTER_NONE keeps the picture unscaled at the top left (the rest
// transparent black); any other filter stretches it over the whole top level.
// colorKey: texels of exactly this ARGB value become 0 (transparent black); 0 = off.
// srcInfo (may be null) receives the file's own size and format; palette must be null.
// Fails with D3DXERR_INVALIDDATA for a file that cannot be opened or decoded,
// D3DERR_INVALIDCALL for bad arguments, or the device's CreateTexture result.
HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice9* device, LPCSTR srcFile, UINT width,
                                     UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                     D3DPOOL pool, DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                     D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette,
                                     IDirect3DTexture9** texture);

// The same with the defaults: rounded size, full mip chain, managed pool,
// the picture stretched over the texture, no colour key.
HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* device, LPCSTR srcFile,
                                   IDirect3DTexture9** texture);

// The same as D3DXCreateTextureFromFileExA from a file's bytes in memory.
// D3DERR_INVALIDCALL for a null device, data or texture pointer or no bytes.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, LPCVOID srcData, UINT srcDataSize,
                                            UINT width, UINT height, UINT mipLevels, DWORD usage,
                                            D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter,
                                            D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette,
                                            IDirect3DTexture9** texture);

// What a picture file's bytes hold (size, format, file format), decoded within
// the loader's limits. D3DXERR_INVALIDDATA when they are not a picture it reads.
HRESULT D3DXGetImageInfoFromFileInMemory(LPCVOID srcData, UINT srcDataSize, D3DXIMAGE_INFO* srcInfo);

// The same as D3DXCreateTextureFromFileA from a file's bytes in memory.
HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice9* device, LPCVOID srcData, UINT srcDataSize,
                                          IDirect3DTexture9** texture);

// ---- Textures made in code ----------------------------------------------------------
// Corrects texture parameters to what the device can make: a size of 0 becomes
// 1 and D3DX_DEFAULT 256, each clamped to the device's largest texture; mip
// levels 0 or D3DX_DEFAULT become the full chain, more than the full chain
// become the full chain; the format becomes the device's own format with the
// same channels (A8R8G8B8 for a format with alpha or D3DFMT_UNKNOWN,
// X8R8G8B8 otherwise). Null pointers are left out.
HRESULT D3DXCheckTextureRequirements(IDirect3DDevice9* device, UINT* width, UINT* height, UINT* numMipLevels,
                                     DWORD usage, D3DFORMAT* format, D3DPOOL pool);

// A texture of the corrected parameters, its texels zero.
HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT mipLevels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture);

struct D3DXVECTOR2;
struct D3DXVECTOR4;
// Gives the colour (x red, y green, z blue, w alpha, each 0..1) of the texel
// whose centre is at texCoord; texelSize is the size of one texel of its level.
typedef void(WINAPI* LPD3DXFILL2D)(D3DXVECTOR4* out, const D3DXVECTOR2* texCoord, const D3DXVECTOR2* texelSize,
                                  LPVOID data);

// Fills every texel of every level from the callback.
HRESULT D3DXFillTexture(IDirect3DTexture9* texture, LPD3DXFILL2D function, LPVOID data);

// Remakes each level below srcLevel from the one above it: D3DX_FILTER_POINT
// takes the top-left texel of each 2×2 block, every other filter (and
// D3DX_DEFAULT) averages the block (box filter). D3DX_FILTER_NONE, a level
// out of range or a palette: D3DERR_INVALIDCALL.
HRESULT D3DXFilterTexture(IDirect3DBaseTexture9* texture, const PALETTEENTRY* palette, UINT srcLevel,
                          DWORD filter);

// Saves a surface (or the rectangle srcRect of it; null: the whole surface) to a file as
// D3DXIFF_BMP or D3DXIFF_PNG: formats with alpha keep it (32-bit BMP with an alpha mask,
// RGBA PNG), the others are written as 24-bit colour. A surface that cannot be locked
// (a render target, the back buffer) is read through GetRenderTargetData. The palette is
// not used. D3DERR_INVALIDCALL for bad arguments, a file format not written or a file
// that cannot be written.
HRESULT D3DXSaveSurfaceToFileA(LPCSTR destFile, D3DXIMAGE_FILEFORMAT destFormat, IDirect3DSurface9* srcSurface,
                               const PALETTEENTRY* srcPalette, const RECT* srcRect);

// Saves the top level of a texture as D3DXSaveSurfaceToFileA does.
HRESULT D3DXSaveTextureToFileA(LPCSTR destFile, D3DXIMAGE_FILEFORMAT destFormat, IDirect3DBaseTexture9* srcTexture,
                               const PALETTEENTRY* srcPalette);
