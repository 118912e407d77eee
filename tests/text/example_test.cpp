// The example program through its entry point, headless: it starts, draws its
// text and sprites, and after the digit 1 switch to fullscreen and after a
// device loss the text looks as it did in the window.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ExampleMain.h"
#include "testing/device.h"
#include "testing/events.h"
#include "testing/msgbox.h"
#include "testing/run.h"

namespace {

constexpr int kScancode1 = 30;  // SDL's scancode of the digit 1 key

// The rows of the title, which neither moves nor changes.
std::vector<uint32_t> TitleRows(const testing_api::Frame& frame) {
    std::vector<uint32_t> rows;
    for (int y = 10; y < 72; ++y)
        for (int x = 0; x < frame.width; ++x) rows.push_back(frame.Pixel(x, y));
    return rows;
}

TEST(Example, TextSurvivesTheFullscreenSwitchAndDeviceLoss) {
    std::FILE* picture = std::fopen(HK_ASSET_DIR "/pictures/space.jpg", "rb");
    if (!picture) GTEST_SKIP() << "the game's pictures are not built in " HK_ASSET_DIR;
    std::fclose(picture);
    testing_api::EnterScenarioFolder("example", HK_ASSET_DIR);
    std::vector<uint32_t> windowed, fullscreen, afterLoss;
    int switchedAt = 0, lostAt = 0, resetsBeforeLoss = 0, resetsAfterLoss = 0;
    bool backInWindow = false;
    testing_api::RunResult result = testing_api::RunProgram(ExampleMain, [&](const testing_api::Frame& frame) {
        ASSERT_EQ(frame.width, 800);
        ASSERT_EQ(frame.height, 600);
        if (frame.index == 3) {
            windowed = TitleRows(frame);
            testing_api::KeyDown(kScancode1);
            testing_api::KeyUp(kScancode1);
        } else if (frame.fullscreen && !switchedAt) {
            switchedAt = frame.index;
            fullscreen = TitleRows(frame);
            resetsBeforeLoss = testing_api::GetResetInfo().count;
            testing_api::ForceDeviceLost(1);
        } else if (switchedAt && !lostAt && frame.index > switchedAt) {
            lostAt = frame.index;
            resetsAfterLoss = testing_api::GetResetInfo().count;
            afterLoss = TitleRows(frame);
            testing_api::KeyDown(kScancode1);
            testing_api::KeyUp(kScancode1);
        } else if (lostAt && !frame.fullscreen) {
            backInWindow = true;
            EXPECT_EQ(TitleRows(frame), windowed);
            testing_api::RequestClose();
        }
    });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_FALSE(result.stoppedBySafetyNet);
    EXPECT_TRUE(testing_api::CapturedBoxes().empty());
    ASSERT_FALSE(windowed.empty());
    int inked = 0;
    for (uint32_t pixel : windowed) inked += pixel == 0xFFFFFFFFu;
    EXPECT_GT(inked, 200) << "the white title is drawn";
    EXPECT_GT(switchedAt, 3);
    EXPECT_EQ(fullscreen, windowed);
    EXPECT_EQ(resetsAfterLoss, resetsBeforeLoss + 1) << "the lost device was reset before the next frame";
    EXPECT_EQ(afterLoss, windowed);
    EXPECT_TRUE(backInWindow);
    EXPECT_FALSE(testing_api::ErrorLogExists());
}

}  // namespace
