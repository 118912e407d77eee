// D3DX vector functions: two, three and four components, row vectors (v' = v * M).
#include <cmath>
#include <cstring>
#include <type_traits>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "d3dx9math.h"

namespace {

// Element i of an array whose elements lie `stride` bytes apart.
template <typename T>
T* At(T* base, UINT stride, UINT i) {
    using Byte = std::conditional_t<std::is_const_v<T>, const BYTE, BYTE>;
    // The stride is in bytes and is widened to size_t before multiplying; the byte type keeps the
    // constness of T, so const arrays stay const.
    return reinterpret_cast<T*>(reinterpret_cast<Byte*>(base) + static_cast<size_t>(stride) * i);
}

// The four Hermite basis weights at s.
struct HermiteWeights {
    float v1, t1, v2, t2;
    // At s = 0 the weights are (1,0,0,0) and at s = 1 they are (0,0,1,0), so the curve starts at
    // v1 and ends at v2; at s = 0.5 they are 0.5, 0.125, 0.5 and -0.125.
    explicit HermiteWeights(float s) {
        float s2 = s * s, s3 = s2 * s;
        v1 = 2 * s3 - 3 * s2 + 1;
        t1 = s3 - 2 * s2 + s;
        v2 = -2 * s3 + 3 * s2;
        t2 = s3 - s2;
    }
};

// V needs only V * float and V + V, so one template serves the two-, three- and four-component
// vectors.
template <typename V>
V Hermite(const V& v1, const V& t1, const V& v2, const V& t2, float s) {
    HermiteWeights h(s);
    return v1 * h.v1 + t1 * h.t1 + v2 * h.v2 + t2 * h.t2;
}

// Catmull-Rom is the Hermite curve through v1 and v2 with tangents (v2 - v0)/2 and (v3 - v1)/2.
template <typename V>
V CatmullRom(const V& v0, const V& v1, const V& v2, const V& v3, float s) {
    return Hermite(v1, (v2 - v0) * 0.5f, v2, (v3 - v1) * 0.5f, s);
}

// f = g = 0 gives v1, f = 1 with g = 0 gives v2, and f = 0 with g = 1 gives v3; f and g are not
// limited to the triangle.
template <typename V>
V BaryCentric(const V& v1, const V& v2, const V& v3, float f, float g) {
    return v1 + (v2 - v1) * f + (v3 - v1) * g;
}

// Component j of the result is the dot product of the row vector v with column j of m.
D3DXVECTOR4 Row4(const D3DXVECTOR4& v, const D3DXMATRIX& m) {
    return D3DXVECTOR4(v.x * m._11 + v.y * m._21 + v.z * m._31 + v.w * m._41,
                       v.x * m._12 + v.y * m._22 + v.z * m._32 + v.w * m._42,
                       v.x * m._13 + v.y * m._23 + v.z * m._33 + v.w * m._43,
                       v.x * m._14 + v.y * m._24 + v.z * m._34 + v.w * m._44);
}

}  // namespace

// ---- Two components ----------------------------------------------------------
float D3DXVec2Length(const D3DXVECTOR2* v) { return std::sqrt(D3DXVec2LengthSq(v)); }

// A zero vector is returned as zero instead of being divided by a zero length.
D3DXVECTOR2* D3DXVec2Normalize(D3DXVECTOR2* out, const D3DXVECTOR2* v) {
    float length = D3DXVec2Length(v);
    *out = length == 0.0f ? D3DXVECTOR2(0, 0) : *v / length;
    return out;
}

D3DXVECTOR2* D3DXVec2Hermite(D3DXVECTOR2* out, const D3DXVECTOR2* v1, const D3DXVECTOR2* t1, const D3DXVECTOR2* v2,
                             const D3DXVECTOR2* t2, float s) {
    *out = Hermite(*v1, *t1, *v2, *t2, s);
    return out;
}

D3DXVECTOR2* D3DXVec2CatmullRom(D3DXVECTOR2* out, const D3DXVECTOR2* v0, const D3DXVECTOR2* v1,
                                const D3DXVECTOR2* v2, const D3DXVECTOR2* v3, float s) {
    *out = CatmullRom(*v0, *v1, *v2, *v3, s);
    return out;
}

