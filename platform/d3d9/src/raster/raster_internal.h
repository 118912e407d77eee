// Shared pieces of the rasterizer: decoded states and the triangle set-up that the
// general path and the sprite path both use.
#pragma once

#include <cstdint>

#include "raster.h"
#include "raster_stencil.h"

namespace d3d9impl {

// A value interpolated across a triangle in fixed point, exact in integers:
// value(px, py) = c + (px - ox) * dx + (py - oy) * dy, with (ox, oy) the set-up's origin
// (the first pixel of the triangle's box before clipping, so that the values do not
// depend on the viewport).
struct Plane {
    int64_t c, dx, dy;
};

struct TriangleSetup {
    int x0, y0, x1, y1;        // pixels to visit: [x0, x1) x [y0, y1), already clipped
    int ox, oy;                // origin of the planes
    int64_t a[3], b[3], e[3];  // edges: a pixel is covered when a*px + b*py + e >= 0 for all three
    Plane tu, tv;              // texel positions u * width, v * height in 16.16
    Plane color[4];            // diffuse a, r, g, b in 8.16
    Plane specular[3];         // specular r, g, b in 8.16
    Plane depth;               // z * 0xFFFFFF in 24.8
    bool linear;               // linear (else point) filter for this triangle
    bool constantColor;        // diffuse and specular the same everywhere
    bool constantDepth;
    bool ccw;                  // counter-clockwise on screen (two-sided stencil)
};

// What drawing needs of the states, decoded once per draw call.
struct Pipeline {
    bool textured;
    Texture* texture;        // what stage 0 samples, or null
    bool fastSpans;          // the vectorised perspective spans may be used
    const uint32_t* texels;  // level 0
    int texWidth, texHeight;
    uint32_t alphaFill;
    DWORD addressU, addressV, border, minFilter, magFilter;
    DWORD colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
    DWORD textureFactor;
    bool specular;
    bool flatShade;
    bool alphaTest;
    DWORD alphaFunc, alphaRef;
    bool depthTest, depthWrite;
    DWORD depthFunc;
    bool blend;
    DWORD srcBlend, destBlend, blendOp;
    bool separateAlpha;
    DWORD srcBlendAlpha, destBlendAlpha, blendOpAlpha;
    DWORD blendFactor;
    DWORD writeMask;
    DWORD cull;
    StencilState stencil;
    // D3DRS_DEPTHBIAS and D3DRS_SLOPESCALEDEPTHBIAS: added to z (0..1) before the depth test.
    float depthBias, slopeScaleDepthBias;
};

Pipeline DecodePipeline(const RenderTarget& target, const RasterStates& states);

// Snaps, culls and prepares one triangle; false when nothing of it can be drawn. Without
// screen planes only the edges, the box and depth are set up (the perspective path
// interpolates the rest itself).
bool SetupTriangle(const Pipeline& p, const RenderTarget& target, const RasterVertex& v0, const RasterVertex& v1,
                   const RasterVertex& v2, TriangleSetup* setup, bool screenPlanes = true);

// The planes of a line from a to b (colours, texture coordinates, depth): its values vary
// along the line and not across it; flat shading takes a's colours. The box and edges are
// left for the caller. False for a line without length or beyond the guard band.
bool SetupLinePlanes(const Pipeline& p, const RasterVertex& a, const RasterVertex& b, TriangleSetup* setup);

inline int64_t PlaneAt(const Plane& pl, const TriangleSetup& s, int px, int py) {
    return pl.c + (int64_t)(px - s.ox) * pl.dx + (int64_t)(py - s.oy) * pl.dy;
}

// The per-pixel steps that every path shares (raster.cpp).
// A texture sample at a 16.16 texel position; opaque white when nothing is bound.
uint32_t Sample(const Pipeline& p, bool linear, int32_t tu, int32_t tv);
// Texture stage 0: colour and alpha from the sample and the vertex colours.
uint32_t CombineStage0(const Pipeline& p, uint32_t tex, uint32_t diffuse, uint32_t specular);
// The blend of a source colour over what the target holds, then the write mask.
uint32_t BlendPixel(const Pipeline& p, uint32_t src, uint32_t dst, bool targetAlpha);
// Stage 0, specular, alpha test, stencil and depth test and write (z in 24 bits), blend:
// one pixel of a clockwise (or, with ccw, counter-clockwise) triangle.
void ShadePixel(const Pipeline& p, const RenderTarget& target, uint32_t tex, uint32_t diffuse, uint32_t specular,
                uint32_t z, uint32_t* pixel, uint32_t* depth, bool ccw = false);

// Alpha test, stencil and depth test and write, blend: the end of every pixel's way, for
// a colour that the stages (and specular and fog) have made.
void WritePixel(const Pipeline& p, const RenderTarget& target, uint32_t color, uint32_t z, uint32_t* pixel,
                uint32_t* depth, bool ccw);

// The general path: every pixel of the triangle's box is tested and shaded on its own.
void DrawTriangleGeneral(const Pipeline& p, const RenderTarget& target, const TriangleSetup& s);

// The sprite path: two triangles (the quad of a sprite, whether sent as a fan, a strip
// or a list) under the common sprite states, drawn span by span with specialised loops.
// False when the states do not suit it (the caller then takes the general path).
bool DrawPairFast(const Pipeline& p, const RasterStates& states, const RenderTarget& target,
                  const RasterVertex* const first[3], const RasterVertex* const second[3]);

}  // namespace d3d9impl
