// The fog-field example through its entry point, headless (without the corpus, so with
// the meshes and pictures it makes itself): the sky is the fog colour, the far field fades
// into it, the near floor shows the light map's pools, the fireflies glow, F12 saves the
// frame as a PNG, and it ends with 0 when the window is closed.
#include <SDL_scancode.h>
#include <d3dx9.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "FieldMain.h"
#include "example_screenshot.h"
#include "testing/events.h"
#include "testing/msgbox.h"
#include "testing/run.h"

namespace {

int RunField(HINSTANCE instance, HINSTANCE, LPSTR, int) { return FieldMain(instance); }

constexpr uint32_t kFog = 0xFF8A9AAA;

int Luminance(uint32_t p) { return (int)(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)); }

// The fireflies' yellow-green (0xE8FF50), which neither the floor, the meshes nor the fog has.
bool IsFirefly(uint32_t p) {
    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    return g >= 0xC0 && g > r && b <= 0x80;
}

int FogDistance(uint32_t p) {
    int d = 0;
    for (int shift = 0; shift < 24; shift += 8) d += std::abs((int)((p >> shift) & 0xFF) - (int)((kFog >> shift) & 0xFF));
    return d;
}

TEST(FogFieldExample, FogLightMapAndEnvironment) {
    testing_api::EnterScenarioFolder("fog_field", HK_ASSET_DIR);
    int sky = 0, nearFloorDarkest = 255 * 3, nearFloorBrightest = 0, nearFogged = 0, farFogged = 0, fireflies = 0;
    testing_api::RunResult result = testing_api::RunProgram(RunField, [&](const testing_api::Frame& frame) {
        if (frame.index == 3) {
            for (int x = 0; x < frame.width; ++x) sky += frame.Pixel(x, 5) == kFog;
            // The floor in front of the camera (bottom rows) is lit unevenly by the light
            // map and stays clear of fog; towards the horizon it fades into the fog colour.
            for (int x = 0; x < frame.width; x += 4) {
                const uint32_t nearPixel = frame.Pixel(x, frame.height - 3);
                nearFloorDarkest = std::min(nearFloorDarkest, Luminance(nearPixel));
                nearFloorBrightest = std::max(nearFloorBrightest, Luminance(nearPixel));
                nearFogged += FogDistance(nearPixel) < 24;
            }
            for (int y = 0; y < frame.height; ++y)
                for (int x = 0; x < frame.width; x += 8) farFogged += y < frame.height / 3 && FogDistance(frame.Pixel(x, y)) < 24;
            for (int y = 0; y < frame.height; ++y)
                for (int x = 0; x < frame.width; ++x) fireflies += IsFirefly(frame.Pixel(x, y));
            testing_api::KeyDown(SDL_SCANCODE_F12);
        } else if (frame.index == 6) {
            testing_api::RequestClose();
        }
    });
    EXPECT_EQ(0, result.exitCode);
    EXPECT_FALSE(result.stoppedBySafetyNet);
    EXPECT_EQ(800, sky) << "the sky is the fog colour the frame is cleared with";
    EXPECT_GT(nearFloorBrightest - nearFloorDarkest, 60) << "light map pools on the near floor";
    EXPECT_LT(nearFogged, 20) << "the near floor is not fogged";
    EXPECT_GT(farFogged, 100 * 200 / 8) << "the far field fades into the fog";
    EXPECT_GT(fireflies, 100) << "the near fireflies glow";

    D3DXIMAGE_INFO info{};
    ASSERT_EQ(D3D_OK, ScreenshotInfo(&info));
    EXPECT_EQ(800u, info.Width);
    EXPECT_EQ(600u, info.Height);
    EXPECT_EQ("", testing_api::ReadErrorLog());
    EXPECT_TRUE(testing_api::CapturedBoxes().empty());
}

}  // namespace
