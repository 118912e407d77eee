// User clip planes of the fixed-function pipeline. SetClipPlane gives each plane in world
// space (a point is kept where a x + b y + c z + d w >= 0); the clipper works in clip space,
// so the enabled planes are carried there once per draw: a clip-space position c is
// p x view x projection, so the plane becomes inverse(view x projection) x plane.
#pragma once

#include <d3d9.h>

namespace d3d9impl {

constexpr int kMaxUserPlanes = 6;

struct UserClipPlanes {
    int count = 0;               // enabled planes, first ones used
    float plane[kMaxUserPlanes][4] = {};  // in clip space
};

// The planes enabled by D3DRS_CLIPPLANEENABLE's low bits, in clip space. A view x projection
// that cannot be inverted leaves no plane to carry (count 0): nothing is drawn through such
// a matrix anyway, every position collapsing onto a plane of clip space.
UserClipPlanes ClipSpacePlanes(const float (*worldPlanes)[4], DWORD enabled, const D3DMATRIX& view,
                               const D3DMATRIX& projection);

// Signed distance of a clip-space point from a plane: inside where it is not negative.
inline float PlaneDistance(const float p[4], float x, float y, float z, float w) {
    return p[0] * x + p[1] * y + p[2] * z + p[3] * w;
}

}  // namespace d3d9impl
