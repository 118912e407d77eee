/*
 * Replaces the process's global operator new and delete so every allocation passes through
 * counters. Allocate puts the requested size in a header before the block it hands out, and Free
 * reads it back to lower the bytes in use. Mark records the current bytes in use as a base and
 * clears the totals. Since reports the peak above that base.
 */
#include "counting_allocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace counting {
namespace {

// Each block carries its size in front of it, kept a multiple of the largest alignment.
constexpr size_t kHeader = alignof(std::max_align_t);

std::atomic<size_t> g_inUse{0}, g_peak{0}, g_base{0}, g_total{0}, g_count{0};

void* Allocate(size_t size) {
    void* block = std::malloc(size + kHeader);
    if (!block) return nullptr;
    *static_cast<size_t*>(block) = size;
    // fetch_add returns the old value, so adding size gives the new total.
    size_t now = g_inUse.fetch_add(size) + size;
    size_t peak = g_peak.load();
    // A failed exchange reloads peak, so the loop stops once another thread has stored a larger
    // peak.
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
    g_total.fetch_add(size);
    g_count.fetch_add(1);
    return static_cast<char*>(block) + kHeader;
}

void Free(void* p) {
    if (!p) return;
    void* block = static_cast<char*>(p) - kHeader;
    g_inUse.fetch_sub(*static_cast<size_t*>(block));
    std::free(block);
}

}  // namespace

void Mark() {
    g_base = g_inUse.load();
    g_peak = g_base.load();
    g_total = 0;
    g_count = 0;
}

// Example: 1000 bytes in use at Mark, rising to 1600, gives peakBytes 600.
Figures Since() { return Figures{g_peak.load() - g_base.load(), g_total.load(), g_count.load()}; }

}  // namespace counting

void* operator new(size_t size) {
    void* p = counting::Allocate(size);
    if (!p) throw std::bad_alloc();
    return p;
}
// Goes through the throwing form, so array allocation also throws bad_alloc on failure.
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return counting::Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return counting::Allocate(size); }
void operator delete(void* p) noexcept { counting::Free(p); }
void operator delete[](void* p) noexcept { counting::Free(p); }
void operator delete(void* p, size_t) noexcept { counting::Free(p); }
void operator delete[](void* p, size_t) noexcept { counting::Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { counting::Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { counting::Free(p); }