D3DXVECTOR2* D3DXVec2BaryCentric(D3DXVECTOR2* out, const D3DXVECTOR2* v1, const D3DXVECTOR2* v2,
                                 const D3DXVECTOR2* v3, float f, float g) {
    *out = BaryCentric(*v1, *v2, *v3, f, g);
    return out;
}

// The point is taken as (x, y, 0, 1), so the translation row applies; the four-component result is
// returned without dividing by w.
D3DXVECTOR4* D3DXVec2Transform(D3DXVECTOR4* out, const D3DXVECTOR2* v, const D3DXMATRIX* m) {
    *out = Row4(D3DXVECTOR4(v->x, v->y, 0, 1), *m);
    return out;
}

D3DXVECTOR2* D3DXVec2TransformCoord(D3DXVECTOR2* out, const D3DXVECTOR2* v, const D3DXMATRIX* m) {
    // z is 0, so the matrix's third row does not contribute.
    float x = v->x * m->_11 + v->y * m->_21 + m->_41;
    float y = v->x * m->_12 + v->y * m->_22 + m->_42;
    float w = v->x * m->_14 + v->y * m->_24 + m->_44;
    // An affine matrix keeps w at 1; skip the division then so results stay exact.
    if (w != 1.0f && w != 0.0f) {
        x /= w;
        y /= w;
    }
    out->x = x;
    out->y = y;
    return out;
}

// Uses only the upper 2×2 block: translation and w are ignored, and the result is not
// renormalized.
D3DXVECTOR2* D3DXVec2TransformNormal(D3DXVECTOR2* out, const D3DXVECTOR2* v, const D3DXMATRIX* m) {
    *out = D3DXVECTOR2(v->x * m->_11 + v->y * m->_21, v->x * m->_12 + v->y * m->_22);
    return out;
}

// The array forms apply the single-vector function to element i at byte offset stride · i; n of 0
// writes nothing and returns out.
D3DXVECTOR4* D3DXVec2TransformArray(D3DXVECTOR4* out, UINT outStride, const D3DXVECTOR2* v, UINT vStride,
                                    const D3DXMATRIX* m, UINT n) {
    for (UINT i = 0; i < n; ++i) D3DXVec2Transform(At(out, outStride, i), At(v, vStride, i), m);
    return out;
}

D3DXVECTOR2* D3DXVec2TransformCoordArray(D3DXVECTOR2* out, UINT outStride, const D3DXVECTOR2* v, UINT vStride,
                                         const D3DXMATRIX* m, UINT n) {
    for (UINT i = 0; i < n; ++i) D3DXVec2TransformCoord(At(out, outStride, i), At(v, vStride, i), m);
    return out;
}

D3DXVECTOR2* D3DXVec2TransformNormalArray(D3DXVECTOR2* out, UINT outStride, const D3DXVECTOR2* v, UINT vStride,
                                          const D3DXMATRIX* m, UINT n) {
    for (UINT i = 0; i < n; ++i) D3DXVec2TransformNormal(At(out, outStride, i), At(v, vStride, i), m);
    return out;
}

// ---- Three components --------------------------------------------------------
float D3DXVec3Length(const D3DXVECTOR3* v) { return std::sqrt(D3DXVec3Dot(v, v)); }

D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
    float length = D3DXVec3Length(v);
    *out = length == 0.0f ? D3DXVECTOR3(0, 0, 0) : *v / length;
    return out;
}

D3DXVECTOR3* D3DXVec3Hermite(D3DXVECTOR3* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* t1, const D3DXVECTOR3* v2,
                             const D3DXVECTOR3* t2, float s) {
    *out = Hermite(*v1, *t1, *v2, *t2, s);
    return out;
}

D3DXVECTOR3* D3DXVec3CatmullRom(D3DXVECTOR3* out, const D3DXVECTOR3* v0, const D3DXVECTOR3* v1,
                                const D3DXVECTOR3* v2, const D3DXVECTOR3* v3, float s) {
    *out = CatmullRom(*v0, *v1, *v2, *v3, s);
    return out;
}

D3DXVECTOR3* D3DXVec3BaryCentric(D3DXVECTOR3* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2,
                                 const D3DXVECTOR3* v3, float f, float g) {
    *out = BaryCentric(*v1, *v2, *v3, f, g);
    return out;
}

