// ID3DXAnimationController: animation sets played on tracks, events that
// change tracks over time, and the blend of the tracks written to the
// registered outputs (see d3dx9anim.h for the order of one AdvanceTime).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "d3dx9anim.h"

namespace {

// A registered output: the name looked up in each set's animations, and up to four destinations,
// at least one of them non-null (RegisterAnimationOutput checks this); WriteOutputs writes only
// the ones that are not null.
struct Output {
    std::string name;
    D3DXMATRIX* matrix;
    D3DXVECTOR3* scale;
    D3DXQUATERNION* rotation;
    D3DXVECTOR3* translation;
};

// The set a track plays (the track holds its own reference while one is set) and its state; the
// default desc is low priority, weight 1, speed 1, position 0, enabled. Bind rebuilds animationOf
// whenever the set or the list of outputs changes.
struct Track {
    ID3DXAnimationSet* set = nullptr;
    D3DXTRACK_DESC desc{D3DXPRIORITY_LOW, 1.0f, 1.0f, 0.0, TRUE};
    std::vector<int> animationOf;  // per output: the set's animation index, -1 when none
};

// A keyed change. Handles are never 0. Only speed, weight and priority-blend events are ever
// marked started: Apply returns before that line for enable and position events, and AdvanceTime
// erases them in the same pass.
struct Event {
    D3DXEVENTHANDLE handle;
    D3DXEVENT_DESC desc;
    bool started = false;
    float from = 0.0f;  // the value when a gradual event started
};

// The blend of one priority's tracks for one output.
struct Blend {
    // Sum of the weights added so far; a group left at 0 counts as empty in WriteOutputs.
    float weight = 0.0f;
    D3DXVECTOR3 scale{0, 0, 0}, translation{0, 0, 0};
    D3DXQUATERNION rotation{0, 0, 0, 1};

    // Weighted means; the rotation moves toward each new one by its share of the weight so far.
    void Add(float w, const D3DXVECTOR3& s, const D3DXQUATERNION& r, const D3DXVECTOR3& t) {
        // Example: adding weight 1 and then weight 3 gives total 4 and share 0.75 for the second,
        // so the result is 0.25 of the first plus 0.75 of the second.
        const float total = weight + w;
        // Weights that cancel to a total of 0 (1, then −1) give share 0, so the values stay as
        // they were.
        const float share = total != 0.0f ? w / total : 0.0f;
        // With nothing added yet, or earlier weights summing to zero, the new values are taken
        // outright, which is what a share of 1 would give.
        if (weight == 0.0f) {
            scale = s;
            translation = t;
            rotation = r;
        } else {
            D3DXVec3Lerp(&scale, &scale, &s, share);
            D3DXVec3Lerp(&translation, &translation, &t, share);
            D3DXQuaternionSlerp(&rotation, &rotation, &r, share);
        }
        weight = total;
    }
};

// Progress p runs from 0 to 1. Ease-in-ease-out is 3p² − 2p³, so p = 0.25 gives 0.15625 and p =
// 0.5 gives 0.5. Linear returns p unchanged.
float Ease(float p, D3DXTRANSITION_TYPE transition) {
    return transition == D3DXTRANSITION_EASEINEASEOUT ? p * p * (3.0f - 2.0f * p) : p;
}

// Holds the registered outputs and sets, a fixed number of tracks, the keyed events sorted by
// start time, and the clock. AdvanceTime drives everything in one pass: events, then track
// positions and callbacks, then outputs.
class Controller final : public ComObject<ID3DXAnimationController> {
public:
    // The track count fixes m_Tracks here. The limits on outputs, sets and events are only
    // compared against when something is registered or keyed.
    Controller(UINT outputs, UINT sets, UINT tracks, UINT events)
        : m_nMaxOutputs(outputs), m_nMaxSets(sets), m_nMaxEvents(events), m_Tracks(tracks) {}

    UINT GetMaxNumAnimationOutputs() override { return m_nMaxOutputs; }
    UINT GetMaxNumAnimationSets() override { return m_nMaxSets; }
    UINT GetMaxNumTracks() override { return static_cast<UINT>(m_Tracks.size()); }
    UINT GetMaxNumEvents() override { return m_nMaxEvents; }

