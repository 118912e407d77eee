// AVX2 span loops for the sprites' most common states: bilinear filtering with clamp or
// border addressing, one colour over the quad, texture x diffuse, blending off,
// SRCALPHA/INVSRCALPHA or SRCALPHA/ONE, depth off or LESSEQUAL with writes at one depth.
// Four pixels per step with exactly the arithmetic of raster_pixel.h; runs of pixels
// that cannot change the target (transparent or, when adding, black texels) are skipped.
// Chosen at run time only on processors with AVX2.
#include <immintrin.h>

#include <algorithm>

#include "raster_span_core.h"

// Everything up to the chooser is compiled for AVX2 (lambdas included).
#pragma GCC push_options
#pragma GCC target("avx2")

namespace d3d9impl {
namespace {

constexpr int kRun = 16;  // pixels tested together for skipping

#define HK_AVX2 __attribute__((target("avx2")))
#define HK_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

// 4 x 16-bit channels of 4 pixels: x * y / 255 rounded, as Mul255. With t = x * y + 128,
// (t * 257) >> 16 equals (t + (t >> 8)) >> 8 for every t below 65536.
HK_AVX2_INLINE __m256i Mul255x16(__m256i x, __m256i y) {
    __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(x, y), _mm256_set1_epi16(128));
    return _mm256_mulhi_epu16(t, _mm256_set1_epi16(257));
}

// Bilinear samples of four pixels as 16-bit channels (lane 0: pixels 0, 1; lane 1: 2, 3).
HK_AVX2_INLINE __m256i Sample4(const SpanContext& c, __m128i tu, __m128i tv) {
    const __m128i half = _mm_set1_epi32(32768), m127 = _mm_set1_epi32(127), minus1 = _mm_set1_epi32(-1);
    const __m128i w128 = _mm_set1_epi32(128);
    __m128i t = _mm_sub_epi32(tu, half);
    __m128i i0 = _mm_srai_epi32(t, 16), fx = _mm_and_si128(_mm_srai_epi32(t, 9), m127);
    t = _mm_sub_epi32(tv, half);
    __m128i j0 = _mm_srai_epi32(t, 16), fy = _mm_and_si128(_mm_srai_epi32(t, 9), m127);
    // Into the ring: below it the weight goes to the ring texel (0), above it too (128).
    __m128i below = _mm_cmpgt_epi32(minus1, i0), above = _mm_cmpgt_epi32(i0, _mm_set1_epi32(c.width - 1));
    i0 = _mm_min_epi32(_mm_max_epi32(i0, minus1), _mm_set1_epi32(c.width - 1));
    fx = _mm_blendv_epi8(_mm_andnot_si128(below, fx), w128, above);
    below = _mm_cmpgt_epi32(minus1, j0);
    above = _mm_cmpgt_epi32(j0, _mm_set1_epi32(c.height - 1));
    j0 = _mm_min_epi32(_mm_max_epi32(j0, minus1), _mm_set1_epi32(c.height - 1));
    fy = _mm_blendv_epi8(_mm_andnot_si128(below, fy), w128, above);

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


// Both columns of one texel row pair already weighed by fy: what every pixel of a span
// whose v does not change along the row (unrotated sprites) reads. Entry i + 1 holds
// texel column i of the ring-padded picture as 4 x 16-bit channels.
struct RowColumns {
    alignas(32) int16_t values[(8192 + 2 + 8) * 4];
};

HK_AVX2_INLINE void WeighColumns(const SpanContext& c, int j0, uint32_t fy, int first, int last, int16_t* out) {
    const uint32_t* top = c.texels + (size_t)(j0 + 1) * c.stride;
    const uint32_t* bottom = top + c.stride;
    const __m256i wTop = _mm256_set1_epi16((short)(128 - fy)), wBottom = _mm256_set1_epi16((short)fy);
    // Columns first..last (ring indices -1..width), four at a time, then one by one.
    int i = first;
    for (; i + 3 <= last; i += 4) {
        __m256i t = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(top + i + 1)));
        __m256i b = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + i + 1)));
        __m256i v = _mm256_add_epi16(_mm256_mullo_epi16(t, wTop), _mm256_mullo_epi16(b, wBottom));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + (i + 1) * 4), v);
    }
    for (; i <= last; ++i)
        for (int ch = 0; ch < 4; ++ch) {
            uint32_t t = Channel(top[i + 1], ch * 8), b = Channel(bottom[i + 1], ch * 8);
            out[(i + 1) * 4 + ch] = (int16_t)(t * (128 - fy) + b * fy);
        }
}

