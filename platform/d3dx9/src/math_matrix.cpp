// D3DX matrix functions: row vectors (p' = p * M), so the transform applied
// first stands leftmost in a product and translation is the fourth row.
#include <cmath>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "d3dx9math.h"

namespace {

// Builds an affine matrix whose first three rows are the basis vectors x, y, z (w = 0) and whose
// fourth row is the translation t (w = 1).
D3DXMATRIX Rows3(const D3DXVECTOR3& x, const D3DXVECTOR3& y, const D3DXVECTOR3& z, const D3DXVECTOR3& t) {
    return D3DXMATRIX(x.x, x.y, x.z, 0, y.x, y.y, y.z, 0, z.x, z.y, z.z, 0, t.x, t.y, t.z, 1);
}

// The six 2×2 minors of rows r0, r1 (columns ij) that cofactor expansions share.
struct Minors {
    float m01, m02, m03, m12, m13, m23;
    // Each mij is r0[i]*r1[j] - r0[j]*r1[i], the determinant of columns i and j of the two rows.
    // The determinant and the inverse compute six of these for rows 0–1 and six for rows 2–3, and
    // build every larger term from them.
    Minors(const float* r0, const float* r1)
        : m01(r0[0] * r1[1] - r0[1] * r1[0]), m02(r0[0] * r1[2] - r0[2] * r1[0]),
          m03(r0[0] * r1[3] - r0[3] * r1[0]), m12(r0[1] * r1[2] - r0[2] * r1[1]),
          m13(r0[1] * r1[3] - r0[3] * r1[1]), m23(r0[2] * r1[3] - r0[3] * r1[2]) {}
};

}  // namespace

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out) {
    *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return out;
}

// Exact comparison, so an entry off by one rounding step already gives FALSE.
BOOL D3DXMatrixIsIdentity(const D3DXMATRIX* m) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (m->m[i][j] != (i == j ? 1.0f : 0.0f)) return FALSE;
    return TRUE;
}

// The result is held in registers or a local before anything is written, so out may be the same
// matrix as m1 or m2; operator*= relies on this.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* m1, const D3DXMATRIX* m2) {
#if defined(__SSE__)
    // Row i of the product is the sum of m2's rows weighted by row i of m1, in
    // the same order of additions as the scalar form, so the results are identical.
    __m128 b0 = _mm_loadu_ps(m2->m[0]), b1 = _mm_loadu_ps(m2->m[1]);
    __m128 b2 = _mm_loadu_ps(m2->m[2]), b3 = _mm_loadu_ps(m2->m[3]);
    __m128 rows[4];
    for (int i = 0; i < 4; ++i) {
        const float* a = m1->m[i];
        __m128 r = _mm_mul_ps(_mm_set1_ps(a[0]), b0);
        r = _mm_add_ps(r, _mm_mul_ps(_mm_set1_ps(a[1]), b1));
        r = _mm_add_ps(r, _mm_mul_ps(_mm_set1_ps(a[2]), b2));
        rows[i] = _mm_add_ps(r, _mm_mul_ps(_mm_set1_ps(a[3]), b3));
    }
    // Stores happen only after all four rows are computed, which keeps an out that aliases m1 from
    // being overwritten while it is still being read.
    for (int i = 0; i < 4; ++i) _mm_storeu_ps(out->m[i], rows[i]);
#else
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = m1->m[i][0] * m2->m[0][j] + m1->m[i][1] * m2->m[1][j] + m1->m[i][2] * m2->m[2][j] +
                        m1->m[i][3] * m2->m[3][j];
    *out = r;
#endif
    return out;
}

// Goes through a temporary, so out may equal m; writing directly would read already swapped
// entries.
D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m) {
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = m->m[j][i];
    *out = r;
    return out;
}

D3DXMATRIX* D3DXMatrixMultiplyTranspose(D3DXMATRIX* out, const D3DXMATRIX* m1, const D3DXMATRIX* m2) {
    D3DXMATRIX r;
    D3DXMatrixMultiply(&r, m1, m2);
    return D3DXMatrixTranspose(out, &r);
}

