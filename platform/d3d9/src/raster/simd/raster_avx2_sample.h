// AVX2 pieces shared by the vectorised span loops (raster_span_avx*.cpp,
// raster_perspective_avx*.cpp): include only where the code is compiled for AVX2.
#pragma once

#include <immintrin.h>

#include "raster/raster_span_core.h"
#include "simd_target.h"

namespace d3d9impl {
namespace avx2 {

// 4 x 16-bit channels of 4 pixels: x * y / 255 rounded, as Mul255. With t = x * y + 128,
// (t * 257) >> 16 equals (t + (t >> 8)) >> 8 for every t below 65536.
HK_AVX2_INLINE __m256i Mul255x16(__m256i x, __m256i y) {
    __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(x, y), _mm256_set1_epi16(128));
    return _mm256_mulhi_epu16(t, _mm256_set1_epi16(257));
}

// Bilinear samples of four pixels as 16-bit channels (lane 0: pixels 0, 1; lane 1: 2, 3).
template <bool Wrap>
HK_AVX2_INLINE __m256i Sample4(const SpanContext& c, __m128i tu, __m128i tv) {
    const __m128i half = _mm_set1_epi32(32768), m127 = _mm_set1_epi32(127), minus1 = _mm_set1_epi32(-1);
    const __m128i w128 = _mm_set1_epi32(128);
    __m128i t = _mm_sub_epi32(tu, half);
    __m128i i0 = _mm_srai_epi32(t, 16), fx = _mm_and_si128(_mm_srai_epi32(t, 9), m127);
    t = _mm_sub_epi32(tv, half);
    __m128i j0 = _mm_srai_epi32(t, 16), fy = _mm_and_si128(_mm_srai_epi32(t, 9), m127);
    if (Wrap) {
        // Power-of-two sizes: the left/top texel wraps into the picture, its neighbour is in the ring.
        i0 = _mm_and_si128(i0, _mm_set1_epi32(c.width - 1));
        j0 = _mm_and_si128(j0, _mm_set1_epi32(c.height - 1));
    } else {
        // Into the ring: below it the weight goes to the ring texel (0), above it too (128).
        __m128i below = _mm_cmpgt_epi32(minus1, i0), above = _mm_cmpgt_epi32(i0, _mm_set1_epi32(c.width - 1));
        i0 = _mm_min_epi32(_mm_max_epi32(i0, minus1), _mm_set1_epi32(c.width - 1));
        fx = _mm_blendv_epi8(_mm_andnot_si128(below, fx), w128, above);
        below = _mm_cmpgt_epi32(minus1, j0);
        above = _mm_cmpgt_epi32(j0, _mm_set1_epi32(c.height - 1));
        j0 = _mm_min_epi32(_mm_max_epi32(j0, minus1), _mm_set1_epi32(c.height - 1));
        fy = _mm_blendv_epi8(_mm_andnot_si128(below, fy), w128, above);
    }

    __m128i index = _mm_add_epi32(_mm_add_epi32(_mm_mullo_epi32(j0, _mm_set1_epi32(c.stride)), i0),
                                  _mm_set1_epi32(c.stride + 1));
    alignas(16) int32_t at[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(at), index);
    const uint32_t* tx = c.texels;
    const int s = c.stride;
    auto pair = [&](int k, int offset) {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(tx + at[k] + offset));
    };
    __m256i top = _mm256_set_m128i(_mm_unpacklo_epi64(pair(2, 0), pair(3, 0)), _mm_unpacklo_epi64(pair(0, 0), pair(1, 0)));
    __m256i bottom = _mm256_set_m128i(_mm_unpacklo_epi64(pair(2, s), pair(3, s)), _mm_unpacklo_epi64(pair(0, s), pair(1, s)));
    const __m256i zero = _mm256_setzero_si256();
    __m256i topLo = _mm256_unpacklo_epi8(top, zero), topHi = _mm256_unpackhi_epi8(top, zero);  // pixels 0,2 / 1,3
    __m256i botLo = _mm256_unpacklo_epi8(bottom, zero), botHi = _mm256_unpackhi_epi8(bottom, zero);

