// The frame in which the jet loses its last life: the rest of that frame's
// update still runs before the game-over box. A program of its own: the end
// of the game is a static of the scene's module and is never undone.
#include <gtest/gtest.h>

#include <string>

#include "CBlast.h"
#include "CDSoundManager.h"
#include "CGame.h"
#include "CGameSound.h"
#include "CMeteo.h"
#include "CNumber.h"
#include "CStar.h"
#include "CWeapon.h"
#include "Globals.h"
#include "game_world.h"
#include "testing/msgbox.h"

namespace game_test {
namespace {

TEST(GameOver, TheFrameOfTheLastHitStillScoresAgesAndSoundsBeforeTheBox) {
    testing_api::ClearCapturedBoxes();
    g_Game.Create();
    ASSERT_TRUE(testing_api::CapturedBoxes().empty());
    CNumber& number = *g_Game.GetNumber();
    number.AddLife(-2);  // the next hit is the third
    // A large meteor on the jet at (400, 500); a small one that a bullet
    // reaches in this very frame; a star fading in.
    g_Game.GetMeteo()->Add(400, 500, 0, 0, METEO_LARGE);
    g_Game.GetMeteo()->Add(100, 200, 0, 0, METEO_SMALL);
    g_Game.GetWeapon()->Add(90, 215, 0, -300, WEAPON_MACHINEGUN);
    g_Game.GetStar()->Add(600, 100, 0, 0, 0, 0);
    Step(10);
    EXPECT_FALSE(g_Game.Update());

    EXPECT_EQ(number.GetLife(), 0);
    EXPECT_EQ(number.GetScore(), 1);
    const std::vector<testing_api::CapturedBox>& boxes = testing_api::CapturedBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].captionCp932, "げーむおーばー");
    EXPECT_EQ(boxes[0].textCp932, std::string("スコア = 1\n") + CGame::GetRankText(1));
    // The jet's explosion and the meteor's have aged by the frame; the star faded in.
    EXPECT_FLOAT_EQ(g_Game.GetBlast()->GetBlast(0).m_fTime, 1000 - 10);
    EXPECT_FLOAT_EQ(g_Game.GetBlast()->GetBlast(1).m_fTime, 500 - 10);
    EXPECT_NEAR(g_Game.GetStar()->GetStar(0).m_fAlpha, 0.01f * 255, 1e-4);
    // The meteor's sound started.
    const VOICE_DATA& voice = g_Game.GetSound()->GetVoice(SOUND_BLAST2, 0);
    EXPECT_FALSE(voice.m_bPending);
    EXPECT_TRUE(g_DSoundManager.IsPlaying(voice.m_ID, false));

    // Nothing brings the game back.
    Step(10);
    EXPECT_FALSE(g_Game.Update());
}

}  // namespace
}  // namespace game_test