// Pairs each top minor with its complementary bottom minor, with alternating signs. For example,
// for diag(2, 3, 4, 5), top.m01 = 6 and bottom.m23 = 20, and every other pairing holds a zero,
// giving 120.
float D3DXMatrixDeterminant(const D3DXMATRIX* m) {
    Minors top(m->m[0], m->m[1]), bottom(m->m[2], m->m[3]);
    // Laplace expansion by the complementary 2×2 minors of the top and bottom row pairs.
    return top.m01 * bottom.m23 - top.m02 * bottom.m13 + top.m03 * bottom.m12 + top.m12 * bottom.m03 -
           top.m13 * bottom.m02 + top.m23 * bottom.m01;
}

D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m) {
    const float(*a)[4] = m->m;
    Minors s(a[0], a[1]), c(a[2], a[3]);
    float det = s.m01 * c.m23 - s.m02 * c.m13 + s.m03 * c.m12 + s.m12 * c.m03 - s.m13 * c.m02 + s.m23 * c.m01;
    // The determinant is reported even when the inversion then fails.
    if (determinant) *determinant = det;
    // A singular or overflowed matrix returns nullptr and leaves out unwritten.
    if (det == 0.0f || !std::isfinite(det)) return nullptr;
    // One reciprocal scales all sixteen cofactors.
    float k = 1.0f / det;
    // The adjugate (transposed cofactors), each 3×3 cofactor from the shared 2×2 minors.
    D3DXMATRIX r;
    // Entry (i, j) is the cofactor of element (j, i). Rows 0–1 of the result use the bottom minors
    // c with an element of row 0 or 1, and rows 2–3 use the top minors s with an element of row 2
    // or 3.
    r._11 = (a[1][1] * c.m23 - a[1][2] * c.m13 + a[1][3] * c.m12) * k;
    r._12 = (-a[0][1] * c.m23 + a[0][2] * c.m13 - a[0][3] * c.m12) * k;
    r._13 = (a[3][1] * s.m23 - a[3][2] * s.m13 + a[3][3] * s.m12) * k;
    r._14 = (-a[2][1] * s.m23 + a[2][2] * s.m13 - a[2][3] * s.m12) * k;
    r._21 = (-a[1][0] * c.m23 + a[1][2] * c.m03 - a[1][3] * c.m02) * k;
    r._22 = (a[0][0] * c.m23 - a[0][2] * c.m03 + a[0][3] * c.m02) * k;
    r._23 = (-a[3][0] * s.m23 + a[3][2] * s.m03 - a[3][3] * s.m02) * k;
    r._24 = (a[2][0] * s.m23 - a[2][2] * s.m03 + a[2][3] * s.m02) * k;
    r._31 = (a[1][0] * c.m13 - a[1][1] * c.m03 + a[1][3] * c.m01) * k;
    r._32 = (-a[0][0] * c.m13 + a[0][1] * c.m03 - a[0][3] * c.m01) * k;
    r._33 = (a[3][0] * s.m13 - a[3][1] * s.m03 + a[3][3] * s.m01) * k;
    r._34 = (-a[2][0] * s.m13 + a[2][1] * s.m03 - a[2][3] * s.m01) * k;
    r._41 = (-a[1][0] * c.m12 + a[1][1] * c.m02 - a[1][2] * c.m01) * k;
    r._42 = (a[0][0] * c.m12 - a[0][1] * c.m02 + a[0][2] * c.m01) * k;
    r._43 = (-a[3][0] * s.m12 + a[3][1] * s.m02 - a[3][2] * s.m01) * k;
    r._44 = (a[2][0] * s.m12 - a[2][1] * s.m02 + a[2][2] * s.m01) * k;
    *out = r;
    return out;
}

