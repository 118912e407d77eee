// The span loops of the perspective path (raster_perspective*.cpp).
#pragma once

#include <cstdint>

#include "raster_internal.h"
#include "raster_span_core.h"

namespace d3d9impl {

// The values interpolated over w across a triangle: 1/w, texel positions (16.16) and
// colour channels (0..255), each divided by w.
enum { kQ, kU, kV, kA, kR, kG, kB, kSR, kSG, kSB, kAttributeCount };

// One row span: the values at its first pixel and their steps per pixel, the depth plane
// (24.8 fixed point) at its first pixel and its step, and where its pixels go.
struct PerspectiveSpanArgs {
    float at[kAttributeCount];
    float step[kAttributeCount];
    int64_t z, dz;
    uint32_t* color;
    uint32_t* depth;  // null without a depth buffer
    int count;
};

// The states a vectorised span handles: a padded texture (or the white one), stage 0 as
// texture x diffuse, depth LESSEQUAL, LESS or ALWAYS (or off) and no alpha test or blend.
struct PerspectiveSpanStates {
    SpanContext texels;
    bool wrap, linear;
    bool textureAlpha;  // alpha from the texture (SELECTARG1), else texture x diffuse
    bool specular, flat;
    bool depthTest, depthWrite;
    DWORD depthFunc;
};

typedef void (*PerspectiveSpanLoop)(const PerspectiveSpanStates& states, const PerspectiveSpanArgs& span);

// The AVX-512 or AVX2 loop for these states, or null when the processor lacks them.
PerspectiveSpanLoop ChoosePerspectiveSpanAvx512(const PerspectiveSpanStates& states);
PerspectiveSpanLoop ChoosePerspectiveSpanAvx2(const PerspectiveSpanStates& states);

// Texture fetches and stage 0 set-ups that the plain spans write out.
enum class Fetch { Generic, WrapPow2, Clamp };
enum class Stage { Generic, ModulateTextureAlpha, ModulateBoth };

// The triangles of one draw call that need perspective correction. What depends only on
// the states (the stage set-up, the span loops, the padded texture) is decided once, at
// the first triangle.
class PerspectiveTriangles {
public:
    PerspectiveTriangles(const Pipeline& p, const RenderTarget& target) : m_P(p), m_T(target) {}
    void Draw(const RasterVertex& v0, const RasterVertex& v1, const RasterVertex& v2);

    // What the plain spans read of the draw (raster_perspective.cpp).
    struct Context {
        const Pipeline* p;
        const RenderTarget* t;
        const TriangleSetup* s;
        Stage stage;
        bool flat;
        bool earlyDepth;   // a depth test that can run before shading (no alpha test first)
        bool directWrite;  // the colour goes straight into the target: no blend, full mask
    };
    typedef void (*PlainSpan)(const Context& c, const PerspectiveSpanArgs& span);

private:
    void Prepare();

    const Pipeline& m_P;
    const RenderTarget& m_T;
    bool m_Prepared = false;
    Context m_Context{};
    PlainSpan m_Plain = nullptr;
    PerspectiveSpanStates m_Fast{};
    PerspectiveSpanLoop m_FastPoint = nullptr, m_FastLinear = nullptr;
};

}  // namespace d3d9impl
