// D3DX math types: the operators of the matrix, quaternion and colour, and half floats.
#include "d3dx9math.h"

#include <cmath>
#include <cstring>

// ---- D3DXMATRIX --------------------------------------------------------------
D3DXMATRIX::D3DXMATRIX(const float* f) { std::memcpy(&_11, f, sizeof(float) * 16); }

D3DXMATRIX::D3DXMATRIX(float f11, float f12, float f13, float f14, float f21, float f22, float f23,
                       float f24, float f31, float f32, float f33, float f34, float f41, float f42,
                       float f43, float f44) {
    _11 = f11; _12 = f12; _13 = f13; _14 = f14;
    _21 = f21; _22 = f22; _23 = f23; _24 = f24;
    _31 = f31; _32 = f32; _33 = f33; _34 = f34;
    _41 = f41; _42 = f42; _43 = f43; _44 = f44;
}

// Multiplies in place as this * mat, so with row vectors mat's transform applies after the current
// one. This is passed as both out and the first input; D3DXMatrixMultiply builds the whole product
// before writing out, so the aliasing works.
D3DXMATRIX& D3DXMATRIX::operator*=(const D3DXMATRIX& mat) {
    D3DXMatrixMultiply(this, this, &mat);
    return *this;
}

D3DXMATRIX& D3DXMATRIX::operator+=(const D3DXMATRIX& mat) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m[i][j] += mat.m[i][j];
    return *this;
}

D3DXMATRIX& D3DXMATRIX::operator-=(const D3DXMATRIX& mat) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m[i][j] -= mat.m[i][j];
    return *this;
}

D3DXMATRIX& D3DXMATRIX::operator*=(float f) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m[i][j] *= f;
    return *this;
}

// Multiplies each entry by the reciprocal instead of dividing sixteen times. An f of zero makes
// the reciprocal infinite, so zero entries become NaN and the others infinite.
D3DXMATRIX& D3DXMATRIX::operator/=(float f) { return *this *= 1.0f / f; }

// Negation is scaling by -1, so zero entries come out as -0.0.
D3DXMATRIX D3DXMATRIX::operator-() const { return *this * -1.0f; }

D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX& mat) const {
    D3DXMATRIX r;
    D3DXMatrixMultiply(&r, this, &mat);
    return r;
}

D3DXMATRIX D3DXMATRIX::operator+(const D3DXMATRIX& mat) const { D3DXMATRIX r(*this); return r += mat; }
D3DXMATRIX D3DXMATRIX::operator-(const D3DXMATRIX& mat) const { D3DXMATRIX r(*this); return r -= mat; }
D3DXMATRIX D3DXMATRIX::operator*(float f) const { D3DXMATRIX r(*this); return r *= f; }
D3DXMATRIX D3DXMATRIX::operator/(float f) const { D3DXMATRIX r(*this); return r /= f; }

// Exact float comparison, entry by entry: +0 and -0 compare equal, and a matrix holding NaN is
// unequal even to itself.
bool D3DXMATRIX::operator==(const D3DXMATRIX& mat) const {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (m[i][j] != mat.m[i][j]) return false;
    return true;
}

// ---- D3DXCOLOR ---------------------------------------------------------------
D3DXCOLOR::D3DXCOLOR(DWORD argb) {
    // Each 8-bit channel maps onto [0, 1] by dividing by 255, with alpha from the top byte. For
    // example, 0x80 gives 128/255 ≈ 0.502.
    const float k = 1.0f / 255.0f;
    a = static_cast<float>((argb >> 24) & 0xFF) * k;
    r = static_cast<float>((argb >> 16) & 0xFF) * k;
    g = static_cast<float>((argb >> 8) & 0xFF) * k;
    b = static_cast<float>(argb & 0xFF) * k;
}

namespace {

// Clamps to [0, 1], then rounds to nearest. For example, 0.502 * 255 + 0.5 ≈ 128.5 truncates to
// 128, so a DWORD read by the constructor above packs back to the same byte.
DWORD ChannelFromFloat(float v) {
    if (v >= 1.0f) return 255;
    if (v <= 0.0f) return 0;
    return static_cast<DWORD>(v * 255.0f + 0.5f);
}

}  // namespace

// Packs ARGB with alpha in the top byte, the same layout the DWORD constructor reads.
D3DXCOLOR::operator DWORD() const {
    return ChannelFromFloat(a) << 24 | ChannelFromFloat(r) << 16 | ChannelFromFloat(g) << 8 |
           ChannelFromFloat(b);
}

