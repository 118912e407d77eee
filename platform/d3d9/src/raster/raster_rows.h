// The pixels of each row inside a set-up triangle, exact in integers; shared by the
// sprite path and the perspective path.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "raster_internal.h"

namespace d3d9impl {

// floor(a / b) for b > 0: a quotient in double (exact integers below 2^53), then
// corrected to the exact integer result.
inline int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = (int64_t)std::floor((double)a / (double)b);
    while (q * b > a) --q;
    while ((q + 1) * b <= a) ++q;
    return q;
}

// The pixels of each row inside a triangle, row after row: for every edge with a*px + r >= 0
// (r = b*py + e), floor(r / |a|) is carried from row to row as quotient and remainder,
// so that the span bounds are exact without a division per row.
class RowSpans {
public:
    RowSpans(const TriangleSetup& s, int py) : m_S(s) {
        for (int k = 0; k < 3; ++k) {
            Edge& g = m_Edges[k];
            g.a = s.a[k];
            g.d = g.a < 0 ? -g.a : g.a;
            int64_t r = s.b[k] * py + s.e[k];
            if (g.d == 0) {
                g.q = r;  // the edge is horizontal: r itself decides
                continue;
            }
            g.q = FloorDiv(r, g.d);
            g.rem = r - g.q * g.d;
            g.qs = FloorDiv(s.b[k], g.d);
            g.rs = s.b[k] - g.qs * g.d;
        }
    }

    // Bounds of the current row; false when it has no pixel.
    bool Span(int* xs, int* xe) const {
        int64_t lo = m_S.x0, hi = m_S.x1;
        for (const Edge& g : m_Edges) {
            if (g.a > 0)
                lo = std::max(lo, -g.q);  // px >= ceil(-r / a) = -floor(r / a)
            else if (g.a < 0)
                hi = std::min(hi, g.q + 1);  // px <= floor(r / -a)
            else if (g.q < 0)
                return false;
        }
        if (lo >= hi) return false;
        *xs = (int)lo;
        *xe = (int)hi;
        return true;
    }

    void NextRow() {
        for (Edge& g : m_Edges) {
            if (g.d == 0) {
                g.q += m_S.b[&g - m_Edges];
                continue;
            }
            g.q += g.qs;
            g.rem += g.rs;
            if (g.rem >= g.d) {
                g.rem -= g.d;
                ++g.q;
            }
        }
    }

private:
    struct Edge {
        int64_t a, d, q, rem, qs, rs;
    };
    const TriangleSetup& m_S;
    Edge m_Edges[3] = {};
};

}  // namespace d3d9impl