D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    *out = Row4(D3DXVECTOR4(v->x, v->y, v->z, 1), *m);
    return out;
}

// Same as the two-component form with z included: w of 1 or 0 skips the division.
D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    float x = v->x * m->_11 + v->y * m->_21 + v->z * m->_31 + m->_41;
    float y = v->x * m->_12 + v->y * m->_22 + v->z * m->_32 + m->_42;
    float z = v->x * m->_13 + v->y * m->_23 + v->z * m->_33 + m->_43;
    float w = v->x * m->_14 + v->y * m->_24 + v->z * m->_34 + m->_44;
    if (w != 1.0f && w != 0.0f) {
        x /= w;
        y /= w;
        z /= w;
    }
    *out = D3DXVECTOR3(x, y, z);
    return out;
}

// Uses only the upper 3×3 block, with no translation, no division and no renormalization of the
// result.
D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    *out = D3DXVECTOR3(v->x * m->_11 + v->y * m->_21 + v->z * m->_31,
                       v->x * m->_12 + v->y * m->_22 + v->z * m->_32,
                       v->x * m->_13 + v->y * m->_23 + v->z * m->_33);
    return out;
}

D3DXVECTOR4* D3DXVec3TransformArray(D3DXVECTOR4* out, UINT outStride, const D3DXVECTOR3* v, UINT vStride,
                                    const D3DXMATRIX* m, UINT n) {
    for (UINT i = 0; i < n; ++i) D3DXVec3Transform(At(out, outStride, i), At(v, vStride, i), m);
    return out;
}

#if defined(__SSE__)
namespace {

// Four vectors at once, one per lane, with the scalar form's operations in
// its order (products summed left to right, the division where w is neither
// 1 nor 0), so that every result is the same to the bit.
void TransformCoordFour(D3DXVECTOR3* out, UINT outStride, const D3DXVECTOR3* v, UINT vStride, const D3DXMATRIX& m) {
    const D3DXVECTOR3* p[4] = {At(v, vStride, 0), At(v, vStride, 1), At(v, vStride, 2), At(v, vStride, 3)};
    // _mm_set_ps takes its lanes highest first, so vector p[0] lands in lane 0.
    __m128 x = _mm_set_ps(p[3]->x, p[2]->x, p[1]->x, p[0]->x);
    __m128 y = _mm_set_ps(p[3]->y, p[2]->y, p[1]->y, p[0]->y);
    __m128 z = _mm_set_ps(p[3]->z, p[2]->z, p[1]->z, p[0]->z);
    // Builds result column j as ((x·m0j + y·m1j) + z·m2j) + m3j, the same grouping as the scalar
    // sums.
    auto column = [&](int j) {
        __m128 r = _mm_add_ps(_mm_mul_ps(x, _mm_set1_ps(m.m[0][j])), _mm_mul_ps(y, _mm_set1_ps(m.m[1][j])));
        r = _mm_add_ps(r, _mm_mul_ps(z, _mm_set1_ps(m.m[2][j])));
        return _mm_add_ps(r, _mm_set1_ps(m.m[3][j]));
    };
    __m128 rx = column(0), ry = column(1), rz = column(2), rw = column(3);
    // Lanes whose w is 1 or 0 keep their sums; the rest are divided.
    __m128 keep = _mm_or_ps(_mm_cmpeq_ps(rw, _mm_set1_ps(1.0f)), _mm_cmpeq_ps(rw, _mm_setzero_ps()));
    // Lanes to keep divide by 1.0, which returns the sum unchanged, so the one division handles
    // both cases.
    __m128 divisor = _mm_or_ps(_mm_and_ps(keep, _mm_set1_ps(1.0f)), _mm_andnot_ps(keep, rw));
    // The arrays are 16-byte aligned because _mm_store_ps requires it.
    alignas(16) float ox[4], oy[4], oz[4];
    _mm_store_ps(ox, _mm_div_ps(rx, divisor));
    _mm_store_ps(oy, _mm_div_ps(ry, divisor));
    _mm_store_ps(oz, _mm_div_ps(rz, divisor));
    for (UINT i = 0; i < 4; ++i) *At(out, outStride, i) = D3DXVECTOR3(ox[i], oy[i], oz[i]);
}

}  // namespace
#endif

