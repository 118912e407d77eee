// The particles example through its entry point, headless: the fountain's sprites, the
// grid's lines and the wireframe box show; the fountain moves; F12 saves the frame.
#include <SDL_scancode.h>
#include <d3dx9.h>
#include <gtest/gtest.h>

#include <vector>

#include "ParticleMain.h"
#include "example_screenshot.h"
#include "testing/events.h"
#include "testing/msgbox.h"
#include "testing/run.h"

namespace {

// Fits ParticleMain to the entry-point signature RunProgram expects; only the instance is passed
// on.
int RunParticles(HINSTANCE instance, HINSTANCE, LPSTR, int) { return ParticleMain(instance); }

// Exact pixel values: grid and background are counted by equality, so pixels blended with
// particles count as neither.
constexpr uint32_t kBackground = 0xFF080C14;
constexpr uint32_t kGrid = 0xFF283848;

// The particles are added over the scene in blue-white: blue well above red.
bool IsParticle(uint32_t p) {
    // For 0xFF8090F0, blue 0xF0 is at least 0x60 and above red 0x80 + 0x30 = 0xB0, so it counts as
    // a particle.
    const int r = (p >> 16) & 0xFF, b = p & 0xFF;
    return b >= 0x60 && b > r + 0x30;
}

TEST(ParticlesExample, SpritesLinesAndWireframeShowAndMove) {
    testing_api::EnterScenarioFolder("particles", HK_ASSET_DIR);
    int particles = 0, grid = 0, background = 0, changed = 0;
    std::vector<uint32_t> early;
    // Frame 20 counts the pixels, keeps them in row order in early and presses F12; frame 50
    // compares its pixels with early in the same order and then asks the program to close.
    testing_api::RunResult result = testing_api::RunProgram(RunParticles, [&](const testing_api::Frame& frame) {
        if (frame.index == 20) {
            for (int y = 0; y < frame.height; ++y)
                for (int x = 0; x < frame.width; ++x) {
                    const uint32_t p = frame.Pixel(x, y);
                    early.push_back(p);
                    particles += IsParticle(p);
                    grid += p == kGrid;
                    background += p == kBackground;
                }
            testing_api::KeyDown(SDL_SCANCODE_F12);
        } else if (frame.index == 50) {
            size_t i = 0;
            for (int y = 0; y < frame.height; ++y)
                for (int x = 0; x < frame.width; ++x) changed += frame.Pixel(x, y) != early[i++];
            testing_api::RequestClose();
        }
    });
    EXPECT_EQ(0, result.exitCode);
    EXPECT_FALSE(result.stoppedBySafetyNet);
    EXPECT_GT(particles, 3000) << "the fountain's sprites";
    EXPECT_GT(grid, 1000) << "the floor grid's lines";
    // More than a third of the 800 x 600 frame, 160000 pixels, must be exactly the background.
    EXPECT_GT(background, 800 * 600 / 3) << "lines one pixel wide leave most of the frame clear";
    EXPECT_GT(changed, 1000) << "the particles and the camera move";

    D3DXIMAGE_INFO info{};
    // The image F12 saved must have the frame's size.
    ASSERT_EQ(D3D_OK, ScreenshotInfo(&info));
    EXPECT_EQ(800u, info.Width);
    EXPECT_EQ(600u, info.Height);
    EXPECT_EQ("", testing_api::ReadErrorLog());
    EXPECT_TRUE(testing_api::CapturedBoxes().empty());
}

}  // namespace
