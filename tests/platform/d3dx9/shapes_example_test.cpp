// The shapes example through its entry point, headless: it draws the lit
// shapes and their outlines, its picture moves as time goes on, and it ends
// with 0 when the window is closed.
#include <gtest/gtest.h>

#include <set>

#include "ShapesMain.h"
#include "testing/msgbox.h"
#include "testing/events.h"
#include "testing/run.h"

namespace {

int RunShapes(HINSTANCE instance, HINSTANCE, LPSTR, int) { return ShapesMain(instance); }

constexpr uint32_t kBackground = 0xFF141A26;

bool IsOutline(uint32_t p) {
    // The outline's pale yellow, where it is drawn at full strength.
    return ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 180 && (p & 0xFF) > 100 && (p & 0xFF) < 180;
}

TEST(ShapesExample, DrawsLitShapesWithOutlinesAndMoves) {
    testing_api::EnterScenarioFolder("shapes", HK_ASSET_DIR);
    int covered = 0, outline = 0, changed = 0;
    std::set<uint32_t> colours;
    std::vector<uint32_t> early;
    testing_api::RunResult result = testing_api::RunProgram(RunShapes, [&](const testing_api::Frame& frame) {
        if (frame.index == 3) {
            for (int y = 0; y < frame.height; y += 2)
                for (int x = 0; x < frame.width; x += 2) {
                    uint32_t p = frame.Pixel(x, y);
                    early.push_back(p);
                    if (p == kBackground) continue;
                    ++covered;
                    outline += IsOutline(p);
                    colours.insert(p);
                }
        } else if (frame.index == 120) {
            size_t i = 0;
            for (int y = 0; y < frame.height; y += 2)
                for (int x = 0; x < frame.width; x += 2) changed += frame.Pixel(x, y) != early[i++];
            testing_api::RequestClose();
        }
    });
    EXPECT_EQ(0, result.exitCode);
    EXPECT_FALSE(result.stoppedBySafetyNet);
    // Five shapes about a tenth of the screen, lit in many shades, with their outlines.
    EXPECT_GT(covered, 800 * 600 / 4 / 20);
    EXPECT_GT(colours.size(), 200u);
    EXPECT_GT(outline, 200);
    EXPECT_GT(changed, 1000);
    EXPECT_EQ("", testing_api::ReadErrorLog());
    EXPECT_TRUE(testing_api::CapturedBoxes().empty());
}

}  // namespace
