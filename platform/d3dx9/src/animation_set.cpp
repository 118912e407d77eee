// ID3DXKeyframedAnimationSet: scale, rotation and translation keys per
// animation (times in ticks), sampled linearly (scale, translation) and
// spherically (rotation) at a position in seconds.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "d3dx9anim.h"

namespace {

// One named animation's three key tracks, each kept in non-decreasing Time order
// (RegisterAnimationSRTKeys refuses anything else), which the binary search in Bracket depends on.
struct Animation {
    std::string name;
    std::vector<D3DXKEY_VECTOR3> scale;
    std::vector<D3DXKEY_QUATERNION> rotation;
    std::vector<D3DXKEY_VECTOR3> translation;
};

// The key pair around `time` and how far between them: before the first key
// the first, after the last the last.
template <class Key>
void Bracket(const std::vector<Key>& keys, float time, size_t* a, size_t* b, float* t) {
    // upper_bound gives the first key later than time. With keys at ticks 0, 10 and 20 and time
    // 15, upper is the key at 20, so a = 1, b = 2 and t = (15 - 10) / 10 = 0.5. A time equal to a
    // key's time selects that key with t = 0.
    auto upper = std::upper_bound(keys.begin(), keys.end(), time,
                                  [](float value, const Key& key) { return value < key.Time; });
    // Earlier than every key: hold the first value.
    if (upper == keys.begin()) {
        *a = *b = 0;
        *t = 0.0f;
        return;
    }
    // At or after the last key: hold the last value. A NaN time also lands here, since it is never
    // less than a key time.
    if (upper == keys.end()) {
        *a = *b = keys.size() - 1;
        *t = 0.0f;
        return;
    }
    *b = static_cast<size_t>(upper - keys.begin());
    *a = *b - 1;
    const float span = keys[*b].Time - keys[*a].Time;
    *t = span > 0.0f ? (time - keys[*a].Time) / span : 0.0f;
}

// Straight-line blend of the two bracketing values. `none` is the result for an animation with no
// keys of this kind: GetSRT passes (1,1,1) for scale and the origin for translation.
D3DXVECTOR3 SampleVector(const std::vector<D3DXKEY_VECTOR3>& keys, float time, const D3DXVECTOR3& none) {
    if (keys.empty()) return none;
    size_t a, b;
    float t;
    Bracket(keys, time, &a, &b, &t);
    D3DXVECTOR3 out;
    D3DXVec3Lerp(&out, &keys[a].Value, &keys[b].Value, t);
    return out;
}

// Starts as the identity rotation, which is returned unchanged when there are no rotation keys;
// otherwise the bracketing quaternions are interpolated spherically.
D3DXQUATERNION SampleRotation(const std::vector<D3DXKEY_QUATERNION>& keys, float time) {
    D3DXQUATERNION out(0, 0, 0, 1);
    if (keys.empty()) return out;
    size_t a, b;
    float t;
    Bracket(keys, time, &a, &b, &t);
    D3DXQuaternionSlerp(&out, &keys[a].Value, &keys[b].Value, t);
    return out;
}

class KeyframedSet final : public ComObject<ID3DXKeyframedAnimationSet, ID3DXAnimationSet> {
public:
    // A null name becomes the empty string; capacity is how many animations
    // RegisterAnimationSRTKeys will accept.
    KeyframedSet(LPCSTR name, double ticksPerSecond, D3DXPLAYBACK_TYPE playback, UINT capacity)
        : m_Name(name ? name : ""), m_fTicksPerSecond(ticksPerSecond), m_Playback(playback), m_nCapacity(capacity) {}

    // Callback keys in ticks, in non-decreasing Time order; CreateSet checks the order and the
    // scans in GetCallback rely on it.
    std::vector<D3DXKEY_CALLBACK> callbacks;

