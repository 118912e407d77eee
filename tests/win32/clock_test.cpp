/*
 * Exercises the host's clock: under a virtual clock, Sleep and AdvanceClock move timeGetTime
 * forward and report each step to registered listeners; under the real clock, Sleep really waits;
 * timeBeginPeriod and timeEndPeriod must come in pairs.
 */
#include <gtest/gtest.h>

#include <mmsystem.h>
#include <win32_host.h>
#include <windows.h>

#include "testing/clock.h"

namespace {

struct Heard {
    DWORD now;
    DWORD advanced;
};

void Listen(DWORD now, DWORD advanced, void* user) { static_cast<std::vector<Heard>*>(user)->push_back({now, advanced}); }

TEST(ClockTest, SleepAdvancesTheVirtualClockAndCallsListeners) {
    testing_api::UseVirtualClock(5000);
    EXPECT_TRUE(host::IsClockVirtual());
    std::vector<Heard> heard;
    host::AddClockListener(Listen, &heard);
    EXPECT_EQ(timeGetTime(), 5000u);
    // From 5000, Sleep(1) gives 5001, Sleep(100) gives 5101, Sleep(0) neither moves the clock nor
    // calls the listener, and AdvanceClock(16) reaches 5117; after removal, Sleep(5) reaches 5122
    // unheard, so three calls are recorded.
    Sleep(1);
    Sleep(100);
    Sleep(0);
    testing_api::AdvanceClock(16);
    host::RemoveClockListener(Listen, &heard);
    Sleep(5);
    EXPECT_EQ(timeGetTime(), 5122u);
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0].now, 5001u);
    EXPECT_EQ(heard[1].advanced, 100u);
    EXPECT_EQ(heard[2].now, 5117u);
}

TEST(ClockTest, VirtualClockWrapsLikeTheMultimediaClock) {
    testing_api::UseVirtualClock(0xFFFFFFF0u);
    // 0xFFFFFFF0 plus 0x20 wraps past 32 bits to 0x10.
    Sleep(0x20);
    EXPECT_EQ(timeGetTime(), 0x10u);
}

TEST(ClockTest, RealClockIsMonotonicAndSleepWaits) {
    testing_api::UseRealClock();
    EXPECT_FALSE(host::IsClockVirtual());
    DWORD before = timeGetTime();
    Sleep(20);
    DWORD waited = timeGetTime() - before;
    EXPECT_GE(waited, 20u);
}

TEST(ClockTest, PeriodsNeedANonZeroPeriodAndMatchingEnds) {
    EXPECT_EQ(timeBeginPeriod(0), static_cast<MMRESULT>(TIMERR_NOCANDO));
    EXPECT_EQ(timeBeginPeriod(1), static_cast<MMRESULT>(TIMERR_NOERROR));
    EXPECT_EQ(timeEndPeriod(1), static_cast<MMRESULT>(TIMERR_NOERROR));
    EXPECT_EQ(timeEndPeriod(1), static_cast<MMRESULT>(TIMERR_NOCANDO)) << "no period left to end";
}

}  // namespace
