// Test interface: the virtual clock. While it is in use, timeGetTime reads it,
// Sleep advances it, and every advance calls the clock listeners (the mixer).
#pragma once

#include <windows.h>

namespace testing_api {

void UseVirtualClock(DWORD startMs);
void UseRealClock();
// Moves the virtual clock forward by ms (wrapping like the real clock).
void AdvanceClock(DWORD ms);
// The clock's reading (timeGetTime).
DWORD Now();

}  // namespace testing_api
