/*
 * Counts presented frames and reports on them once, when the object is destroyed. The constructor
 * reads the environment once; when statistics are off, the histogram is never allocated and
 * Presented returns at once. Each Presented call stamps wall and process time. The first call only
 * records the start, and each later call adds the gap since the previous one to a histogram of
 * 0.05 ms buckets. Print derives the rate, the processor time per frame and the 99th percentile
 * from the first and last stamps and that histogram, so it needs at least two frames for non-zero
 * figures.
 */
#include "frame_stats.h"

#include <mmsystem.h>
#include <win32_host.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace d3d9impl {
namespace {

// Processor time the whole process has used so far, in milliseconds.
double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec * 1000.0 + (double)t.tv_nsec / 1e6;
}

}  // namespace

FrameStats::FrameStats() {
    const char* flag = std::getenv("HK_FRAME_STATS");
    // Only the exact value "1" enables; with anything else the histogram stays empty, so nothing
    // may index it unless m_Enabled is set.
    m_Enabled = flag && std::strcmp(flag, "1") == 0;
    if (m_Enabled) m_Histogram.assign(kBuckets, 0);
}

FrameStats::~FrameStats() { Print(stderr); }

double FrameStats::NowMs() const {
    // The virtual clock has whole-millisecond steps, so intervals land on every 20th bucket, e.g.
    // 16 ms in bucket 320.
    if (host::IsClockVirtual()) return (double)timeGetTime();
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void FrameStats::Presented() {
    if (!m_Enabled) return;
    const double now = NowMs(), cpu = ProcessCpuMs();
    if (m_Frames == 0) {
        m_FirstMs = now;
        m_FirstCpuMs = cpu;
    } else {
        // A 16.7 ms gap gives 16.7 / 0.05 = bucket 334; gaps of a second or more clamp to the last
        // bucket, and a backwards step clamps to bucket 0.
        int bucket = (int)((now - m_LastMs) / kBucketMs);
        ++m_Histogram[(size_t)std::clamp(bucket, 0, kBuckets - 1)];
    }
    m_LastMs = now;
    m_LastCpuMs = cpu;
    ++m_Frames;
}

// The upper edge of the bucket that holds the given share of the frame intervals.
double FrameStats::PercentileMs(double fraction) const {
    // Needs at least two frames, since m_Frames - 1 wraps at zero. The added 0.999999 rounds up,
    // e.g. 150 intervals at 0.99 give 148.5 and want 149 intervals.
    uint64_t intervals = m_Frames - 1, wanted = (uint64_t)((double)intervals * fraction + 0.999999), seen = 0;
    for (int i = 0; i < kBuckets; ++i) {
        seen += m_Histogram[(size_t)i];
        // Bucket 334 reports its upper edge, 335 * 0.05 = 16.75 ms.
        if (seen >= wanted) return (i + 1) * kBucketMs;
    }
    return kBuckets * kBucketMs;
}

void FrameStats::Print(std::FILE* out) const {
    if (!m_Enabled || m_Frames == 0) return;
    const double elapsed = m_LastMs - m_FirstMs;
    // 61 frames whose first and last stamps are 1000 ms apart give 60 intervals, so 60 fps.
    const double fps = m_Frames > 1 && elapsed > 0 ? (double)(m_Frames - 1) * 1000.0 / elapsed : 0.0;
    // Processor time between the first and the last frame, per frame drawn in between.
    const double cpuPerFrame = m_Frames > 1 ? (m_LastCpuMs - m_FirstCpuMs) / (double)(m_Frames - 1) : 0.0;
    const double p99 = m_Frames > 1 ? PercentileMs(0.99) : 0.0;
    std::fprintf(out, "frame stats: frames=%llu fps=%.1f cpu_ms_per_frame=%.2f p99_frame_ms=%.2f\n",
                 (unsigned long long)m_Frames, fps, cpuPerFrame, p99);
}

}  // namespace d3d9impl