    // Registering a name again replaces its destinations in place, using no new slot and needing
    // no rebind, because Bind looks only at names. A new name needs a free slot.
    HRESULT RegisterAnimationOutput(LPCSTR name, D3DXMATRIX* matrix, D3DXVECTOR3* scale, D3DXQUATERNION* rotation,
                                    D3DXVECTOR3* translation) override {
        if (!name || (!matrix && !scale && !rotation && !translation)) return D3DERR_INVALIDCALL;
        for (Output& o : m_Outputs)
            if (o.name == name) {
                o = Output{name, matrix, scale, rotation, translation};
                return D3D_OK;
            }
        if (m_Outputs.size() >= m_nMaxOutputs) return D3DERR_INVALIDCALL;
        m_Outputs.push_back(Output{name, matrix, scale, rotation, translation});
        // Every track's animationOf must hold one entry per output, because WriteOutputs indexes
        // it by output.
        for (Track& t : m_Tracks) Bind(&t);
        return D3D_OK;
    }
    // One reference is held for each registered set. Registering the same set twice is rejected.
    HRESULT RegisterAnimationSet(ID3DXAnimationSet* set) override {
        if (!set || m_Sets.size() >= m_nMaxSets || Registered(set)) return D3DERR_INVALIDCALL;
        set->AddRef();
        m_Sets.push_back(set);
        return D3D_OK;
    }
    // Tracks playing the set are cleared first, releasing their references, and then the
    // registration reference is dropped.
    HRESULT UnregisterAnimationSet(ID3DXAnimationSet* set) override {
        auto found = std::find(m_Sets.begin(), m_Sets.end(), set);
        if (!set || found == m_Sets.end()) return D3DERR_INVALIDCALL;
        for (UINT t = 0; t < m_Tracks.size(); ++t)
            if (m_Tracks[t].set == set) SetTrackAnimationSet(t, nullptr);
        m_Sets.erase(found);
        set->Release();
        return D3D_OK;
    }
    UINT GetNumAnimationSets() override { return static_cast<UINT>(m_Sets.size()); }
    // The caller receives a new reference and must release it.
    HRESULT GetAnimationSet(UINT index, ID3DXAnimationSet** set) override {
        if (!set || index >= m_Sets.size()) return D3DERR_INVALIDCALL;
        *set = m_Sets[index];
        (*set)->AddRef();
        return D3D_OK;
    }
    // Returns the first set, in registration order, whose name matches. When none matches, *set is
    // null and D3DERR_NOTFOUND is returned.
    HRESULT GetAnimationSetByName(LPCSTR name, ID3DXAnimationSet** set) override {
        if (!name || !set) return D3DERR_INVALIDCALL;
        for (ID3DXAnimationSet* s : m_Sets)
            if (std::strcmp(s->GetName(), name) == 0) {
                *set = s;
                s->AddRef();
                return D3D_OK;
            }
        *set = nullptr;
        return D3DERR_NOTFOUND;
    }
    HRESULT AdvanceTime(DOUBLE delta, ID3DXAnimationCallbackHandler* handler) override;
    // Events keep their distance from the clock: one due at 5 when the time is 3 becomes due at 2.
    // Track positions are not changed.
    HRESULT ResetTime() override {
        for (Event& e : m_Events) e.desc.StartTime -= m_fTime;
        m_fTime = 0.0;
        return D3D_OK;
    }
    DOUBLE GetTime() override { return m_fTime; }

