// D3DX quaternions: (x, y, z) the vector part, w the scalar part. A unit
// quaternion (sin(θ/2) axis, cos(θ/2)) is a rotation by θ about the axis, and
// D3DXQuaternionMultiply(q1, q2) is "q1, then q2" as with matrices.
#include <cmath>

#include "d3dx9math.h"

namespace {

// The quaternion product a b (Hamilton's order).
D3DXQUATERNION Hamilton(const D3DXQUATERNION& a, const D3DXQUATERNION& b) {
    return D3DXQUATERNION(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                          a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
                          a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

}  // namespace

D3DXQUATERNION& D3DXQUATERNION::operator*=(const D3DXQUATERNION& q) {
    D3DXQuaternionMultiply(this, this, &q);
    return *this;
}

D3DXQUATERNION D3DXQUATERNION::operator*(const D3DXQUATERNION& q) const {
    D3DXQUATERNION r;
    D3DXQuaternionMultiply(&r, this, &q);
    return r;
}

float D3DXQuaternionLength(const D3DXQUATERNION* q) { return std::sqrt(D3DXQuaternionLengthSq(q)); }

D3DXQUATERNION* D3DXQuaternionMultiply(D3DXQUATERNION* out, const D3DXQUATERNION* q1, const D3DXQUATERNION* q2) {
    *out = Hamilton(*q2, *q1);
    return out;
}

D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
    float length = D3DXQuaternionLength(q);
    *out = length == 0.0f ? D3DXQUATERNION(0, 0, 0, 0) : *q / length;
    return out;
}

D3DXQUATERNION* D3DXQuaternionInverse(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
    float lengthSq = D3DXQuaternionLengthSq(q);
    D3DXQUATERNION conjugate;
    D3DXQuaternionConjugate(&conjugate, q);
    *out = lengthSq == 0.0f ? conjugate : conjugate / lengthSq;
    return out;
}

D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* out, const D3DXVECTOR3* v, float angle) {
    D3DXVECTOR3 n;
    D3DXVec3Normalize(&n, v);
    float s = std::sin(angle / 2.0f);
    *out = D3DXQUATERNION(n.x * s, n.y * s, n.z * s, std::cos(angle / 2.0f));
    return out;
}

D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* out, const D3DXMATRIX* m) {
    // The largest of 4w², 4x², 4y², 4z² (from the trace and the diagonal) is
    // taken by a square root; the others follow from the off-diagonal sums.
    float trace = m->_11 + m->_22 + m->_33;
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;  // 4w
        *out = D3DXQUATERNION((m->_23 - m->_32) / s, (m->_31 - m->_13) / s, (m->_12 - m->_21) / s, s / 4.0f);
    } else if (m->_11 >= m->_22 && m->_11 >= m->_33) {
        float s = std::sqrt(1.0f + m->_11 - m->_22 - m->_33) * 2.0f;  // 4x
        *out = D3DXQUATERNION(s / 4.0f, (m->_12 + m->_21) / s, (m->_13 + m->_31) / s, (m->_23 - m->_32) / s);
    } else if (m->_22 >= m->_33) {
        float s = std::sqrt(1.0f + m->_22 - m->_11 - m->_33) * 2.0f;  // 4y
        *out = D3DXQUATERNION((m->_12 + m->_21) / s, s / 4.0f, (m->_23 + m->_32) / s, (m->_31 - m->_13) / s);
    } else {
        float s = std::sqrt(1.0f + m->_33 - m->_11 - m->_22) * 2.0f;  // 4z
        *out = D3DXQUATERNION((m->_13 + m->_31) / s, (m->_23 + m->_32) / s, s / 4.0f, (m->_12 - m->_21) / s);
    }
    return out;
}

D3DXQUATERNION* D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* out, float yaw, float pitch, float roll) {
    D3DXQUATERNION qRoll, qPitch, qYaw;
    D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    D3DXQuaternionRotationAxis(&qRoll, &z, roll);
    D3DXQuaternionRotationAxis(&qPitch, &x, pitch);
    D3DXQuaternionRotationAxis(&qYaw, &y, yaw);
    *out = qRoll * qPitch * qYaw;
    return out;
}

void D3DXQuaternionToAxisAngle(const D3DXQUATERNION* q, D3DXVECTOR3* axis, float* angle) {
    if (axis) *axis = D3DXVECTOR3(q->x, q->y, q->z);
    if (angle) *angle = 2.0f * std::acos(q->w);
}

