// The animation templates of an X file: AnimTicksPerSecond, AnimationSet,
// Animation (the frame it moves named by a reference) and AnimationKey
// (rotation 0, scale 1, position 2, matrix 3 or 4; times in ticks).
#pragma once

#include <string>
#include <vector>

#include "d3dx9anim.h"
#include "xfile_budget.h"
#include "xfile_reader.h"

namespace xfile {

// Ticks per second when the file has no AnimTicksPerSecond.
constexpr double kDefaultTicksPerSecond = 4800.0;
// Most keys of one AnimationKey, far above any real file's.
constexpr size_t kMaxKeys = 1u << 20;

// The keys of one animated frame, each list sorted by time.
struct AnimationData {
    std::string target;
    std::vector<D3DXKEY_VECTOR3> scale;
    std::vector<D3DXKEY_QUATERNION> rotation;
    std::vector<D3DXKEY_VECTOR3> translation;
};

struct AnimationSetData {
    std::string name;
    std::vector<AnimationData> animations;
};

// AnimTicksPerSecond { DWORD }: a whole number above zero, else D3DXFERR_BADVALUE.
HRESULT ReadTicksPerSecond(const Object& object, double* ticksPerSecond);

// An AnimationSet's animations; an Animation without a frame reference moves
// nothing and is left out. Matrix keys are split into scale, rotation and
// translation keys; rotation keys, stored in the file as (w, x, y, z) of the
// inverse rotation, become D3DX quaternions of the rotation itself.
// D3DXFERR_BADARRAYSIZE for counts larger than the values left or a key whose
// value count does not fit its type, D3DXFERR_BADVALUE for an unknown key type
// or a value that is not finite, D3DXFERR_PARSEERROR for a count that is not a
// whole number, E_OUTOFMEMORY past the budget.
HRESULT ReadAnimationSet(const Object& object, Budget* budget, AnimationSetData* set);

}  // namespace xfile