    // AddRef comes before Release, so assigning a track the set it already has never drops that
    // set's last reference midway. Null clears the track.
    HRESULT SetTrackAnimationSet(UINT track, ID3DXAnimationSet* set) override {
        if (track >= m_Tracks.size() || (set && !Registered(set))) return D3DERR_INVALIDCALL;
        Track& t = m_Tracks[track];
        if (set) set->AddRef();
        if (t.set) t.set->Release();
        t.set = set;
        Bind(&t);
        return D3D_OK;
    }
    // A track with no set gives null and D3D_OK; AddRef is called only for a non-null set.
    HRESULT GetTrackAnimationSet(UINT track, ID3DXAnimationSet** set) override {
        if (track >= m_Tracks.size() || !set) return D3DERR_INVALIDCALL;
        *set = m_Tracks[track].set;
        if (*set) (*set)->AddRef();
        return D3D_OK;
    }
    // Only the two priorities are accepted, matching the two blend groups in WriteOutputs.
    HRESULT SetTrackPriority(UINT track, D3DXPRIORITY_TYPE priority) override {
        if (track >= m_Tracks.size() || (priority != D3DXPRIORITY_LOW && priority != D3DXPRIORITY_HIGH))
            return D3DERR_INVALIDCALL;
        m_Tracks[track].desc.Priority = priority;
        return D3D_OK;
    }
    HRESULT SetTrackSpeed(UINT track, FLOAT speed) override { return SetMember(track, &D3DXTRACK_DESC::Speed, speed); }
    HRESULT SetTrackWeight(UINT track, FLOAT weight) override {
        return SetMember(track, &D3DXTRACK_DESC::Weight, weight);
    }
    HRESULT SetTrackPosition(UINT track, DOUBLE position) override {
        return SetMember(track, &D3DXTRACK_DESC::Position, position);
    }
    // Any non-zero BOOL is stored as TRUE.
    HRESULT SetTrackEnable(UINT track, BOOL enable) override {
        return SetMember(track, &D3DXTRACK_DESC::Enable, enable ? TRUE : FALSE);
    }
    // The desc is copied as given. WriteOutputs treats any priority other than D3DXPRIORITY_HIGH
    // as low.
    HRESULT SetTrackDesc(UINT track, LPD3DXTRACK_DESC desc) override {
        if (track >= m_Tracks.size() || !desc) return D3DERR_INVALIDCALL;
        m_Tracks[track].desc = *desc;
        return D3D_OK;
    }
    HRESULT GetTrackDesc(UINT track, LPD3DXTRACK_DESC desc) override {
        if (track >= m_Tracks.size() || !desc) return D3DERR_INVALIDCALL;
        *desc = m_Tracks[track].desc;
        return D3D_OK;
    }
    // Not range-checked. It is the interpolation factor from the low group (0) to the high group
    // (1) when both groups have weight.
    HRESULT SetPriorityBlend(FLOAT weight) override {
        m_fPriorityBlend = weight;
        return D3D_OK;
    }
    FLOAT GetPriorityBlend() override { return m_fPriorityBlend; }

