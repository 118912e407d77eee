// D3DX planes (a x + b y + c z + d = 0), colours and the remaining helpers.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "d3dx9math.h"

// Builds the plane whose normal is copied as given and whose d is chosen so that every point p on
// it gives a·x + b·y + c·z + d = 0, so d = -point·normal; for point (0,0,5) and normal (0,0,1) the
// plane is (0,0,1,-5), the plane z = 5.
D3DXPLANE* D3DXPlaneFromPointNormal(D3DXPLANE* out, const D3DXVECTOR3* point, const D3DXVECTOR3* normal) {
    *out = D3DXPLANE(normal->x, normal->y, normal->z, -D3DXVec3Dot(point, normal));
    return out;
}

// The normal is the cross product of the edges v2 - v1 and v3 - v1, so the winding order of the
// three points decides which side it faces; collinear or coincident points give a zero cross
// product, which D3DXVec3Normalize keeps at zero, so the plane comes out all zero.
D3DXPLANE* D3DXPlaneFromPoints(D3DXPLANE* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2,
                               const D3DXVECTOR3* v3) {
    D3DXVECTOR3 e1 = *v2 - *v1, e2 = *v3 - *v1, normal;
    D3DXVec3Cross(&normal, &e1, &e2);
    D3DXVec3Normalize(&normal, &normal);
    return D3DXPlaneFromPointNormal(out, v1, &normal);
}

// All four coefficients are divided by the length of (a, b, c), so d becomes a signed distance:
// (0,0,2,-10) becomes (0,0,1,-5); a zero normal yields the all-zero plane instead of a division by
// zero.
D3DXPLANE* D3DXPlaneNormalize(D3DXPLANE* out, const D3DXPLANE* p) {
    float length = std::sqrt(p->a * p->a + p->b * p->b + p->c * p->c);
    *out = length == 0.0f ? D3DXPLANE(0, 0, 0, 0) : *p / length;
    return out;
}

// Solves a·(v1 + t·direction) + d = 0 for t along the line through v1 and v2, with t not clamped,
// so the point may lie outside the segment; for plane (0,0,1,-5), v1 = (0,0,0) and v2 = (0,0,10),
// along is 10, t = 5/10 = 0.5 and out = (0,0,5).
D3DXVECTOR3* D3DXPlaneIntersectLine(D3DXVECTOR3* out, const D3DXPLANE* p, const D3DXVECTOR3* v1,
                                    const D3DXVECTOR3* v2) {
    D3DXVECTOR3 direction = *v2 - *v1;
    float along = D3DXPlaneDotNormal(p, &direction);
    // A line parallel to the plane has no single intersection: nullptr is returned and out is left
    // untouched.
    if (along == 0.0f) return nullptr;
    float t = -D3DXPlaneDotCoord(p, v1) / along;
    *out = *v1 + direction * t;
    return out;
}

// Treats (a, b, c, d) as a row vector multiplied by m; the result is not normalized afterwards.
D3DXPLANE* D3DXPlaneTransform(D3DXPLANE* out, const D3DXPLANE* p, const D3DXMATRIX* m) {
    // Every read comes from the copy, so out may be the same plane as p.
    D3DXPLANE q = *p;
    *out = D3DXPLANE(q.a * m->_11 + q.b * m->_21 + q.c * m->_31 + q.d * m->_41,
                     q.a * m->_12 + q.b * m->_22 + q.c * m->_32 + q.d * m->_42,
                     q.a * m->_13 + q.b * m->_23 + q.c * m->_33 + q.d * m->_43,
                     q.a * m->_14 + q.b * m->_24 + q.c * m->_34 + q.d * m->_44);
    return out;
}

// Strides are in bytes, so planes may sit inside larger records; the stride times i is widened to
// size_t before the multiply, and n of 0 writes nothing and returns out.
D3DXPLANE* D3DXPlaneTransformArray(D3DXPLANE* out, UINT outStride, const D3DXPLANE* p, UINT pStride,
                                   const D3DXMATRIX* m, UINT n) {
    for (UINT i = 0; i < n; ++i)
        D3DXPlaneTransform(reinterpret_cast<D3DXPLANE*>(reinterpret_cast<BYTE*>(out) + size_t{outStride} * i),
                           reinterpret_cast<const D3DXPLANE*>(reinterpret_cast<const BYTE*>(p) + size_t{pStride} * i),
                           m);
    return out;
}

// ---- Colours -------------------------------------------------------------------
D3DXCOLOR* D3DXColorAdjustSaturation(D3DXCOLOR* out, const D3DXCOLOR* c, float s) {
    // The three grey weights sum to 1, so s = 0 gives grey, s = 1 the input and s > 1 pushes
    // channels further apart, with no clamping and alpha kept; for (1,0,0) and s = 0.5, grey is
    // 0.2125, r becomes 0.60625 and g and b become 0.10625.
    float grey = c->r * 0.2125f + c->g * 0.7154f + c->b * 0.0721f;
    *out = D3DXCOLOR(grey + s * (c->r - grey), grey + s * (c->g - grey), grey + s * (c->b - grey), c->a);
    return out;
}

