// Named fail points of the platform layer. A platform call asks FailPointCheck
// with its name before doing its work; a non-zero answer is the result code it
// must fail with. Only the test interface arms them; in the game they never fire.
#pragma once

#include "windows.h"

// The failure code armed for this call name, or S_OK (0) to proceed.
// Each hit consumes one use of the armed point (a point armed for ever stays).
HRESULT FailPointCheck(const char* name);

// Arms or disarms a fail point (used by the test interface).
// count < 0: fail on every call; count > 0: fail on the next count calls.
// skip: let this many calls pass before failing.
void FailPointArm(const char* name, HRESULT code, int count = -1, int skip = 0);
void FailPointDisarm(const char* name);
void FailPointDisarmAll();
