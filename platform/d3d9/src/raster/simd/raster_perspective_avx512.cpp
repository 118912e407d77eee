// AVX-512 spans of the perspective path: sixteen pixels a step under a mask register,
// with exactly the arithmetic of the AVX2 and scalar spans (the same float operations in
// the same order per pixel; sampling four pixels at a time with the AVX2 pieces).
// Chosen at run time only on processors with AVX-512 F and BW.

// GCC 12's own AVX-512 headers start some results from an undefined register, which its
// uninitialised-use warning reports in every caller.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <immintrin.h>

#include "d3d9_test_hooks.h"

#include "raster_avx2_sample.h"
#include "raster_avx512.h"
#include "raster/raster_perspective.h"

#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw")

namespace d3d9impl {
namespace {

using namespace avx2;
using namespace avx512;

constexpr float kTexelLimit = 16384.0f * 65536.0f;

// The interpolated value a + n * s of sixteen pixels, over w.
HK_AVX512_INLINE __m512 Attribute(const PerspectiveSpanArgs& a, int k, __m512 fn) {
    return _mm512_add_ps(_mm512_set1_ps(a.at[k]), _mm512_mul_ps(fn, _mm512_set1_ps(a.step[k])));
}

// As ToFixedTexel: NaN and values below the limit give -limit, values above it +limit.
HK_AVX512_INLINE __m512i FixedTexel(__m512 t) {
    t = _mm512_max_ps(t, _mm512_set1_ps(-kTexelLimit));  // the second operand wins for NaN
    t = _mm512_min_ps(t, _mm512_set1_ps(kTexelLimit));
    return _mm512_cvtps_epi32(t);
}

// As ToChannel: 0 for NaN or below 0, 255 from 255 on, else rounded half up.
HK_AVX512_INLINE __m512i ChannelOf(__m512 c) {
    c = _mm512_max_ps(c, _mm512_setzero_ps());
    c = _mm512_min_ps(c, _mm512_set1_ps(255.0f));
    return _mm512_cvttps_epi32(_mm512_add_ps(c, _mm512_set1_ps(0.5f)));
}

template <bool Wrap, bool Linear>
HK_AVX512_INLINE __m256i Sample4Of(const SpanContext& c, __m128i tu, __m128i tv) {
    return Linear ? Sample4<Wrap>(c, tu, tv) : Point4<Wrap>(c, tu, tv);
}

// Samples of the pixels 8 * Half .. 8 * Half + 7 of sixteen as 16-bit channels in pixel
// order, two per 128-bit lane. Only the first `count` are needed: groups of four wholly
// past them are not sampled (short spans are common in meshes).
template <bool Wrap, bool Linear, int Half>
HK_AVX512_INLINE __m512i Sample8(const SpanContext& c, __m512i tu, __m512i tv, int count) {
    __m256i first = _mm256_setzero_si256(), second = _mm256_setzero_si256();
    if (count > 8 * Half)
        first = Sample4Of<Wrap, Linear>(c, _mm512_extracti32x4_epi32(tu, 2 * Half), _mm512_extracti32x4_epi32(tv, 2 * Half));
    if (count > 8 * Half + 4)
        second = Sample4Of<Wrap, Linear>(c, _mm512_extracti32x4_epi32(tu, 2 * Half + 1),
                                         _mm512_extracti32x4_epi32(tv, 2 * Half + 1));
    return _mm512_inserti64x4(_mm512_castsi256_si512(first), second, 1);
}

// Four 16-pixel channel vectors (b, g, r, a as 32-bit values) as 16-bit channels of
// pixels 0..7 and 8..15, laid out like the samples.
HK_AVX512_INLINE void ToWords(__m512i b, __m512i g, __m512i r, __m512i a, __m512i* first, __m512i* second) {
    __m512i bg = _mm512_or_si512(b, _mm512_slli_epi32(g, 16));
    __m512i ra = _mm512_or_si512(r, _mm512_slli_epi32(a, 16));
    __m512i lo = _mm512_unpacklo_epi32(bg, ra);  // pixels 0, 1 | 4, 5 | 8, 9 | 12, 13
    __m512i hi = _mm512_unpackhi_epi32(bg, ra);  // pixels 2, 3 | 6, 7 | 10, 11 | 14, 15
    *first = _mm512_permutex2var_epi64(lo, _mm512_setr_epi64(0, 1, 8, 9, 2, 3, 10, 11), hi);
    *second = _mm512_permutex2var_epi64(lo, _mm512_setr_epi64(4, 5, 12, 13, 6, 7, 14, 15), hi);
}


template <bool Wrap, bool Linear>
void PerspectiveSpan(const PerspectiveSpanStates& st, const PerspectiveSpanArgs& a) {
    const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const bool useDepth = a.depth && (st.depthTest || st.depthWrite);
    for (int n = 0; n < a.count; n += 16) {
        const __m512i index = _mm512_add_epi32(_mm512_set1_epi32(n), lanes);
        __mmask16 mask = _mm512_cmpgt_epi32_mask(_mm512_set1_epi32(a.count), index);
        __m512i z = _mm512_setzero_si512(), stored = _mm512_setzero_si512();
        if (useDepth) {
            alignas(64) int32_t zs[16];
            int64_t zz = a.z + (int64_t)n * a.dz;
            for (int k = 0; k < 16; ++k, zz += a.dz) zs[k] = (int32_t)DepthFromFixed(zz);
            z = _mm512_load_si512(zs);
            stored = _mm512_maskz_loadu_epi32(mask, a.depth + n);
            if (st.depthTest) {
                __m512i s = _mm512_srli_epi32(stored, 8);
                if (st.depthFunc == D3DCMP_LESSEQUAL) mask &= _mm512_cmple_epi32_mask(z, s);
                if (st.depthFunc == D3DCMP_LESS) mask &= _mm512_cmplt_epi32_mask(z, s);
            }
            if (!mask) continue;
        }
        const __m512 fn = _mm512_cvtepi32_ps(index);
        const __m512 q = Attribute(a, kQ, fn);
        __m512 w = _mm512_div_ps(_mm512_set1_ps(1.0f), q);
        w = _mm512_maskz_mov_ps(_mm512_cmp_ps_mask(q, _mm512_setzero_ps(), _CMP_NEQ_UQ), w);
        const __m512 cw = st.flat ? _mm512_set1_ps(1.0f) : w;

        __m512i tu = FixedTexel(_mm512_mul_ps(Attribute(a, kU, fn), w));
        __m512i tv = FixedTexel(_mm512_mul_ps(Attribute(a, kV, fn), w));
        const int count = a.count - n;
        __m512i tex0 = Sample8<Wrap, Linear, 0>(st.texels, tu, tv, count);
        __m512i tex1 = Sample8<Wrap, Linear, 1>(st.texels, tu, tv, count);

        __m512i d0, d1;
        ToWords(ChannelOf(_mm512_mul_ps(Attribute(a, kB, fn), cw)), ChannelOf(_mm512_mul_ps(Attribute(a, kG, fn), cw)),
                ChannelOf(_mm512_mul_ps(Attribute(a, kR, fn), cw)), ChannelOf(_mm512_mul_ps(Attribute(a, kA, fn), cw)),
                &d0, &d1);
        __m512i c0 = Mul255x32(tex0, d0), c1 = Mul255x32(tex1, d1);
        if (st.textureAlpha) {
            // Words 3 and 7 of each lane are the pixels' alphas.
            c0 = _mm512_mask_blend_epi16(0x88888888u, c0, tex0);
            c1 = _mm512_mask_blend_epi16(0x88888888u, c1, tex1);
        }
        if (st.specular) {
            __m512i s0, s1;
            const __m512i zero = _mm512_setzero_si512();
            ToWords(ChannelOf(_mm512_mul_ps(Attribute(a, kSB, fn), cw)), ChannelOf(_mm512_mul_ps(Attribute(a, kSG, fn), cw)),
                    ChannelOf(_mm512_mul_ps(Attribute(a, kSR, fn), cw)), zero, &s0, &s1);
            const __m512i max = _mm512_set1_epi16(255);
            c0 = _mm512_min_epu16(_mm512_add_epi16(c0, s0), max);
            c1 = _mm512_min_epu16(_mm512_add_epi16(c1, s1), max);
        }
        // Pairs of pixels 0 1, 8 9 | 2 3, 10 11 | ..., put in order.
        __m512i color = _mm512_permutexvar_epi64(_mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7), _mm512_packus_epi16(c0, c1));
        _mm512_mask_storeu_epi32(a.color + n, mask, color);
        if (useDepth && st.depthWrite) {
            __m512i value = _mm512_or_si512(_mm512_slli_epi32(z, 8), _mm512_and_si512(stored, _mm512_set1_epi32(0xFF)));
            _mm512_mask_storeu_epi32(a.depth + n, mask, value);
        }
    }
}

}  // namespace
}  // namespace d3d9impl

#pragma GCC pop_options

namespace d3d9impl {

PerspectiveSpanLoop ChoosePerspectiveSpanAvx512(const PerspectiveSpanStates& states) {
    static const bool hasAvx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    if (!hasAvx512 || d3d9_hooks::Get().spanVectors != d3d9_hooks::SpanVectors::Widest) return nullptr;
    static const PerspectiveSpanLoop loops[2][2] = {{&PerspectiveSpan<false, false>, &PerspectiveSpan<false, true>},
                                                    {&PerspectiveSpan<true, false>, &PerspectiveSpan<true, true>}};
    return loops[states.wrap ? 1 : 0][states.linear ? 1 : 0];
}

}  // namespace d3d9impl
