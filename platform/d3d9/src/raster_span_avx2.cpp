// AVX2 span loops for the sprites' most common states: bilinear filtering with clamp, border
// or (power-of-two) wrap addressing, one colour over the quad, texture x diffuse, blending off,
// SRCALPHA/INVSRCALPHA or SRCALPHA/ONE, depth off or LESSEQUAL with writes at one depth.
// Eight pixels per step (the last few of a span under a mask) with exactly the arithmetic
// of raster_pixel.h; runs of pixels that cannot change the target (transparent or, when
// adding, black texels) are skipped.
// Chosen at run time only on processors with AVX2.
#include <immintrin.h>

#include <algorithm>

#include "raster_avx2_sample.h"
#include "raster_span_core.h"

// Everything up to the chooser is compiled for AVX2 (lambdas included).
#pragma GCC push_options
#pragma GCC target("avx2")

namespace d3d9impl {
namespace {

using namespace avx2;

constexpr int kRun = 64;  // pixels tested together for skipping

// Both rows of a texel row pair already weighed by fy: what every pixel of a span whose
// v does not change along the row (unrotated sprites) reads. `weighed` holds texel column
// i (ring indices -1..width) at entry i + 1 as 4 x 16-bit channels; `pairs` holds at
// entry i + 1 columns i and i + 1 interleaved channel by channel, ready for madd.
struct RowColumns {
    alignas(32) int16_t weighed[(8192 + 2 + 8) * 4];
    alignas(32) int16_t pairs[(8192 + 2 + 8) * 8];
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
// eight neighbouring pixels then read at most eight neighbouring column pairs, picked
// per pixel with a permute. Per channel (b, g, r, a) entry i + 1 holds the pair of
// columns i, i + 1 weighed by fy, plus 64 each, low word first: with weights summing
// to 128 the 64s give the rounding 8192 of BilinearChannel.
struct RowPlanes {
    alignas(32) int32_t pairs[4][8192 + 2 + 8];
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
struct Finisher {
    bool white;
    __m256i diffuse16;
    __m256i z, z8;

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
    HK_AVX2_INLINE void Store8(__m256i lo, __m256i hi, uint32_t* out, uint32_t* depth) const {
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
    HK_AVX2_INLINE void StoreFirst(__m256i lo, __m256i hi, uint32_t* out, int count) const {
        const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        __m256i old = _mm256_maskload_epi32(reinterpret_cast<const int*>(out), mask);
        const __m256i zero = _mm256_setzero_si256();
        lo = Blend4<Blend>(lo, _mm256_unpacklo_epi8(old, zero));
        hi = Blend4<Blend>(hi, _mm256_unpackhi_epi8(old, zero));
        _mm256_maskstore_epi32(reinterpret_cast<int*>(out), mask, _mm256_packus_epi16(lo, hi));
    }
};

template <int Blend, int Depth, bool Wrap>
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
                          _mm256_set1_epi32((int)z), _mm256_set1_epi32((int)(z << 8))};
    const __m128i lanes = _mm_setr_epi32(0, 1, 2, 3);

    // v constant along the row (no rotation): weigh the two texel rows once for the span,
    // then each pixel only mixes two neighbouring columns.
    // One set per drawing thread (the device draws with several).
    static thread_local RowColumns columns;
    static thread_local RowPlanes planes;
    const bool rowConstant = dtv == 0;
    const bool nearRow = !Wrap && rowConstant && dtu >= -65536 && dtu <= 65536;
    const __m256i firstLane = _mm256_set1_epi32(dtu >= 0 ? 0 : 7);
    bool weighed = false;  // the columns are weighed when a run first needs them
    auto weigh = [&] {
        int j0;
        uint32_t fy;
        LinearIndex<Wrap>(tv, src.height, &j0, &fy);
        if (Wrap) {  // any column may be read
            WeighColumns(c, j0, fy, 0, src.width, &columns);
            weighed = true;
            return;
        }
        int32_t tuFirst = (int32_t)PlaneAt(s.tu, s, xs, py), tuLast = tuFirst + (xe - xs - 1) * dtu;
        int a = ClampRing(LinearTexel(std::min(tuFirst, tuLast)), src.width);
        int b = ClampRing(LinearTexel(std::max(tuFirst, tuLast)) + 1, src.width);
        // Pixels clamped into the ring read the pair (width - 1, width) or (-1, 0): keep
        // those pairs in the range even when the span lies wholly outside the picture.
        int first = std::min(a, src.width - 1), last = std::max(b, first + 1);
        if (nearRow)
            WeighPlanes(c, j0, fy, first, last, &planes);
        else
            WeighColumns(c, j0, fy, first, last, &columns);
        weighed = true;
    };
    const __m256i lanes8 = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    // One texel per pixel with texel centres on pixel centres (weights 0): the sample is
    // the texel itself, and an opaque texel under white replaces the target: a copy.
    const uint32_t* copyRow = nullptr;
    if (!Wrap && rowConstant && Depth == kDepthOff && Blend != kBlendAdd && finish.white && dtu == 65536 &&
        LinearWeight(tu) == 0) {
        int j0;
        uint32_t fy;
        LinearIndex<false>(tv, src.height, &j0, &fy);
        if (fy == 0 && LinearTexel(tv) == j0) copyRow = c.texels + (size_t)(j0 + 1) * c.stride + 1;
    }

