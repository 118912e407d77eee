#include <gtest/gtest.h>

#include <mmsystem.h>

#include "CTimer.h"
#include "testing/clock.h"

namespace {

// The timer's readings are statics of its module: a timeline must start in
// a fresh process (ctest runs each case alone).
void StartTimeline(DWORD startMs) {
    static bool started = false;
    ASSERT_FALSE(started) << "run one timeline per process (--gtest_filter)";
    started = true;
    testing_api::UseVirtualClock(startMs);
}

struct Step {
    DWORD advanceMs;  // virtual time passing before the update
    float elapsed;    // expected frame time, seconds
    int fps;          // expected frames per second afterwards
};

void RunSteps(CTimer& timer, const std::vector<Step>& steps) {
    for (size_t i = 0; i < steps.size(); ++i) {
        testing_api::AdvanceClock(steps[i].advanceMs);
        timer.Update();
        EXPECT_FLOAT_EQ(timer.GetElapsedTime(), steps[i].elapsed) << "step " << i;
        EXPECT_EQ(timer.GetFPS(), steps[i].fps) << "step " << i;
    }
}

TEST(TimerTest, FramesPausesAndOneSecondWindows) {
    StartTimeline(10000);
    CTimer timer;
    EXPECT_EQ(timer.GetFPS(), 0);
    EXPECT_EQ(timer.GetElapsedTime(), 0.0f);

    std::vector<Step> steps;
    steps.push_back({0, 0.0f, 0});  // first update: both readings in the same call
    // 60 frames of 16 ms: 960 ms, no window completed yet.
    for (int i = 0; i < 60; ++i) steps.push_back({16, 0.016f, 0});
    // At 1000 ms the first window closes with all 62 updates in it.
    steps.push_back({40, 0.040f, 62});
    // Ten more frames (window 11000.., 160 ms), then a pause of 3.5 s
    // reported whole; it closes the window that was open with 11 updates.
    for (int i = 0; i < 10; ++i) steps.push_back({16, 0.016f, 62});
    steps.push_back({3500, 3.5f, 11});
    // Now at 14660: each update closes one more window (12000 -> 13000 ->
    // 14000) with a count of 1, until the start has caught up.
    steps.push_back({16, 0.016f, 1});
    steps.push_back({16, 0.016f, 1});
    steps.push_back({16, 0.016f, 1});  // 14692 - 14000 < 1000: no window closes
    RunSteps(timer, steps);
    // The window 14000.. closes at 15000 with the updates since 14692.
    testing_api::AdvanceClock(308);
    timer.Update();
    EXPECT_EQ(timer.GetFPS(), 2);
}

TEST(TimerTest, ClockWrapAround) {
    // 500 ms before the 32-bit millisecond clock wraps to 0.
    StartTimeline(0xFFFFFFFFu - 499u);
    CTimer timer;
    std::vector<Step> steps;
    steps.push_back({0, 0.0f, 0});
    for (int i = 0; i < 9; ++i) steps.push_back({100, 0.1f, 0});  // crosses the wrap at 500 ms
    steps.push_back({100, 0.1f, 11});                             // one second: 11 updates
    steps.push_back({2300, 2.3f, 1});
    RunSteps(timer, steps);
    EXPECT_LT(timeGetTime(), 10000u) << "the clock did wrap";
}

}  // namespace
