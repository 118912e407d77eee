#include "band_costs.h"

#include <algorithm>
#include <cstdint>

namespace d3d9impl {

void BandCosts::Cut(int top, int rows, int threads, int perShare, std::vector<int>* tops) {
    m_Seconds.assign((size_t)threads * perShare, 0.0);
    if (top != m_Top || (int)m_RowCost.size() != rows) {
        // Other rows than the last flush's: start again from rows of equal cost.
        m_Top = top;
        m_RowCost.assign(rows, 1.0);
    }
    m_Prefix.resize(rows + 1);
    m_Prefix[0] = 0.0;
    for (int r = 0; r < rows; ++r) m_Prefix[r + 1] = m_Prefix[r] + m_RowCost[r];
    const double total = m_Prefix[rows];
    // The first row whose cost before it reaches `cost`.
    auto rowAt = [&](double cost) {
        return (int)(std::lower_bound(m_Prefix.begin(), m_Prefix.end(), cost) - m_Prefix.begin());
    };
    const double whole = (double)perShare * (perShare + 1) / 2;
    tops->clear();
    for (int t = 0; t < threads; ++t) {
        const double first = total * t / threads, size = total * (t + 1) / threads - first;
        double done = 0.0;
        for (int k = 0; k < perShare; ++k) {
            tops->push_back(std::clamp(rowAt(first + size * done / whole), tops->empty() ? 0 : tops->back(), rows));
            done += perShare - k;
        }
    }
    tops->push_back(rows);
}

void BandCosts::Learn(const std::vector<int>& tops) {
    // Each band's time spread evenly over its rows, blended with what was known so that one
    // frame that lost the processor for a while does not throw the estimate off. A row costs
    // at least a little, so that an empty region still gets its share of rows.
    double sum = 0.0;
    for (double s : m_Seconds) sum += s;
    if (!(sum > 0.0)) return;
    const int rows = (int)m_RowCost.size();
    const double floor = 0.01 * sum / std::max(rows, 1);
    for (size_t b = 0; b + 1 < tops.size() && b < m_Seconds.size(); ++b) {
        const int from = tops[b], to = tops[b + 1];
        if (from >= to) continue;
        const double perRow = std::max(m_Seconds[b] / (to - from), floor) / sum * rows;
        for (int r = from; r < to; ++r) m_RowCost[r] = 0.5 * m_RowCost[r] + 0.5 * perRow;
    }
}

}  // namespace d3d9impl