// Eight pixels of a row span from the weighed columns: 4 x 16-bit channels of pixels
// 0..3 in `lo` and 4..7 in `hi` (lane 0: pixels 0, 1; lane 1: 2, 3).
HK_AVX2_INLINE void Horizontal8(const int16_t* columns, int width, __m256i tu8, __m256i* lo, __m256i* hi) {
    const __m256i minus1 = _mm256_set1_epi32(-1), last = _mm256_set1_epi32(width - 1);
    __m256i t = _mm256_sub_epi32(tu8, _mm256_set1_epi32(32768));
    __m256i i0 = _mm256_srai_epi32(t, 16), fx = _mm256_and_si256(_mm256_srai_epi32(t, 9), _mm256_set1_epi32(127));
    __m256i below = _mm256_cmpgt_epi32(minus1, i0), above = _mm256_cmpgt_epi32(i0, last);
    i0 = _mm256_min_epi32(_mm256_max_epi32(i0, minus1), last);
    fx = _mm256_blendv_epi8(_mm256_andnot_si256(below, fx), _mm256_set1_epi32(128), above);
    __m256i weights = _mm256_or_si256(_mm256_slli_epi32(fx, 16), _mm256_sub_epi32(_mm256_set1_epi32(128), fx));
    alignas(32) int32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), _mm256_slli_epi32(_mm256_add_epi32(i0, _mm256_set1_epi32(1)), 2));
    auto two = [&](int a, int b) {
        return _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(columns + at[a]))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns + at[b])), 1);
    };
    const __m256i pairUp = _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15, 0, 1, 8, 9, 2, 3, 10,
                                            11, 4, 5, 12, 13, 6, 7, 14, 15);
    const __m256i round = _mm256_set1_epi32(8192);
    auto filter = [&](int a, int b) {
        __m256i w = _mm256_permutevar8x32_epi32(weights, _mm256_setr_epi32(a, a, a, a, b, b, b, b));
        __m256i v = _mm256_madd_epi16(_mm256_shuffle_epi8(two(a, b), pairUp), w);
        return _mm256_srli_epi32(_mm256_add_epi32(v, round), 14);
    };
    *lo = _mm256_packus_epi32(filter(0, 2), filter(1, 3));
    *hi = _mm256_packus_epi32(filter(4, 6), filter(5, 7));
}

// Modulation, depth test and write, blend and store of four pixels.
struct Finisher {
    bool white;
    __m256i diffuse16;
    __m128i z, z8;