    // Column weights, one 16-bit fy per pixel repeated over its eight words.
    __m256i fy8 = _mm256_broadcastsi128_si256(fy);
    __m256i wyLo = _mm256_shuffle_epi8(fy8, _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 8, 9, 8, 9,
                                                             8, 9, 8, 9, 8, 9, 8, 9, 8, 9, 8, 9));
    __m256i wyHi = _mm256_shuffle_epi8(fy8, _mm256_setr_epi8(4, 5, 4, 5, 4, 5, 4, 5, 4, 5, 4, 5, 4, 5, 4, 5, 12, 13, 12,
                                                             13, 12, 13, 12, 13, 12, 13, 12, 13, 12, 13, 12, 13));
    const __m256i w128x = _mm256_set1_epi16(128);
    __m256i vLo = _mm256_add_epi16(_mm256_mullo_epi16(topLo, _mm256_sub_epi16(w128x, wyLo)), _mm256_mullo_epi16(botLo, wyLo));
    __m256i vHi = _mm256_add_epi16(_mm256_mullo_epi16(topHi, _mm256_sub_epi16(w128x, wyHi)), _mm256_mullo_epi16(botHi, wyHi));
    // Left and right columns side by side per channel, then weighed by (128 - fx, fx).
    const __m256i pairUp = _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15, 0, 1, 8, 9, 2, 3, 10,
                                            11, 4, 5, 12, 13, 6, 7, 14, 15);
    vLo = _mm256_shuffle_epi8(vLo, pairUp);
    vHi = _mm256_shuffle_epi8(vHi, pairUp);
    __m256i wx = _mm256_broadcastsi128_si256(_mm_or_si128(_mm_slli_epi32(fx, 16), _mm_sub_epi32(w128, fx)));
    __m256i wxLo = _mm256_shuffle_epi8(wx, _mm256_setr_epi8(0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 8, 9, 10, 11,
                                                           8, 9, 10, 11, 8, 9, 10, 11, 8, 9, 10, 11));
    __m256i wxHi = _mm256_shuffle_epi8(wx, _mm256_setr_epi8(4, 5, 6, 7, 4, 5, 6, 7, 4, 5, 6, 7, 4, 5, 6, 7, 12, 13, 14,
                                                           15, 12, 13, 14, 15, 12, 13, 14, 15, 12, 13, 14, 15));
    const __m256i round = _mm256_set1_epi32(8192);
    __m256i rLo = _mm256_srli_epi32(_mm256_add_epi32(_mm256_madd_epi16(vLo, wxLo), round), 14);
    __m256i rHi = _mm256_srli_epi32(_mm256_add_epi32(_mm256_madd_epi16(vHi, wxHi), round), 14);
    return _mm256_packus_epi32(rLo, rHi);  // lane 0: pixels 0, 1; lane 1: pixels 2, 3
}

// Point samples of four pixels as 16-bit channels (lane 0: pixels 0, 1; lane 1: 2, 3).
template <bool Wrap>
HK_AVX2_INLINE __m256i Point4(const SpanContext& c, __m128i tu, __m128i tv) {
    __m128i i = _mm_srai_epi32(tu, 16), j = _mm_srai_epi32(tv, 16);
    if (Wrap) {
        i = _mm_and_si128(i, _mm_set1_epi32(c.width - 1));
        j = _mm_and_si128(j, _mm_set1_epi32(c.height - 1));
    } else {
        // Into the ring, which holds what the address mode gives outside the picture.
        const __m128i minus1 = _mm_set1_epi32(-1);
        i = _mm_min_epi32(_mm_max_epi32(i, minus1), _mm_set1_epi32(c.width));
        j = _mm_min_epi32(_mm_max_epi32(j, minus1), _mm_set1_epi32(c.height));
    }
    __m128i index = _mm_add_epi32(_mm_mullo_epi32(_mm_add_epi32(j, _mm_set1_epi32(1)), _mm_set1_epi32(c.stride)),
                                  _mm_add_epi32(i, _mm_set1_epi32(1)));
    __m128i texels = _mm_i32gather_epi32(reinterpret_cast<const int*>(c.texels), index, 4);
    return _mm256_cvtepu8_epi16(texels);
}

}  // namespace avx2
}  // namespace d3d9impl
