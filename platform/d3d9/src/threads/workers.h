// The threads a device draws with: the calling thread and helpers that start with the
// device and end with it. A job is split into bands of rows; each band is drawn by one
// thread, in the order of the primitives, so the pixels do not depend on the split. Each
// thread first takes the bands of its own share, in order (the same rows job after job, so
// what it drew last is still in its cache), then what is left of the others' shares from
// their far ends.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace d3d9impl {

class Workers {
public:
    // threads: how many draw at once, the caller included (at least 1).
    explicit Workers(int threads);
    ~Workers();
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    int Count() const { return (int)m_Threads.size() + 1; }
    // Runs job(band) for band 0 .. bands - 1 on the calling thread and the helpers, and
    // returns when every band is done. A helper that is not running at the time (a busy
    // machine) leaves its share to the others.
    void Run(int bands, const std::function<void(int band)>& job);

    // One per processor core, at most 8; at least 1.
    static int DefaultCount();

private:
    // A thread's share of the current job: the bands [next, end), packed as next | end << 32
    // so that the owner (from the front) and the others (from the back) take them with one
    // compare-and-swap. A cache line each.
    struct alignas(64) Share {
        std::atomic<uint64_t> bands{0};
    };

    void Loop(int self);
    // Takes and draws bands of the current job until none is left; self: the thread's share.
    void Work(int self);
    // The next band of `share` from its front (its owner) or its back (another thread).
    static bool TakeFront(Share& share, int* band);
    static bool TakeBack(Share& share, int* band);
    bool AnyLeft() const;

    std::vector<std::thread> m_Threads;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;  // helpers wait here for a job
    std::condition_variable m_Done;  // the caller waits here for the last band
    const std::function<void(int)>* m_Job = nullptr;
    std::atomic<int> m_Bands{0};
    std::unique_ptr<Share[]> m_Shares;  // the calling thread's first, then the helpers'
    std::atomic<int> m_Finished{0};  // bands drawn
    std::atomic<int> m_Inside{0};    // helpers inside the current job
    unsigned m_Generation = 0;       // a new job each time it grows (under the mutex)
    bool m_Stop = false;
};

}  // namespace d3d9impl
