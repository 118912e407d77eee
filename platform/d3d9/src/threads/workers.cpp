// Helper threads of the device. Between jobs a helper spins for a short while (the draw
// calls of one frame follow each other closely), then sleeps until the next job.
#include "workers.h"

#include <immintrin.h>

#include <algorithm>

namespace d3d9impl {
namespace {

// Pauses before a helper or the caller goes to sleep: some tens of microseconds (2,048
// pauses took 66 us on a 2 GHz machine), enough to bridge the calling thread's own work
// between the large draws of a frame (clipping a subset's triangles, say) without a
// wake-up, which costs more than the spin in a virtual machine; little burnt when nothing comes.
constexpr int kSpinRounds = 2048;

}  // namespace

Workers::Workers(int threads) : m_Shares(new Share[std::max(threads, 1)]) {
    for (int i = 1; i < threads; ++i) m_Threads.emplace_back([this, i] { Loop(i); });
}

Workers::~Workers() {
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stop = true;
    }
    m_Wake.notify_all();
    for (std::thread& t : m_Threads) t.join();
}

int Workers::DefaultCount() {
    unsigned cores = std::thread::hardware_concurrency();
    return (int)std::clamp(cores, 1u, 8u);
}

bool Workers::TakeFront(Share& share, int* band) {
    uint64_t s = share.bands.load(std::memory_order_acquire);
    for (;;) {
        const uint32_t next = (uint32_t)s, end = (uint32_t)(s >> 32);
        if (next >= end) return false;
        if (share.bands.compare_exchange_weak(s, (uint64_t)(next + 1) | (uint64_t)end << 32, std::memory_order_acq_rel)) {
            *band = (int)next;
            return true;
        }
    }
}

bool Workers::TakeBack(Share& share, int* band) {
    uint64_t s = share.bands.load(std::memory_order_acquire);
    for (;;) {
        const uint32_t next = (uint32_t)s, end = (uint32_t)(s >> 32);
        if (next >= end) return false;
        if (share.bands.compare_exchange_weak(s, (uint64_t)next | (uint64_t)(end - 1) << 32, std::memory_order_acq_rel)) {
            *band = (int)(end - 1);
            return true;
        }
    }
}

bool Workers::AnyLeft() const {
    for (int t = 0; t < Count(); ++t) {
        const uint64_t s = m_Shares[t].bands.load(std::memory_order_relaxed);
        if ((uint32_t)s < (uint32_t)(s >> 32)) return true;
    }
    return false;
}

void Workers::Work(int self) {
    const int threads = Count();
    for (;;) {
        int band;
        bool taken = TakeFront(m_Shares[self], &band);
        for (int k = 1; !taken && k < threads; ++k) taken = TakeBack(m_Shares[(self + k) % threads], &band);
        if (!taken) return;
        (*m_Job)(band);
        // The job's size is read now: a helper that came late to the last job may have
        // taken its first band from this one.
        if (m_Finished.fetch_add(1, std::memory_order_acq_rel) + 1 == m_Bands.load(std::memory_order_acquire)) {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Done.notify_one();
        }
    }
}

void Workers::Run(int bands, const std::function<void(int)>& job) {
    if (m_Threads.empty() || bands <= 1) {
        for (int band = 0; band < bands; ++band) job(band);
        return;
    }
    const int threads = Count();
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Nothing can be taken until the shares are set, last.
        m_Job = &job;
        m_Finished.store(0, std::memory_order_relaxed);
        m_Bands.store(bands, std::memory_order_relaxed);
        for (int t = 0; t < threads; ++t) {
            const uint64_t first = (uint64_t)bands * t / threads, end = (uint64_t)bands * (t + 1) / threads;
            m_Shares[t].bands.store(first | end << 32, std::memory_order_release);
        }
        ++m_Generation;
    }
    m_Wake.notify_all();
    Work(0);
    // The last bands may still be drawn by helpers.
    for (int i = 0; i < kSpinRounds && m_Finished.load(std::memory_order_acquire) != bands; ++i) _mm_pause();
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Done.wait(lock, [&] { return m_Finished.load(std::memory_order_acquire) == bands; });
    // No helper may still be reading the job when the caller's function goes away.
    lock.unlock();
    while (m_Inside.load(std::memory_order_acquire) != 0) std::this_thread::yield();
}

void Workers::Loop(int self) {
    unsigned seen = 0;
    for (;;) {
        std::unique_lock<std::mutex> lock(m_Mutex);
        if (m_Generation == seen && !m_Stop) {
            // A short spin without the lock first: the next draw usually comes soon.
            lock.unlock();
            for (int i = 0; i < kSpinRounds; ++i) {
                _mm_pause();
                if (AnyLeft()) break;
            }
            lock.lock();
            m_Wake.wait(lock, [&] { return m_Generation != seen || m_Stop; });
        }
        if (m_Stop) return;
        seen = m_Generation;
        m_Inside.fetch_add(1, std::memory_order_acq_rel);
        lock.unlock();
        Work(self);
        m_Inside.fetch_sub(1, std::memory_order_acq_rel);
    }
}

}  // namespace d3d9impl
