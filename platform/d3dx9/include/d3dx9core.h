// D3DX sprite and font objects: batched 2D sprites drawn as pre-transformed
// quads on the device, and text drawn from glyphs kept in textures.
#pragma once

#include <d3d9.h>

#include "d3dx9math.h"

// ---- Sprite object -------------------------------------------------------------
// Flags of ID3DXSprite::Begin.
#define D3DXSPRITE_DONOTSAVESTATE 0x00000001
#define D3DXSPRITE_DONOTMODIFY_RENDERSTATE 0x00000002
#define D3DXSPRITE_OBJECTSPACE 0x00000004
#define D3DXSPRITE_BILLBOARD 0x00000008
#define D3DXSPRITE_ALPHABLEND 0x00000010
#define D3DXSPRITE_SORT_TEXTURE 0x00000020
#define D3DXSPRITE_SORT_DEPTH_FRONTTOBACK 0x00000040
#define D3DXSPRITE_SORT_DEPTH_BACKTOFRONT 0x00000080

// Collects textured quads between Begin and End and draws them on Flush/End.
struct ID3DXSprite : public IUnknown {
    virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
    virtual HRESULT GetTransform(D3DXMATRIX* transform) = 0;
    // The 2D affine transform applied to the quads of the following Draw calls.
    virtual HRESULT SetTransform(const D3DXMATRIX* transform) = 0;
    // Opens a batch; D3DERR_INVALIDCALL when one is open already.
    virtual HRESULT Begin(DWORD flags) = 0;
    // Adds a quad: the source rectangle (whole texture when null) with `center`
    // of it placed at `position`, both then transformed; colour multiplies the texture.
    virtual HRESULT Draw(IDirect3DTexture9* texture, const RECT* srcRect, const D3DXVECTOR3* center,
                         const D3DXVECTOR3* position, D3DCOLOR color) = 0;
    // Draws what is batched (sorted as Begin asked) and empties the batch.
    virtual HRESULT Flush() = 0;
    // Flushes and closes the batch, restoring the device states it changed.
    virtual HRESULT End() = 0;
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;
};
template <>
struct ComInterfaceId<ID3DXSprite> {
    static constexpr GUID value{0xBA0B762D, 0x7D28, 0x43EC, {0xB9, 0xDC, 0x2F, 0x84, 0x44, 0x3B, 0x06, 0x14}};
};
typedef ID3DXSprite* LPD3DXSPRITE;

// A sprite object for the device. Fail point "D3DXCreateSprite".
HRESULT D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** sprite);

// ---- Font object -----------------------------------------------------------------
#define LF_FACESIZE 32

// Weights, character sets, qualities and pitches of a font description.
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_HEAVY 900

#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SHIFTJIS_CHARSET 128
#define HANGUL_CHARSET 129
#define GB2312_CHARSET 134
#define CHINESEBIG5_CHARSET 136

#define OUT_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define CLEARTYPE_QUALITY 5
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0

// Formats of DrawTextA.
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_NOCLIP 0x00000100
#define DT_CALCRECT 0x00000400

struct D3DXFONT_DESCA {
    INT Height;  // > 0 cell height, < 0 character height, in pixels
    UINT Width;  // average character width; 0 keeps the typeface's aspect
    UINT Weight;
    UINT MipLevels;
    BOOL Italic;
    BYTE CharSet;
    BYTE OutputPrecision;
    BYTE Quality;
    BYTE PitchAndFamily;
    CHAR FaceName[LF_FACESIZE];
};
typedef D3DXFONT_DESCA D3DXFONT_DESC;

// Draws code page 932 text with glyphs rendered once and kept in textures.
struct ID3DXFont : public IUnknown {
    virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
    virtual HRESULT GetDescA(D3DXFONT_DESCA* desc) = 0;
    // Draws `count` bytes of text (-1: up to the terminating zero) into the
    // rectangle, through `sprite` or, when null, through a sprite of its own.
    // The height of the text drawn, or 0 on failure.
    virtual INT DrawTextA(ID3DXSprite* sprite, LPCSTR text, INT count, RECT* rect, DWORD format,
                          D3DCOLOR color) = 0;
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;
};
template <>
struct ComInterfaceId<ID3DXFont> {
    static constexpr GUID value{0xD79DBB70, 0x5F21, 0x4D36, {0xBB, 0xC2, 0xFF, 0x52, 0x5C, 0x21, 0x3C, 0xDC}};
};
typedef ID3DXFont* LPD3DXFONT;

// A font for the device, its typeface found by the description (the face name
// when such a typeface is installed, else by the character set). Fail point
// "D3DXCreateFontIndirectA"; D3DERR_NOTAVAILABLE when no typeface fits.
HRESULT D3DXCreateFontIndirectA(IDirect3DDevice9* device, const D3DXFONT_DESCA* desc, ID3DXFont** font);
#define D3DXCreateFontIndirect D3DXCreateFontIndirectA

// ---- Line object -------------------------------------------------------------------
// Draws line strips as screen-space quads of the set width, through the
// device's pre-transformed triangles. Defaults: width 1, pattern 0xFFFFFFFF
// (solid), pattern scale 1, no antialiasing, no GL-style lines.
struct ID3DXLine : public IUnknown {
    virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
    // Sets the device states for drawing lines; D3DERR_INVALIDCALL when begun already.
    virtual HRESULT Begin() = 0;
    // A strip through `count` points in screen pixels (pixel centres at integers).
    // Outside Begin/End it begins and ends by itself.
    virtual HRESULT Draw(const D3DXVECTOR2* vertexList, DWORD count, D3DCOLOR color) = 0;
    // The same for points taken through `transform` (object to clip space) and the viewport.
    virtual HRESULT DrawTransform(const D3DXVECTOR3* vertexList, DWORD count, const D3DXMATRIX* transform,
                                  D3DCOLOR color) = 0;
    // Bit i of the pattern says whether the i-th stretch of `scale` pixels along the strip is drawn.
    virtual HRESULT SetPattern(DWORD pattern) = 0;
    virtual DWORD GetPattern() = 0;
    virtual HRESULT SetPatternScale(float scale) = 0;
    virtual float GetPatternScale() = 0;
    virtual HRESULT SetWidth(float width) = 0;
    virtual float GetWidth() = 0;
    // Antialiased lines fade out over one more pixel on each side.
    virtual HRESULT SetAntialias(BOOL antialias) = 0;
    virtual BOOL GetAntialias() = 0;
    // GL-style lines measure their width across the minor axis (vertically for a
    // mostly horizontal line) instead of at right angles to the line.
    virtual HRESULT SetGLLines(BOOL glLines) = 0;
    virtual BOOL GetGLLines() = 0;
    // Gives back the device states of Begin; D3DERR_INVALIDCALL when not begun.
    virtual HRESULT End() = 0;
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;
};
template <>
struct ComInterfaceId<ID3DXLine> {
    static constexpr GUID value{0xD379BA7F, 0x9042, 0x4AC4, {0x9F, 0x5E, 0x58, 0x19, 0x2A, 0x4C, 0x6B, 0xD8}};
};
typedef ID3DXLine* LPD3DXLINE;

// A line object for the device. D3DERR_INVALIDCALL for a null device or pointer.
HRESULT D3DXCreateLine(IDirect3DDevice9* device, ID3DXLine** line);