    template <int Blend, int Depth>
    HK_AVX2_INLINE void Store4(__m256i color, uint32_t* out, uint32_t* depth) const {
        __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out));
        __m128i fail = _mm_setzero_si128();
        if (Depth == kDepthAlwaysWrite) {
            // Depth 0 under LESSEQUAL always passes: only the write remains.
            __m128i stored = _mm_loadu_si128(reinterpret_cast<const __m128i*>(depth));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(depth), _mm_or_si128(z8, _mm_and_si128(stored, _mm_set1_epi32(0xFF))));
        }
        if (Depth == kDepthLessEqualWrite) {
            __m128i stored = _mm_loadu_si128(reinterpret_cast<const __m128i*>(depth));
            fail = _mm_cmpgt_epi32(z, _mm_srli_epi32(stored, 8));
            __m128i written = _mm_or_si128(z8, _mm_and_si128(stored, _mm_set1_epi32(0xFF)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(depth), _mm_blendv_epi8(written, stored, fail));
        }
        if (!white) color = Mul255x16(color, diffuse16);
        if (Blend != kBlendOff) {
            const __m256i alphaOf = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7, 6, 7,
                                                     6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
            __m256i dst = _mm256_cvtepu8_epi16(old);
            __m256i alpha = _mm256_shuffle_epi8(color, alphaOf);
            __m256i s16 = Mul255x16(color, alpha);
            __m256i d16 = Blend == kBlendAlpha ? Mul255x16(dst, _mm256_sub_epi16(_mm256_set1_epi16(255), alpha)) : dst;
            color = _mm256_add_epi16(s16, d16);
        }
        __m128i packed = _mm_packus_epi16(_mm256_castsi256_si128(color), _mm256_extracti128_si256(color, 1));
        if (Depth == kDepthLessEqualWrite) packed = _mm_blendv_epi8(packed, old, fail);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), packed);
    }
};

template <int Blend, int Depth>
HK_AVX2 void SpanLinearAvx2(const SpanSource& src, const TriangleSetup& s, const RenderTarget& target, int py, int xs,
                            int xe) {
    const PaddedTexels& padded = *src.padded;
    SpanContext c{padded.texels.data(), padded.stride, src.width, src.height};
    uint32_t* row = target.color + (size_t)py * target.pitch;
    uint32_t* depthRow = Depth != kDepthOff ? target.depth + (size_t)py * target.depthPitch : nullptr;
    const uint32_t diffuse = PackArgb(ColorFromFixed(PlaneAt(s.color[0], s, xs, py)),
                                      ColorFromFixed(PlaneAt(s.color[1], s, xs, py)),
                                      ColorFromFixed(PlaneAt(s.color[2], s, xs, py)),
                                      ColorFromFixed(PlaneAt(s.color[3], s, xs, py)));
    const uint32_t z = DepthFromFixed(PlaneAt(s.depth, s, xs, py));
    const int32_t dtu = (int32_t)s.tu.dx, dtv = (int32_t)s.tv.dx;
    int32_t tu = (int32_t)PlaneAt(s.tu, s, xs, py), tv = (int32_t)PlaneAt(s.tv, s, xs, py);

    // Modulating by zero alpha leaves the target as it is under both blends.
    if (Blend != kBlendOff && (diffuse >> 24) == 0) {
        DepthOnly<Depth>(depthRow ? depthRow + xs : nullptr, xe - xs, z);
        return;
    }
    const Finisher finish{diffuse == 0xFFFFFFFFu, _mm256_cvtepu8_epi16(_mm_set1_epi32((int)diffuse)),
                          _mm_set1_epi32((int)z), _mm_set1_epi32((int)(z << 8))};
    const __m128i lanes = _mm_setr_epi32(0, 1, 2, 3);

    // v constant along the row (no rotation): weigh the two texel rows once for the span,
    // then each pixel only mixes two neighbouring columns.
    static thread_local RowColumns columns;
    const bool rowConstant = dtv == 0;
    if (rowConstant) {
        int j0;
        uint32_t fy;
        LinearIndex<false>(tv, src.height, &j0, &fy);
        int32_t tuLast = tu + (xe - xs - 1) * dtu;
        int a = ClampRing(LinearTexel(std::min(tu, tuLast)), src.width);
        int b = ClampRing(LinearTexel(std::max(tu, tuLast)) + 1, src.width);
        WeighColumns(c, j0, fy, std::max(a, -1), std::min(b, src.width), columns.values);
    }
    const __m256i lanes8 = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);

    for (int x = xs; x < xe;) {
        int n = std::min(kRun, xe - x);
        int32_t tuEnd = tu + (n - 1) * dtu, tvEnd = tv + (n - 1) * dtv;
        if (Blend != kBlendOff &&
            LeavesTargetAlone(Blend, padded, FootprintOf(true, tu, tv, tuEnd, tvEnd, src.width, src.height))) {
            DepthOnly<Depth>(depthRow ? depthRow + x : nullptr, n, z);
        } else {
            int k = 0;
            if (rowConstant) {
                __m256i tu8 = _mm256_add_epi32(_mm256_set1_epi32(tu), _mm256_mullo_epi32(lanes8, _mm256_set1_epi32(dtu)));
                const __m256i step8 = _mm256_set1_epi32(dtu * 8);
                for (; k + 8 <= n; k += 8) {
                    __m256i lo, hi;
                    Horizontal8(columns.values, src.width, tu8, &lo, &hi);
                    finish.Store4<Blend, Depth>(lo, row + x + k, depthRow ? depthRow + x + k : nullptr);
                    finish.Store4<Blend, Depth>(hi, row + x + k + 4, depthRow ? depthRow + x + k + 4 : nullptr);
                    tu8 = _mm256_add_epi32(tu8, step8);
                }
            } else {
                __m128i tu4 = _mm_add_epi32(_mm_set1_epi32(tu), _mm_mullo_epi32(lanes, _mm_set1_epi32(dtu)));
                __m128i tv4 = _mm_add_epi32(_mm_set1_epi32(tv), _mm_mullo_epi32(lanes, _mm_set1_epi32(dtv)));
                const __m128i step4u = _mm_set1_epi32(dtu * 4), step4v = _mm_set1_epi32(dtv * 4);
                for (; k + 4 <= n; k += 4) {
                    finish.Store4<Blend, Depth>(Sample4(c, tu4, tv4), row + x + k,
                                                depthRow ? depthRow + x + k : nullptr);
                    tu4 = _mm_add_epi32(tu4, step4u);
                    tv4 = _mm_add_epi32(tv4, step4v);
                }
            }
            for (; k < n; ++k)
                ShadePixel<true, false, false, Blend, Depth>(c, row + x + k, depthRow ? depthRow + x + k : nullptr,
                                                             tu + k * dtu, tv + k * dtv, diffuse, z);
        }
        x += n;
        tu += n * dtu;
        tv += n * dtv;
    }
}

}  // namespace
}  // namespace d3d9impl

