// Texel arithmetic of the stage path on all four channels at once (SSE2, part of every
// x86-64 processor). Each function gives exactly what its channel-by-channel form in
// raster_pixel.h / stage_path.cpp gives: the same integer sums, only side by side.
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace d3d9impl {

// Bilinear(): columns first (top/bottom by fy), then rows (left/right by fx), weights 0..128.
inline uint32_t BilinearPacked(uint32_t t00, uint32_t t10, uint32_t t01, uint32_t t11, uint32_t fx, uint32_t fy) {
    const __m128i zero = _mm_setzero_si128();
    // 16-bit lanes: the left texel's four channels, then the right one's.
    const __m128i top = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128((int)t00), _mm_cvtsi32_si128((int)t10)), zero);
    const __m128i bottom =
        _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128((int)t01), _mm_cvtsi32_si128((int)t11)), zero);
    // c_top * (128 - fy) + c_bottom * fy is at most 255 * 128: it fits a 16-bit lane.
    const __m128i column = _mm_add_epi16(_mm_mullo_epi16(top, _mm_set1_epi16((short)(128 - fy))),
                                         _mm_mullo_epi16(bottom, _mm_set1_epi16((short)fy)));
    // Pairs (left, right) per channel, weighed by (128 - fx, fx) into 32-bit sums.
    const __m128i pairs = _mm_unpacklo_epi16(column, _mm_srli_si128(column, 8));
    __m128i sum = _mm_madd_epi16(pairs, _mm_set1_epi32((int)((fx << 16) | (128 - fx))));
    sum = _mm_srli_epi32(_mm_add_epi32(sum, _mm_set1_epi32(8192)), 14);
    const __m128i packed = _mm_packs_epi32(sum, zero);
    return (uint32_t)_mm_cvtsi128_si32(_mm_packus_epi16(packed, zero));
}

// a and b mixed by f (0..256 towards b): (a * (256 - f) + b * f + 128) >> 8 per channel.
inline uint32_t MixPacked(uint32_t a, uint32_t b, uint32_t f) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i pairs = _mm_unpacklo_epi8(_mm_unpacklo_epi8(_mm_cvtsi32_si128((int)a), _mm_cvtsi32_si128((int)b)), zero);
    __m128i sum = _mm_madd_epi16(pairs, _mm_set1_epi32((int)((f << 16) | (256 - f))));
    sum = _mm_srli_epi32(_mm_add_epi32(sum, _mm_set1_epi32(128)), 8);
    const __m128i packed = _mm_packs_epi32(sum, zero);
    return (uint32_t)_mm_cvtsi128_si32(_mm_packus_epi16(packed, zero));
}

// The texture operations that work on each channel alone from ARG1 and ARG2, done on all
// four channels at once.
enum class PackedOp : uint8_t { kSelectArg1, kSelectArg2, kModulate, kModulate2x, kModulate4x, kAdd };

// As StageOperation() per channel: Mul255 rounds the same way in 16-bit lanes (a * b + 128
// and its correction stay below 65536), and saturation to 255 is the final pack's.
inline uint32_t PackedOperation(PackedOp op, uint32_t a1, uint32_t a2) {
    if (op == PackedOp::kSelectArg1) return a1;
    if (op == PackedOp::kSelectArg2) return a2;
    const __m128i zero = _mm_setzero_si128();
    const __m128i x = _mm_unpacklo_epi8(_mm_cvtsi32_si128((int)a1), zero);
    const __m128i y = _mm_unpacklo_epi8(_mm_cvtsi32_si128((int)a2), zero);
    __m128i r;
    if (op == PackedOp::kAdd) {
        r = _mm_add_epi16(x, y);
    } else {
        const __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, y), _mm_set1_epi16(128));
        r = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
        if (op == PackedOp::kModulate2x) r = _mm_slli_epi16(r, 1);
        else if (op == PackedOp::kModulate4x) r = _mm_slli_epi16(r, 2);
    }
    return (uint32_t)_mm_cvtsi128_si32(_mm_packus_epi16(r, zero));
}

// min(255, a + b) per channel.
inline uint32_t AddSaturated(uint32_t a, uint32_t b) {
    return (uint32_t)_mm_cvtsi128_si32(_mm_adds_epu8(_mm_cvtsi32_si128((int)a), _mm_cvtsi32_si128((int)b)));
}

// Mul255(c, f) + Mul255(fog, 255 - f) per channel: the colour blended towards the fog
// colour. The sum never passes 255 (both products are monotonic and meet 255 at the top).
inline uint32_t FogBlendPacked(uint32_t color, uint32_t fog, uint32_t f) {
    const __m128i zero = _mm_setzero_si128();
    auto mul255 = [](__m128i x, uint32_t w) {
        const __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, _mm_set1_epi16((short)w)), _mm_set1_epi16(128));
        return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    };
    const __m128i c = _mm_unpacklo_epi8(_mm_cvtsi32_si128((int)color), zero);
    const __m128i g = _mm_unpacklo_epi8(_mm_cvtsi32_si128((int)fog), zero);
    const __m128i sum = _mm_add_epi16(mul255(c, f), mul255(g, 255 - f));
    return (uint32_t)_mm_cvtsi128_si32(_mm_packus_epi16(sum, zero));
}

// std::lround for 0 <= x < 2^23 (halves away from zero) without the library call: the
// fraction x - trunc(x) is exact in float.
inline uint32_t RoundNonNegative(float x) {
    const uint32_t i = (uint32_t)x;
    return i + (x - (float)i >= 0.5f ? 1u : 0u);
}

}  // namespace d3d9impl