D3DXCOLOR* D3DXColorAdjustContrast(D3DXCOLOR* out, const D3DXCOLOR* c, float s) {
    *out = D3DXCOLOR(0.5f + s * (c->r - 0.5f), 0.5f + s * (c->g - 0.5f), 0.5f + s * (c->b - 0.5f), c->a);
    return out;
}

// ---- Fresnel term --------------------------------------------------------------
float D3DXFresnelTerm(float cosTheta, float refractionIndex) {
    // For cosTheta 1 and refractionIndex 1.5: g = 1.5, ratio = 0.2, a = b = 1.5, so the result is
    // 0.5 · 0.04 · 2 = 0.04.
    float c = cosTheta;
    float g = std::sqrt(refractionIndex * refractionIndex + c * c - 1.0f);
    float ratio = (g - c) / (g + c);
    float a = c * (g + c) - 1.0f, b = c * (g - c) + 1.0f;
    return 0.5f * ratio * ratio * ((a * a) / (b * b) + 1.0f);
}

// ---- Half floats (sign, 5 exponent bits biased by 15, 10 mantissa bits) --------
namespace {

WORD HalfFromFloat(float f) {
    uint32_t bits;
    // memcpy reads the float's bit pattern without breaking aliasing rules.
    std::memcpy(&bits, &f, 4);
    WORD sign = static_cast<WORD>((bits >> 16) & 0x8000);
    uint32_t magnitude = bits & 0x7FFFFFFF;
    if (magnitude >= 0x7F800000)  // infinity or NaN (a NaN keeps a mantissa bit)
        return sign | 0x7C00 | (magnitude > 0x7F800000 ? 0x200 : 0);
    // 0x477FF000 is 65520, midway between the largest half 65504 and 65536; ties go to even, so it
    // and everything above become infinity.
    if (magnitude >= 0x477FF000)  // rounds to 65536 or more
        return sign | 0x7C00;
    // 0x33000000 is 2^-25, half the smallest denormal 2^-24; that exact tie rounds to even, which
    // is zero, so the test starts just above it.
    if (magnitude < 0x33000001)  // below half the smallest denormal: zero
        return sign;
    int exponent = static_cast<int>(magnitude >> 23) - 127;
    // Restores the implicit leading 1 at bit 23, so the mantissa has 24 significant bits.
    uint32_t mantissa = (magnitude & 0x7FFFFF) | 0x800000;
    // Bits to drop: 13 for normal halves, more for denormals (exponent below -14).
    int shift = exponent < -14 ? 13 + (-14 - exponent) : 13;
    uint32_t kept = mantissa >> shift;
    uint32_t rest = mantissa & ((1u << shift) - 1), halfway = 1u << (shift - 1);
    // For 1.0f the exponent is 0, kept is 0x400 and rest is 0, so the return below gives (14 <<
    // 10) + 0x400 = 0x3C00.
    if (rest > halfway || (rest == halfway && (kept & 1))) ++kept;  // to nearest, ties to even
    if (exponent < -14) return sign | static_cast<WORD>(kept);       // a carry into bit 10 makes the smallest normal
    // kept holds the implicit bit at 10; a carry to bit 11 moves into the exponent by itself.
    return sign | static_cast<WORD>((static_cast<uint32_t>(exponent + 14) << 10) + kept);
}

float FloatFromHalf(WORD h) {
    uint32_t sign = static_cast<uint32_t>(h & 0x8000) << 16;
    uint32_t exponent = (h >> 10) & 0x1F, mantissa = h & 0x3FF;
    uint32_t bits;
    if (exponent == 0x1F) {
        bits = sign | 0x7F800000 | (mantissa << 13);
    } else if (exponent == 0) {
        // A denormal half is the mantissa times 2^-24, which a float holds exactly; a zero
        // mantissa gives zero, and the OR below then makes it +0 or -0.
        float value = std::ldexp(static_cast<float>(mantissa), -24);
        std::memcpy(&bits, &value, 4);
        bits |= sign;
    } else {
        // The exponent bias moves from 15 to 127 by adding 112, and the 10 mantissa bits move to
        // the top of the float's 23; 0x3C00 gives exponent 127 and so 1.0f.
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
    }
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

}  // namespace

D3DXFLOAT16::D3DXFLOAT16(float f) : value(HalfFromFloat(f)) {}

D3DXFLOAT16::operator float() const { return FloatFromHalf(value); }

bool D3DXFLOAT16::operator==(const D3DXFLOAT16& h) const {
    // Compared as numbers: +0 equals -0, a NaN equals nothing.
    return static_cast<float>(*this) == static_cast<float>(h);
}

// Each element is rounded on its own by HalfFromFloat, and n of 0 writes nothing.
D3DXFLOAT16* D3DXFloat32To16Array(D3DXFLOAT16* out, const float* in, UINT n) {
    for (UINT i = 0; i < n; ++i) out[i].value = HalfFromFloat(in[i]);
    return out;
}

float* D3DXFloat16To32Array(float* out, const D3DXFLOAT16* in, UINT n) {
    for (UINT i = 0; i < n; ++i) out[i] = FloatFromHalf(in[i].value);
    return out;
}