    // The desc is built either way; an out-of-range track returns handle 0 without keying
    // anything. Key itself can also return 0.
    D3DXEVENTHANDLE KeyTrackSpeed(UINT track, FLOAT speed, DOUBLE start, DOUBLE duration,
                                  D3DXTRANSITION_TYPE transition) override {
        D3DXEVENT_DESC d = Describe(D3DXEVENT_TRACKSPEED, track, start, duration, transition);
        d.Speed = speed;
        return track < m_Tracks.size() ? Key(d) : 0;
    }
    D3DXEVENTHANDLE KeyTrackWeight(UINT track, FLOAT weight, DOUBLE start, DOUBLE duration,
                                   D3DXTRANSITION_TYPE transition) override {
        D3DXEVENT_DESC d = Describe(D3DXEVENT_TRACKWEIGHT, track, start, duration, transition);
        d.Weight = weight;
        return track < m_Tracks.size() ? Key(d) : 0;
    }
    // Position and enable events have zero duration and are applied in full by the first
    // AdvanceTime that reaches their start.
    D3DXEVENTHANDLE KeyTrackPosition(UINT track, DOUBLE position, DOUBLE start) override {
        D3DXEVENT_DESC d = Describe(D3DXEVENT_TRACKPOSITION, track, start, 0.0, D3DXTRANSITION_LINEAR);
        d.Position = position;
        return track < m_Tracks.size() ? Key(d) : 0;
    }
    D3DXEVENTHANDLE KeyTrackEnable(UINT track, BOOL enable, DOUBLE start) override {
        D3DXEVENT_DESC d = Describe(D3DXEVENT_TRACKENABLE, track, start, 0.0, D3DXTRANSITION_LINEAR);
        d.Enable = enable ? TRUE : FALSE;
        return track < m_Tracks.size() ? Key(d) : 0;
    }
    // Track stays 0 for priority-blend events; every per-track filter below excludes this type by
    // checking Type.
    D3DXEVENTHANDLE KeyPriorityBlend(FLOAT weight, DOUBLE start, DOUBLE duration,
                                     D3DXTRANSITION_TYPE transition) override {
        D3DXEVENT_DESC d = Describe(D3DXEVENT_PRIORITYBLEND, 0, start, duration, transition);
        d.Weight = weight;
        return Key(d);
    }
    // Removing a started gradual event leaves its value wherever the ramp had got to.
    HRESULT UnkeyEvent(D3DXEVENTHANDLE handle) override {
        auto found = Find(handle);
        if (found == m_Events.end()) return D3DERR_INVALIDCALL;
        m_Events.erase(found);
        return D3D_OK;
    }
    // Priority-blend events are kept even though their Track field is 0.
    HRESULT UnkeyAllTrackEvents(UINT track) override {
        if (track >= m_Tracks.size()) return D3DERR_INVALIDCALL;
        std::erase_if(m_Events, [&](const Event& e) {
            return e.desc.Type != D3DXEVENT_PRIORITYBLEND && e.desc.Track == track;
        });
        return D3D_OK;
    }
    HRESULT UnkeyAllPriorityBlends() override {
        std::erase_if(m_Events, [](const Event& e) { return e.desc.Type == D3DXEVENT_PRIORITYBLEND; });
        return D3D_OK;
    }
    // Returns 0 for D3DXEVENT_PRIORITYBLEND and for the enable and position types, since only
    // speed and weight events on a track are ever marked started.
    D3DXEVENTHANDLE GetCurrentTrackEvent(UINT track, D3DXEVENT_TYPE type) override {
        for (const Event& e : m_Events)
            if (e.started && e.desc.Type == type && e.desc.Track == track && type != D3DXEVENT_PRIORITYBLEND)
                return e.handle;
        return 0;
    }
    D3DXEVENTHANDLE GetCurrentPriorityBlend() override {
        for (const Event& e : m_Events)
            if (e.started && e.desc.Type == D3DXEVENT_PRIORITYBLEND) return e.handle;
        return 0;
    }
    // With after 0 the search begins at the first event; otherwise it begins just after that event
    // in start order, and an unknown handle gives 0. Started events are skipped.
    D3DXEVENTHANDLE GetUpcomingTrackEvent(UINT track, D3DXEVENTHANDLE after) override {
        return Upcoming(after, [&](const Event& e) {
            return e.desc.Type != D3DXEVENT_PRIORITYBLEND && e.desc.Track == track;
        });
    }
    D3DXEVENTHANDLE GetUpcomingPriorityBlend(D3DXEVENTHANDLE after) override {
        return Upcoming(after, [](const Event& e) { return e.desc.Type == D3DXEVENT_PRIORITYBLEND; });
    }
    HRESULT ValidateEvent(D3DXEVENTHANDLE handle) override {
        return Find(handle) != m_Events.end() ? D3D_OK : D3DERR_INVALIDCALL;
    }
    HRESULT GetEventDesc(D3DXEVENTHANDLE handle, LPD3DXEVENT_DESC desc) override {
        auto found = Find(handle);
        if (!desc || found == m_Events.end()) return D3DERR_INVALIDCALL;
        *desc = found->desc;
        return D3D_OK;
    }
    HRESULT CloneAnimationController(UINT outputs, UINT sets, UINT tracks, UINT events,
                                     ID3DXAnimationController** clone) override;

private:
    // Each set is released once for every track playing it and once for its registration, matching
    // the AddRef calls.
    ~Controller() override {
        for (Track& t : m_Tracks)
            if (t.set) t.set->Release();
        for (ID3DXAnimationSet* s : m_Sets) s->Release();
    }