    LPCSTR GetName() override { return m_Name.c_str(); }
    // Length in seconds of the latest key or callback tick, e.g. a last tick of 4800 at 4800 ticks
    // per second gives 1.0. A set with nothing keyed has period 0.
    DOUBLE GetPeriod() override { return m_fLastTick / m_fTicksPerSecond; }
    DOUBLE GetPeriodicPosition(DOUBLE position) override {
        const double period = GetPeriod();
        // A zero period (nothing keyed) or a NaN one maps every position to 0 and keeps fmod from
        // dividing by zero.
        if (!(period > 0.0)) return 0.0;
        switch (m_Playback) {
            case D3DXPLAY_ONCE: return std::clamp(position, 0.0, period);
            case D3DXPLAY_PINGPONG: {
                // Ping-pong runs forward then back over a cycle of two periods. With period 2,
                // position 3 gives t = 3 and returns 4 - 3 = 1; position -1 gives fmod -1, shifted
                // to 3, and also returns 1.
                double t = std::fmod(position, 2.0 * period);
                if (t < 0) t += 2.0 * period;
                return t <= period ? t : 2.0 * period - t;
            }
            default: {
                // Every other playback type wraps. fmod keeps the sign of position, so with period
                // 2 a position of -0.5 becomes 1.5 and a position of 5 becomes 1.
                double t = std::fmod(position, period);
                return t < 0 ? t + period : t;
            }
        }
    }
    UINT GetNumAnimations() override { return static_cast<UINT>(m_Animations.size()); }
    HRESULT GetAnimationNameByIndex(UINT index, LPCSTR* name) override {
        if (!name || index >= m_Animations.size()) return D3DERR_INVALIDCALL;
        *name = m_Animations[index].name.c_str();
        return D3D_OK;
    }
    HRESULT GetAnimationIndexByName(LPCSTR name, UINT* index) override {
        if (!name || !index) return D3DERR_INVALIDCALL;
        // The match is exact and case-sensitive. Names may repeat, and the first one registered
        // wins.
        for (size_t i = 0; i < m_Animations.size(); ++i)
            if (m_Animations[i].name == name) {
                *index = static_cast<UINT>(i);
                return D3D_OK;
            }
        return D3DERR_NOTFOUND;
    }
    HRESULT GetSRT(DOUBLE position, UINT animation, D3DXVECTOR3* scale, D3DXQUATERNION* rotation,
                   D3DXVECTOR3* translation) override {
        if (animation >= m_Animations.size() || !scale || !rotation || !translation) return D3DERR_INVALIDCALL;
        const Animation& a = m_Animations[animation];
        // Seconds become ticks, e.g. 0.5 s at 30 ticks per second samples tick 15. The position is
        // used as given, without the wrapping of GetPeriodicPosition, so past the last key each
        // track holds its final value.
        const float tick = static_cast<float>(position * m_fTicksPerSecond);
        *scale = SampleVector(a.scale, tick, D3DXVECTOR3(1, 1, 1));
        *rotation = SampleRotation(a.rotation, tick);
        *translation = SampleVector(a.translation, tick, D3DXVECTOR3(0, 0, 0));
        return D3D_OK;
    }
    HRESULT GetCallback(DOUBLE position, DWORD flags, DOUBLE* callbackPosition, LPVOID* callbackData) override;

    D3DXPLAYBACK_TYPE GetPlaybackType() override { return m_Playback; }
    DOUBLE GetSourceTicksPerSecond() override { return m_fTicksPerSecond; }
    // An index out of range reports zero keys, the same as an empty track.
    UINT GetNumScaleKeys(UINT a) override { return a < m_Animations.size() ? Count(m_Animations[a].scale) : 0; }
    HRESULT GetScaleKeys(UINT a, LPD3DXKEY_VECTOR3 keys) override { return CopyKeys(a, &Animation::scale, keys); }
    UINT GetNumRotationKeys(UINT a) override { return a < m_Animations.size() ? Count(m_Animations[a].rotation) : 0; }
    HRESULT GetRotationKeys(UINT a, LPD3DXKEY_QUATERNION keys) override {
        return CopyKeys(a, &Animation::rotation, keys);
    }
    UINT GetNumTranslationKeys(UINT a) override {
        return a < m_Animations.size() ? Count(m_Animations[a].translation) : 0;
    }
    HRESULT GetTranslationKeys(UINT a, LPD3DXKEY_VECTOR3 keys) override {
        return CopyKeys(a, &Animation::translation, keys);
    }
    UINT GetNumCallbackKeys() override { return Count(callbacks); }
    // The caller's array must hold GetNumCallbackKeys() entries, because every key is copied.
    HRESULT GetCallbackKeys(LPD3DXKEY_CALLBACK keys) override {
        if (!keys) return D3DERR_INVALIDCALL;
        std::copy(callbacks.begin(), callbacks.end(), keys);
        return D3D_OK;
    }
    HRESULT RegisterAnimationSRTKeys(LPCSTR name, UINT numScale, UINT numRotation, UINT numTranslation,
                                     const D3DXKEY_VECTOR3* scale, const D3DXKEY_QUATERNION* rotation,
                                     const D3DXKEY_VECTOR3* translation, DWORD* index) override;

private:
    ~KeyframedSet() override = default;

