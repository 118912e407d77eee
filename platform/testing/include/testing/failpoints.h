// Test interface: make a named platform call fail with a given result code.
#pragma once

#include <failpoint.h>

namespace testing_api {

// count < 0: every call fails; otherwise the next `count` calls after `skip` passing ones.
void ArmFailPoint(const char* name, HRESULT code, int count = -1, int skip = 0);
void DisarmFailPoints();

}  // namespace testing_api