D3DXVECTOR3* D3DXVec3TransformCoordArray(D3DXVECTOR3* out, UINT outStride, const D3DXVECTOR3* v, UINT vStride,
                                         const D3DXMATRIX* m, UINT n) {
    // The matrix is copied once so that the loop need not reload it through a
    // pointer that may alias the output.
    const D3DXMATRIX k = *m;
    // i carries over from the four-wide loop to the scalar one: for n = 10 the vector path does
    // 0–3 and 4–7 and the scalar loop does 8 and 9.
    UINT i = 0;
#if defined(__SSE__)
    // i + 4 <= n is used instead of i < n - 4, which would wrap for n below 4.
    for (; i + 4 <= n; i += 4) TransformCoordFour(At(out, outStride, i), outStride, At(v, vStride, i), vStride, k);
#endif
    for (; i < n; ++i) D3DXVec3TransformCoord(At(out, outStride, i), At(v, vStride, i), &k);
    return out;
}

D3DXVECTOR3* D3DXVec3TransformNormalArray(D3DXVECTOR3* out, UINT outStride, const D3DXVECTOR3* v, UINT vStride,
                                          const D3DXMATRIX* m, UINT n) {
    const D3DXMATRIX k = *m;
    for (UINT i = 0; i < n; ++i) D3DXVec3TransformNormal(At(out, outStride, i), At(v, vStride, i), &k);
    return out;
}

namespace {

// world * view * projection, null matrices standing for the identity.
D3DXMATRIX Combined(const D3DXMATRIX* projection, const D3DXMATRIX* view, const D3DXMATRIX* world) {
    // The matrix starts as the identity so that a null world leaves it so; view and then
    // projection are multiplied on the right, giving world · view · projection for row vectors.
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    if (world) m = *world;
    if (view) D3DXMatrixMultiply(&m, &m, view);
    if (projection) D3DXMatrixMultiply(&m, &m, projection);
    return m;
}

}  // namespace

// After the divide x and y run from -1 to 1 and z from 0 to 1; the viewport maps them to pixels,
// with y flipped so +1 is the top edge: X = 0, Width = 800 and x = 0 give 400. A null viewport
// returns the divided coordinates unmapped.
D3DXVECTOR3* D3DXVec3Project(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DVIEWPORT9* viewport,
                             const D3DXMATRIX* projection, const D3DXMATRIX* view, const D3DXMATRIX* world) {
    D3DXMATRIX m = Combined(projection, view, world);
    D3DXVECTOR3 p;
    D3DXVec3TransformCoord(&p, v, &m);
    if (viewport) {
        p.x = static_cast<float>(viewport->X) + (1.0f + p.x) * static_cast<float>(viewport->Width) / 2.0f;
        p.y = static_cast<float>(viewport->Y) + (1.0f - p.y) * static_cast<float>(viewport->Height) / 2.0f;
        p.z = viewport->MinZ + p.z * (viewport->MaxZ - viewport->MinZ);
    }
    *out = p;
    return out;
}

// Undoes D3DXVec3Project: the viewport mapping is reversed first, then the inverse of the combined
// matrix is applied with the same w division.
D3DXVECTOR3* D3DXVec3Unproject(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DVIEWPORT9* viewport,
                               const D3DXMATRIX* projection, const D3DXMATRIX* view, const D3DXMATRIX* world) {
    D3DXMATRIX m = Combined(projection, view, world);
    // The inverse is computed in place and the determinant is not requested; a singular matrix
    // returns nullptr with out untouched.
    if (!D3DXMatrixInverse(&m, nullptr, &m)) return nullptr;
    D3DXVECTOR3 p = *v;
    if (viewport) {
        p.x = 2.0f * (p.x - static_cast<float>(viewport->X)) / static_cast<float>(viewport->Width) - 1.0f;
        p.y = 1.0f - 2.0f * (p.y - static_cast<float>(viewport->Y)) / static_cast<float>(viewport->Height);
        p.z = (p.z - viewport->MinZ) / (viewport->MaxZ - viewport->MinZ);
    }
    D3DXVec3TransformCoord(out, &p, &m);
    return out;
}

