// Score and lives.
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

}  // namespace
}  // namespace game_test