    template <class T>
    static UINT Count(const std::vector<T>& v) {
        return static_cast<UINT>(v.size());
    }
    template <class Key>
    HRESULT CopyKeys(UINT a, std::vector<Key> Animation::*member, Key* keys) {
        // member picks which of the three tracks to copy; keys must have room for that track's
        // full count.
        if (a >= m_Animations.size() || !keys) return D3DERR_INVALIDCALL;
        const std::vector<Key>& list = m_Animations[a].*member;
        std::copy(list.begin(), list.end(), keys);
        return D3D_OK;
    }

    std::string m_Name;
    double m_fTicksPerSecond;
    D3DXPLAYBACK_TYPE m_Playback;
    // Upper bound on registered animations, taken from the numAnimations given to CreateSet.
    UINT m_nCapacity;
    // Set from the last callback at creation and raised by each registration; it is never lowered.
    double m_fLastTick = 0.0;  // the latest key or callback time
    std::vector<Animation> m_Animations;

    // CreateSet is a friend so it can reserve m_Animations and set m_Fastlick, which have no
    // setters.
    friend HRESULT CreateSet(LPCSTR, DOUBLE, D3DXPLAYBACK_TYPE, UINT, UINT, const D3DXKEY_CALLBACK*,
                             ID3DXKeyframedAnimationSet**);
};

HRESULT KeyframedSet::GetCallback(DOUBLE position, DWORD flags, DOUBLE* callbackPosition, LPVOID* callbackData) {
    if (callbacks.empty()) return D3DERR_NOTFOUND;
    // The search works in ticks, the unit of callback Time; the position found is converted back
    // to seconds.
    const double tick = position * m_fTicksPerSecond;
    const bool exclusive = (flags & D3DXCALLBACK_SEARCH_EXCLUDING_INITIAL_POSITION) != 0;
    const D3DXKEY_CALLBACK* found = nullptr;
    // Behind scans from the end for the last key at or before tick; otherwise the scan finds the
    // first key at or after it. The excluding flag makes the search strictly before or strictly
    // after. With keys at 10 and 20 and tick 20, forward finds 20, forward excluding finds none,
    // and behind excluding finds 10.
    if (flags & D3DXCALLBACK_SEARCH_BEHIND_INITIAL_POSITION) {
        for (auto it = callbacks.rbegin(); it != callbacks.rend() && !found; ++it)
            if (exclusive ? it->Time < tick : it->Time <= tick) found = &*it;
    } else {
        for (const D3DXKEY_CALLBACK& key : callbacks)
            if (exclusive ? key.Time > tick : key.Time >= tick) {
                found = &key;
                break;
            }
    }
    if (!found) return D3DERR_NOTFOUND;
    // Either output pointer may be null, and it is then skipped.
    if (callbackPosition) *callbackPosition = found->Time / m_fTicksPerSecond;
    if (callbackData) *callbackData = found->pCallbackData;
    return D3D_OK;
}

template <class Key>
bool Sorted(const Key* keys, UINT count) {
    // `!(a <= b)` also fails when a time is NaN, so NaN times are refused. A count of 0 or 1
    // counts as sorted and the pointer is never read, so a null array with count 0 passes.
    for (UINT i = 1; i < count; ++i)
        if (!(keys[i - 1].Time <= keys[i].Time)) return false;
    return true;
}

HRESULT KeyframedSet::RegisterAnimationSRTKeys(LPCSTR name, UINT numScale, UINT numRotation, UINT numTranslation,
                                               const D3DXKEY_VECTOR3* scale, const D3DXKEY_QUATERNION* rotation,
                                               const D3DXKEY_VECTOR3* translation, DWORD* index) {
    // Refuses once the capacity given to CreateSet is reached; duplicate names are accepted.
    if (!name || m_Animations.size() >= m_nCapacity) return D3DERR_INVALIDCALL;
    if ((numScale && !scale) || (numRotation && !rotation) || (numTranslation && !translation))
        return D3DERR_INVALIDCALL;
    if (!Sorted(scale, numScale) || !Sorted(rotation, numRotation) || !Sorted(translation, numTranslation))
        return D3DERR_INVALIDCALL;
    try {
        Animation a;
        a.name = name;
        a.scale.assign(scale, scale + numScale);
        a.rotation.assign(rotation, rotation + numRotation);
        a.translation.assign(translation, translation + numTranslation);
        // Only the last key of each track is inspected, because a sorted track has its latest time
        // last.
        if (numScale) m_fLastTick = std::max<double>(m_fLastTick, a.scale.back().Time);
        if (numRotation) m_fLastTick = std::max<double>(m_fLastTick, a.rotation.back().Time);
        if (numTranslation) m_fLastTick = std::max<double>(m_fLastTick, a.translation.back().Time);
        m_Animations.push_back(std::move(a));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    // The new animation's index is its position, one less than the count after push_back.
    if (index) *index = static_cast<DWORD>(m_Animations.size() - 1);
    return D3D_OK;
}

HRESULT CreateSet(LPCSTR name, DOUBLE ticksPerSecond, D3DXPLAYBACK_TYPE playback, UINT numAnimations,
                  UINT numCallbackKeys, const D3DXKEY_CALLBACK* callKeys, ID3DXKeyframedAnimationSet** set) {
    // *set is cleared right after the pointer check, so any later failure leaves it null.
    if (!set) return D3DERR_INVALIDCALL;
    *set = nullptr;
    // NaN and infinite rates are refused as well as zero and negative ones; GetPeriod divides by
    // the rate and GetSRT multiplies by it.
    if (!(ticksPerSecond > 0.0) || !std::isfinite(ticksPerSecond) || playback > D3DXPLAY_PINGPONG ||
        (numCallbackKeys && !callKeys) || !Sorted(callKeys, numCallbackKeys))
        return D3DERR_INVALIDCALL;
    KeyframedSet* created = nullptr;
    try {
        // A bad_alloc in any of these three steps hands the half-built set back through Release,
        // since the destructor is private.
        created = new KeyframedSet(name, ticksPerSecond, playback, numAnimations);
        created->callbacks.assign(callKeys, callKeys + numCallbackKeys);
        // The reservation is capped at 4096 so a huge numAnimations cannot demand a huge block up
        // front; the full value still limits registrations.
        created->m_Animations.reserve(std::min<UINT>(numAnimations, 4096));
    } catch (const std::bad_alloc&) {
        if (created) created->Release();
        return E_OUTOFMEMORY;
    }
    // Callbacks are sorted, so the last one has the latest tick.
    if (numCallbackKeys) created->m_fLastTick = created->callbacks.back().Time;
    *set = created;
    return D3D_OK;
}

}  // namespace

// Public entry point; every check is done in CreateSet.
HRESULT D3DXCreateKeyframedAnimationSet(LPCSTR pName, DOUBLE TicksPerSecond, D3DXPLAYBACK_TYPE Playback,
                                        UINT NumAnimations, UINT NumCallbackKeys, const D3DXKEY_CALLBACK* pCallKeys,
                                        ID3DXKeyframedAnimationSet** ppAnimationSet) {
    return CreateSet(pName, TicksPerSecond, Playback, NumAnimations, NumCallbackKeys, pCallKeys, ppAnimationSet);
}
