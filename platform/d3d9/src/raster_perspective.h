// The span loops of the perspective path (raster_perspective*.cpp).
#pragma once

#include <cstdint>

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

// The AVX2 loop for these states, or null when the processor lacks AVX2.
PerspectiveSpanLoop ChoosePerspectiveSpanAvx2(const PerspectiveSpanStates& states);

}  // namespace d3d9impl