    bool Registered(ID3DXAnimationSet* set) const {
        return std::find(m_Sets.begin(), m_Sets.end(), set) != m_Sets.end();
    }
    // Which of the set's animations moves each output.
    void Bind(Track* t) {
        // When the track has no set, every output maps to −1.
        t->animationOf.assign(m_Outputs.size(), -1);
        if (!t->set) return;
        for (size_t o = 0; o < m_Outputs.size(); ++o) {
            UINT index;
            // Outputs whose name the set does not have stay −1, and WriteOutputs skips them.
            if (SUCCEEDED(t->set->GetAnimationIndexByName(m_Outputs[o].name.c_str(), &index)))
                t->animationOf[o] = static_cast<int>(index);
        }
    }
    // Shared by the single-field setters through a pointer to member; the value is converted to
    // the member's type.
    template <class T, class V>
    HRESULT SetMember(UINT track, T D3DXTRACK_DESC::*member, V value) {
        if (track >= m_Tracks.size()) return D3DERR_INVALIDCALL;
        m_Tracks[track].desc.*member = value;
        return D3D_OK;
    }
    static D3DXEVENT_DESC Describe(D3DXEVENT_TYPE type, UINT track, double start, double duration,
                                   D3DXTRANSITION_TYPE transition) {
        D3DXEVENT_DESC d;
        // Zeroing leaves the fields this event type does not use defined.
        std::memset(&d, 0, sizeof(d));
        d.Type = type;
        d.Track = track;
        d.StartTime = start;
        d.Duration = duration;
        d.Transition = transition;
        return d;
    }
    D3DXEVENTHANDLE Key(const D3DXEVENT_DESC& desc) {
        // Returns 0 when the table is full, the start is not finite, the duration is negative or
        // NaN (the negated >= test also rejects NaN), or the transition is unknown.
        if (m_Events.size() >= m_nMaxEvents || !std::isfinite(desc.StartTime) || !(desc.Duration >= 0.0) ||
            (desc.Transition != D3DXTRANSITION_LINEAR && desc.Transition != D3DXTRANSITION_EASEINEASEOUT))
            return 0;
        Event e;
        e.handle = m_nNextHandle++;
        // 0 means no event, so the counter steps over it when it wraps.
        if (m_nNextHandle == 0) m_nNextHandle = 1;
        e.desc = desc;
        // Kept in start order; events that start together run in the order they were keyed.
        auto at = std::upper_bound(m_Events.begin(), m_Events.end(), desc.StartTime,
                                   [](double start, const Event& x) { return start < x.desc.StartTime; });
        m_Events.insert(at, e);
        return e.handle;
    }
    // Linear search over handles; m_Events.end() means the handle is not keyed.
    std::vector<Event>::iterator Find(D3DXEVENTHANDLE handle) {
        return std::find_if(m_Events.begin(), m_Events.end(), [&](const Event& e) { return e.handle == handle; });
    }
    template <class Match>
    D3DXEVENTHANDLE Upcoming(D3DXEVENTHANDLE after, Match match) {
        // Only events after `after` in start order are searched, not events at later times.
        auto from = m_Events.begin();
        if (after) {
            from = Find(after);
            if (from == m_Events.end()) return 0;
            ++from;
        }
        for (auto it = from; it != m_Events.end(); ++it)
            if (!it->started && match(*it)) return it->handle;
        return 0;
    }
    // The value a gradual event changes, as a reference.
    float* Target(const D3DXEVENT_DESC& d) {
        // Reached only for speed, weight and priority-blend events; the keying functions
        // range-check Track.
        switch (d.Type) {
            case D3DXEVENT_TRACKSPEED: return &m_Tracks[d.Track].desc.Speed;
            case D3DXEVENT_TRACKWEIGHT: return &m_Tracks[d.Track].desc.Weight;
            default: return &m_fPriorityBlend;
        }
    }
    // Applies what is due by `now`; true when the event is over.
    bool Apply(Event* e, double now) {
        const D3DXEVENT_DESC& d = e->desc;
        if (d.Type == D3DXEVENT_TRACKENABLE) {
            m_Tracks[d.Track].desc.Enable = d.Enable;
            return true;
        }
        if (d.Type == D3DXEVENT_TRACKPOSITION) {
            m_Tracks[d.Track].desc.Position = d.Position;
            return true;
        }
        float* value = Target(d);
        // `from` is captured on the first application only, so the ramp runs from the value at
        // that moment. Example: weight 0.2 to 1 over 2 s, linear, applied 1 s after its start: p =
        // 0.5 and the weight becomes 0.6.
        if (!e->started) e->from = *value;
        e->started = true;
        const float to = d.Type == D3DXEVENT_TRACKSPEED ? d.Speed : d.Weight;
        // A zero duration gives p = 1, so the value jumps and the event ends. Clamping makes a
        // step past the end land exactly on the target.
        const double p = d.Duration > 0.0 ? std::clamp((now - d.StartTime) / d.Duration, 0.0, 1.0) : 1.0;
        *value = e->from + (to - e->from) * Ease(static_cast<float>(p), d.Transition);
        return p >= 1.0;
    }
    void RunCallbacks(UINT track, double from, double to, ID3DXAnimationCallbackHandler* handler);
    void WriteOutputs();

