// User clip planes carried from world space into clip space.
#include "clip_planes.h"

#include <cmath>
#include <utility>

namespace d3d9impl {
namespace {

// The inverse of a 4x4 matrix by Gauss-Jordan with partial pivoting; false when singular.
bool Invert(const double m[4][4], double out[4][4]) {
    // Builds the augmented matrix [m | I]: the row operations below turn the left half into the
    // identity and, with it, the right half into the inverse.
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 8; ++c) a[r][c] = c < 4 ? m[r][c] : (c - 4 == r ? 1.0 : 0.0);
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        // The negated test also treats a NaN pivot as singular; the pivot is the largest magnitude
        // left in the column, so any column whose best entry is at most 1e-30 stops the inversion.
        if (!(std::fabs(a[pivot][col]) > 1e-30)) return false;
        // Whole rows of eight are swapped so the identity half follows the left half.
        std::swap(a[col], a[pivot]);
        const double inv = 1.0 / a[col][col];
        for (int c = 0; c < 8; ++c) a[col][c] *= inv;
        for (int r = 0; r < 4; ++r) {
            if (r == col || a[r][col] == 0.0) continue;
            const double f = a[r][col];
            for (int c = 0; c < 8; ++c) a[r][c] -= f * a[col][c];
        }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[r][c] = a[r][4 + c];
    return true;
}

}  // namespace

UserClipPlanes ClipSpacePlanes(const float (*worldPlanes)[4], DWORD enabled, const D3DMATRIX& view,
                               const D3DMATRIX& projection) {
    UserClipPlanes out;
    // With none of the low six bits set, the matrices are neither multiplied nor inverted, and
    // count stays 0.
    if ((enabled & ((1u << kMaxUserPlanes) - 1)) == 0) return out;
    double vp[4][4], inverse[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += (double)view.m[r][k] * projection.m[k][c];
            vp[r][c] = sum;
        }
    if (!Invert(vp, inverse)) return out;
    for (int i = 0; i < kMaxUserPlanes; ++i) {
        if (!(enabled & (1u << i))) continue;
        // Enabled planes are packed into the next free slot. For example, enabled = 0b101 puts
        // device plane 0 in slot 0 and device plane 2 in slot 1.
        float* p = out.plane[out.count++];
        for (int r = 0; r < 4; ++r) {
            double sum = 0;
            // With a row-vector position p and c = p x vp, p = c x inverse, so p . plane = c .
            // (inverse x plane). Each component r is therefore row r of the inverse dotted with
            // (a, b, c, d).
            for (int k = 0; k < 4; ++k) sum += inverse[r][k] * worldPlanes[i][k];
            p[r] = (float)sum;
        }
    }
    return out;
}

}  // namespace d3d9impl
