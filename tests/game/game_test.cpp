// The game scene: creation, the spawn timers over steady and long frames,
// and the rank titles of the game-over box.
#include <cstdlib>
#include <cstring>

#include "CGame.h"
#include "CMeteo.h"
#include "CStar.h"
#include "Globals.h"
#include "game_world.h"
#include "testing/msgbox.h"

#include <gtest/gtest.h>

namespace game_test {
namespace {

int Count(const CMeteo& meteo) {
    int n = 0;
    for (int i = 0; i < MAX_METEO; ++i) n += meteo.GetMeteo(i).m_bActive;
    return n;
}
int Count(const CStar& star) {
    int n = 0;
    for (int i = 0; i < MAX_STAR; ++i) n += star.GetStar(i).m_bActive;
    return n;
}

TEST(GameScene, RankTitlesByScore) {
    const char* first = "もうだめぽ（；´Д｀)\n称号：ダメ人間";
    const char* second = "まだまだ　だっつの((；ﾟДﾟ)\n称号：一般人";
    const char* third = "ｷﾀ━━━(ﾟ∀ﾟ)━━━>ッ！！\n称号：ガキ大将";
    const char* fourth = "ｷﾀ Y⌒Y⌒Y⌒Y⌒Y⌒(｡A｡)!!!\n称号：マスター";
    struct Case {
        int score;
        const char* text;
    } cases[] = {{-1, first},    {0, first},    {49, first}, {50, second}, {99, second},
                 {100, third},   {199, third},  {200, fourth}, {100000, fourth}};
    for (const Case& c : cases) EXPECT_STREQ(CGame::GetRankText(c.score), c.text) << c.score;
    // Stored in code page 932: the half-width katakana ｷ is the single byte 0xB7.
    EXPECT_EQ(static_cast<unsigned char>(third[0]), 0xB7);
}

// One run of play from the scene's creation, in order: the spawn timers are
// statics of the scene's module and carry over from frame to frame.
TEST(GameScene, SpawnTimersOverSteadyFramesAndOneLongFrame) {
    testing_api::ClearCapturedBoxes();
    srand(2026);
    g_Game.Create();
    // Every picture and sound loads: no error box.
    EXPECT_TRUE(testing_api::CapturedBoxes().empty());
    const CMeteo& meteo = *g_Game.GetMeteo();
    const CStar& star = *g_Game.GetStar();

    // The first frame measures almost nothing and spawns nothing.
    Step(0);
    ASSERT_TRUE(g_Game.Update());
    EXPECT_EQ(Count(meteo), 0);
    EXPECT_EQ(Count(star), 0);

    // 16 ms frames: the timer counts 1.6 per frame, a star comes when it passes 20.
    int frames = 0;
    while (Count(star) == 0 && frames < 100) {
        Step(16);
        ASSERT_TRUE(g_Game.Update());
        ++frames;
    }
    EXPECT_EQ(frames, 13);
    // Added before the stars' update: it shows one frame's fade-in already.
    EXPECT_NEAR(star.GetStar(0).m_fAlpha, 0.016f * 255, 1e-3);

    // The first large meteor comes a little after 2 seconds.
    while (Count(meteo) == 0 && frames < 400) {
        Step(16);
        ASSERT_TRUE(g_Game.Update());
        ++frames;
    }
    EXPECT_GE(frames, 125);
    EXPECT_LE(frames, 126);
    ASSERT_EQ(Count(meteo), 1);
    const METEO_DATA& first = meteo.GetMeteo(0);
    EXPECT_EQ(first.m_nKind, METEO_LARGE);
    EXPECT_GE(first.m_Vel.x, -50);
    EXPECT_LE(first.m_Vel.x, 49);
    EXPECT_GE(first.m_Vel.y, 50);
    EXPECT_LE(first.m_Vel.y, 99);
    // Spawned at y -50 and moved by one frame in the same update.
    EXPECT_NEAR(first.m_Pos.y, -50 + 0.016f * first.m_Vel.y, 1e-3);

    // One long frame of 3 seconds brings one meteor, not one per 2 seconds.
    Step(3000);
    ASSERT_TRUE(g_Game.Update());
    EXPECT_EQ(Count(meteo), 2);
    // The excess was dropped: another 1.99 s brings nothing, 0.02 s more the next.
    Step(1990);
    ASSERT_TRUE(g_Game.Update());
    EXPECT_EQ(Count(meteo), 2);
    Step(20);
    ASSERT_TRUE(g_Game.Update());
    EXPECT_EQ(Count(meteo), 3);
    EXPECT_TRUE(testing_api::CapturedBoxes().empty());  // no game over on the way
}

}  // namespace
}  // namespace game_test
