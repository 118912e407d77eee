// AVX2 pieces of the bilinear span loops of the sprite path that the AVX2 and the
// AVX-512 loops share: the two texel rows of an unrotated span weighed once, and the
// samples of eight pixels from them or from anywhere in the picture. Include only
// where the code is compiled for AVX2 or more.
#pragma once

#include <immintrin.h>

#include "raster_avx2_sample.h"
#include "raster/raster_span_core.h"

namespace d3d9impl {
namespace avx2 {

// Both rows of a texel row pair already weighed by fy: what every pixel of a span whose
// v does not change along the row (unrotated sprites) reads. `weighed` holds texel column
// i (ring indices -1..width) at entry i + 1 as 4 x 16-bit channels; `pairs` holds at
// entry i + 1 columns i and i + 1 interleaved channel by channel, ready for madd.
struct RowColumns {
    alignas(64) int16_t weighed[(8192 + 2 + 16) * 4];
    alignas(64) int16_t pairs[(8192 + 2 + 16) * 8];
};

HK_AVX2_INLINE void WeighColumns(const SpanContext& c, int j0, uint32_t fy, int first, int last, RowColumns* out) {
    const uint32_t* top = c.texels + (size_t)(j0 + 1) * c.stride;
    const uint32_t* bottom = top + c.stride;
    const __m256i wTop = _mm256_set1_epi16((short)(128 - fy)), wBottom = _mm256_set1_epi16((short)fy);
    int16_t* v = out->weighed;
    // Columns first..last, four at a time, then one by one.
    int i = first;
    for (; i + 3 <= last; i += 4) {
        __m256i t = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(top + i + 1)));
        __m256i b = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + i + 1)));
        __m256i w = _mm256_add_epi16(_mm256_mullo_epi16(t, wTop), _mm256_mullo_epi16(b, wBottom));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(v + (i + 1) * 4), w);
    }
    for (; i <= last; ++i)
        for (int ch = 0; ch < 4; ++ch) {
            uint32_t t = Channel(top[i + 1], ch * 8), b = Channel(bottom[i + 1], ch * 8);
            v[(i + 1) * 4 + ch] = (int16_t)(t * (128 - fy) + b * fy);
        }
    const __m128i pairUp = _mm_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
    for (i = first; i < last; ++i) {
        __m128i two = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + (i + 1) * 4));
        _mm_store_si128(reinterpret_cast<__m128i*>(out->pairs + (i + 1) * 8), _mm_shuffle_epi8(two, pairUp));
    }
}

// Eight pixels of a row span from the weighed columns, as 4 x 16-bit channels in the
// order of the byte unpacks: `lo` holds pixels 0, 1 | 4, 5 and `hi` pixels 2, 3 | 6, 7.
template <bool Wrap>
HK_AVX2_INLINE void Horizontal8(const RowColumns& columns, int width, __m256i tu8, __m256i* lo, __m256i* hi) {
    const __m256i minus1 = _mm256_set1_epi32(-1), last = _mm256_set1_epi32(width - 1);
    __m256i t = _mm256_sub_epi32(tu8, _mm256_set1_epi32(32768));
    __m256i i0 = _mm256_srai_epi32(t, 16), fx = _mm256_and_si256(_mm256_srai_epi32(t, 9), _mm256_set1_epi32(127));
    if (Wrap) {
        i0 = _mm256_and_si256(i0, last);
    } else {
        __m256i below = _mm256_cmpgt_epi32(minus1, i0), above = _mm256_cmpgt_epi32(i0, last);
        i0 = _mm256_min_epi32(_mm256_max_epi32(i0, minus1), last);
        fx = _mm256_blendv_epi8(_mm256_andnot_si256(below, fx), _mm256_set1_epi32(128), above);
    }
    __m256i weights = _mm256_or_si256(_mm256_slli_epi32(fx, 16), _mm256_sub_epi32(_mm256_set1_epi32(128), fx));
    alignas(32) int32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), _mm256_slli_epi32(_mm256_add_epi32(i0, _mm256_set1_epi32(1)), 3));
    const int16_t* pairs = columns.pairs;
    const __m256i round = _mm256_set1_epi32(8192);
    // Pixel a in lane 0 and pixel a + 4 in lane 1, weighed by their (128 - fx, fx).
    auto filter = [&](int a, __m256i w) {
        __m256i two = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(pairs + at[a]))),
            _mm_load_si128(reinterpret_cast<const __m128i*>(pairs + at[a + 4])), 1);
        return _mm256_srli_epi32(_mm256_add_epi32(_mm256_madd_epi16(two, w), round), 14);
    };
    *lo = _mm256_packus_epi32(filter(0, _mm256_shuffle_epi32(weights, 0x00)),
                              filter(1, _mm256_shuffle_epi32(weights, 0x55)));
    *hi = _mm256_packus_epi32(filter(2, _mm256_shuffle_epi32(weights, 0xAA)),
                              filter(3, _mm256_shuffle_epi32(weights, 0xFF)));
}

// The same for spans that do not shrink the picture (a pixel step of at most one texel):
// neighbouring pixels then read as many neighbouring column pairs at most, picked per
// pixel with a permute. Per channel (b, g, r, a) entry i + 1 holds the pair of
// columns i, i + 1 weighed by fy, plus 64 each, low word first: with weights summing
// to 128 the 64s give the rounding 8192 of BilinearChannel.
struct RowPlanes {
    alignas(64) int32_t pairs[4][8192 + 2 + 16];
};

