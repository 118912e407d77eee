#include "failpoint.h"

#include <map>
#include <string>

namespace {

struct ArmedPoint {
    HRESULT code;
    int count;  // < 0: for ever
    int skip;
};

// Function-local so that it exists before any global constructor uses it,
// and never destroyed, so that global destructors may still ask.
std::map<std::string, ArmedPoint>& Points() {
    static auto* points = new std::map<std::string, ArmedPoint>;
    return *points;
}

}  // namespace

HRESULT FailPointCheck(const char* name) {
    auto& points = Points();
    if (points.empty()) return S_OK;
    auto it = points.find(name);
    if (it == points.end()) return S_OK;
    ArmedPoint& point = it->second;
    if (point.skip > 0) {
        --point.skip;
        return S_OK;
    }
    HRESULT code = point.code;
    if (point.count > 0 && --point.count == 0) points.erase(it);
    return code;
}

void FailPointArm(const char* name, HRESULT code, int count, int skip) {
    Points()[name] = ArmedPoint{code, count, skip};
}

void FailPointDisarm(const char* name) { Points().erase(name); }

void FailPointDisarmAll() { Points().clear(); }
