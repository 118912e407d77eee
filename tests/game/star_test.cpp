// The star field: random stars, fade-in, leaving the screen.
#include <cstdlib>

#include "CD3D.h"
#include "Globals.h"
#include "game_parts.h"

namespace game_test {
namespace {

using StarTest = GameParts;

// Reads colour 0 of the sprite-manager entry behind the star's first sprite, so it shows the alpha
// only as of the last Draw.
D3DCOLOR StarColor(const CStar& star) {
    return g_D3D.m_SpriteManager.Get(star.GetSprite(0).GetID())->m_Color[0];
}

// Reseeding with 5 replays the same four rand() values, so the expectations fix AddRandom's order
// of draws: y speed 100..299, x speed -49..50, y 0..199, x 0..799.
TEST_F(StarTest, AddRandomDrawsSpeedsThenPlace) {
    srand(5);
    int r[4];
    for (int& v : r) v = rand();
    srand(5);
    ASSERT_TRUE(star.AddRandom());
    const STAR_DATA& s = star.GetStar(0);
    EXPECT_FLOAT_EQ(s.m_Vel.y, float(r[0] % 200 + 100));
    EXPECT_FLOAT_EQ(s.m_Vel.x, float(50 - r[1] % 100));
    EXPECT_FLOAT_EQ(s.m_Pos.y, float(r[2] % 200));
    EXPECT_FLOAT_EQ(s.m_Pos.x, float(r[3] % 800));
    EXPECT_FLOAT_EQ(s.m_fAlpha, 0);
    EXPECT_EQ(s.m_nKind, 0);
}

TEST_F(StarTest, FadesInOverOneSecondAndIsDrawnAdditively) {
    star.Add(100, 100, 0, 0, 0, 0);
    Step(20);
    star.Update();
    star.Draw();
    // One frame's fade-in: 0.02 s x 255 = 5.1, truncated.
    EXPECT_EQ(StarColor(star), 0x05FFFFFFu);
    EXPECT_EQ(g_D3D.m_SpriteManager.Get(star.GetSprite(0).GetID())->m_nBlendMode, 1);
    // Sixty more 20 ms frames make 61 in all, and 61 × 5.1 = 311 would pass 255, so the opaque
    // white expected below shows the fade stops at 255.
    for (int i = 0; i < 60; ++i) {
        Step(20);
        star.Update();
    }
    star.Draw();
    EXPECT_EQ(StarColor(star), 0xFFFFFFFFu);
    Step(500);
    star.Update();
    EXPECT_FLOAT_EQ(star.GetStar(0).m_fAlpha, 255);
}

// A star is freed at x ≥ 800, x ≤ -100 or y ≥ 600. At 1000 px/s a 16 ms step moves it 16 px, which
// would carry y 599.9 past 600, so that case staying active shows the bounds are checked before
// the move.
TEST_F(StarTest, LeavesAtTheBottomAndTheSidesBeforeMoving) {
    struct Case {
        float x, y;
        bool freed;
    } cases[] = {
        {800, 100, true}, {799.9f, 100, false}, {-100, 100, true}, {-99.9f, 100, false},
        {400, 600, true}, {400, 599.9f, false}, {400, 0, false},
    };
    for (const Case& c : cases) {
        // Emptying the slots puts each case's star in slot 0.
        star.Reset();
        star.Add(c.x, c.y, 0, 1000, 255, 0);  // moving fast: only the old position counts
        Step(16);
        star.Update();
        EXPECT_EQ(!star.GetStar(0).m_bActive, c.freed) << c.x << "," << c.y;
    }
}

TEST_F(StarTest, TwentyStarsAtMost) {
    // Once MAX_STAR slots are filled none is free, so the next AddRandom fails and FindFree gives
    // -1.
    for (int i = 0; i < MAX_STAR; ++i) ASSERT_TRUE(star.AddRandom());
    EXPECT_FALSE(star.AddRandom());
    EXPECT_EQ(star.FindFree(), -1);
}

}  // namespace
}  // namespace game_test
