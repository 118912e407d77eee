// The game played with a game controller (SDL's virtual controller), end to
// end on the virtual clock: the stick and the d-pad steer the jet, the south
// button fires, the west button switches weapon, and a pad's control and the
// key it stands for held together go up only when both are up.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "CGame.h"
#include "CJet.h"
#include "CWeapon.h"
#include "Globals.h"
#include "WinMain.h"
#include "testing/events.h"
#include "testing/pad.h"
#include "testing/run.h"

namespace {

using testing_api::Frame;

void EnterFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    testing_api::EnterScenarioFolder(name.c_str(), HK_ASSET_DIR);
}

float JetX() { return g_Game.GetJet()->GetPos().x; }

int ActiveShots() {
    int n = 0;
    for (int i = 0; i < MAX_SHOT; ++i) n += g_Game.GetWeapon()->GetShot(i).m_bActive ? 1 : 0;
    return n;
}

// One script for both ways of plugging in: frame numbers say what the player does.
struct Play {
    int pad = -1;
    float x[200] = {};
    int shotsBeforeFire = -1, shotsAfterFire = -1;
    int weaponBefore = -1, weaponAfter = -1;

    void Step(const Frame& frame) {
        int n = frame.index;
        if (n < 200) x[n] = JetX();
        switch (n) {
            case 10: testing_api::PadButton(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true); break;
            case 30: testing_api::PadButton(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false); break;
            case 35: testing_api::PadAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, -30000); break;
            case 55: testing_api::PadAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 5000); break;  // inside the dead zone
            case 75: testing_api::PadAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0); break;
            case 80:
                shotsBeforeFire = ActiveShots();
                testing_api::PadButton(pad, SDL_CONTROLLER_BUTTON_A, true);
                break;
            case 105:
                shotsAfterFire = ActiveShots();
                testing_api::PadButton(pad, SDL_CONTROLLER_BUTTON_A, false);
                break;
            case 108:
                weaponBefore = g_Game.GetJet()->GetWeapon();
                testing_api::PadButton(pad, SDL_CONTROLLER_BUTTON_X, true);
                break;
            case 111: testing_api::PadButton(pad, SDL_CONTROLLER_BUTTON_X, false); break;
            case 114: weaponAfter = g_Game.GetJet()->GetWeapon(); break;
            // Pad and key together: the pad lets go first, the jet flies on until the key is up.
            case 120:
                testing_api::PadButton(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
                testing_api::KeyDown(SDL_SCANCODE_LEFT);
                break;
            case 130: testing_api::PadButton(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT, false); break;
            case 140: testing_api::KeyUp(SDL_SCANCODE_LEFT); break;
            case 160: testing_api::RequestClose(); break;
            default: break;
        }
    }

    void Check() const {
        EXPECT_GT(x[29], x[10] + 20) << "the d-pad steers right";
        EXPECT_NEAR(x[34], x[31], 0.01f) << "and stops when let go";
        EXPECT_LT(x[54], x[36] - 20) << "the stick steers left";
        EXPECT_NEAR(x[74], x[57], 0.01f) << "inside the dead zone the jet stays";
        EXPECT_EQ(shotsBeforeFire, 0);
        EXPECT_GT(shotsAfterFire, 0) << "the south button fires";
        EXPECT_EQ(weaponBefore, WEAPON_MACHINEGUN);
        EXPECT_EQ(weaponAfter, WEAPON_MISSILE) << "the west button switches weapon";
        EXPECT_LT(x[139], x[131] - 5) << "the key still holds after the pad let go";
        EXPECT_NEAR(x[155], x[143], 0.01f) << "both up: the jet stops";
    }
};

TEST(Pad, PluggedInDuringPlay) {
    EnterFolder();
    Play play;
    testing_api::RunOptions options;
    options.maxFrames = 400;
    testing_api::RunResult result = testing_api::RunProgram(WinMain, [&](const Frame& frame) {
        if (frame.index == 2) play.pad = testing_api::AttachPad();
        play.Step(frame);
    }, options);
    ASSERT_GE(play.pad, 0) << SDL_GetError();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_FALSE(result.stoppedBySafetyNet);
    play.Check();
}

TEST(Pad, PluggedInBeforeTheGameStarts) {
    EnterFolder();
    Play play;
    play.pad = testing_api::AttachPad();
    ASSERT_GE(play.pad, 0) << SDL_GetError();
    testing_api::RunOptions options;
    options.maxFrames = 400;
    testing_api::RunResult result =
        testing_api::RunProgram(WinMain, [&](const Frame& frame) { play.Step(frame); }, options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_FALSE(result.stoppedBySafetyNet);
    play.Check();
}

}  // namespace
