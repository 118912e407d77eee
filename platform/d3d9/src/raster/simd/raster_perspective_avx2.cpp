// AVX2 spans of the perspective path: eight pixels a step (the last few under a mask),
// with exactly the arithmetic of the scalar span in raster_perspective.cpp: the same float
// operations in the same order, then the integer sampling, modulation and depth steps of
// raster_pixel.h. Chosen at run time only on processors with AVX2.
#include <immintrin.h>

#include "d3d9_test_hooks.h"

#include "raster_avx2_sample.h"
#include "raster/raster_perspective.h"

#pragma GCC push_options
#pragma GCC target("avx2")

namespace d3d9impl {
namespace {

using namespace avx2;

constexpr float kTexelLimit = 16384.0f * 65536.0f;

// The interpolated value a + n * s of eight pixels, over w.
HK_AVX2_INLINE __m256 Attribute(const PerspectiveSpanArgs& a, int k, __m256 fn) {
    return _mm256_add_ps(_mm256_set1_ps(a.at[k]), _mm256_mul_ps(fn, _mm256_set1_ps(a.step[k])));
}

// As ToFixedTexel: NaN and values below the limit give -limit, values above it +limit.
HK_AVX2_INLINE __m256i FixedTexel(__m256 t) {
    t = _mm256_max_ps(t, _mm256_set1_ps(-kTexelLimit));  // the second operand wins for NaN
    t = _mm256_min_ps(t, _mm256_set1_ps(kTexelLimit));
    return _mm256_cvtps_epi32(t);
}

// As ToChannel: 0 for NaN or below 0, 255 from 255 on, else rounded half up.
HK_AVX2_INLINE __m256i ChannelOf(__m256 c) {
    c = _mm256_max_ps(c, _mm256_setzero_ps());
    c = _mm256_min_ps(c, _mm256_set1_ps(255.0f));
    return _mm256_cvttps_epi32(_mm256_add_ps(c, _mm256_set1_ps(0.5f)));
}

template <bool Wrap, bool Linear>
HK_AVX2_INLINE __m256i Sample4Of(const SpanContext& c, __m128i tu, __m128i tv) {
    if (Linear) return Sample4<Wrap>(c, tu, tv);
    return Point4<Wrap>(c, tu, tv);
}

// Four 8-pixel channel vectors (b, g, r, a as 32-bit values) as 16-bit channels of
// pixels 0..3 and 4..7, laid out like the samples.
HK_AVX2_INLINE void ToWords(__m256i b, __m256i g, __m256i r, __m256i a, __m256i* first, __m256i* second) {
    __m256i bg = _mm256_or_si256(b, _mm256_slli_epi32(g, 16));
    __m256i ra = _mm256_or_si256(r, _mm256_slli_epi32(a, 16));
    __m256i lo = _mm256_unpacklo_epi32(bg, ra);  // pixels 0, 1 | 4, 5
    __m256i hi = _mm256_unpackhi_epi32(bg, ra);  // pixels 2, 3 | 6, 7
    *first = _mm256_permute2x128_si256(lo, hi, 0x20);
    *second = _mm256_permute2x128_si256(lo, hi, 0x31);
}

template <bool Wrap, bool Linear>
HK_AVX2 void PerspectiveSpan(const PerspectiveSpanStates& st, const PerspectiveSpanArgs& a) {
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const bool useDepth = a.depth && (st.depthTest || st.depthWrite);
    for (int n = 0; n < a.count; n += 8) {
        const __m256i index = _mm256_add_epi32(_mm256_set1_epi32(n), lanes);
        __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(a.count), index);
        __m256i z = _mm256_setzero_si256(), stored = _mm256_setzero_si256();
        if (useDepth) {
            alignas(32) int32_t zs[8];
            int64_t zz = a.z + (int64_t)n * a.dz;
            for (int k = 0; k < 8; ++k, zz += a.dz) zs[k] = (int32_t)DepthFromFixed(zz);
            z = _mm256_load_si256(reinterpret_cast<const __m256i*>(zs));
            stored = _mm256_maskload_epi32(reinterpret_cast<const int*>(a.depth + n), mask);
            if (st.depthTest) {
                __m256i s = _mm256_srli_epi32(stored, 8);
                __m256i pass = st.depthFunc == D3DCMP_LESSEQUAL ? _mm256_xor_si256(_mm256_cmpgt_epi32(z, s), _mm256_set1_epi32(-1))
                               : st.depthFunc == D3DCMP_LESS    ? _mm256_cmpgt_epi32(s, z)
                                                                : _mm256_set1_epi32(-1);
                mask = _mm256_and_si256(mask, pass);
            }
            if (_mm256_testz_si256(mask, mask)) continue;
        }
        const __m256 fn = _mm256_cvtepi32_ps(index);
        const __m256 q = Attribute(a, kQ, fn);
        __m256 w = _mm256_div_ps(_mm256_set1_ps(1.0f), q);
        w = _mm256_and_ps(w, _mm256_cmp_ps(q, _mm256_setzero_ps(), _CMP_NEQ_UQ));
        const __m256 cw = st.flat ? _mm256_set1_ps(1.0f) : w;

        __m256i tu = FixedTexel(_mm256_mul_ps(Attribute(a, kU, fn), w));
        __m256i tv = FixedTexel(_mm256_mul_ps(Attribute(a, kV, fn), w));
        __m256i tex0 = Sample4Of<Wrap, Linear>(st.texels, _mm256_castsi256_si128(tu), _mm256_castsi256_si128(tv));
        // The second four only where the span reaches them (short spans are common in meshes).
        __m256i tex1 = a.count - n > 4 ? Sample4Of<Wrap, Linear>(st.texels, _mm256_extracti128_si256(tu, 1),
                                                                 _mm256_extracti128_si256(tv, 1))
                                       : _mm256_setzero_si256();

        __m256i d0, d1;
        ToWords(ChannelOf(_mm256_mul_ps(Attribute(a, kB, fn), cw)), ChannelOf(_mm256_mul_ps(Attribute(a, kG, fn), cw)),
                ChannelOf(_mm256_mul_ps(Attribute(a, kR, fn), cw)), ChannelOf(_mm256_mul_ps(Attribute(a, kA, fn), cw)),
                &d0, &d1);
        __m256i c0 = Mul255x16(tex0, d0), c1 = Mul255x16(tex1, d1);
        if (st.textureAlpha) {
            // Words 3 and 7 of each lane are the pixels' alphas.
            c0 = _mm256_blend_epi16(c0, tex0, 0x88);
            c1 = _mm256_blend_epi16(c1, tex1, 0x88);
        }
        if (st.specular) {
            __m256i s0, s1;
            const __m256i zero = _mm256_setzero_si256();
            ToWords(ChannelOf(_mm256_mul_ps(Attribute(a, kSB, fn), cw)), ChannelOf(_mm256_mul_ps(Attribute(a, kSG, fn), cw)),
                    ChannelOf(_mm256_mul_ps(Attribute(a, kSR, fn), cw)), zero, &s0, &s1);
            const __m256i max = _mm256_set1_epi16(255);
            c0 = _mm256_min_epu16(_mm256_add_epi16(c0, s0), max);
            c1 = _mm256_min_epu16(_mm256_add_epi16(c1, s1), max);
        }
        // Bytes of pixels 0 1 4 5 | 2 3 6 7, put in order.
        __m256i color = _mm256_permute4x64_epi64(_mm256_packus_epi16(c0, c1), 0xD8);
        _mm256_maskstore_epi32(reinterpret_cast<int*>(a.color + n), mask, color);
        if (useDepth && st.depthWrite) {
            __m256i value = _mm256_or_si256(_mm256_slli_epi32(z, 8), _mm256_and_si256(stored, _mm256_set1_epi32(0xFF)));
            _mm256_maskstore_epi32(reinterpret_cast<int*>(a.depth + n), mask, value);
        }
    }
}

}  // namespace
}  // namespace d3d9impl

#pragma GCC pop_options

namespace d3d9impl {

PerspectiveSpanLoop ChoosePerspectiveSpanAvx2(const PerspectiveSpanStates& states) {
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    if (!hasAvx2 || d3d9_hooks::Get().spanVectors == d3d9_hooks::SpanVectors::None) return nullptr;
    static const PerspectiveSpanLoop loops[2][2] = {{&PerspectiveSpan<false, false>, &PerspectiveSpan<false, true>},
                                                    {&PerspectiveSpan<true, false>, &PerspectiveSpan<true, true>}};
    return loops[states.wrap ? 1 : 0][states.linear ? 1 : 0];
}

}  // namespace d3d9impl