HRESULT D3DXMatrixDecompose(D3DXVECTOR3* outScale, D3DXQUATERNION* outRotation, D3DXVECTOR3* outTranslation,
                            const D3DXMATRIX* m) {
    // On any null argument, nothing is written.
    if (!outScale || !outRotation || !outTranslation || !m) return D3DERR_INVALIDCALL;
    D3DXVECTOR3 rows[3] = {{m->_11, m->_12, m->_13}, {m->_21, m->_22, m->_23}, {m->_31, m->_32, m->_33}};
    // Each basis row's length is that axis's scale. For example, a first row of (0, 2, 0) gives
    // scale.x = 2.
    D3DXVECTOR3 scale(D3DXVec3Length(&rows[0]), D3DXVec3Length(&rows[1]), D3DXVec3Length(&rows[2]));
    // A zero scale is rejected before the divisions below, leaving all outputs untouched.
    if (scale.x == 0.0f || scale.y == 0.0f || scale.z == 0.0f) return D3DERR_INVALIDCALL;
    // Dividing each row by its length leaves unit rows, so the (0, 2, 0) row becomes (0, 1, 0),
    // and the quaternion is read from this scale-free 3×3 part.
    D3DXMATRIX rotation = Rows3(rows[0] / scale.x, rows[1] / scale.y, rows[2] / scale.z, D3DXVECTOR3(0, 0, 0));
    *outScale = scale;
    D3DXQuaternionRotationMatrix(outRotation, &rotation);
    *outTranslation = D3DXVECTOR3(m->_41, m->_42, m->_43);
    return D3D_OK;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz) {
    *out = D3DXMATRIX(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z) {
    *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
    return out;
}

// A row vector (0, 1, 0) becomes (0, c, s). For example, at an angle of π/2, y turns onto z.
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    *out = D3DXMATRIX(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
    return out;
}

// (1, 0, 0) becomes (c, 0, -s). For example, at π/2, x turns onto -z and z onto x.
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    *out = D3DXMATRIX(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
    return out;
}

// (1, 0, 0) becomes (c, s, 0). For example, at π/2, x turns onto y.
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    *out = D3DXMATRIX(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* v, float angle) {
    D3DXVECTOR3 n;
    // The axis is normalized first, so v needs no unit length.
    D3DXVec3Normalize(&n, v);
    float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    *out = D3DXMATRIX(t * n.x * n.x + c, t * n.x * n.y + s * n.z, t * n.x * n.z - s * n.y, 0,
                      t * n.x * n.y - s * n.z, t * n.y * n.y + c, t * n.y * n.z + s * n.x, 0,
                      t * n.x * n.z + s * n.y, t * n.y * n.z - s * n.x, t * n.z * n.z + c, 0,
                      0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q) {
    // q is used as given, with no normalizing, and the formula is a pure rotation only for a unit
    // q. The identity quaternion (0, 0, 0, 1) gives the identity matrix.
    float x = q->x, y = q->y, z = q->z, w = q->w;
    *out = D3DXMATRIX(1 - 2 * y * y - 2 * z * z, 2 * x * y + 2 * z * w, 2 * x * z - 2 * y * w, 0,
                      2 * x * y - 2 * z * w, 1 - 2 * x * x - 2 * z * z, 2 * y * z + 2 * x * w, 0,
                      2 * x * z + 2 * y * w, 2 * y * z - 2 * x * w, 1 - 2 * x * x - 2 * y * y, 0,
                      0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll) {
    D3DXMATRIX rz, rx, ry;
    D3DXMatrixRotationZ(&rz, roll);
    D3DXMatrixRotationX(&rx, pitch);
    D3DXMatrixRotationY(&ry, yaw);
    *out = rz * rx * ry;
    return out;
}

namespace {

D3DXMATRIX Translation(const D3DXVECTOR3& t) {
    D3DXMATRIX m;
    return *D3DXMatrixTranslation(&m, t.x, t.y, t.z);
}

// The rotation of a quaternion, or the identity for null.
D3DXMATRIX Rotation(const D3DXQUATERNION* q) {
    D3DXMATRIX m;
    return q ? *D3DXMatrixRotationQuaternion(&m, q) : *D3DXMatrixIdentity(&m);
}

}  // namespace

D3DXMATRIX* D3DXMatrixTransformation(D3DXMATRIX* out, const D3DXVECTOR3* scalingCentre,
                                     const D3DXQUATERNION* scalingRotation, const D3DXVECTOR3* scaling,
                                     const D3DXVECTOR3* rotationCentre, const D3DXQUATERNION* rotation,
                                     const D3DXVECTOR3* translation) {
    // Null centres default to the origin.
    D3DXVECTOR3 sc = scalingCentre ? *scalingCentre : D3DXVECTOR3(0, 0, 0);
    D3DXVECTOR3 rc = rotationCentre ? *rotationCentre : D3DXVECTOR3(0, 0, 0);
    // The order is: move the scaling centre to the origin, scale, move back, rotate about the
    // rotation centre, then translate.
    D3DXMATRIX m = Translation(-sc);
    // Without scaling, scalingRotation is ignored, and the two scaling-centre translations cancel.
    if (scaling) {
        D3DXMATRIX msr = Rotation(scalingRotation), msrInverse, ms;
        D3DXMatrixTranspose(&msrInverse, &msr);  // a rotation's inverse
        D3DXMatrixScaling(&ms, scaling->x, scaling->y, scaling->z);
        // Turns the scaling axes to line up with x, y, z, scales them, then turns them back, so
        // the scaling happens along the rotated axes.
        m = m * msrInverse * ms * msr;
    }
    // A null rotation contributes the identity, and a null translation skips the last step.
    m = m * Translation(sc) * Translation(-rc) * Rotation(rotation) * Translation(rc);
    if (translation) m = m * Translation(*translation);
    *out = m;
    return out;
}

D3DXMATRIX* D3DXMatrixAffineTransformation(D3DXMATRIX* out, float scaling, const D3DXVECTOR3* rotationCentre,
                                           const D3DXQUATERNION* rotation, const D3DXVECTOR3* translation) {
    D3DXMATRIX m;
    // The scaling is uniform and always about the origin; there is no scaling centre.
    D3DXMatrixScaling(&m, scaling, scaling, scaling);
    if (rotation) {
        // The rotation centre matters only when a rotation is given.
        D3DXVECTOR3 rc = rotationCentre ? *rotationCentre : D3DXVECTOR3(0, 0, 0);
        m = m * Translation(-rc) * Rotation(rotation) * Translation(rc);
    }
    if (translation) m = m * Translation(*translation);
    *out = m;
    return out;
}

D3DXMATRIX* D3DXMatrixAffineTransformation2D(D3DXMATRIX* out, float scaling, const D3DXVECTOR2* rotationCentre,
                                             float rotation, const D3DXVECTOR2* translation) {
    D3DXMATRIX m, r;
    D3DXMatrixScaling(&m, scaling, scaling, 1.0f);
    // The centre lies in the z = 0 plane. Z is neither scaled nor rotated here, only x and y.
    D3DXVECTOR3 rc = rotationCentre ? D3DXVECTOR3(rotationCentre->x, rotationCentre->y, 0) : D3DXVECTOR3(0, 0, 0);
    // The rotation is always composed in; an angle of zero yields the identity.
    m = m * Translation(-rc) * *D3DXMatrixRotationZ(&r, rotation) * Translation(rc);
    if (translation) m = m * Translation(D3DXVECTOR3(translation->x, translation->y, 0));
    *out = m;
    return out;
}

namespace {

// The view matrix of the camera axes at eye.
D3DXMATRIX View(const D3DXVECTOR3& xaxis, const D3DXVECTOR3& yaxis, const D3DXVECTOR3& zaxis,
                const D3DXVECTOR3& eye) {
    // The columns are the camera axes, so a world point's coordinates along them are dot products.
    // The fourth row is minus each axis dotted with eye, which sends eye to the origin. For
    // example, with eye (0, 0, -5) and zaxis (0, 0, 1), _43 = 5, and z = -5 maps to 0.
    return D3DXMATRIX(xaxis.x, yaxis.x, zaxis.x, 0, xaxis.y, yaxis.y, zaxis.y, 0, xaxis.z, yaxis.z, zaxis.z, 0,
                      -D3DXVec3Dot(&xaxis, &eye), -D3DXVec3Dot(&yaxis, &eye), -D3DXVec3Dot(&zaxis, &eye), 1);
}

// zaxis given: xaxis = normal(cross(up, zaxis)), yaxis = cross(zaxis, xaxis).
D3DXMATRIX ViewAlong(D3DXVECTOR3 zaxis, const D3DXVECTOR3& up, const D3DXVECTOR3& eye) {
    // The crosses below keep up only as a hint: yaxis is rebuilt perpendicular to zaxis and xaxis.
    D3DXVec3Normalize(&zaxis, &zaxis);
    D3DXVECTOR3 xaxis, yaxis;
    D3DXVec3Cross(&xaxis, &up, &zaxis);
    D3DXVec3Normalize(&xaxis, &xaxis);
    D3DXVec3Cross(&yaxis, &zaxis, &xaxis);
    return View(xaxis, yaxis, zaxis, eye);
}

}  // namespace

D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up) {
    *out = ViewAlong(*at - *eye, *up, *eye);
    return out;
}

D3DXMATRIX* D3DXMatrixLookAtRH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up) {
    *out = ViewAlong(*eye - *at, *up, *eye);
    return out;
}

// w and h are the view volume's size at the near plane, and w' = z. The depth row gives z'/w' = 0
// at z = zn and 1 at z = zf. For example, at z = zf, (zf² - zn·zf)/(zf - zn) = zf, which divided
// by w' = zf gives 1.
D3DXMATRIX* D3DXMatrixPerspectiveLH(D3DXMATRIX* out, float w, float h, float zn, float zf) {
    *out = D3DXMATRIX(2 * zn / w, 0, 0, 0, 0, 2 * zn / h, 0, 0, 0, 0, zf / (zf - zn), 1, 0, 0,
                      zn * zf / (zn - zf), 0);
    return out;
}

D3DXMATRIX* D3DXMatrixPerspectiveRH(D3DXMATRIX* out, float w, float h, float zn, float zf) {
    *out = D3DXMATRIX(2 * zn / w, 0, 0, 0, 0, 2 * zn / h, 0, 0, 0, 0, zf / (zn - zf), -1, 0, 0,
                      zn * zf / (zn - zf), 0);
    return out;
}

D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovy, float aspect, float zn, float zf) {
    // yScale is the cotangent of half the vertical field of view. For example, fovy = π/2 gives
    // yScale = 1, and an aspect of 2 then gives xScale = 0.5.
    float yScale = 1.0f / std::tan(fovy / 2.0f);
    float xScale = yScale / aspect;
    *out = D3DXMATRIX(xScale, 0, 0, 0, 0, yScale, 0, 0, 0, 0, zf / (zf - zn), 1, 0, 0, -zn * zf / (zf - zn), 0);
    return out;
}

