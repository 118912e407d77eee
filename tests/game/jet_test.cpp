// The player's jet: steering and bounds, weapon switch, the fire timer, hits
// and invulnerability.
#include "CD3D.h"
#include "Globals.h"
#include "game_parts.h"

namespace game_test {
namespace {

class JetTest : public GameParts {
protected:
    void SetUp() override { SettleJet(); }
    D3DCOLOR DrawnColor() {
        return g_D3D.m_SpriteManager.Get(jet.GetSprite(jet.GetFrame()).GetID())->m_Color[0];
    }
};

TEST_F(JetTest, SteeringKeepsTheJetBetweenZeroAnd800OnItsRow) {
    struct Case {
        BYTE left, right;
        DWORD ms;
        float x;
        int frame;
    } cases[] = {
        {KEY_HELD, KEY_UP, 500, 300, 2},      // 200 px/s to the left
        {KEY_HELD, KEY_UP, 3000, 0, 2},       // stops at 0
        {KEY_HELD, KEY_UP, 100, 0, 2},        // stays at 0
        {KEY_UP, KEY_HELD, 1000, 200, 1},     // back to the right
        {KEY_UP, KEY_HELD, 5000, 800, 1},     // stops at 800
        {KEY_HELD, KEY_HELD, 1000, 600, 2},   // both held: left wins
        {KEY_PRESSED, KEY_UP, 1000, 600, 0},  // a fresh press does not move yet
        {KEY_RELEASED, KEY_UP, 1000, 600, 0},
        {KEY_UP, KEY_UP, 1000, 600, 0},
    };
    for (const Case& c : cases) {
        Step(c.ms);
        EXPECT_TRUE(JetUpdate(Keys().Set(DIK_LEFT, c.left).Set(DIK_RIGHT, c.right)));
        EXPECT_FLOAT_EQ(jet.GetPos().x, c.x) << "left " << int(c.left) << " right " << int(c.right) << " " << c.ms;
        EXPECT_FLOAT_EQ(jet.GetPos().y, 500);
        EXPECT_EQ(jet.GetFrame(), c.frame);
    }
}

TEST_F(JetTest, MachineGunFiresEvery30HundredthsFromLeftOfAndAboveTheJet) {
    Keys fire = Keys().Set(DIK_SPACE, KEY_HELD);
    Step(290);
    JetUpdate(fire);
    EXPECT_EQ(ActiveShots(), 0);
    Step(20);
    JetUpdate(fire);
    ASSERT_EQ(ActiveShots(), 1);
    const SHOT_DATA& shot = weapon.GetShot(0);
    EXPECT_EQ(shot.m_nKind, WEAPON_MACHINEGUN);
    EXPECT_FLOAT_EQ(shot.m_Pos.x, 400 - 15);
    EXPECT_FLOAT_EQ(shot.m_Pos.y, 500 - 50);
    EXPECT_FLOAT_EQ(shot.m_Vel.y, -300);
    EXPECT_EQ(PendingVoices(SOUND_MACHINEGUN), 1);
    // The excess over the threshold is dropped: 0.35 s then fires once, and 0.25 s more does not.
    Step(350);
    JetUpdate(fire);
    EXPECT_EQ(ActiveShots(), 2);
    Step(250);
    JetUpdate(fire);
    EXPECT_EQ(ActiveShots(), 2);
}

TEST_F(JetTest, FireTimerAddsUpAcrossTaps) {
    Step(200);
    JetUpdate(Keys().Set(DIK_SPACE, KEY_HELD));  // 20
    Step(1000);
    JetUpdate(Keys().Set(DIK_SPACE, KEY_RELEASED));  // released frames add nothing
    Step(1000);
    JetUpdate(Keys());
    Step(1000);
    JetUpdate(Keys().Set(DIK_SPACE, KEY_PRESSED));  // nor does the frame of the press
    EXPECT_EQ(ActiveShots(), 0);
    Step(120);
    JetUpdate(Keys().Set(DIK_SPACE, KEY_HELD));  // 32: fires
    EXPECT_EQ(ActiveShots(), 1);
}

TEST_F(JetTest, SwitchIsSeenByTheFiringTestOfTheSameUpdate) {
    Step(0);
    JetUpdate(Keys().Set(DIK_Z, KEY_PRESSED));
    EXPECT_EQ(jet.GetWeapon(), WEAPON_MISSILE);
    Step(0);
    JetUpdate(Keys().Set(DIK_Z, KEY_HELD));  // holding does not switch back
    EXPECT_EQ(jet.GetWeapon(), WEAPON_MISSILE);
    Step(500);
    JetUpdate(Keys().Set(DIK_SPACE, KEY_HELD));  // 50: too early for a missile
    EXPECT_EQ(ActiveShots(), 0);
    // The fire key is up now; the switch to the gun alone lets the timer of 50 fire a bullet.
    Step(16);
    JetUpdate(Keys().Set(DIK_Z, KEY_PRESSED));
    EXPECT_EQ(jet.GetWeapon(), WEAPON_MACHINEGUN);
    ASSERT_EQ(ActiveShots(), 1);
    EXPECT_EQ(weapon.GetShot(0).m_nKind, WEAPON_MACHINEGUN);
    EXPECT_EQ(PendingVoices(SOUND_MACHINEGUN), 1);
    EXPECT_EQ(PendingVoices(SOUND_MISSILE), 0);
}

TEST_F(JetTest, MissileFiresEvery70Hundredths) {
    Step(0);
    JetUpdate(Keys().Set(DIK_Z, KEY_PRESSED));
    Step(690);
    JetUpdate(Keys().Set(DIK_SPACE, KEY_HELD));
    EXPECT_EQ(ActiveShots(), 0);
    Step(20);
    JetUpdate(Keys().Set(DIK_SPACE, KEY_HELD));
    ASSERT_EQ(ActiveShots(), 1);
    EXPECT_EQ(weapon.GetShot(0).m_nKind, WEAPON_MISSILE);
    EXPECT_FLOAT_EQ(weapon.GetShot(0).m_Pos.x, 385);
    EXPECT_EQ(PendingVoices(SOUND_MISSILE), 1);
}

TEST_F(JetTest, HitCostsALifeThenOneSecondRedAndUntouchable) {
    // A large meteor on top of the jet; it is never moved (no meteor update here).
    meteo.Add(400, 500, 0, 0, METEO_LARGE);
    Step(16);
    EXPECT_TRUE(JetUpdate(Keys()));
    EXPECT_EQ(number.GetLife(), 2);
    ASSERT_EQ(ActiveBlasts(), 1);
    EXPECT_FLOAT_EQ(blast.GetBlast(0).m_Pos.x, 400);
    EXPECT_FLOAT_EQ(blast.GetBlast(0).m_Pos.y, 500);
    EXPECT_FLOAT_EQ(blast.GetBlast(0).m_fTime, 1000);
    EXPECT_FLOAT_EQ(blast.GetBlast(0).m_fSize, 8);
    EXPECT_EQ(blast.GetBlast(0).m_nKind, 0);
    EXPECT_EQ(ActiveMeteors(), 1);  // the meteor is not harmed
    for (int s = 0; s < MAX_SOUND; ++s) EXPECT_EQ(PendingVoices(s), 0);  // no sound for a hit
    EXPECT_EQ(DrawnColor(), 0xFFFFFFFFu);  // the tint starts with the next update

    // 999 ms of invulnerability in frames: red, and the meteor passes through.
    for (int i = 0; i < 3; ++i) {
        Step(333);
        EXPECT_TRUE(JetUpdate(Keys()));
        EXPECT_EQ(DrawnColor(), 0xFFC80000u);
        EXPECT_EQ(number.GetLife(), 2);
    }
    // Steering keeps the tint on whichever frame is current.
    Step(0);
    JetUpdate(Keys().Set(DIK_LEFT, KEY_HELD));
    EXPECT_EQ(DrawnColor(), 0xFFC80000u);
    // Past 1000 ms: untinted again and hit again.
    Step(1);
    EXPECT_TRUE(JetUpdate(Keys()));
    EXPECT_EQ(DrawnColor(), 0xFFFFFFFFu);
    EXPECT_EQ(number.GetLife(), 1);
    // The third hit ends the game at once, while the explosion of the second still shows.
    Step(1000);
    EXPECT_FALSE(JetUpdate(Keys()));
    EXPECT_EQ(number.GetLife(), 0);
    blast.Update();
    EXPECT_TRUE(blast.GetBlast(1).m_bActive);
    EXPECT_TRUE(blast.GetBlast(2).m_bActive);
}

}  // namespace
}  // namespace game_test
