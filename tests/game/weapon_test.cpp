// Shots: flight, leaving the screen, and the hit test that finds (and at most
// removes) the shot in the lowest slot.
#include "game_parts.h"

namespace game_test {
namespace {

using WeaponTest = GameParts;

TEST_F(WeaponTest, ShotIsFreedInTheUpdateAfterItPassesMinus100) {
    struct Case {
        float y;
        DWORD ms;
        int updatesAlive;  // updates after which the shot is still in its slot
    } cases[] = {
        {-90, 50, 1},   // -90 -> -105 in the first update, freed in the second
        {-100, 50, 1},  // -100 is not below -100
        {-101, 50, 0},  // already below: freed in the first update
        {450, 100, 19}, // 1.85 s: the 19th update carries it to -120, the 20th frees it
    };
    for (const Case& c : cases) {
        weapon.Reset();
        weapon.FireMachineGun(100, c.y);
        for (int i = 0; i < c.updatesAlive; ++i) {
            Step(c.ms);
            weapon.Update();
            ASSERT_TRUE(weapon.GetShot(0).m_bActive) << c.y << " update " << i + 1;
        }
        Step(c.ms);
        weapon.Update();
        EXPECT_FALSE(weapon.GetShot(0).m_bActive) << c.y;
    }
}

TEST_F(WeaponTest, ShotsFlyStraightUpAt300) {
    weapon.FireMachineGun(10, 400);
    weapon.FireMissile(20, 300);
    Step(500);
    weapon.Update();
    EXPECT_FLOAT_EQ(weapon.GetShot(0).m_Pos.x, 10);
    EXPECT_FLOAT_EQ(weapon.GetShot(0).m_Pos.y, 250);
    EXPECT_FLOAT_EQ(weapon.GetShot(1).m_Pos.y, 150);
    EXPECT_EQ(weapon.GetShot(1).m_nKind, WEAPON_MISSILE);
}

TEST_F(WeaponTest, HitTestFindsAndRemovesOnlyTheLowestSlotOfTheKind) {
    const RECT target = {0, 0, 40, 40};
    weapon.FireMissile(100, 100);      // slot 0: other kind
    weapon.FireMachineGun(500, 500);   // slot 1: far away
    weapon.FireMachineGun(100, 100);   // slot 2
    weapon.FireMachineGun(100, 100);   // slot 3
    EXPECT_TRUE(weapon.HitTest(100, 100, target, WEAPON_MACHINEGUN, false));
    EXPECT_EQ(ActiveShots(), 4);  // without removal nothing changes
    EXPECT_TRUE(weapon.HitTest(100, 100, target, WEAPON_MACHINEGUN, true));
    EXPECT_TRUE(weapon.GetShot(0).m_bActive);
    EXPECT_TRUE(weapon.GetShot(1).m_bActive);
    EXPECT_FALSE(weapon.GetShot(2).m_bActive);
    EXPECT_TRUE(weapon.GetShot(3).m_bActive);
    EXPECT_TRUE(weapon.HitTest(100, 100, target, WEAPON_MACHINEGUN, true));
    EXPECT_FALSE(weapon.GetShot(3).m_bActive);
    EXPECT_FALSE(weapon.HitTest(100, 100, target, WEAPON_MACHINEGUN, true));
    EXPECT_TRUE(weapon.HitTest(100, 100, target, WEAPON_MISSILE, false));
    // A freed slot is taken again first.
    EXPECT_TRUE(weapon.FireMachineGun(0, 0));
    EXPECT_TRUE(weapon.GetShot(2).m_bActive);
}

TEST_F(WeaponTest, HitRectanglesOfBulletAndMissileTouchAtTheirEdges) {
    // Bullet hit rectangle (10, 2, 20, 28), missile (10, 0, 20, 32), placed at (100, 100).
    struct Case {
        int kind;
        RECT other;
        bool hit;
    } cases[] = {
        {WEAPON_MACHINEGUN, {120, 100, 130, 110}, true},   // left edge on the bullet's right edge
        {WEAPON_MACHINEGUN, {121, 100, 130, 110}, false},
        {WEAPON_MACHINEGUN, {100, 128, 110, 140}, true},   // top on its bottom (128)
        {WEAPON_MACHINEGUN, {100, 129, 110, 140}, false},
        {WEAPON_MACHINEGUN, {100, 80, 110, 101}, false},   // the bullet starts at y 102
        {WEAPON_MISSILE, {100, 80, 110, 100}, true},       // the missile at y 100
        {WEAPON_MISSILE, {100, 132, 110, 140}, true},
        {WEAPON_MISSILE, {100, 133, 110, 140}, false},
    };
    for (const Case& c : cases) {
        weapon.Reset();
        weapon.Add(100, 100, 0, -300, c.kind);
        EXPECT_EQ(weapon.HitTest(0, 0, c.other, c.kind, false), c.hit)
            << c.kind << " " << c.other.left << "," << c.other.top;
    }
}

// HitTest passes over shots far above or below the rectangle before the full
// test; near the edges, where the truncated sums of the full test reach almost
// two pixels across zero, it must give exactly the full test's answer.
TEST_F(WeaponTest, QuickPassOverLosesNoHitNearTheTopAndBottomEdges) {
    const RECT target = {3, 5, 38, 38};  // a large meteor's hit rectangle
    // Placements of the target whose bottom or top edge falls on a fraction
    // below or above zero, and well away from it.
    const float targetYs[] = {-38.9f, -38.1f, -37.9f, -5.9f, -5.1f, -4.1f, 100.1f, 100.9f};
    for (int kind : {WEAPON_MACHINEGUN, WEAPON_MISSILE}) {
        const CSprite& sprite = weapon.GetSprite(kind);
        int hits = 0, misses = 0;
        for (float ty : targetYs)
            for (int step = -400; step <= 400; ++step) {
                // The shot's top edge from 4 above to 4 below the target's bottom edge, in hundredths;
                // its bottom edge likewise around the target's top edge.
                for (float sy : {ty + target.bottom - sprite.GetHitRect().top + step / 100.0f,
                                 ty + target.top - sprite.GetHitRect().bottom + step / 100.0f}) {
                    weapon.Reset();
                    weapon.Add(300, sy, 0, -300, kind);
                    bool full = sprite.HitTest(300, sy, target, 290, ty);
                    ASSERT_EQ(weapon.HitTest(290, ty, target, kind, false), full)
                        << "kind " << kind << ", target at y " << ty << ", shot at y " << sy;
                    (full ? hits : misses)++;
                }
            }
        EXPECT_GT(hits, 0);
        EXPECT_GT(misses, 0);
    }
}

TEST_F(WeaponTest, FullArrayDropsTheShot) {
    for (int i = 0; i < MAX_SHOT; ++i) ASSERT_TRUE(weapon.FireMachineGun(0, float(i)));
    EXPECT_EQ(weapon.FindFree(), -1);
    EXPECT_FALSE(weapon.FireMissile(1, 1));
    for (int i = 0; i < MAX_SHOT; ++i) EXPECT_EQ(weapon.GetShot(i).m_nKind, WEAPON_MACHINEGUN);
}

}  // namespace
}  // namespace game_test
