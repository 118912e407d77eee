// The software rasterizer: pre-transformed triangles onto the back buffer.
// One entry point per primitive kind; the device records the states, this draws.
#pragma once

#include <d3d9.h>

#include <cstdint>

#include "device/texture.h"

namespace d3d9impl {

// A vertex as the rasterizer sees it (decoded from any XYZRHW vertex format).
struct RasterVertex {
    float x, y, z, rhw;
    uint32_t diffuse;   // ARGB; white when the format has none
    uint32_t specular;  // ARGB; 0 when the format has none
    // Stage 0 coordinates (0 when the format has none); on a draw for the stage path,
    // which reads its coordinates elsewhere, u's place holds the vertex's entry in
    // StageDraw::coords instead (the vertex stays 32 bytes, two to a cache line).
    union {
        float u;
        uint32_t ext;
    };
    float v;
};

struct RenderTarget {
    uint32_t* color;     // ARGB rows
    int pitch;           // in pixels
    bool hasAlpha;       // A8R8G8B8 (else the alpha byte means nothing and reads as 255)
    uint32_t* depth;     // D24S8 packed depth << 8 | stencil, null without a depth buffer
    int depthPitch;      // in values
    // Per row of the depth buffer: 1 when every value of the row is the same (the row's
    // first), which lets whole spans pass or fail at once. Whoever writes depth keeps it.
    uint8_t* depthRowUniform;
    int width;           // of the colour buffer (the depth buffer may be wider)
    bool hasStencil;     // the depth buffer's low byte is a stencil buffer
    RECT clip;           // the viewport (and scissor rectangle): nothing is drawn outside it
    bool band;           // the clip is one band of rows of a draw split over threads
};

// The device states that drawing reads, and what is bound to stage 0.
struct RasterStates {
    const DWORD* render;    // indexed by D3DRENDERSTATETYPE
    const DWORD* sampler0;  // indexed by D3DSAMPLERSTATETYPE
    const DWORD* stage0;    // indexed by D3DTEXTURESTAGESTATETYPE
    Texture* texture;       // null: what reads it takes the current colour (see DecodePipeline)
    bool allowSpritePath;   // false makes every triangle take the general path (no vectorised spans)
    const struct StageDraw* stages = nullptr;  // set: every triangle takes the stage path
};

void DrawTriangleList(const RenderTarget& target, const RasterStates& states, const RasterVertex* v, int count);
void DrawTriangleStrip(const RenderTarget& target, const RasterStates& states, const RasterVertex* v, int count);
void DrawTriangleFan(const RenderTarget& target, const RasterStates& states, const RasterVertex* v, int count);
// The rows [top, bottom) whose pixel centres a triangle may cover once snapped, as the
// rasterizer sets it up; false when it draws nothing at all (beyond the guard band, without
// area, or culled by `cull`, a D3DCULL).
bool TriangleRows(const RasterVertex& v0, const RasterVertex& v1, const RasterVertex& v2, DWORD cull, int* top,
                  int* bottom);
// Rows [top, bottom) that hold every row TriangleRows could give the triangle, found from
// its vertices' y alone (no snapping, no culling): cheap enough to sort a long list into
// bands, leaving culling to each band's set-up. False when its y lies beyond the guard band.
bool TriangleRowBound(const RasterVertex& v0, const RasterVertex& v1, const RasterVertex& v2, int* top, int* bottom);
// The triangles of a list named by `triangles` (triangle k: vertices 3k .. 3k + 2), in that
// order: one band's share of a draw whose triangles were sorted into bands.
void DrawTriangleListSubset(const RenderTarget& target, const RasterStates& states, const RasterVertex* v,
                            const uint32_t* triangles, int count);
// Lines, two vertices each (raster_line.cpp): one pixel wide, the pixels whose diamond
// the line leaves; with D3DRS_LASTPIXEL also the pixel whose diamond holds its end: of
// every line, or with `strip` (the segments of a line strip, as pairs) of the last alone,
// so that no joint is drawn twice.
void DrawLineList(const RenderTarget& target, const RasterStates& states, const RasterVertex* v, int count,
                  bool strip = false);
// One of the above by primitive type (a line list, a triangle list, a strip, else a fan).
void DrawVertices(D3DPRIMITIVETYPE type, const RenderTarget& target, const RasterStates& states, const RasterVertex* v,
                  int count);

}  // namespace d3d9impl
