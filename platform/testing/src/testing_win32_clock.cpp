/*
 * Forwards the virtual-clock calls to the host's testing hooks; Now reads timeGetTime, so it
 * reports whichever clock is active.
 */
#include "testing/clock.h"

#include <mmsystem.h>
#include <win32_testing.h>

namespace testing_api {

void UseVirtualClock(DWORD startMs) { host::testing_hooks::UseVirtualClock(startMs); }
void UseRealClock() { host::testing_hooks::UseRealClock(); }
void AdvanceClock(DWORD ms) { host::testing_hooks::AdvanceVirtualClock(ms); }
DWORD Now() { return timeGetTime(); }

}  // namespace testing_api