// Weighs the pairs of columns first..last - 1 of the rows j0, j0 + 1.
HK_AVX2_INLINE void WeighPlanes(const SpanContext& c, int j0, uint32_t fy, int first, int last, RowPlanes* out) {
    const uint32_t* top = c.texels + (size_t)(j0 + 1) * c.stride;
    const uint32_t* bottom = top + c.stride;
    // Bytes (top, bottom) weighed by (128 - fy, fy) in one multiply-add; a weight of 128
    // does not fit a signed byte, so then both are halved and the sum doubled.
    const bool halve = fy == 0 || fy == 128;
    const int w0 = halve ? (int)(128 - fy) / 2 : (int)(128 - fy), w1 = halve ? (int)fy / 2 : (int)fy;
    const __m256i wy = _mm256_set1_epi16((short)(w0 | (w1 << 8)));
    const __m256i add64 = _mm256_set1_epi16(64);
    auto weigh = [&](__m256i t, __m256i b, bool high) {
        __m256i tb = high ? _mm256_unpackhi_epi8(t, b) : _mm256_unpacklo_epi8(t, b);
        __m256i v = _mm256_maddubs_epi16(tb, wy);
        if (halve) v = _mm256_add_epi16(v, v);
        return _mm256_add_epi16(v, add64);
    };
    // Eight pairs at a time, the last eight perhaps reaching past `last` (into the next
    // padded row: those pairs are read by no pixel of the span) while the loads stay
    // inside the padded picture.
    const uint32_t* end = c.texels + (size_t)(c.height + 2) * c.stride;
    int i = first;
    for (; i < last && bottom + i + 10 <= end; i += 8) {
        __m256i t0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + i + 1));
        __m256i t1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + i + 2));
        __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + i + 1));
        __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + i + 2));
        // Columns 0, 1 | 4, 5 and 2, 3 | 6, 7 as (b, g, r, a) words, and the same one column on.
        __m256i x = weigh(t0, b0, false), y = weigh(t0, b0, true);
        __m256i x1 = weigh(t1, b1, false), y1 = weigh(t1, b1, true);
        // Pairs of columns k | k + 4 as (b, g, r, a) dwords, then transposed into planes.
        __m256i e0 = _mm256_unpacklo_epi16(x, x1), e1 = _mm256_unpackhi_epi16(x, x1);
        __m256i e2 = _mm256_unpacklo_epi16(y, y1), e3 = _mm256_unpackhi_epi16(y, y1);
        __m256i bg01 = _mm256_unpacklo_epi32(e0, e1), bg23 = _mm256_unpacklo_epi32(e2, e3);
        __m256i ra01 = _mm256_unpackhi_epi32(e0, e1), ra23 = _mm256_unpackhi_epi32(e2, e3);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out->pairs[0] + i + 1), _mm256_unpacklo_epi64(bg01, bg23));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out->pairs[1] + i + 1), _mm256_unpackhi_epi64(bg01, bg23));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out->pairs[2] + i + 1), _mm256_unpacklo_epi64(ra01, ra23));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out->pairs[3] + i + 1), _mm256_unpackhi_epi64(ra01, ra23));
    }
    for (; i < last; ++i)
        for (int ch = 0; ch < 4; ++ch) {
            uint32_t left = Channel(top[i + 1], ch * 8) * (128 - fy) + Channel(bottom[i + 1], ch * 8) * fy + 64;
            uint32_t right = Channel(top[i + 2], ch * 8) * (128 - fy) + Channel(bottom[i + 2], ch * 8) * fy + 64;
            out->pairs[ch][i + 1] = (int32_t)(left | (right << 16));
        }
}

// One set per drawing thread (the device draws with several), shared by every loop.
inline thread_local RowColumns threadColumns;
inline thread_local RowPlanes threadPlanes;

// Eight pixels of a span whose v changes along it (rotated sprites), from (tu, tv) on,
// in the order of Horizontal8.
template <bool Wrap>
HK_AVX2_INLINE void Rotated8(const SpanContext& c, int32_t tu, int32_t tv, int32_t dtu, int32_t dtv, __m256i* lo,
                             __m256i* hi) {
    const __m128i lanes = _mm_setr_epi32(0, 1, 2, 3);
    __m128i tu4 = _mm_add_epi32(_mm_set1_epi32(tu), _mm_mullo_epi32(lanes, _mm_set1_epi32(dtu)));
    __m128i tv4 = _mm_add_epi32(_mm_set1_epi32(tv), _mm_mullo_epi32(lanes, _mm_set1_epi32(dtv)));
    __m256i first = Sample4<Wrap>(c, tu4, tv4);
    __m256i second = Sample4<Wrap>(c, _mm_add_epi32(tu4, _mm_set1_epi32(dtu * 4)), _mm_add_epi32(tv4, _mm_set1_epi32(dtv * 4)));
    // Into the unpack order: pixels 0, 1 | 4, 5 and 2, 3 | 6, 7.
    *lo = _mm256_permute2x128_si256(first, second, 0x20);
    *hi = _mm256_permute2x128_si256(first, second, 0x31);
}

}  // namespace avx2
}  // namespace d3d9impl
