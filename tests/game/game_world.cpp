/*
 * Builds, before any test runs, the window, Direct3D device and sound manager that every game test
 * shares, under a virtual clock, manually driven audio and captured message boxes. Tests advance
 * time with Step, and Render draws one picture into a black target and reads its pixels back.
 */
#include "game_world.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "CD3D.h"
#include "CDSoundManager.h"
#include "CWindow.h"
#include "Globals.h"
#include "testing/audio.h"
#include "testing/clock.h"
#include "testing/device.h"
#include "testing/msgbox.h"

namespace game_test {

void Step(DWORD ms) {
    // The clock moves before the timer updates, so the timer measures exactly ms since the
    // previous step: Step(16) gives a 16 ms frame.
    testing_api::AdvanceClock(ms);
    g_Window.m_Timer.Update();
}

float FrameTime() { return g_Window.m_Timer.GetElapsedTime(); }

std::vector<uint32_t> Render(const std::function<void()>& draw) {
    g_D3D.Clear(0xFF000000);
    EXPECT_TRUE(g_D3D.BeginScene());
    draw();
    // The scene is ended without a present, so the target is read back as drawn.
    g_D3D.GetDevice()->EndScene();
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    EXPECT_TRUE(testing_api::ReadRenderTarget(g_D3D.GetDevice(), &px, &w, &h));
    EXPECT_EQ(w, 800);
    return px;
}

namespace {

// The pictures and sounds are generated into the build folder; the test runs
// in a folder of its own and reaches them through links.
void LinkAssets() {
    namespace fs = std::filesystem;
    for (const char* name : {"pictures", "sounds"}) {
        fs::path target = fs::path(HK_ASSET_DIR) / name;
        std::error_code ec;
        // An existing entry is left as it is, and a failure is only kept in ec, so setup goes on.
        if (!fs::exists(name, ec)) fs::create_directory_symlink(target, name, ec);
    }
}

class GameWorld : public ::testing::Environment {
public:
    void SetUp() override {
        LinkAssets();
        testing_api::UseVirtualClock(100000);
        testing_api::UseManualAudio(true);
        testing_api::CaptureMessageBoxes();
        g_Window.Init();
        ASSERT_TRUE(g_Window.Create(nullptr));
        g_Window.Show();
        ASSERT_TRUE(g_D3D.Init());
        ASSERT_TRUE(g_DSoundManager.Init(g_Window.GetHWnd()));
        // The timer's first update measures nothing.
        g_Window.m_Timer.Update();
    }
};

::testing::Environment* const g_World = ::testing::AddGlobalTestEnvironment(new GameWorld);

}  // namespace
}  // namespace game_test
