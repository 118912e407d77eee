// Helper threads of the device. Between jobs a helper spins for a short while (the draw
// calls of one frame follow each other closely), then sleeps until the next job.
#include "workers.h"

#include <immintrin.h>

#include <algorithm>

namespace d3d9impl {
namespace {

// Pauses before a helper or the caller goes to sleep: a few microseconds, enough for the
// next large draw of a frame that follows at once, little burnt when none comes.
constexpr int kSpinRounds = 256;

}  // namespace

Workers::Workers(int threads) {
    for (int i = 1; i < threads; ++i) m_Threads.emplace_back([this] { Loop(); });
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

void Workers::Work() {
    const int bands = m_Bands.load(std::memory_order_acquire);
    for (int band; (band = m_Next.fetch_add(1, std::memory_order_acq_rel)) < bands;) {
        (*m_Job)(band);
        if (m_Finished.fetch_add(1, std::memory_order_acq_rel) + 1 == bands) {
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
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Nothing can be taken until the new job is complete.
        m_Bands.store(0, std::memory_order_release);
        m_Job = &job;
        m_Finished.store(0, std::memory_order_relaxed);
        m_Next.store(0, std::memory_order_relaxed);
        m_Bands.store(bands, std::memory_order_release);
        ++m_Generation;
    }
    m_Wake.notify_all();
    Work();
    // The last bands may still be drawn by helpers.
    for (int i = 0; i < kSpinRounds && m_Finished.load(std::memory_order_acquire) != bands; ++i) _mm_pause();
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Done.wait(lock, [&] { return m_Finished.load(std::memory_order_acquire) == bands; });
    // No helper may still be reading the job when the caller's function goes away.
    lock.unlock();
    while (m_Inside.load(std::memory_order_acquire) != 0) std::this_thread::yield();
}

void Workers::Loop() {
    unsigned seen = 0;
    for (;;) {
        std::unique_lock<std::mutex> lock(m_Mutex);
        if (m_Generation == seen && !m_Stop) {
            // A short spin without the lock first: the next draw usually comes soon.
            lock.unlock();
            for (int i = 0; i < kSpinRounds; ++i) {
                _mm_pause();
                if (m_Next.load(std::memory_order_relaxed) < m_Bands.load(std::memory_order_relaxed)) break;
            }
            lock.lock();
            m_Wake.wait(lock, [&] { return m_Generation != seen || m_Stop; });
        }
        if (m_Stop) return;
        seen = m_Generation;
        m_Inside.fetch_add(1, std::memory_order_acq_rel);
        lock.unlock();
        Work();
        m_Inside.fetch_sub(1, std::memory_order_acq_rel);
    }
}

}  // namespace d3d9impl