D3DXMATRIX* D3DXMatrixPerspectiveFovRH(D3DXMATRIX* out, float fovy, float aspect, float zn, float zf) {
    float yScale = 1.0f / std::tan(fovy / 2.0f);
    float xScale = yScale / aspect;
    *out = D3DXMATRIX(xScale, 0, 0, 0, 0, yScale, 0, 0, 0, 0, zf / (zn - zf), -1, 0, 0, zn * zf / (zn - zf), 0);
    return out;
}

D3DXMATRIX* D3DXMatrixPerspectiveOffCenterLH(D3DXMATRIX* out, float l, float r, float b, float t, float zn,
                                             float zf) {
    *out = D3DXMATRIX(2 * zn / (r - l), 0, 0, 0, 0, 2 * zn / (t - b), 0, 0, (l + r) / (l - r), (t + b) / (b - t),
                      zf / (zf - zn), 1, 0, 0, zn * zf / (zn - zf), 0);
    return out;
}

D3DXMATRIX* D3DXMatrixPerspectiveOffCenterRH(D3DXMATRIX* out, float l, float r, float b, float t, float zn,
                                             float zf) {
    *out = D3DXMATRIX(2 * zn / (r - l), 0, 0, 0, 0, 2 * zn / (t - b), 0, 0, (l + r) / (r - l), (t + b) / (t - b),
                      zf / (zn - zf), -1, 0, 0, zn * zf / (zn - zf), 0);
    return out;
}

