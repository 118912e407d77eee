// The render-target example through its entry point, headless: the texture's scene
// shows on the cube, in its mirror image inside the floor and in the framed inset; F12
// saves the frame as a PNG; it ends with 0 when the window is closed.
#include <SDL_scancode.h>
#include <d3dx9.h>
#include <gtest/gtest.h>

#include <vector>

#include "TargetMain.h"
#include "example_screenshot.h"
#include "testing/events.h"
#include "testing/msgbox.h"
#include "testing/run.h"

namespace {

int RunTarget(HINSTANCE instance, HINSTANCE, LPSTR, int) { return TargetMain(instance); }

constexpr uint32_t kBackground = 0xFF0E1116;
constexpr uint32_t kTargetBackground = 0xFF1E3252;
constexpr uint32_t kFrame = 0xFFE8D8A0;

// The texture's background, as the cube's faces shade it (a grey of 168..255 times it).
bool IsShadedTargetBackground(uint32_t p) {
    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    return b >= 0x52 * 150 / 255 && b <= 0x53 && r <= 0x1F && g <= 0x33 && b > g && g > r;
}

TEST(RenderTargetExample, TextureOnTheCubeInTheMirrorAndTheInset) {
    testing_api::EnterScenarioFolder("render_target", HK_ASSET_DIR);
    int cube = 0, mirror = 0, insetBackground = 0, frameEdge = 0, changed = 0;
    std::vector<uint32_t> early;
    testing_api::RunResult result = testing_api::RunProgram(RunTarget, [&](const testing_api::Frame& frame) {
        if (frame.index == 5) {
            for (int y = 0; y < frame.height; ++y)
                for (int x = 0; x < frame.width; ++x) {
                    const uint32_t p = frame.Pixel(x, y);
                    early.push_back(p);
                    const bool inInset = x >= 576 && x < 768 && y >= 16 && y < 208;
                    if (inInset) {
                        insetBackground += p == kTargetBackground;
                    } else if (y < 330) {
                        cube += IsShadedTargetBackground(p);
                    } else {
                        mirror += IsShadedTargetBackground(p);  // only the mirror shows it down there
                    }
                }
            for (int y = 12; y < 212; ++y) frameEdge += frame.Pixel(573, y) == kFrame && frame.Pixel(770, y) == kFrame;
            testing_api::KeyDown(SDL_SCANCODE_F12);
        } else if (frame.index == 60) {
            size_t i = 0;
            for (int y = 0; y < frame.height; ++y)
                for (int x = 0; x < frame.width; ++x) changed += frame.Pixel(x, y) != early[i++];
            testing_api::RequestClose();
        }
    });
    EXPECT_EQ(0, result.exitCode);
    EXPECT_FALSE(result.stoppedBySafetyNet);
    EXPECT_GT(cube, 5000) << "the texture's background on the cube";
    EXPECT_GT(mirror, 500) << "and in the floor's mirror image, blended under the glass";
    EXPECT_GT(insetBackground, 192 * 192 / 4) << "the inset shows the texture";
    EXPECT_EQ(200, frameEdge) << "the inset's frame, cleared through the scissor rectangle";
    EXPECT_GT(changed, 2000) << "everything turns";

    // F12 saved the frame it was pressed after.
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(D3D_OK, ScreenshotInfo(&info));
    EXPECT_EQ(800u, info.Width);
    EXPECT_EQ(600u, info.Height);
    EXPECT_EQ(D3DXIFF_PNG, info.ImageFileFormat);
    EXPECT_EQ("", testing_api::ReadErrorLog());
    EXPECT_TRUE(testing_api::CapturedBoxes().empty());
}

}  // namespace
