// Fail points are armed through the platform's own registry (failpoint.h).
#include "testing/failpoints.h"

namespace testing_api {

void ArmFailPoint(const char* name, HRESULT code, int count, int skip) { FailPointArm(name, code, count, skip); }
void DisarmFailPoints() { FailPointDisarmAll(); }

}  // namespace testing_api
