// The memory budget of one X-file load: every block the loader keeps while it
// reads a file (the file's bytes, the inflated body, the object tree, the
// numbers, the faces, the built vertices and triangles, the mesh's buffers) is
// charged here before it is allocated, and a load that would pass the budget
// is refused with E_OUTOFMEMORY. Real files need a small part of it; a few
// kilobytes that describe gigabytes stop at it instead of at the machine's end.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace xfile {

class Budget {
public:
    // The budget of one load.
    static constexpr size_t kLoadBytes = 256u << 20;

    explicit Budget(size_t limit = kLoadBytes) : m_nLimit(limit) {}

    // False, charging nothing, when `bytes` more would pass the budget.
    bool Charge(size_t bytes) {
        if (bytes > m_nLimit - m_nUsed) return false;
        m_nUsed += bytes;
        m_nPeak = std::max(m_nPeak, m_nUsed);
        return true;
    }
    // Bytes given back (a block freed).
    void Release(size_t bytes) { m_nUsed -= std::min(bytes, m_nUsed); }

    size_t Used() const { return m_nUsed; }
    size_t Peak() const { return m_nPeak; }

    // Room for `wanted` elements in `v`, growing geometrically (so appending
    // list after list stays linear): the new block is charged while the old
    // one still counts, as both exist while the values move. False, with the
    // vector unchanged, when that would pass the budget.
    template <class T>
    bool Reserve(std::vector<T>* v, size_t wanted) {
        if (wanted <= v->capacity()) return true;
        if (wanted > m_nLimit / sizeof(T)) return false;
        size_t grown = std::max(wanted, std::min(v->capacity() * 2, m_nLimit / sizeof(T)));
        if (!Charge(grown * sizeof(T))) {
            if (grown == wanted || !Charge(wanted * sizeof(T))) return false;
            grown = wanted;
        }
        size_t old = v->capacity() * sizeof(T);
        v->reserve(grown);
        Release(old);
        return true;
    }
    // Reserve for one more element.
    template <class T>
    bool Room(std::vector<T>* v) {
        return Reserve(v, v->size() + 1);
    }

private:
    size_t m_nLimit;
    size_t m_nUsed = 0;
    size_t m_nPeak = 0;
};

}  // namespace xfile
