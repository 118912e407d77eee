// AVX-512 span loops for the sprites' most common states (see raster_span_linear.h):
// sixteen pixels per step, the last few of a span under a mask register. Unrotated spans
// that do not shrink the picture (the commonest) sample in 512-bit registers; the others
// sample eight pixels at a time with the AVX2 pieces and finish sixteen at once.
// Chosen at run time only on processors with AVX-512 F and BW.
// GCC 12's own AVX-512 headers start some results from an undefined register, which its
// uninitialised-use warning reports in every caller.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <immintrin.h>

#include <algorithm>
#include <vector>

#include "d3d9_test_hooks.h"

#include "raster_avx2_sample.h"
#include "raster_avx512.h"
#include "raster/raster_span_core.h"

// Everything up to the chooser is compiled for AVX-512 (lambdas included).
#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw")

#include "raster_avx2_rows.h"
#include "raster/raster_span_linear.h"

namespace d3d9impl {
namespace {

using namespace avx2;
using namespace avx512;

// Sixteen pixels as 4 x 16-bit channels in the order of the byte unpacks: `lo` holds
// pixels 0, 1 | 4, 5 | 8, 9 | 12, 13 and `hi` pixels 2, 3 | 6, 7 | 10, 11 | 14, 15.
struct Pixels16 {
    __m512i lo, hi;
};


// Two groups of eight in the AVX2 unpack order side by side.
HK_AVX512_INLINE Pixels16 Join(__m256i lo0, __m256i hi0, __m256i lo1, __m256i hi1) {
    return Pixels16{_mm512_inserti64x4(_mm512_castsi256_si512(lo0), lo1, 1),
                    _mm512_inserti64x4(_mm512_castsi256_si512(hi0), hi1, 1)};
}

// Sixteen pixels of a span that does not shrink the picture, from the weighed pairs:
// they read at most sixteen neighbouring pairs, picked per pixel with one permute.
// Without Clamp every lane's left column must already lie in -1..width - 1.
template <bool Clamp>
HK_AVX512_INLINE Pixels16 Near16(const RowPlanes& planes, int width, __m512i tu16, bool rising) {
    __m512i t = _mm512_sub_epi32(tu16, _mm512_set1_epi32(32768));
    __m512i i0 = _mm512_srai_epi32(t, 16);
    // Weights (128 - fx, fx) times 4: the rounded sample lands in the high word.
    __m512i fx4 = _mm512_and_si512(_mm512_srai_epi32(t, 7), _mm512_set1_epi32(127 << 2));
    if (Clamp) {
        const __m512i minus1 = _mm512_set1_epi32(-1), last = _mm512_set1_epi32(width - 1);
        const __mmask16 below = _mm512_cmplt_epi32_mask(i0, minus1), above = _mm512_cmpgt_epi32_mask(i0, last);
        i0 = _mm512_min_epi32(_mm512_max_epi32(i0, minus1), last);
        fx4 = _mm512_mask_mov_epi32(fx4, below, _mm512_setzero_si512());
        fx4 = _mm512_mask_mov_epi32(fx4, above, _mm512_set1_epi32(128 << 2));
    }
    __m512i weights = _mm512_or_si512(_mm512_slli_epi32(fx4, 16), _mm512_sub_epi32(_mm512_set1_epi32(512), fx4));
    // The lane that reads the leftmost pair: the first when u grows along the row.
    __m512i base = _mm512_permutexvar_epi32(_mm512_set1_epi32(rising ? 0 : 15), i0);
    __m512i pick = _mm512_sub_epi32(i0, base);
    const int at = _mm_cvtsi128_si32(_mm512_castsi512_si128(base)) + 1;
    auto channel = [&](int ch) {
        __m512i sixteen = _mm512_loadu_si512(planes.pairs[ch] + at);
        return _mm512_madd_epi16(_mm512_permutexvar_epi32(pick, sixteen), weights);
    };
    // (b, g) and (r, a) words per pixel, then into the unpack order.
    const __mmask32 odd = 0xAAAAAAAAu;
    __m512i bg = _mm512_mask_blend_epi16(odd, _mm512_srli_epi32(channel(0), 16), channel(1));
    __m512i ra = _mm512_mask_blend_epi16(odd, _mm512_srli_epi32(channel(2), 16), channel(3));
    return Pixels16{_mm512_unpacklo_epi32(bg, ra), _mm512_unpackhi_epi32(bg, ra)};
}

// Modulation, depth test and write, blend and store of sixteen pixels.
struct Finish16 {
    bool white;
    __m512i diffuse16;
    __m512i z, z8;

    Finish16(uint32_t diffuse, uint32_t depth)
        : white(diffuse == 0xFFFFFFFFu),
          diffuse16(_mm512_cvtepu8_epi16(_mm256_set1_epi32((int)diffuse))),
          z(_mm512_set1_epi32((int)depth)),
          z8(_mm512_set1_epi32((int)(depth << 8))) {}

