// Explosions: ageing, the scale and brightness they are drawn with, a full array.
#include "CD3D.h"
#include "Globals.h"
#include "game_parts.h"

namespace game_test {
namespace {

using BlastTest = GameParts;

const CSpriteData* Sprite(const CSprite& s) { return g_D3D.m_SpriteManager.Get(s.GetID()); }

TEST_F(BlastTest, DrawnScaleAndBrightnessFollowTheTimeLeft) {
    struct Case {
        float duration, size;
        signed char kind;
        DWORD elapsed;
        float scale;
        DWORD brightness;
    } cases[] = {
        {500, 3, 0, 250, 3.0f, 127},    // half-way: peak size, half brightness
        {1000, 8, 0, 500, 8.0f, 127},   // the jet's explosion at its peak
        {500, 2, 1, 100, 2 * 0.5877853f, 204},  // 400 ms left: sin(144 degrees)
        {500, 3, 0, 0, 0.0f, 255},      // not yet aged: nothing to see but full brightness
    };
    for (const Case& c : cases) {
        blast.Reset();
        blast.Add(100, 120, c.duration, c.size, c.kind);
        Step(c.elapsed);
        blast.Update();
        blast.Draw();
        const CSpriteData* d = Sprite(blast.GetSprite(c.kind));
        ASSERT_NE(d, nullptr);
        SCOPED_TRACE(testing::Message() << c.duration << " ms after " << c.elapsed);
        EXPECT_NEAR(d->m_vScale.x, c.scale, 1e-4);
        EXPECT_NEAR(d->m_vScale.y, c.scale, 1e-4);
        EXPECT_FLOAT_EQ(d->m_vCenter.x, 64);  // scaled about the middle of the picture
        EXPECT_FLOAT_EQ(d->m_vCenter.y, 64);
        DWORD b = c.brightness;
        EXPECT_EQ(d->m_Color[0], b << 24 | b << 16 | b << 8 | b);
        EXPECT_EQ(d->m_nBlendMode, 1);
    }
}

TEST_F(BlastTest, SharedSpriteShowsEachExplosionsOwnState) {
    blast.Add(0, 0, 500, 3, 0);
    Step(250);
    blast.Update();
    blast.Add(0, 0, 1000, 8, 0);  // fresh: scale 0 when drawn last
    blast.Draw();
    EXPECT_NEAR(Sprite(blast.GetSprite(0))->m_vScale.x, 0.0f, 1e-4);
    EXPECT_EQ(Sprite(blast.GetSprite(0))->m_Color[0], 0xFFFFFFFFu);
}

TEST_F(BlastTest, FreedInTheFirstUpdateAfterItsTimeIsBelowZero) {
    blast.Add(0, 0, 500, 3, 0);
    Step(499);
    blast.Update();
    EXPECT_TRUE(blast.GetBlast(0).m_bActive);
    Step(1);
    blast.Update();  // exactly 0 left
    EXPECT_TRUE(blast.GetBlast(0).m_bActive);
    Step(1);
    blast.Update();
    EXPECT_FALSE(blast.GetBlast(0).m_bActive);
    // Shorter than one frame: gone before it is ever drawn.
    blast.Add(0, 0, 10, 3, 0);
    Step(16);
    blast.Update();
    EXPECT_FALSE(blast.GetBlast(0).m_bActive);
}

TEST_F(BlastTest, The33rdExplosionIsDropped) {
    for (int i = 0; i < MAX_BLAST; ++i) ASSERT_TRUE(blast.Add(float(i), 0, 500, 3, 0));
    EXPECT_EQ(blast.FindFree(), -1);
    EXPECT_FALSE(blast.Add(999, 999, 500, 3, 1));
    for (int i = 0; i < MAX_BLAST; ++i) {
        EXPECT_FLOAT_EQ(blast.GetBlast(i).m_Pos.x, float(i));
        EXPECT_EQ(blast.GetBlast(i).m_nKind, 0);
    }
}

TEST_F(BlastTest, AddKeepsTheRates) {
    blast.Add(5, 6, 400, 2.5f, 1);
    const BLAST_DATA& b = blast.GetBlast(0);
    EXPECT_FLOAT_EQ(b.m_fAlphaRate, 255.0f / 400);
    EXPECT_FLOAT_EQ(b.m_fAngleRate, 180.0f / 400);
    EXPECT_FLOAT_EQ(b.m_fSize, 2.5f);
}

}  // namespace
}  // namespace game_test