D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* q1, const D3DXQUATERNION* q2,
                                    float t) {
    D3DXQUATERNION to = *q2;
    float cosine = D3DXQuaternionDot(q1, q2);
    // q and -q are the same rotation: take the one on the shorter arc.
    if (cosine < 0.0f) {
        cosine = -cosine;
        to = -to;
    }
    float w1 = 1.0f - t, w2 = t;
    if (cosine < 1.0f) {
        float theta = std::acos(cosine), sine = std::sin(theta);
        // Nearly equal keys: the straight line is as good and does not divide by ~0.
        if (sine > 1e-6f) {
            w1 = std::sin((1.0f - t) * theta) / sine;
            w2 = std::sin(t * theta) / sine;
        }
    }
    *out = *q1 * w1 + to * w2;
    return out;
}

D3DXQUATERNION* D3DXQuaternionSquad(D3DXQUATERNION* out, const D3DXQUATERNION* q1, const D3DXQUATERNION* a,
                                    const D3DXQUATERNION* b, const D3DXQUATERNION* c, float t) {
    D3DXQUATERNION outer, inner;
    D3DXQuaternionSlerp(&outer, q1, c, t);
    D3DXQuaternionSlerp(&inner, a, b, t);
    return D3DXQuaternionSlerp(out, &outer, &inner, 2.0f * t * (1.0f - t));
}

namespace {

// -q when q is nearer to -from than to from (|from + q| < |from - q|).
D3DXQUATERNION Nearer(const D3DXQUATERNION& from, const D3DXQUATERNION& q) {
    D3DXQUATERNION sum = from + q, difference = from - q;
    return D3DXQuaternionLengthSq(&sum) < D3DXQuaternionLengthSq(&difference) ? -q : q;
}

// key * exp(-0.25 (ln(key⁻¹ next) + ln(key⁻¹ previous))), the products as D3DXQuaternionMultiply.
D3DXQUATERNION Inner(const D3DXQUATERNION& previous, const D3DXQUATERNION& key, const D3DXQUATERNION& next) {
    D3DXQUATERNION inverse, toNext, toPrevious, lnNext, lnPrevious, e;
    D3DXQuaternionInverse(&inverse, &key);
    toNext = inverse * next;
    toPrevious = inverse * previous;
    D3DXQuaternionLn(&lnNext, &toNext);
    D3DXQuaternionLn(&lnPrevious, &toPrevious);
    D3DXQUATERNION sum = (lnNext + lnPrevious) * -0.25f;
    D3DXQuaternionExp(&e, &sum);
    return key * e;
}

}  // namespace

void D3DXQuaternionSquadSetup(D3DXQUATERNION* aOut, D3DXQUATERNION* bOut, D3DXQUATERNION* cOut,
                              const D3DXQUATERNION* q0, const D3DXQUATERNION* q1, const D3DXQUATERNION* q2,
                              const D3DXQUATERNION* q3) {
    D3DXQUATERNION k0 = Nearer(*q1, *q0), k1 = *q1;
    D3DXQUATERNION k2 = Nearer(*q1, *q2);
    D3DXQUATERNION k3 = Nearer(k2, *q3);
    *aOut = Inner(k0, k1, k2);
    *bOut = Inner(k1, k2, k3);
    *cOut = k2;
}

D3DXQUATERNION* D3DXQuaternionBaryCentric(D3DXQUATERNION* out, const D3DXQUATERNION* q1,
                                          const D3DXQUATERNION* q2, const D3DXQUATERNION* q3, float f, float g) {
    float sum = f + g;
    if (sum == 0.0f) {
        *out = *q1;
        return out;
    }
    D3DXQUATERNION a, b;
    D3DXQuaternionSlerp(&a, q1, q2, sum);
    D3DXQuaternionSlerp(&b, q1, q3, sum);
    return D3DXQuaternionSlerp(out, &a, &b, g / sum);
}

D3DXQUATERNION* D3DXQuaternionLn(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
    float sine = std::sqrt(q->x * q->x + q->y * q->y + q->z * q->z);
    float theta = std::atan2(sine, q->w);
    // θ / sin θ tends to 1 as θ goes to 0.
    float k = sine > 0.0f ? theta / sine : 1.0f;
    *out = D3DXQUATERNION(q->x * k, q->y * k, q->z * k, 0.0f);
    return out;
}

D3DXQUATERNION* D3DXQuaternionExp(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
    float theta = std::sqrt(q->x * q->x + q->y * q->y + q->z * q->z);
    float k = theta > 0.0f ? std::sin(theta) / theta : 1.0f;
    *out = D3DXQUATERNION(q->x * k, q->y * k, q->z * k, std::cos(theta));
    return out;
}