    template <int Blend>
    HK_AVX512_INLINE __m512i Blend4(__m512i color, __m512i dst) const {
        if (!white) color = Mul255x32(color, diffuse16);
        if (Blend == kBlendOff) return color;
        // Each pixel's alpha word over its four words.
        const __m512i alphaOf = _mm512_set4_epi32(0x0F0E0F0E, 0x0F0E0F0E, 0x07060706, 0x07060706);
        __m512i alpha = _mm512_shuffle_epi8(color, alphaOf);
        __m512i s16 = Mul255x32(color, alpha);
        __m512i d16 = Blend == kBlendAlpha ? Mul255x32(dst, _mm512_sub_epi16(_mm512_set1_epi16(255), alpha)) : dst;
        return _mm512_add_epi16(s16, d16);
    }

    template <int Blend>
    HK_AVX512_INLINE __m512i Finish(Pixels16 px, __m512i old) const {
        const __m512i zero = _mm512_setzero_si512();
        __m512i lo = Blend4<Blend>(px.lo, _mm512_unpacklo_epi8(old, zero));
        __m512i hi = Blend4<Blend>(px.hi, _mm512_unpackhi_epi8(old, zero));
        return _mm512_packus_epi16(lo, hi);  // back in memory order
    }

    template <int Blend, int Depth>
    HK_AVX512_INLINE void Store(Pixels16 px, uint32_t* out, uint32_t* depth) const {
        __m512i old = _mm512_loadu_si512(out);
        __mmask16 fail = 0;
        const __m512i stencil = _mm512_set1_epi32(0xFF);
        if (Depth == kDepthAlwaysWrite || Depth == kDepthLessEqualWrite) {
            __m512i stored = _mm512_loadu_si512(depth);
            if (Depth == kDepthLessEqualWrite) fail = _mm512_cmpgt_epi32_mask(z, _mm512_srli_epi32(stored, 8));
            __m512i written = _mm512_or_si512(z8, _mm512_and_si512(stored, stencil));
            _mm512_storeu_si512(depth, _mm512_mask_mov_epi32(written, fail, stored));
        }
        if (Depth == kDepthLessEqualWrite)
            _mm512_mask_storeu_epi32(out, (__mmask16)~fail, Finish<Blend>(px, old));
        else
            _mm512_storeu_si512(out, Finish<Blend>(px, old));
    }

    // The first `count` (1..15) of sixteen pixels, without depth: the others are neither
    // read nor written (they may lie beyond the end of the buffer).
    template <int Blend>
    HK_AVX512_INLINE void StoreFirst(Pixels16 px, uint32_t* out, int count) const {
        const __mmask16 mask = (__mmask16)((1u << count) - 1);
        __m512i old = _mm512_maskz_loadu_epi32(mask, out);
        _mm512_mask_storeu_epi32(out, mask, Finish<Blend>(px, old));
    }
};

struct Avx512 {
    static constexpr int kLanes = 16;
    using Finisher = Finish16;
    static HK_AVX512_INLINE __m512i Ramp(int32_t tu, int32_t dtu) {
        const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        return _mm512_add_epi32(_mm512_set1_epi32(tu), _mm512_mullo_epi32(lanes, _mm512_set1_epi32(dtu)));
    }
    static HK_AVX512_INLINE __m512i Add(__m512i tu, int32_t step) { return _mm512_add_epi32(tu, _mm512_set1_epi32(step)); }
    template <bool Clamp>
    static HK_AVX512_INLINE Pixels16 Near(const RowPlanes& planes, int width, __m512i tu, bool rising) {
        return Near16<Clamp>(planes, width, tu, rising);
    }
    template <bool Wrap>
    static HK_AVX512_INLINE Pixels16 Far(const RowColumns& columns, int width, __m512i tu) {
        __m256i lo0, hi0, lo1, hi1;
        Horizontal8<Wrap>(columns, width, _mm512_castsi512_si256(tu), &lo0, &hi0);
        Horizontal8<Wrap>(columns, width, _mm512_extracti64x4_epi64(tu, 1), &lo1, &hi1);
        return Join(lo0, hi0, lo1, hi1);
    }
    template <bool Wrap>
    static HK_AVX512_INLINE Pixels16 Rotated(const SpanContext& c, int32_t tu, int32_t tv, int32_t dtu, int32_t dtv) {
        __m256i lo0, hi0, lo1, hi1;
        Rotated8<Wrap>(c, tu, tv, dtu, dtv, &lo0, &hi0);
        Rotated8<Wrap>(c, tu + 8 * dtu, tv + 8 * dtv, dtu, dtv, &lo1, &hi1);
        return Join(lo0, hi0, lo1, hi1);
    }
};

}  // namespace
}  // namespace d3d9impl

#pragma GCC pop_options

namespace d3d9impl {

// The AVX-512 loop for these states, or null when it has none (or the processor lacks
// AVX-512 F and BW).
SpanLoop ChooseSpanLoopAvx512(bool linear, const SpanSource& src, int blend, int depth, bool constantColor,
                              bool constantDepth, bool zeroDepth) {
    static const bool hasAvx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    if (!hasAvx512 || d3d9_hooks::Get().spanVectors != d3d9_hooks::SpanVectors::Widest) return nullptr;
    return vectorised::ChooseSpanLinear<Avx512>(linear, src, blend, depth, constantColor, constantDepth, zeroDepth);
}

}  // namespace d3d9impl
