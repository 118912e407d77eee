// The specialised span loops of the sprite path (raster_sprite.cpp).
#pragma once

#include "raster_internal.h"

namespace d3d9impl {

enum { kBlendOff, kBlendAlpha, kBlendAdd };  // off; SRCALPHA/INVSRCALPHA; SRCALPHA/ONE
enum { kDepthOff, kDepthLessEqual, kDepthLessEqualWrite, kDepthAlwaysWrite };

struct SpanSource {
    const PaddedTexels* padded;
    int width, height;
    bool wrapU, wrapV;
};

// Draws the pixels [xs, xe) of row py of a triangle.
typedef void (*SpanLoop)(const SpanSource& src, const TriangleSetup& s, const RenderTarget& target, int py, int xs,
                         int xe);

SpanLoop ChooseSpanLoop(bool linear, const SpanSource& src, int blend, int depth, bool constantColor,
                        bool constantDepth, bool zeroDepth);
// The vectorised loops for the commonest states, when the processor has AVX-512 (F, BW)
// or AVX2; else null.
SpanLoop ChooseSpanLoopAvx512(bool linear, const SpanSource& src, int blend, int depth, bool constantColor,
                              bool constantDepth, bool zeroDepth);
SpanLoop ChooseSpanLoopAvx2(bool linear, const SpanSource& src, int blend, int depth, bool constantColor,
                            bool constantDepth, bool zeroDepth);

// A 1x1 opaque white picture with its ring: what an unbound stage samples.
const PaddedTexels& WhitePadded();

}  // namespace d3d9impl
