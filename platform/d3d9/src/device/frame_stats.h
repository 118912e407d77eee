// Frame statistics of a device, for measuring a real program: with HK_FRAME_STATS=1 in the
// environment, each Present is counted and, when the device goes away, one line on standard
// error says how many frames were shown, at what rate, what processor time each cost and
// the 99th percentile of the time between frames. Times come from timeGetTime where the
// clock is the tests' virtual one, else from the steady clock.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

namespace d3d9impl {

class FrameStats {
public:
    // Enabled by the environment when the device is made.
    FrameStats();
    ~FrameStats();
    FrameStats(const FrameStats&) = delete;
    FrameStats& operator=(const FrameStats&) = delete;

    // A frame was presented now.
    void Presented();
    // The summary line, or nothing when disabled or no frame was shown.
    void Print(std::FILE* out) const;

private:
    static constexpr double kBucketMs = 0.05;   // resolution of the frame-time histogram
    static constexpr int kBuckets = 20000;      // up to one second; slower frames count as one second

    double NowMs() const;
    double PercentileMs(double fraction) const;

    bool m_Enabled = false;
    uint64_t m_Frames = 0;
    double m_FirstMs = 0, m_LastMs = 0;
    double m_FirstCpuMs = 0, m_LastCpuMs = 0;
    std::vector<uint32_t> m_Histogram;  // frame intervals, kBucketMs each
};

}  // namespace d3d9impl
