// AVX2 span loops for the sprites' most common states (see raster_span_linear.h): eight
// pixels per step. Chosen at run time only on processors with AVX2.
#include <immintrin.h>

#include <algorithm>
#include <vector>

#include "d3d9_test_hooks.h"

#include "raster_avx2_sample.h"
#include "raster/raster_span_core.h"

// Everything up to the chooser is compiled for AVX2 (lambdas included).
#pragma GCC push_options
#pragma GCC target("avx2")

#include "raster_avx2_rows.h"
#include "raster/raster_span_linear.h"

namespace d3d9impl {
namespace {

using namespace avx2;

// Eight pixels as 4 x 16-bit channels in the order of the byte unpacks: `lo` holds
// pixels 0, 1 | 4, 5 and `hi` pixels 2, 3 | 6, 7.
struct Pixels8 {
    __m256i lo, hi;
};

// Eight pixels of a row span from the weighed pairs, in the order of Horizontal8.
// `firstLane` is 0 when u grows along the row, else 7: the lane that reads the leftmost pair.
// Without Clamp every lane's left column must already lie in -1..width - 1.
template <bool Clamp>
HK_AVX2_INLINE void HorizontalNear8(const RowPlanes& planes, int width, __m256i tu8, __m256i firstLane, __m256i* lo,
                                    __m256i* hi) {
    __m256i t = _mm256_sub_epi32(tu8, _mm256_set1_epi32(32768));
    __m256i i0 = _mm256_srai_epi32(t, 16);
    // Weights (128 - fx, fx) times 4: the rounded sample lands in the high word.
    __m256i fx4 = _mm256_and_si256(_mm256_srai_epi32(t, 7), _mm256_set1_epi32(127 << 2));
    if (Clamp) {
        const __m256i minus1 = _mm256_set1_epi32(-1), last = _mm256_set1_epi32(width - 1);
        __m256i below = _mm256_cmpgt_epi32(minus1, i0), above = _mm256_cmpgt_epi32(i0, last);
        i0 = _mm256_min_epi32(_mm256_max_epi32(i0, minus1), last);
        fx4 = _mm256_blendv_epi8(_mm256_andnot_si256(below, fx4), _mm256_set1_epi32(128 << 2), above);
    }
    __m256i weights = _mm256_or_si256(_mm256_slli_epi32(fx4, 16), _mm256_sub_epi32(_mm256_set1_epi32(512), fx4));
    __m256i base = _mm256_permutevar8x32_epi32(i0, firstLane);
    __m256i pick = _mm256_sub_epi32(i0, base);
    const int at = _mm256_cvtsi256_si32(base) + 1;
    auto channel = [&](int ch) {
        __m256i eight = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(planes.pairs[ch] + at));
        return _mm256_madd_epi16(_mm256_permutevar8x32_epi32(eight, pick), weights);
    };
    // (b, g) and (r, a) words per pixel, then pixels 0, 1 | 4, 5 and 2, 3 | 6, 7.
    __m256i bg = _mm256_blend_epi16(_mm256_srli_epi32(channel(0), 16), channel(1), 0xAA);
    __m256i ra = _mm256_blend_epi16(_mm256_srli_epi32(channel(2), 16), channel(3), 0xAA);
    *lo = _mm256_unpacklo_epi32(bg, ra);
    *hi = _mm256_unpackhi_epi32(bg, ra);
}

// Modulation, depth test and write, blend and store of eight pixels given in the
// unpack order of Horizontal8.
struct Finish8 {
    bool white;
    __m256i diffuse16;
    __m256i z, z8;

    Finish8(uint32_t diffuse, uint32_t depth)
        : white(diffuse == 0xFFFFFFFFu),
          diffuse16(_mm256_cvtepu8_epi16(_mm_set1_epi32((int)diffuse))),
          z(_mm256_set1_epi32((int)depth)),
          z8(_mm256_set1_epi32((int)(depth << 8))) {}

    template <int Blend>
    HK_AVX2_INLINE __m256i Blend4(__m256i color, __m256i dst) const {
        if (!white) color = Mul255x16(color, diffuse16);
        if (Blend == kBlendOff) return color;
        const __m256i alphaOf = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7, 6, 7, 6, 7,
                                                 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
        __m256i alpha = _mm256_shuffle_epi8(color, alphaOf);
        __m256i s16 = Mul255x16(color, alpha);
        __m256i d16 = Blend == kBlendAlpha ? Mul255x16(dst, _mm256_sub_epi16(_mm256_set1_epi16(255), alpha)) : dst;
        return _mm256_add_epi16(s16, d16);
    }

