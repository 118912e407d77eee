// Per-pixel pieces of the sprite path's span loops (raster_span*.cpp): sampling from
// the padded texels, modulation and the blends, in the general path's arithmetic.
#pragma once

#include <utility>
#include <vector>

#include "raster_pixel.h"
#include "raster_span.h"

namespace d3d9impl {

struct SpanContext {
    const uint32_t* texels;  // padded: texel (i, j) at (j + 1) * stride + (i + 1)
    int stride, width, height;
};

// Wrapping (power-of-two sizes) keeps the left/top texel inside the picture; clamp and
// border keep it inside the ring, where the padded texels already hold the edge or the
// border colour. Beyond the ring both texels of a pair are equal, so moving the weight
// fully onto the ring texel gives the same sample.
template <bool Wrap>
inline void LinearIndex(int32_t t, int size, int* index, uint32_t* weight) {
    int i = LinearTexel(t);
    uint32_t f = LinearWeight(t);
    if (Wrap) {
        i &= size - 1;
    } else if (i < -1) {
        i = -1;
        f = 0;
    } else if (i > size - 1) {
        i = size - 1;
        f = 128;
    }
    *index = i;
    *weight = f;
}

template <bool Wrap>
inline int PointIndex(int32_t t, int size) {
    int i = PointTexel(t);
    if (Wrap) return i & (size - 1);
    return i < -1 ? -1 : (i > size ? size : i);
}

template <bool Linear, bool WrapU, bool WrapV>
inline uint32_t SampleSpan(const SpanContext& c, int32_t tu, int32_t tv) {
    if (!Linear) {
        int i = PointIndex<WrapU>(tu, c.width), j = PointIndex<WrapV>(tv, c.height);
        return c.texels[(size_t)(j + 1) * c.stride + (i + 1)];
    }
    int i, j;
    uint32_t fx, fy;
    LinearIndex<WrapU>(tu, c.width, &i, &fx);
    LinearIndex<WrapV>(tv, c.height, &j, &fy);
    const uint32_t* t = c.texels + (size_t)(j + 1) * c.stride + (i + 1);
    return Bilinear(t[0], t[1], t[c.stride], t[c.stride + 1], fx, fy);
}

inline uint32_t Modulate(uint32_t tex, uint32_t diffuse) {
    return PackArgb(Mul255(tex >> 24, diffuse >> 24), Mul255(Channel(tex, 16), Channel(diffuse, 16)),
                    Mul255(Channel(tex, 8), Channel(diffuse, 8)), Mul255(Channel(tex, 0), Channel(diffuse, 0)));
}

template <int Blend>
inline uint32_t BlendSpan(uint32_t src, uint32_t dst) {
    if (Blend == kBlendOff) return src;
    uint32_t sa = src >> 24;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t s = Channel(src, shift);
        // The target has no alpha: its alpha reads as 255.
        uint32_t d = shift == 24 ? 255 : Channel(dst, shift);
        uint32_t v = Blend == kBlendAlpha ? Mul255(s, sa) + Mul255(d, 255 - sa) : Mul255(s, sa) + d;
        out |= (v > 255 ? 255 : v) << shift;
    }
    return out;
}

// One pixel of a span: depth test and write, sample, modulate, blend.
template <bool Linear, bool WrapU, bool WrapV, int Blend, int Depth>
inline void ShadePixel(const SpanContext& c, uint32_t* color, uint32_t* depth, int32_t tu, int32_t tv, uint32_t diffuse,
                       uint32_t z) {
    if (Depth != kDepthOff) {
        uint32_t stored = *depth;
        if ((Depth == kDepthLessEqual || Depth == kDepthLessEqualWrite) && z > (stored >> 8)) return;
        if (Depth != kDepthLessEqual) *depth = (z << 8) | (stored & 0xFF);
    }
    uint32_t src = Modulate(SampleSpan<Linear, WrapU, WrapV>(c, tu, tv), diffuse);
    *color = BlendSpan<Blend>(src, *color);
}

// Texels that a run of pixels can read, as an inclusive rectangle of picture indices
// (clamped to the one-texel ring, which stands for everything beyond it).
struct TexelRect {
    int i0, j0, i1, j1;
};

inline int ClampRing(int i, int size) { return i < -1 ? -1 : (i > size ? size : i); }

// The rectangle read by pixels whose texel positions run from (tuA, tvA) to (tuB, tvB)
// (clamp and border addressing: the positions move linearly between the two ends).
inline TexelRect FootprintOf(bool linear, int32_t tuA, int32_t tvA, int32_t tuB, int32_t tvB, int w, int h) {
    int ia, ib, ja, jb;
    if (linear) {
        ia = LinearTexel(tuA), ib = LinearTexel(tuB), ja = LinearTexel(tvA), jb = LinearTexel(tvB);
    } else {
        ia = PointTexel(tuA), ib = PointTexel(tuB), ja = PointTexel(tvA), jb = PointTexel(tvB);
    }
    if (ia > ib) std::swap(ia, ib);
    if (ja > jb) std::swap(ja, jb);
    int extra = linear ? 1 : 0;
    return TexelRect{ClampRing(ia, w), ClampRing(ja, h), ClampRing(ib + extra, w), ClampRing(jb + extra, h)};
}

// Texels of the rectangle counted by a summed-area table of the padded picture.
inline int32_t CountIn(const std::vector<int32_t>& table, int stride, const TexelRect& r) {
    const int sw = stride + 1;
    const int x0 = r.i0 + 1, x1 = r.i1 + 2, y0 = r.j0 + 1, y1 = r.j1 + 2;
    return table[(size_t)y1 * sw + x1] - table[(size_t)y0 * sw + x1] - table[(size_t)y1 * sw + x0] +
           table[(size_t)y0 * sw + x0];
}

// True when blending these texels cannot change the target: all of them fully transparent,
// or, when adding, all of them black. (The target has no alpha to change.)
inline bool LeavesTargetAlone(int blend, const PaddedTexels& p, const TexelRect& r) {
    if (blend == kBlendOff) return false;
    if (CountIn(p.nonZeroAlpha, p.stride, r) == 0) return true;
    return blend == kBlendAdd && CountIn(p.nonBlack, p.stride, r) == 0;
}

// False when no part of the rectangle can leave the target alone: every texel has some
// alpha and, when adding, some colour.
inline bool MayLeaveTargetAlone(int blend, const PaddedTexels& p, const TexelRect& r) {
    if (blend == kBlendOff) return false;
    const int32_t area = (r.i1 - r.i0 + 1) * (r.j1 - r.j0 + 1);
    if (CountIn(p.nonZeroAlpha, p.stride, r) < area) return true;
    return blend == kBlendAdd && CountIn(p.nonBlack, p.stride, r) < area;
}

// The depth writes of pixels whose colour is left alone (constant depth z).
template <int Depth>
inline void DepthOnly(uint32_t* depth, int n, uint32_t z) {
    if (Depth == kDepthOff || Depth == kDepthLessEqual) return;
    for (int k = 0; k < n; ++k) {
        uint32_t stored = depth[k];
        if (Depth == kDepthLessEqualWrite && z > (stored >> 8)) continue;
        depth[k] = (z << 8) | (stored & 0xFF);
    }
}

}  // namespace d3d9impl