D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* out, float w, float h, float zn, float zf) {
    *out = D3DXMATRIX(2 / w, 0, 0, 0, 0, 2 / h, 0, 0, 0, 0, 1 / (zf - zn), 0, 0, 0, zn / (zn - zf), 1);
    return out;
}

D3DXMATRIX* D3DXMatrixOrthoRH(D3DXMATRIX* out, float w, float h, float zn, float zf) {
    *out = D3DXMATRIX(2 / w, 0, 0, 0, 0, 2 / h, 0, 0, 0, 0, 1 / (zn - zf), 0, 0, 0, zn / (zn - zf), 1);
    return out;
}

D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* out, float l, float r, float b, float t, float zn, float zf) {
    *out = D3DXMATRIX(2 / (r - l), 0, 0, 0, 0, 2 / (t - b), 0, 0, 0, 0, 1 / (zf - zn), 0, (l + r) / (l - r),
                      (t + b) / (b - t), zn / (zn - zf), 1);
    return out;
}

D3DXMATRIX* D3DXMatrixOrthoOffCenterRH(D3DXMATRIX* out, float l, float r, float b, float t, float zn, float zf) {
    *out = D3DXMATRIX(2 / (r - l), 0, 0, 0, 0, 2 / (t - b), 0, 0, 0, 0, 1 / (zn - zf), 0, (l + r) / (l - r),
                      (t + b) / (b - t), zn / (zn - zf), 1);
    return out;
}

