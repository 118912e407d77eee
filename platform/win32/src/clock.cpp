// The millisecond clock and Sleep: the monotonic clock of the system, or the
// virtual clock of the test interface, which only Sleep and the tests move.
#include <time.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "mmsystem.h"
#include "win32_host.h"
#include "win32_testing.h"

namespace {

struct Clock {
    bool isVirtual = false;
    DWORD virtualNow = 0;
    int periods = 0;
    std::vector<std::pair<host::ClockListener, void*>> listeners;
};

Clock& C() {
    // Never destroyed: the mixer removes its listener during static destruction.
    static Clock* clock = new Clock;
    return *clock;
}

DWORD MonotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Truncated to 32 bits: the reading wraps as the multimedia clock does.
    uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<DWORD>(ms);
}

void SleepReally(DWORD ms) {
    timespec wait{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

}  // namespace

MMRESULT timeBeginPeriod(UINT period) {
    if (period == 0) return TIMERR_NOCANDO;
    ++C().periods;
    return TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT period) {
    Clock& clock = C();
    if (period == 0 || clock.periods == 0) return TIMERR_NOCANDO;
    --clock.periods;
    return TIMERR_NOERROR;
}

DWORD timeGetTime() {
    Clock& clock = C();
    return clock.isVirtual ? clock.virtualNow : MonotonicMs();
}

void Sleep(DWORD milliseconds) {
    if (C().isVirtual)
        host::testing_hooks::AdvanceVirtualClock(milliseconds);
    else
        SleepReally(milliseconds);
}

namespace host {

bool IsClockVirtual() { return C().isVirtual; }

void AddClockListener(ClockListener listener, void* user) { C().listeners.emplace_back(listener, user); }

void RemoveClockListener(ClockListener listener, void* user) {
    auto& listeners = C().listeners;
    for (auto it = listeners.begin(); it != listeners.end(); ++it) {
        if (it->first == listener && it->second == user) {
            listeners.erase(it);
            return;
        }
    }
}

}  // namespace host

namespace host::testing_hooks {

void UseVirtualClock(DWORD startMs) {
    C().isVirtual = true;
    C().virtualNow = startMs;
}

void UseRealClock() { C().isVirtual = false; }

void AdvanceVirtualClock(DWORD ms) {
    Clock& clock = C();
    if (!clock.isVirtual || ms == 0) return;
    clock.virtualNow += ms;  // wraps like the real clock
    auto listeners = clock.listeners;  // a listener may remove itself
    for (auto& [listener, user] : listeners) listener(clock.virtualNow, ms, user);
}

}  // namespace host::testing_hooks
