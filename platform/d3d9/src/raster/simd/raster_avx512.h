// AVX-512 pieces shared by the AVX-512 span loops (raster_span_avx512.cpp,
// raster_perspective_avx512.cpp): include only where the code is compiled for
// AVX-512 F and BW.
#pragma once

#include <immintrin.h>

#define HK_AVX512_INLINE __attribute__((target("avx2,avx512f,avx512bw"), always_inline)) inline

namespace d3d9impl {
namespace avx512 {

// x * y / 255 rounded per 16-bit channel, as avx2::Mul255x16.
HK_AVX512_INLINE __m512i Mul255x32(__m512i x, __m512i y) {
    __m512i t = _mm512_add_epi16(_mm512_mullo_epi16(x, y), _mm512_set1_epi16(128));
    return _mm512_mulhi_epu16(t, _mm512_set1_epi16(257));
}

}  // namespace avx512
}  // namespace d3d9impl
