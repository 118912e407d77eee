// Reading an X-file object's numbers in order, each read checked against what is left.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

#include "d3dx9math.h"

namespace xfile {

class Values {
public:
    explicit Values(const std::vector<double>& numbers) : m_Numbers(numbers) {}

    size_t Left() const { return m_Numbers.size() - m_nAt; }
    bool Float(float* out) {
        if (m_nAt >= m_Numbers.size()) return false;
        *out = static_cast<float>(m_Numbers[m_nAt++]);
        return true;
    }
    // A float that is finite.
    bool Finite(float* out) { return Float(out) && std::isfinite(*out); }
    // A whole number from 0 to limit.
    bool Count(size_t limit, size_t* out) {
        if (m_nAt >= m_Numbers.size()) return false;
        double d = m_Numbers[m_nAt++];
        if (!(d >= 0 && d <= static_cast<double>(limit)) || d != std::floor(d)) return false;
        *out = static_cast<size_t>(d);
        return true;
    }
    bool Vector(D3DXVECTOR3* out) { return Float(&out->x) && Float(&out->y) && Float(&out->z); }

private:
    const std::vector<double>& m_Numbers;
    size_t m_nAt = 0;
};

}  // namespace xfile