    template <int Blend, int Depth>
    HK_AVX2_INLINE void Store(Pixels8 px, uint32_t* out, uint32_t* depth) const {
        __m256i lo = px.lo, hi = px.hi;
        __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out));
        __m256i fail = _mm256_setzero_si256();
        const __m256i stencil = _mm256_set1_epi32(0xFF);
        if (Depth == kDepthAlwaysWrite) {
            __m256i stored = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(depth));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(depth), _mm256_or_si256(z8, _mm256_and_si256(stored, stencil)));
        }
        if (Depth == kDepthLessEqualWrite) {
            __m256i stored = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(depth));
            fail = _mm256_cmpgt_epi32(z, _mm256_srli_epi32(stored, 8));
            __m256i written = _mm256_or_si256(z8, _mm256_and_si256(stored, stencil));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(depth), _mm256_blendv_epi8(written, stored, fail));
        }
        const __m256i zero = _mm256_setzero_si256();
        lo = Blend4<Blend>(lo, _mm256_unpacklo_epi8(old, zero));
        hi = Blend4<Blend>(hi, _mm256_unpackhi_epi8(old, zero));
        __m256i packed = _mm256_packus_epi16(lo, hi);  // back in memory order
        if (Depth == kDepthLessEqualWrite) packed = _mm256_blendv_epi8(packed, old, fail);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), packed);
    }

    // The first `count` (1..7) of eight pixels, without depth: the others are neither
    // read nor written (they may lie beyond the end of the buffer).
    template <int Blend>
    HK_AVX2_INLINE void StoreFirst(Pixels8 px, uint32_t* out, int count) const {
        __m256i lo = px.lo, hi = px.hi;
        const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        __m256i old = _mm256_maskload_epi32(reinterpret_cast<const int*>(out), mask);
        const __m256i zero = _mm256_setzero_si256();
        lo = Blend4<Blend>(lo, _mm256_unpacklo_epi8(old, zero));
        hi = Blend4<Blend>(hi, _mm256_unpackhi_epi8(old, zero));
        _mm256_maskstore_epi32(reinterpret_cast<int*>(out), mask, _mm256_packus_epi16(lo, hi));
    }
};

struct Avx2 {
    static constexpr int kLanes = 8;
    using Finisher = Finish8;
    static HK_AVX2_INLINE __m256i Ramp(int32_t tu, int32_t dtu) {
        return _mm256_add_epi32(_mm256_set1_epi32(tu),
                                _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(dtu)));
    }
    static HK_AVX2_INLINE __m256i Add(__m256i tu, int32_t step) { return _mm256_add_epi32(tu, _mm256_set1_epi32(step)); }
    template <bool Clamp>
    static HK_AVX2_INLINE Pixels8 Near(const RowPlanes& planes, int width, __m256i tu, bool rising) {
        Pixels8 px;
        HorizontalNear8<Clamp>(planes, width, tu, _mm256_set1_epi32(rising ? 0 : 7), &px.lo, &px.hi);
        return px;
    }
    template <bool Wrap>
    static HK_AVX2_INLINE Pixels8 Far(const RowColumns& columns, int width, __m256i tu) {
        Pixels8 px;
        Horizontal8<Wrap>(columns, width, tu, &px.lo, &px.hi);
        return px;
    }
    template <bool Wrap>
    static HK_AVX2_INLINE Pixels8 Rotated(const SpanContext& c, int32_t tu, int32_t tv, int32_t dtu, int32_t dtv) {
        Pixels8 px;
        Rotated8<Wrap>(c, tu, tv, dtu, dtv, &px.lo, &px.hi);
        return px;
    }
};

}  // namespace
}  // namespace d3d9impl

#pragma GCC pop_options

namespace d3d9impl {

// The AVX2 loop for these states, or null when it has none (or the processor lacks AVX2).
SpanLoop ChooseSpanLoopAvx2(bool linear, const SpanSource& src, int blend, int depth, bool constantColor,
                            bool constantDepth, bool zeroDepth) {
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    if (!hasAvx2 || d3d9_hooks::Get().spanVectors == d3d9_hooks::SpanVectors::None) return nullptr;
    return vectorised::ChooseSpanLinear<Avx2>(linear, src, blend, depth, constantColor, constantDepth, zeroDepth);
}

}  // namespace d3d9impl