#pragma GCC pop_options

namespace d3d9impl {

// The AVX2 loop for these states, or null when it has none (or the processor lacks AVX2).
SpanLoop ChooseSpanLoopAvx2(bool linear, const SpanSource& src, int blend, int depth, bool constantColor,
                            bool constantDepth, bool zeroDepth) {
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    if (!hasAvx2 || !linear || src.wrapU || src.wrapV || !constantColor) return nullptr;
    if ((depth == kDepthLessEqualWrite || depth == kDepthAlwaysWrite) && !constantDepth) return nullptr;
    if (depth == kDepthLessEqual) return nullptr;
    // At depth 0, LESSEQUAL passes everywhere: the same as ALWAYS (the game draws at 0).
    if (depth == kDepthLessEqualWrite && zeroDepth) depth = kDepthAlwaysWrite;
    static const SpanLoop loops[3][3] = {
        {&SpanLinearAvx2<kBlendOff, kDepthOff>, &SpanLinearAvx2<kBlendOff, kDepthLessEqualWrite>,
         &SpanLinearAvx2<kBlendOff, kDepthAlwaysWrite>},
        {&SpanLinearAvx2<kBlendAlpha, kDepthOff>, &SpanLinearAvx2<kBlendAlpha, kDepthLessEqualWrite>,
         &SpanLinearAvx2<kBlendAlpha, kDepthAlwaysWrite>},
        {&SpanLinearAvx2<kBlendAdd, kDepthOff>, &SpanLinearAvx2<kBlendAdd, kDepthLessEqualWrite>,
         &SpanLinearAvx2<kBlendAdd, kDepthAlwaysWrite>},
    };
    return loops[blend][depth == kDepthOff ? 0 : (depth == kDepthLessEqualWrite ? 1 : 2)];
}

}  // namespace d3d9impl