    UINT m_nMaxOutputs, m_nMaxSets, m_nMaxEvents;
    std::vector<Output> m_Outputs;
    std::vector<ID3DXAnimationSet*> m_Sets;
    std::vector<Track> m_Tracks;
    std::vector<Event> m_Events;
    double m_fTime = 0.0;
    float m_fPriorityBlend = 0.0f;
    D3DXEVENTHANDLE m_nNextHandle = 1;

    friend HRESULT Create(UINT, UINT, UINT, UINT, ID3DXAnimationController**);
};

// Events are applied first, so speeds and weights changed by them take effect in this same step. A
// non-finite delta changes nothing.
HRESULT Controller::AdvanceTime(DOUBLE delta, ID3DXAnimationCallbackHandler* handler) {
    if (!std::isfinite(delta)) return D3DERR_INVALIDCALL;
    const double now = m_fTime + delta;
    // Events are sorted by start, so the first one in the future ends the scan. Erasing leaves i
    // on the next event. A negative delta still applies any event due by the earlier time.
    for (size_t i = 0; i < m_Events.size();) {
        if (m_Events[i].desc.StartTime > now) break;
        if (Apply(&m_Events[i], now))
            m_Events.erase(m_Events.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    m_fTime = now;
    for (UINT t = 0; t < m_Tracks.size(); ++t) {
        D3DXTRACK_DESC& d = m_Tracks[t].desc;
        // A disabled track keeps its position and fires no callbacks; WriteOutputs skips it too.
        if (!d.Enable) continue;
        const double before = d.Position;
        d.Position += delta * d.Speed;
        if (handler && m_Tracks[t].set) RunCallbacks(t, before, d.Position, handler);
    }
    WriteOutputs();
    return D3D_OK;
}

// The callback keys passed while the track moved forward from `from` to `to`
// (track positions), each period it went through.
void Controller::RunCallbacks(UINT track, double from, double to, ID3DXAnimationCallbackHandler* handler) {
    ID3DXAnimationSet* set = m_Tracks[track].set;
    const double period = set->GetPeriod();
    // Callbacks fire only while moving forward and only for a positive period.
    if (!(to > from) || !(period > 0.0)) return;
    // At most a few periods are walked; a step of many periods calls each key once per period walked.
    double start = from;
    for (int lap = 0; lap < 4 && start < to; ++lap) {
        // Base is the track position where the current period began: if GetPeriodicPosition
        // returns 1.5 at position 5.5, base is 4.
        const double base = start - set->GetPeriodicPosition(start);
        double at = set->GetPeriodicPosition(start);
        DWORD flags = D3DXCALLBACK_SEARCH_EXCLUDING_INITIAL_POSITION;
        for (;;) {
            double position;
            LPVOID data;
            // Searches for the next key after `at`, excluding `at` itself. The loop stops when
            // there is none or the key lies past `to` in track positions.
            if (FAILED(set->GetCallback(at, flags, &position, &data)) || base + position > to) break;
            handler->HandleCallback(track, data);
            at = position;
        }
        // The next lap starts at the following period boundary, from periodic position 0.
        start = base + period;
    }
}

void Controller::WriteOutputs() {
    // For each output, the tracks are blended into a low and a high group, the groups are mixed by
    // the priority blend, and the result goes to every destination that is not null.
    for (size_t o = 0; o < m_Outputs.size(); ++o) {
        Blend groups[2];
        for (Track& t : m_Tracks) {
            // Skipped: disabled tracks, tracks with no set, sets without this output's animation,
            // and zero weights. A GetSRT failure also skips the track.
            if (!t.desc.Enable || !t.set || t.animationOf[o] < 0 || t.desc.Weight == 0.0f) continue;
            D3DXVECTOR3 s, tr;
            D3DXQUATERNION r;
            if (FAILED(t.set->GetSRT(t.set->GetPeriodicPosition(t.desc.Position), static_cast<UINT>(t.animationOf[o]),
                                     &s, &r, &tr)))
                continue;
            groups[t.desc.Priority == D3DXPRIORITY_HIGH ? 1 : 0].Add(t.desc.Weight, s, r, tr);
        }
        // An output that no track moves keeps the values it was last given.
        if (groups[0].weight == 0.0f && groups[1].weight == 0.0f) continue;
        // When only one group has weight it is used as is, and the priority blend plays no part.
        Blend result = groups[0].weight == 0.0f ? groups[1] : groups[0];
        if (groups[0].weight != 0.0f && groups[1].weight != 0.0f) {
            const float b = m_fPriorityBlend;
            D3DXVec3Lerp(&result.scale, &groups[0].scale, &groups[1].scale, b);
            D3DXVec3Lerp(&result.translation, &groups[0].translation, &groups[1].translation, b);
            D3DXQuaternionSlerp(&result.rotation, &groups[0].rotation, &groups[1].rotation, b);
        }
        const Output& out = m_Outputs[o];
        if (out.matrix) {
            D3DXMATRIX scale, rotation;
            D3DXMatrixScaling(&scale, result.scale.x, result.scale.y, result.scale.z);
            D3DXMatrixRotationQuaternion(&rotation, &result.rotation);
            // The matrix is scale times rotation, with the translation placed in the fourth row,
            // so points are scaled, then rotated, then moved.
            D3DXMatrixMultiply(out.matrix, &scale, &rotation);
            out.matrix->_41 = result.translation.x;
            out.matrix->_42 = result.translation.y;
            out.matrix->_43 = result.translation.z;
        }
        if (out.scale) *out.scale = result.scale;
        if (out.rotation) *out.rotation = result.rotation;
        if (out.translation) *out.translation = result.translation;
    }
}

// Only the track count is capped, because tracks are built up front; the other three are only
// limits.
HRESULT Create(UINT outputs, UINT sets, UINT tracks, UINT events, ID3DXAnimationController** controller) {
    if (!controller) return D3DERR_INVALIDCALL;
    *controller = nullptr;
    // Far more than any program keys; the tables are allocated as they fill.
    constexpr UINT kMostTracks = 1u << 16;
    if (tracks > kMostTracks) return D3DERR_INVALIDCALL;
    try {
        *controller = new Controller(outputs, sets, tracks, events);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}

// Fails if the new limits are below the current number of outputs or sets. Tracks past the new
// count are dropped, and extra tracks start empty.
HRESULT Controller::CloneAnimationController(UINT outputs, UINT sets, UINT tracks, UINT events,
                                             ID3DXAnimationController** clone) {
    if (!clone) return D3DERR_INVALIDCALL;
    *clone = nullptr;
    if (m_Outputs.size() > outputs || m_Sets.size() > sets) return D3DERR_INVALIDCALL;
    ID3DXAnimationController* made = nullptr;
    HRESULT hr = Create(outputs, sets, tracks, events, &made);
    if (FAILED(hr)) return hr;
    auto* c = static_cast<Controller*>(made);
    try {
        c->m_Outputs = m_Outputs;
        for (ID3DXAnimationSet* s : m_Sets) c->RegisterAnimationSet(s);
        for (UINT t = 0; t < std::min<size_t>(tracks, m_Tracks.size()); ++t) {
            c->SetTrackAnimationSet(t, m_Tracks[t].set);
            c->m_Tracks[t].desc = m_Tracks[t].desc;
        }
        // Outputs were assigned directly rather than registered, so every track, including the new
        // empty ones, needs animationOf sized to them.
        for (UINT t = 0; t < c->m_Tracks.size(); ++t) c->Bind(&c->m_Tracks[t]);
        // Pending events of the tracks kept, as many as fit, in start order.
        for (const Event& e : m_Events) {
            // Events that do not fit are dropped from the latest start onward, since the list is
            // in start order. Handles and started state are copied, and the handle counter below
            // is copied so that new handles do not repeat copied ones.
            if (c->m_Events.size() >= events) break;
            if (e.desc.Type != D3DXEVENT_PRIORITYBLEND && e.desc.Track >= tracks) continue;
            c->m_Events.push_back(e);
        }
    } catch (const std::bad_alloc&) {
        // Releasing destroys the partial clone, and its destructor returns any references it had
        // taken.
        made->Release();
        return E_OUTOFMEMORY;
    }
    c->m_nNextHandle = m_nNextHandle;
    c->m_fTime = m_fTime;
    c->m_fPriorityBlend = m_fPriorityBlend;
    *clone = made;
    return D3D_OK;
}

}  // namespace

// The arguments are passed in the order outputs, sets, tracks, events.
HRESULT D3DXCreateAnimationController(UINT MaxNumMatrices, UINT MaxNumAnimationSets, UINT MaxNumTracks,
                                      UINT MaxNumEvents, ID3DXAnimationController** ppAnimController) {
    return Create(MaxNumMatrices, MaxNumAnimationSets, MaxNumTracks, MaxNumEvents, ppAnimController);
}