D3DXMATRIX* D3DXMatrixShadow(D3DXMATRIX* out, const D3DXVECTOR4* light, const D3DXPLANE* plane) {
    D3DXPLANE p;
    D3DXPlaneNormalize(&p, plane);
    const float pl[4] = {p.a, p.b, p.c, p.d};
    const float l[4] = {light->x, light->y, light->z, light->w};
    float d = -D3DXPlaneDot(&p, light);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out->m[i][j] = pl[i] * l[j] + (i == j ? d : 0.0f);
    return out;
}

D3DXMATRIX* D3DXMatrixReflect(D3DXMATRIX* out, const D3DXPLANE* plane) {
    D3DXPLANE p;
    D3DXPlaneNormalize(&p, plane);
    const float n[4] = {p.a, p.b, p.c, p.d};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) out->m[i][j] = -2 * n[i] * n[j] + (i == j ? 1.0f : 0.0f);
    // The fourth column is forced to (0, 0, 0, 1), keeping the result affine.
    out->_14 = out->_24 = out->_34 = 0;
    out->_44 = 1;
    return out;
}

namespace {

// 2D affine map x' = x*a + y*c + e, y' = x*b + y*d + f (row-vector form).
struct Affine2D {
    float a, b, c, d, e, f;

    // Translate keeps the identity linear part and sets only the offset; Scale has no offset.
    static Affine2D Translate(float tx, float ty) { return {1, 0, 0, 1, tx, ty}; }
    static Affine2D Scale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Turns (p, q) into (p cos t - q sin t, p sin t + q cos t).
    static Affine2D Rotate(float t) {
        float c = std::cos(t), s = std::sin(t);
        return {c, s, -s, c, 0, 0};
    }
    // This map first, then `n`.
    Affine2D Then(const Affine2D& n) const {
        // The 2×2 parts multiply as row-vector matrices. This map's offset goes through n's linear
        // part before n's own offset is added.
        return {a * n.a + b * n.c, a * n.b + b * n.d, c * n.a + d * n.c, c * n.b + d * n.d,
                e * n.a + f * n.c + n.e, e * n.b + f * n.d + n.f};
    }
};

}  // namespace

D3DXMATRIX* D3DXMatrixTransformation2D(D3DXMATRIX* out, const D3DXVECTOR2* scalingCentre,
                                       float scalingRotation, const D3DXVECTOR2* scaling,
                                       const D3DXVECTOR2* rotationCentre, float rotation,
                                       const D3DXVECTOR2* translation) {
    D3DXVECTOR2 sc = scalingCentre ? *scalingCentre : D3DXVECTOR2(0, 0);
    // Null pointers give an identity scale and zero centres and translation.
    D3DXVECTOR2 s = scaling ? *scaling : D3DXVECTOR2(1, 1);
    D3DXVECTOR2 rc = rotationCentre ? *rotationCentre : D3DXVECTOR2(0, 0);
    D3DXVECTOR2 t = translation ? *translation : D3DXVECTOR2(0, 0);

    Affine2D m = Affine2D::Translate(-sc.x, -sc.y);
    // A null scaling skips this whole stage, so scalingRotation then has no effect.
    if (scaling) {
        // Scale along axes turned by scalingRotation.
        m = m.Then(Affine2D::Rotate(-scalingRotation))
                .Then(Affine2D::Scale(s.x, s.y))
                .Then(Affine2D::Rotate(scalingRotation));
    }
    m = m.Then(Affine2D::Translate(sc.x, sc.y));
    // An angle of exactly zero skips the rotation stage; it would be the identity anyway.
    if (rotation != 0.0f) {
        m = m.Then(Affine2D::Translate(-rc.x, -rc.y))
                .Then(Affine2D::Rotate(rotation))
                .Then(Affine2D::Translate(rc.x, rc.y));
    }
    // The 2D result expands into a 4×4 matrix that leaves z unchanged.
    m = m.Then(Affine2D::Translate(t.x, t.y));
    *out = D3DXMATRIX(m.a, m.b, 0, 0, m.c, m.d, 0, 0, 0, 0, 1, 0, m.e, m.f, 0, 1);
    return out;
}
