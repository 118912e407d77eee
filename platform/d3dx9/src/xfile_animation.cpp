// AnimationSet, Animation and AnimationKey objects into keys (xfile_animation.h).
#include "xfile_animation.h"

#include <algorithm>
#include <cmath>

#include "xfile_values.h"

namespace xfile {
namespace {

// The numbers are the file's keyType values; 3 and 4 both hold 16-value matrices.
enum KeyType { kRotation = 0, kScale = 1, kPosition = 2, kMatrixOld = 3, kMatrix = 4 };

// Values each key of the type carries.
size_t ValuesOf(size_t type) {
    switch (type) {
        case kRotation: return 4;
        case kScale:
        case kPosition: return 3;
        // Covers both matrix types; ReadKeys refuses types above 4 before calling this.
        default: return 16;
    }
}

template <class Key>
void SortByTime(std::vector<Key>* keys) {
    // The stable sort keeps keys with equal times in file order.
    std::stable_sort(keys->begin(), keys->end(), [](const Key& a, const Key& b) { return a.Time < b.Time; });
}

// A matrix key as scale, rotation and translation; a matrix with a zero scale
// keeps its translation, no rotation and its rows' lengths as scale.
void SplitMatrix(const D3DXMATRIX& m, D3DXVECTOR3* scale, D3DXQUATERNION* rotation, D3DXVECTOR3* translation) {
    // If decomposition fails, the fallback keeps the translation, uses the identity rotation and
    // takes each row's length as that axis's scale.
    if (SUCCEEDED(D3DXMatrixDecompose(scale, rotation, translation, &m))) return;
    *scale = D3DXVECTOR3(std::sqrt(m._11 * m._11 + m._12 * m._12 + m._13 * m._13),
                         std::sqrt(m._21 * m._21 + m._22 * m._22 + m._23 * m._23),
                         std::sqrt(m._31 * m._31 + m._32 * m._32 + m._33 * m._33));
    D3DXQuaternionIdentity(rotation);
    *translation = D3DXVECTOR3(m._41, m._42, m._43);
}

// AnimationKey: keyType; nKeys; { time; nValues; values } each.
HRESULT ReadKeys(const Object& object, Budget* budget, AnimationData* out) {
    Values values(object.numbers);
    size_t type, count;
    // A type may be up to 0xFFFFFFFF when read; the check below limits it to 4.
    if (!values.Count(0xFFFFFFFFu, &type) || !values.Count(kMaxKeys, &count)) return D3DXFERR_PARSEERROR;
    if (type > kMatrix) return D3DXFERR_BADVALUE;
    const size_t perKey = ValuesOf(type);
    // A key takes its time, its count and its values.
    if (count > values.Left() / (2 + perKey)) return D3DXFERR_BADARRAYSIZE;
    const bool matrix = type == kMatrix || type == kMatrixOld;
    // vectors holds scale or position keys. A matrix key fills the rotation, scale and translation
    // lists together.
    std::vector<D3DXKEY_VECTOR3> vectors, scales, translations;
    std::vector<D3DXKEY_QUATERNION> rotations;
    if (type == kScale || type == kPosition) {
        if (!budget->Reserve(&vectors, count)) return E_OUTOFMEMORY;
    } else {
        if (!budget->Reserve(&rotations, count)) return E_OUTOFMEMORY;
        if (matrix && (!budget->Reserve(&scales, count) || !budget->Reserve(&translations, count)))
            return E_OUTOFMEMORY;
    }
    for (size_t k = 0; k < count; ++k) {
        size_t time, n;
        if (!values.Count(0xFFFFFFFFu, &time) || !values.Count(0xFFFFFFFFu, &n)) return D3DXFERR_PARSEERROR;
        // The value count must equal the type's exactly, so v never holds more than 16 values.
        if (n != perKey) return D3DXFERR_BADARRAYSIZE;
        float v[16];
        for (size_t i = 0; i < n; ++i)
            if (!values.Finite(&v[i])) return D3DXFERR_BADVALUE;
        // Converting to float rounds tick times above 2^24.
        const float t = static_cast<float>(time);
        if (type == kRotation) {
            // The file's (w, x, y, z) is the inverse rotation: its conjugate is the rotation.
            rotations.push_back(D3DXKEY_QUATERNION{t, D3DXQUATERNION(-v[1], -v[2], -v[3], v[0])});
        } else if (!matrix) {
            vectors.push_back(D3DXKEY_VECTOR3{t, D3DXVECTOR3(v[0], v[1], v[2])});
        } else {
            D3DXMATRIX m(v);
            D3DXKEY_VECTOR3 s{t, {}}, tr{t, {}};
            D3DXKEY_QUATERNION r{t, {}};
            SplitMatrix(m, &s.Value, &r.Value, &tr.Value);
            scales.push_back(s);
            rotations.push_back(r);
            translations.push_back(tr);
        }
    }
    // A later key list of a kind replaces an earlier one.
    switch (type) {
        // swap replaces any earlier list of the same kind. Matrix keys replace all three lists.
        case kRotation: out->rotation.swap(rotations); break;
        case kScale: out->scale.swap(vectors); break;
        case kPosition: out->translation.swap(vectors); break;
        default:
            out->scale.swap(scales);
            out->rotation.swap(rotations);
            out->translation.swap(translations);
            break;
    }
    SortByTime(&out->scale);
    SortByTime(&out->rotation);
    SortByTime(&out->translation);
    return D3D_OK;
}

HRESULT ReadAnimation(const Object& object, Budget* budget, AnimationData* out) {
    // Only the first reference names the target; later references are ignored. An error in any
    // AnimationKey fails the whole animation.
    for (const Object& child : object.children) {
        if (child.reference) {
            if (out->target.empty()) out->target = child.name;
            continue;
        }
        if (child.type != "AnimationKey") continue;
        HRESULT hr = ReadKeys(child, budget, out);
        if (FAILED(hr)) return hr;
    }
    return D3D_OK;
}

}  // namespace

HRESULT ReadTicksPerSecond(const Object& object, double* ticksPerSecond) {
    Values values(object.numbers);
    size_t ticks;
    // The tick count may be at most 0xFFFFFFFF; zero is refused.
    if (!values.Count(0xFFFFFFFFu, &ticks) || ticks == 0) return D3DXFERR_BADVALUE;
    *ticksPerSecond = static_cast<double>(ticks);
    return D3D_OK;
}

HRESULT ReadAnimationSet(const Object& object, Budget* budget, AnimationSetData* set) {
    // The name is set first, so on failure it and any animations already added stay in the set.
    set->name = object.name;
    for (const Object& child : object.children) {
        if (child.reference || child.type != "Animation") continue;
        AnimationData animation;
        HRESULT hr = ReadAnimation(child, budget, &animation);
        if (FAILED(hr)) return hr;
        // An animation with no target is dropped without an error.
        if (animation.target.empty()) continue;
        // Each kept animation is checked against the budget before it is added.
        if (!budget->Room(&set->animations)) return E_OUTOFMEMORY;
        set->animations.push_back(std::move(animation));
    }
    return D3D_OK;
}

}  // namespace xfile
