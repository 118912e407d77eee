// CSprite: forwarding to the sprite manager, hit tests, colour conversion,
// scale about the middle, and copies that name the same sprite.
#include <string>

#include <gtest/gtest.h>

#include "CSprite.h"
#include "graphics_env.h"
#include "picture_files.h"

namespace {

// Fixture whose suite setup runs once: it creates the global device and writes the two pictures
// the tests load. A failed ASSERT here returns from this function, so the steps after it are
// skipped.
class SpriteObjectTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(gfx_test::CreateGlobalDevice());
        // 210 pixels wide, so 21-pixel cells fit ten across; the tests below cut the cells that
        // start at 42 and at 21.
        ASSERT_TRUE(pictures::WritePng("digits.png", 210, 31, pictures::Pattern));
        ASSERT_TRUE(pictures::WritePng("obj128.png", 128, 128, pictures::Pattern));
    }
};

// One hit-test case: `mine` is placed at (x, y) and `other` at (otherX, otherY), and `hit` is the
// expected result.
struct HitCase {
    const char* name;
    RECT mine;
    float x, y;
    RECT other;
    float otherX, otherY;
    bool hit;
};

TEST_F(SpriteObjectTest, HitTestPlacesTruncatesAndCountsTouchingEdges) {
    // Worked cases. 20 + trunc(100.9) = 120 against 3 + 121 = 124 is a miss, while 20 + 104 = 124
    // touches and counts. -0.7 truncates toward zero, so the rectangle spans 0..10 and misses the
    // other's right edge at -1; -1.7 gives -1, which touches. The last case puts the other at
    // trunc(10.9) = 10, on mine's right edge.
    const HitCase cases[] = {
        {"A.right 120 < B.left 124", {10, 2, 20, 28}, 100.9f, 50.0f, {3, 5, 38, 38}, 121.0f, 70.0f, false},
        {"A.right 124 = B.left 124", {10, 2, 20, 28}, 104.0f, 50.0f, {3, 5, 38, 38}, 121.0f, 70.0f, true},
        {"-0.7 truncates to 0, not -1", {0, 0, 10, 10}, -0.7f, 0.0f, {-5, 0, -1, 10}, 0.0f, 0.0f, false},
        {"-1.7 truncates to -1", {0, 0, 10, 10}, -1.7f, 0.0f, {-5, 0, -1, 10}, 0.0f, 0.0f, true},
        {"corners touching", {0, 0, 10, 10}, 0.0f, 0.0f, {10, 10, 20, 20}, 0.0f, 0.0f, true},
        {"one below the other", {0, 0, 10, 10}, 0.0f, 0.0f, {0, 11, 10, 20}, 0.0f, 0.0f, false},
        {"other placed by its own position", {0, 0, 10, 10}, 0.0f, 0.0f, {0, 0, 5, 5}, 10.9f, 10.9f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No Create: the hit test works on a sprite object that holds no sprite, using only the
        // hit rectangle and the positions.
        CSprite sprite;
        sprite.SetHitRect(c.mine.left, c.mine.top, c.mine.right, c.mine.bottom);
        EXPECT_EQ(c.hit, sprite.HitTest(c.x, c.y, c.other, c.otherX, c.otherY));
    }
}

TEST_F(SpriteObjectTest, AnObjectWithoutASpriteDrawsNothing) {
    CSprite sprite;
    EXPECT_EQ(-1, sprite.GetID());
    RECT hit = sprite.GetHitRect();
    EXPECT_EQ(0, hit.left);
    EXPECT_EQ(0, hit.bottom);
    EXPECT_FALSE(sprite.SetSrcRect(0, 0, 1, 1));
    EXPECT_FALSE(sprite.SetColor(0, D3DXCOLOR(1, 1, 1, 1)));
    EXPECT_FALSE(sprite.SetScale(2, 2));
    EXPECT_FALSE(sprite.Draw(0, 0, 0));
    // Both hold -1: "already holds the source's identifier".
    CSprite empty;
    // Returns true because the identifiers already match, so nothing is created.
    EXPECT_TRUE(sprite.Duplicate(empty));
    EXPECT_EQ(-1, sprite.GetID());
}

// 1.5 clamps to 0xFF, 0.5 × 255 = 127.5 rounds to 0x80, -0.2 clamps to 0 and alpha 1.0 gives 0xFF,
// which yields 0xFFFF8000 in every corner.
TEST_F(SpriteObjectTest, SetColorConvertsTheFloatColour) {
    CSprite sprite;
    ASSERT_TRUE(sprite.Create("digits.png", 0xFFFF0080));
    EXPECT_TRUE(sprite.SetColor(1, D3DXCOLOR(1.5f, 0.5f, -0.2f, 1.0f)));
    CSpriteData* data = g_D3D.m_SpriteManager.Get(sprite.GetID());
    for (D3DCOLOR colour : data->m_Color) EXPECT_EQ(0xFFFF8000u, colour);
    EXPECT_EQ(1, data->m_nBlendMode);
    // The D3DCOLOR overload stores the value unchanged; only the last corner is checked.
    EXPECT_TRUE(sprite.SetColor(0, 0x64646464));
    EXPECT_EQ(0x64646464u, data->m_Color[3]);
}

TEST_F(SpriteObjectTest, SetScaleCentresOnTheMiddleOfTheSourceRect) {
    CSprite sprite;
    ASSERT_TRUE(sprite.Create("digits.png", 0xFFFF0080));
    ASSERT_TRUE(sprite.SetSrcRect(42, 0, 21, 31));
    // The rectangle keeps width and height in right and bottom: left 42 with right 21 means 21
    // wide, not a right edge at 21.
    RECT src = sprite.GetSrcRect();
    EXPECT_EQ(42, src.left);
    EXPECT_EQ(21, src.right);
    EXPECT_EQ(31, src.bottom);
    ASSERT_TRUE(sprite.SetScale(0.5f, 2.0f));
    CSpriteData* data = g_D3D.m_SpriteManager.Get(sprite.GetID());
    // The centre is the middle of the 21×31 cell (10.5, 15.5), taken from the source size and not
    // from the 0.5 and 2.0 factors.
    EXPECT_EQ(D3DXVECTOR2(10.5f, 15.5f), data->m_vCenter);
    EXPECT_EQ(D3DXVECTOR2(0.5f, 2.0f), data->m_vScale);
}

TEST_F(SpriteObjectTest, DuplicateMakesASpriteOfItsOwnAndCopiesTheHitRect) {
    CSprite first;
    ASSERT_TRUE(first.Create("digits.png", 0xFFFF0080));
    first.SetHitRect(1, 2, 3, 4);
    first.SetSrcRect(21, 0, 21, 31);

    // A copy names the same sprite; Duplicate from it changes nothing.
    CSprite copy = first;
    EXPECT_EQ(first.GetID(), copy.GetID());
    copy.SetHitRect(5, 6, 7, 8);
    // Same identifier, so Duplicate returns true and leaves this object's own hit rectangle (5) in
    // place.
    EXPECT_TRUE(copy.Duplicate(first));
    EXPECT_EQ(first.GetID(), copy.GetID());
    EXPECT_EQ(5, copy.GetHitRect().left);

    CSprite second;
    // A holder without a sprite gets a new one, and the source's hit rectangle and source
    // rectangle come with it.
    ASSERT_TRUE(second.Duplicate(first));
    EXPECT_NE(first.GetID(), second.GetID());
    EXPECT_EQ(1, second.GetHitRect().left);
    EXPECT_EQ(4, second.GetHitRect().bottom);
    EXPECT_EQ(21, second.GetSrcRect().left);

    // A source without a sprite: false, hit rectangle kept.
    CSprite empty;
    empty.SetHitRect(9, 9, 9, 9);
    // The failure happens before the hit rectangle is copied, so 1 stays.
    EXPECT_FALSE(second.Duplicate(empty));
    EXPECT_EQ(1, second.GetHitRect().left);
}

TEST_F(SpriteObjectTest, DestroyingTheObjectKeepsTheSprite) {
    int id = -1;
    {
        CSprite sprite;
        ASSERT_TRUE(sprite.Create("digits.png", 0));
        id = sprite.GetID();
    }
    // The object's destructor does not release its sprite; the manager still holds the record
    // after the scope ends.
    EXPECT_NE(nullptr, g_D3D.m_SpriteManager.Get(id));
}

TEST_F(SpriteObjectTest, ScaleOneDrawsThePictureCentredOnThePosition) {
    CSprite sprite;
    ASSERT_TRUE(sprite.Create("obj128.png", 0));
    // SetScale moves the centre to (64, 64), so drawing at (128, 128) puts the 128-pixel picture
    // on 64..191 in both axes.
    ASSERT_TRUE(sprite.SetScale(1.0f, 1.0f));
    ASSERT_TRUE(gfx_test::BeginFrame(0xFF000000));
    EXPECT_TRUE(sprite.Draw(128, 128, 0));
    gfx_test::Frame frame = gfx_test::EndFrame();
    ASSERT_EQ(gfx_test::BACK_WIDTH, frame.width);
    int wrong = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            bool inside = x >= 64 && x < 192 && y >= 64 && y < 192;
            // The alpha byte of the pattern is dropped from the expected value; outside the
            // picture the black clear colour is expected.
            DWORD want = inside ? pictures::Pattern(x - 64, y - 64) & 0xFFFFFF : 0;
            if (frame.At(x, y) != want) ++wrong;
        }
    EXPECT_EQ(0, wrong);
}

}  // namespace