    // The whole span first: the texels of each run lie inside the span's footprint. When
    // none of them can leave the target alone, the span is one run.
    int run = xe - xs;
    if (!Wrap && Blend != kBlendOff) {
        const TexelRect all = FootprintOf(true, tu, tv, tu + (xe - xs - 1) * dtu, tv + (xe - xs - 1) * dtv, src.width,
                                          src.height);
        if (LeavesTargetAlone(Blend, padded, all)) {
            DepthOnly<Depth>(depthRow ? depthRow + xs : nullptr, xe - xs, z);
            return;
        }
        if (MayLeaveTargetAlone(Blend, padded, all)) run = kRun;
    }

    for (int x = xs; x < xe;) {
        int n = std::min(run, xe - x);
        int32_t tuEnd = tu + (n - 1) * dtu, tvEnd = tv + (n - 1) * dtv;
        if (!Wrap && Blend != kBlendOff &&
            LeavesTargetAlone(Blend, padded, FootprintOf(true, tu, tv, tuEnd, tvEnd, src.width, src.height))) {
            DepthOnly<Depth>(depthRow ? depthRow + x : nullptr, n, z);
        } else if (copyRow && LinearTexel(tu) >= -1 && LinearTexel(tuEnd) <= src.width - 1 &&
                   (Blend == kBlendOff ||
                    CountIn(padded.notOpaque, padded.stride,
                            TexelRect{LinearTexel(tu), LinearTexel(tv), LinearTexel(tuEnd), LinearTexel(tv)}) == 0)) {
            std::copy_n(copyRow + LinearTexel(tu), n, row + x);
        } else {
            int k = 0;
            if (rowConstant) {
                if (!weighed) weigh();
                __m256i tu8 = _mm256_add_epi32(_mm256_set1_epi32(tu), _mm256_mullo_epi32(lanes8, _mm256_set1_epi32(dtu)));
                const __m256i step8 = _mm256_set1_epi32(dtu * 8);
                // Whole groups of eight (the last one perhaps under a mask) that read only
                // columns -1..width - 1 need no clamping.
                bool inside = false;
                if (nearRow) {  // a step of at most one texel: seven lanes past the span stay in range
                    const int32_t tuLastLane = tu + (((n + 7) & ~7) - 1) * dtu;
                    inside = std::min(LinearTexel(tu), LinearTexel(tuLastLane)) >= -1 &&
                             std::max(LinearTexel(tu), LinearTexel(tuLastLane)) <= src.width - 1;
                }
                if (inside) {
                    for (; k + 8 <= n; k += 8) {
                        __m256i lo, hi;
                        HorizontalNear8<false>(planes, src.width, tu8, firstLane, &lo, &hi);
                        finish.Store8<Blend, Depth>(lo, hi, row + x + k, depthRow ? depthRow + x + k : nullptr);
                        tu8 = _mm256_add_epi32(tu8, step8);
                    }
                } else if (nearRow) {
                    for (; k + 8 <= n; k += 8) {
                        __m256i lo, hi;
                        HorizontalNear8<true>(planes, src.width, tu8, firstLane, &lo, &hi);
                        finish.Store8<Blend, Depth>(lo, hi, row + x + k, depthRow ? depthRow + x + k : nullptr);
                        tu8 = _mm256_add_epi32(tu8, step8);
                    }
                }
                for (; k + 8 <= n; k += 8) {
                    __m256i lo, hi;
                    Horizontal8<Wrap>(columns, src.width, tu8, &lo, &hi);
                    finish.Store8<Blend, Depth>(lo, hi, row + x + k, depthRow ? depthRow + x + k : nullptr);
                    tu8 = _mm256_add_epi32(tu8, step8);
                }
                // The last few pixels of the span, under a mask. The lanes past its end read
                // addressed texel columns (clamped or wrapped), whatever their weights hold.
                if (Depth == kDepthOff && k < n) {
                    __m256i lo, hi;
                    if (nearRow)
                        HorizontalNear8<true>(planes, src.width, tu8, firstLane, &lo, &hi);
                    else
                        Horizontal8<Wrap>(columns, src.width, tu8, &lo, &hi);
                    finish.StoreFirst<Blend>(lo, hi, row + x + k, n - k);
                    k = n;
                }
            } else {
                __m128i tu4 = _mm_add_epi32(_mm_set1_epi32(tu), _mm_mullo_epi32(lanes, _mm_set1_epi32(dtu)));
                __m128i tv4 = _mm_add_epi32(_mm_set1_epi32(tv), _mm_mullo_epi32(lanes, _mm_set1_epi32(dtv)));
                const __m128i step4u = _mm_set1_epi32(dtu * 4), step4v = _mm_set1_epi32(dtv * 4);
                for (; k + 8 <= n; k += 8) {
                    __m256i first = Sample4<Wrap>(c, tu4, tv4);
                    tu4 = _mm_add_epi32(tu4, step4u);
                    tv4 = _mm_add_epi32(tv4, step4v);
                    __m256i second = Sample4<Wrap>(c, tu4, tv4);
                    tu4 = _mm_add_epi32(tu4, step4u);
                    tv4 = _mm_add_epi32(tv4, step4v);
                    // Into the unpack order: pixels 0, 1 | 4, 5 and 2, 3 | 6, 7.
                    finish.Store8<Blend, Depth>(_mm256_permute2x128_si256(first, second, 0x20),
                                                _mm256_permute2x128_si256(first, second, 0x31), row + x + k,
                                                depthRow ? depthRow + x + k : nullptr);
                }
                if (Depth == kDepthOff && k < n) {  // the last few pixels, as above
                    __m256i first = Sample4<Wrap>(c, tu4, tv4);
                    __m256i second = Sample4<Wrap>(c, _mm_add_epi32(tu4, step4u), _mm_add_epi32(tv4, step4v));
                    finish.StoreFirst<Blend>(_mm256_permute2x128_si256(first, second, 0x20),
                                             _mm256_permute2x128_si256(first, second, 0x31), row + x + k, n - k);
                    k = n;
                }
            }
            for (; k < n; ++k)
                ShadePixel<true, Wrap, Wrap, Blend, Depth>(c, row + x + k, depthRow ? depthRow + x + k : nullptr,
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
    // Both directions wrap (power-of-two sizes) or neither does.
    if (!hasAvx2 || !linear || src.wrapU != src.wrapV || !constantColor) return nullptr;
    if ((depth == kDepthLessEqualWrite || depth == kDepthAlwaysWrite) && !constantDepth) return nullptr;
    if (depth == kDepthLessEqual) return nullptr;
    // At depth 0, LESSEQUAL passes everywhere: the same as ALWAYS (the game draws at 0).
    if (depth == kDepthLessEqualWrite && zeroDepth) depth = kDepthAlwaysWrite;
    static const SpanLoop loops[2][3][3] = {
        {{&SpanLinearAvx2<kBlendOff, kDepthOff, false>, &SpanLinearAvx2<kBlendOff, kDepthLessEqualWrite, false>,
          &SpanLinearAvx2<kBlendOff, kDepthAlwaysWrite, false>},
         {&SpanLinearAvx2<kBlendAlpha, kDepthOff, false>, &SpanLinearAvx2<kBlendAlpha, kDepthLessEqualWrite, false>,
          &SpanLinearAvx2<kBlendAlpha, kDepthAlwaysWrite, false>},
         {&SpanLinearAvx2<kBlendAdd, kDepthOff, false>, &SpanLinearAvx2<kBlendAdd, kDepthLessEqualWrite, false>,
          &SpanLinearAvx2<kBlendAdd, kDepthAlwaysWrite, false>}},
        {{&SpanLinearAvx2<kBlendOff, kDepthOff, true>, &SpanLinearAvx2<kBlendOff, kDepthLessEqualWrite, true>,
          &SpanLinearAvx2<kBlendOff, kDepthAlwaysWrite, true>},
         {&SpanLinearAvx2<kBlendAlpha, kDepthOff, true>, &SpanLinearAvx2<kBlendAlpha, kDepthLessEqualWrite, true>,
          &SpanLinearAvx2<kBlendAlpha, kDepthAlwaysWrite, true>},
         {&SpanLinearAvx2<kBlendAdd, kDepthOff, true>, &SpanLinearAvx2<kBlendAdd, kDepthLessEqualWrite, true>,
          &SpanLinearAvx2<kBlendAdd, kDepthAlwaysWrite, true>}},
    };
    return loops[src.wrapU ? 1 : 0][blend][depth == kDepthOff ? 0 : (depth == kDepthLessEqualWrite ? 1 : 2)];
}

}  // namespace d3d9impl
