// The per-pixel arithmetic of the rasterizer, shared by the general path and the
// sprite path so that both give the same pixels. All of it is exact integer math.
#pragma once

#include <d3d9.h>

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace d3d9impl {

// Fills n values, four at a time (SSE2 is part of every x86-64 processor).
inline void FillValues(uint32_t* p, size_t n, uint32_t value) {
    const __m128i v = _mm_set1_epi32((int)value);
    size_t i = 0;
    for (; i + 4 <= n; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), v);
    for (; i < n; ++i) p[i] = value;
}

// a * b / 255, rounded to nearest, for 8-bit a and b.
inline uint32_t Mul255(uint32_t a, uint32_t b) {
    uint32_t t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

inline uint32_t Channel(uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }

inline uint32_t PackArgb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; }

// Maps a texel index onto the picture under an address mode; -1 means the border colour.
inline int AddressTexel(int i, int size, DWORD mode) {
    switch (mode) {
        case D3DTADDRESS_WRAP: {
            int m = i % size;
            return m < 0 ? m + size : m;
        }
        case D3DTADDRESS_MIRROR: {
            int period = 2 * size;
            int m = i % period;
            if (m < 0) m += period;
            return m < size ? m : period - 1 - m;
        }
        case D3DTADDRESS_MIRRORONCE: {
            int m = i < 0 ? -i - 1 : i;
            return m < size ? m : size - 1;
        }
        case D3DTADDRESS_BORDER:
            return (i >= 0 && i < size) ? i : -1;
        case D3DTADDRESS_CLAMP:
        default:
            return i < 0 ? 0 : (i >= size ? size - 1 : i);
    }
}

// Texture coordinates reach the pixels as 16.16 fixed-point texel positions (u * width).
// Point sampling takes the texel that holds the sample: floor(u * width).
inline int PointTexel(int32_t t) { return t >> 16; }

// Linear sampling: texel centres sit at (i + 0.5) / size, so the left texel is
// floor(u * width - 0.5) and the weight of the right one is the fraction, kept to 7 bits.
inline int LinearTexel(int32_t t) { return (t - 32768) >> 16; }
inline int LinearWeight(int32_t t) { return ((t - 32768) >> 9) & 127; }

// One channel of a bilinear sample: columns first (top/bottom by fy), then rows (left/right by fx).
// Weights are 0..128; the sum is exact before the final rounding shift.
inline uint32_t BilinearChannel(uint32_t c00, uint32_t c10, uint32_t c01, uint32_t c11, uint32_t fx, uint32_t fy) {
    uint32_t left = c00 * (128 - fy) + c01 * fy;
    uint32_t right = c10 * (128 - fy) + c11 * fy;
    return (left * (128 - fx) + right * fx + 8192) >> 14;
}

inline uint32_t Bilinear(uint32_t t00, uint32_t t10, uint32_t t01, uint32_t t11, uint32_t fx, uint32_t fy) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= BilinearChannel(Channel(t00, shift), Channel(t10, shift), Channel(t01, shift), Channel(t11, shift), fx,
                               fy)
               << shift;
    return out;
}

// Interpolated colour channels are 8.16 fixed point; depth is 24.8 fixed point.
inline uint32_t ColorFromFixed(int64_t v) {
    int64_t c = (v + 32768) >> 16;
    return (uint32_t)(c < 0 ? 0 : (c > 255 ? 255 : c));
}

inline uint32_t DepthFromFixed(int64_t v) {
    int64_t d = (v + 128) >> 8;
    return (uint32_t)(d < 0 ? 0 : (d > 0xFFFFFF ? 0xFFFFFF : d));
}

inline bool Compare(DWORD func, uint32_t value, uint32_t reference) {
    switch (func) {
        case D3DCMP_NEVER: return false;
        case D3DCMP_LESS: return value < reference;
        case D3DCMP_EQUAL: return value == reference;
        case D3DCMP_LESSEQUAL: return value <= reference;
        case D3DCMP_GREATER: return value > reference;
        case D3DCMP_NOTEQUAL: return value != reference;
        case D3DCMP_GREATEREQUAL: return value >= reference;
        default: return true;  // D3DCMP_ALWAYS
    }
}

}  // namespace d3d9impl
