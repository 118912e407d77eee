// A long session of the real program on the virtual clock: random steering,
// firing and weapon switches, the fullscreen switch every two minutes and a
// lost device every minute. Nothing may leak, no error may be reported, the
// score must keep rising, and memory must stay flat after the first minute.
// HK_SOAK_MINUTES sets the length (3 when unset; `./hk soak MINUTES`).
#include <gtest/gtest.h>

#include <SDL_scancode.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "../hardening/heap_usage.h"
#include "CGame.h"
#include "CJet.h"
#include "CNumber.h"
#include "Globals.h"
#include "WinMain.h"
#include "testing/device.h"
#include "testing/events.h"
#include "testing/msgbox.h"
#include "testing/run.h"

namespace {

constexpr DWORD MINUTE = 60 * 1000;

int SoakMinutes() {
    const char* text = std::getenv("HK_SOAK_MINUTES");
    int minutes = text ? std::atoi(text) : 0;
    return minutes > 0 ? minutes : 3;
}

size_t ResidentBytes() {
    long pages = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
    return size_t(resident) * size_t(sysconf(_SC_PAGESIZE));
}

// What the soak saw at the end of each simulated minute.
struct Minute {
    int score;
    size_t resident;
    size_t heap;
};

// A player who never plans: a new random choice of keys every quarter second.
class RandomPlayer {
public:
    explicit RandomPlayer(unsigned seed) : m_Random(seed) {}

    void Play(DWORD now) {
        if (now < m_NextChoice) return;
        m_NextChoice = now + 250;
        std::uniform_int_distribution<int> pick(0, 99);
        Hold(SDL_SCANCODE_LEFT, pick(m_Random) < 35);
        Hold(SDL_SCANCODE_RIGHT, !m_Held[SDL_SCANCODE_LEFT] && pick(m_Random) < 50);
        Hold(SDL_SCANCODE_SPACE, pick(m_Random) < 85);
        // Z is pressed for one choice, now and then.
        Hold(SDL_SCANCODE_Z, !m_Held[SDL_SCANCODE_Z] && pick(m_Random) < 6);
    }

private:
    void Hold(int scancode, bool down) {
        if (down == m_Held[scancode]) return;
        if (down) testing_api::KeyDown(scancode);
        else testing_api::KeyUp(scancode);
        m_Held[scancode] = down;
    }

    std::mt19937 m_Random;
    DWORD m_NextChoice = 0;
    bool m_Held[SDL_NUM_SCANCODES] = {};
};

TEST(Soak, PlaysOnWithoutLeaksErrorsOrGrowth) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    testing_api::EnterScenarioFolder(info->name(), HK_ASSET_DIR);
    const int minutes = SoakMinutes();
    RandomPlayer player(20261213);
    std::vector<Minute> seen;
    DWORD start = 0, toggleAt = 0;
    int lossesForced = 0, toggles = 0, resetsBefore = 0;

    testing_api::RunOptions options;
    options.frameMs = 33;
    options.maxFrames = 1 << 30;
    options.maxVirtualMs = DWORD(minutes + 1) * MINUTE;
    testing_api::RunResult result = testing_api::RunProgram(WinMain, [&](const testing_api::Frame& frame) {
        if (frame.index == 1) {
            srand(5);
            start = frame.now;
            resetsBefore = testing_api::GetResetInfo().count;
            std::printf("start: resident %zu KB, heap %zu KB\n", ResidentBytes() / 1024,
                        hardening::HeapBytesInUse() / 1024);
        }
        const DWORD elapsed = frame.now - start;
        // A long session must not end in the game-over box: lives are topped up.
        CNumber& number = *g_Game.GetNumber();
        if (number.GetLife() < 3) number.AddLife(3 - number.GetLife());
        player.Play(frame.now);

        // The digit key 1 every two minutes, from half past the first.
        if (elapsed >= MINUTE / 2 + DWORD(toggles) * 2 * MINUTE && !toggleAt) {
            testing_api::KeyDown(SDL_SCANCODE_1);
            toggleAt = frame.now;
        } else if (toggleAt && frame.now - toggleAt > 100) {
            testing_api::KeyUp(SDL_SCANCODE_1);
            toggleAt = 0;
            ++toggles;
        }
        if (elapsed >= DWORD(seen.size() + 1) * MINUTE) {
            seen.push_back({number.GetScore(), ResidentBytes(), hardening::HeapBytesInUse()});
            std::printf("minute %zu: score %d, resident %zu KB, heap %zu KB\n", seen.size(), seen.back().score,
                        seen.back().resident / 1024, seen.back().heap / 1024);
            // A lost device every minute, lost for a few checks.
            testing_api::ForceDeviceLost(3);
            ++lossesForced;
            if (int(seen.size()) == minutes) testing_api::RequestClose();
        }
    }, options);

    EXPECT_EQ(0, result.exitCode);
    EXPECT_FALSE(result.stoppedBySafetyNet);
    ASSERT_EQ(size_t(minutes), seen.size());
    for (const testing_api::CapturedBox& box : testing_api::CapturedBoxes())
        ADD_FAILURE() << "box: " << box.captionUtf8 << " / " << box.textUtf8;
    EXPECT_FALSE(testing_api::ErrorLogExists()) << testing_api::ReadErrorLog();
    EXPECT_GE(toggles, 1);
    // Each forced loss and each switch resets the device once.
    EXPECT_GE(testing_api::GetResetInfo().count - resetsBefore, lossesForced - 1 + toggles);

    // The score rises every minute.
    for (size_t m = 1; m < seen.size(); ++m) EXPECT_GT(seen[m].score, seen[m - 1].score) << "minute " << m + 1;
    EXPECT_GT(seen.front().score, 0);
    // From the end of the first minute on, memory stays where it was.
    for (size_t m = 1; m < seen.size(); ++m) {
        EXPECT_LT(seen[m].heap, seen[0].heap + 256 * 1024) << "heap grew by minute " << m + 1;
        EXPECT_LT(seen[m].resident, seen[0].resident + 8 * 1024 * 1024) << "resident memory grew by minute " << m + 1;
    }
}

}  // namespace