D3DXVECTOR3* D3DXVec3ProjectArray(D3DXVECTOR3* out, UINT outStride, const D3DXVECTOR3* v, UINT vStride,
                                  const D3DVIEWPORT9* viewport, const D3DXMATRIX* projection,
                                  const D3DXMATRIX* view, const D3DXMATRIX* world, UINT n) {
    for (UINT i = 0; i < n; ++i)
        D3DXVec3Project(At(out, outStride, i), At(v, vStride, i), viewport, projection, view, world);
    return out;
}

// The first failure returns nullptr; since every element uses the same matrix, a singular one
// fails at element 0 before anything is written, while n of 0 still returns out.
D3DXVECTOR3* D3DXVec3UnprojectArray(D3DXVECTOR3* out, UINT outStride, const D3DXVECTOR3* v, UINT vStride,
                                    const D3DVIEWPORT9* viewport, const D3DXMATRIX* projection,
                                    const D3DXMATRIX* view, const D3DXMATRIX* world, UINT n) {
    for (UINT i = 0; i < n; ++i)
        if (!D3DXVec3Unproject(At(out, outStride, i), At(v, vStride, i), viewport, projection, view, world))
            return nullptr;
    return out;
}

// ---- Four components ---------------------------------------------------------
float D3DXVec4Length(const D3DXVECTOR4* v) { return std::sqrt(D3DXVec4LengthSq(v)); }

D3DXVECTOR4* D3DXVec4Normalize(D3DXVECTOR4* out, const D3DXVECTOR4* v) {
    float length = D3DXVec4Length(v);
    *out = length == 0.0f ? D3DXVECTOR4(0, 0, 0, 0) : *v / length;
    return out;
}

// Returns a vector orthogonal to v1, v2 and v3, expanded as a 4×4 determinant; v1 = (1,0,0,0), v2
// = (0,1,0,0) and v3 = (0,0,1,0) give d = 1 with the other minors 0, so the result is (0,0,0,-1).
D3DXVECTOR4* D3DXVec4Cross(D3DXVECTOR4* out, const D3DXVECTOR4* v1, const D3DXVECTOR4* v2, const D3DXVECTOR4* v3) {
    // 2×2 minors of the rows v2, v3, then cofactors along the row of v1.
    float a = v2->x * v3->y - v2->y * v3->x, b = v2->x * v3->z - v2->z * v3->x;
    float c = v2->x * v3->w - v2->w * v3->x, d = v2->y * v3->z - v2->z * v3->y;
    float e = v2->y * v3->w - v2->w * v3->y, f = v2->z * v3->w - v2->w * v3->z;
    *out = D3DXVECTOR4(v1->y * f - v1->z * e + v1->w * d, -(v1->x * f - v1->z * c + v1->w * b),
                       v1->x * e - v1->y * c + v1->w * a, -(v1->x * d - v1->y * b + v1->z * a));
    return out;
}

D3DXVECTOR4* D3DXVec4Hermite(D3DXVECTOR4* out, const D3DXVECTOR4* v1, const D3DXVECTOR4* t1, const D3DXVECTOR4* v2,
                             const D3DXVECTOR4* t2, float s) {
    *out = Hermite(*v1, *t1, *v2, *t2, s);
    return out;
}

D3DXVECTOR4* D3DXVec4CatmullRom(D3DXVECTOR4* out, const D3DXVECTOR4* v0, const D3DXVECTOR4* v1,
                                const D3DXVECTOR4* v2, const D3DXVECTOR4* v3, float s) {
    *out = CatmullRom(*v0, *v1, *v2, *v3, s);
    return out;
}

D3DXVECTOR4* D3DXVec4BaryCentric(D3DXVECTOR4* out, const D3DXVECTOR4* v1, const D3DXVECTOR4* v2,
                                 const D3DXVECTOR4* v3, float f, float g) {
    *out = BaryCentric(*v1, *v2, *v3, f, g);
    return out;
}

D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DXMATRIX* m) {
    *out = Row4(*v, *m);
    return out;
}

// Each element is transformed as a full four-component vector, with no division by w.
D3DXVECTOR4* D3DXVec4TransformArray(D3DXVECTOR4* out, UINT outStride, const D3DXVECTOR4* v, UINT vStride,
                                    const D3DXMATRIX* m, UINT n) {
    for (UINT i = 0; i < n; ++i) D3DXVec4Transform(At(out, outStride, i), At(v, vStride, i), m);
    return out;
}
