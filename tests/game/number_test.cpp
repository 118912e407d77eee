// Score and lives: the values, and where their digits land on the back buffer.
#include <vector>

#include "CD3D.h"
#include "Globals.h"
#include "game_parts.h"

namespace game_test {
namespace {

using NumberTest = GameParts;

TEST_F(NumberTest, StartsAtScore0AndThreeLivesAndAdds) {
    EXPECT_EQ(number.GetScore(), 0);
    EXPECT_EQ(number.GetLife(), 3);
    number.AddScore(2);
    number.AddScore(1);
    number.AddLife(-1);
    EXPECT_EQ(number.GetScore(), 3);
    EXPECT_EQ(number.GetLife(), 2);
    number.Reset();
    EXPECT_EQ(number.GetScore(), 0);
    EXPECT_EQ(number.GetLife(), 3);
}

// The picture holds the digits side by side, each 21 pixels wide and 31 high.
TEST_F(NumberTest, EachDigitIsA21By31PieceOfThePicture) {
    for (int d = 0; d < 10; ++d) {
        CSprite digit = number.GetDigit(d);
        RECT src = digit.GetSrcRect();  // left, top, width, height
        EXPECT_EQ((std::vector<LONG>{src.left, src.top, src.right, src.bottom}), (std::vector<LONG>{d * 21, 0, 21, 31}))
            << "digit " << d;
    }
}

struct Placed {
    int digit;
    float x;
};

// Whether any pixel of the rows 0..30 between x0 and x1 (exclusive) is not black.
bool Inked(const std::vector<uint32_t>& px, int x0, int x1) {
    for (int y = 0; y < 31; ++y)
        for (int x = x0; x < x1; ++x)
            if ((px[y * 800 + x] & 0xFFFFFF) != 0) return true;
    return false;
}

TEST_F(NumberTest, DigitsAreDrawnRightAlignedFromTheUnitsDigit) {
    struct Case {
        int score, lives;
        std::vector<Placed> digits;
    } cases[] = {
        {205, 3, {{2, 708}, {0, 729}, {5, 750}, {3, 100}}},
        {0, 2, {{0, 750}, {2, 100}}},
        {1090, 1, {{1, 687}, {0, 708}, {9, 729}, {0, 750}, {1, 100}}},
        {12, 10, {{1, 729}, {2, 750}, {1, 79}, {0, 100}}},
    };
    for (const Case& c : cases) {
        number.Reset();
        number.AddScore(c.score);
        number.AddLife(c.lives - 3);
        std::vector<uint32_t> drawn = Render([&] { number.Draw(); });
        std::vector<uint32_t> expected = Render([&] {
            for (const Placed& p : c.digits) {
                CSprite digit = number.GetDigit(p.digit);
                digit.Draw(p.x, 0, 0);
            }
        });
        SCOPED_TRACE(testing::Message() << "score " << c.score << " lives " << c.lives);
        EXPECT_TRUE(drawn == expected);
        // Each digit shows in its own 21-pixel column and nowhere left of the number.
        for (const Placed& p : c.digits) EXPECT_TRUE(Inked(drawn, int(p.x), int(p.x) + 21)) << p.x;
        int leftmost = 800;
        for (const Placed& p : c.digits)
            if (p.x > 400 && p.x < leftmost) leftmost = int(p.x);
        EXPECT_FALSE(Inked(drawn, 400, leftmost - 1));
        EXPECT_FALSE(Inked(drawn, 0, 60));
    }
}

}  // namespace
}  // namespace game_test
