// Meteors: movement and bounces, hits by bullets and missiles, destruction,
// fragments, explosions, sounds and score.
#include <cstdlib>
#include <vector>

#include "CD3D.h"
#include "Globals.h"
#include "game_parts.h"

namespace game_test {
namespace {

using MeteoTest = GameParts;

// The collision rule of the sprite object: both rectangles moved to their
// positions (sums truncated toward zero); touching edges count.
bool Touch(RECT a, float ax, float ay, RECT b, float bx, float by) {
    RECT A = {int(a.left + ax), int(a.top + ay), int(a.right + ax), int(a.bottom + ay)};
    RECT B = {int(b.left + bx), int(b.top + by), int(b.right + bx), int(b.bottom + by)};
    return A.left <= B.right && A.right >= B.left && A.top <= B.bottom && A.bottom >= B.top;
}

const RECT SMALL_HIT = {2, 2, 21, 21};
const RECT MISSILE_HIT = {10, 0, 20, 32};

struct Fragment {
    float x, y, vx, vy;
    int spin;
};

// What a large meteor destroyed at (x, y) leaves after srand(seed): per
// fragment the offsets' two magnitudes, the two signs, then the spin of Add.
std::vector<Fragment> FragmentsFor(unsigned seed, float x, float y) {
    srand(seed);
    std::vector<Fragment> out;
    for (int i = 0; i < 3; ++i) {
        int a = rand() % 80 + 80;
        int b = rand() % 80 + 80;
        int sx = rand() % 2 ? 1 : -1;
        int sy = rand() % 2 ? 1 : -1;
        int spin = rand() % 2 ? 1 : -1;
        out.push_back({x + (sx * a) / 10, y + (sy * b) / 10, float(sx * a), float(sy * b), spin});
    }
    return out;
}

TEST_F(MeteoTest, AddSetsCentreSpinAndOneHitPoint) {
    srand(99);
    int r0 = rand(), r1 = rand();
    srand(99);
    ASSERT_TRUE(meteo.Add(10, 20, 30, 40, METEO_LARGE));
    ASSERT_TRUE(meteo.Add(50, 60, -70, 80, METEO_SMALL));
    const METEO_DATA& large = meteo.GetMeteo(0);
    const METEO_DATA& small = meteo.GetMeteo(1);
    EXPECT_FLOAT_EQ(large.m_Center.x, 21);
    EXPECT_FLOAT_EQ(large.m_Center.y, 26.5f);
    EXPECT_FLOAT_EQ(small.m_Center.x, 12);
    EXPECT_FLOAT_EQ(small.m_Center.y, 13);
    EXPECT_EQ(large.m_nSpin, r0 % 2 ? 1 : -1);
    EXPECT_EQ(small.m_nSpin, r1 % 2 ? 1 : -1);
    EXPECT_EQ(large.m_nLife, 1);
    EXPECT_EQ(small.m_nLife, 1);
    EXPECT_FLOAT_EQ(small.m_Vel.x, -70);
    EXPECT_FLOAT_EQ(large.m_fAngle, 0);
}

TEST_F(MeteoTest, MovesSpinsAndBouncesBackTowardTheField) {
    struct Case {
        signed char kind;
        float x, y, vx, vy;
        float ex, ey, evx, evy;  // after one update of 10 ms
    } cases[] = {
        {METEO_LARGE, 400, 580.5f, 0, 60, 400, 579.9f, 0, -60},      // bottom
        {METEO_LARGE, 400, 580, 0, 60, 400, 580.6f, 0, 60},          // 580 is not past it
        {METEO_LARGE, 400, 590, 0, -60, 400, 589.4f, 0, -60},        // below but rising already: goes on up
        {METEO_LARGE, 0, 300, -30, 0, 0.3f, 300, 30, 0},             // left side, limit included
        {METEO_LARGE, 800, 300, 30, 0, 799.7f, 300, -30, 0},         // right side, limit included
        {METEO_LARGE, 800, 300, -30, 0, 799.7f, 300, -30, 0},        // at the side but coming back already
        {METEO_LARGE, 0, 300, 30, 0, 0.3f, 300, 30, 0},
        {METEO_LARGE, -5, 300, -30, 0, -4.7f, 300, 30, 0},           // past the left side and leaving: turned
        {METEO_LARGE, 0.5f, 300, -30, 0, 0.2f, 300, -30, 0},
        {METEO_LARGE, 400, -50, 10, 70, 400.1f, -49.3f, 10, 70},     // a new one falls in
        {METEO_LARGE, 400, -10, 0, -40, 400, -9.6f, 0, 40},          // top: above and rising
        {METEO_LARGE, 400, -101, 0, -40, 400, -100.6f, 0, 40},
        {METEO_SMALL, 400, -101, 0, -40, 400, 0.4f, 0, 40},          // a fragment far up comes back to 0
        {METEO_SMALL, 400, -150, 0, 40, 400, -0.4f, 0, -40},
    };
    for (const Case& c : cases) {
        meteo.Reset();
        meteo.Add(c.x, c.y, c.vx, c.vy, c.kind);
        Step(10);
        MeteoUpdate();
        const METEO_DATA& m = meteo.GetMeteo(0);
        SCOPED_TRACE(testing::Message() << int(c.kind) << " at " << c.x << "," << c.y << " v " << c.vx << "," << c.vy);
        EXPECT_NEAR(m.m_Pos.x, c.ex, 1e-3);
        EXPECT_NEAR(m.m_Pos.y, c.ey, 1e-3);
        EXPECT_FLOAT_EQ(m.m_Vel.x, c.evx);
        EXPECT_FLOAT_EQ(m.m_Vel.y, c.evy);
        EXPECT_NEAR(m.m_fAngle, m.m_nSpin * 1.0f, 1e-5);  // 100 degrees per second
    }
}

// A meteor more than one frame's travel past a line is turned once and comes
// back, whatever the frames that follow.
TEST_F(MeteoTest, MeteorPastALineComesBackInsteadOfRockingThere) {
    struct Case {
        const char* name;
        signed char kind;
        float x, y, vx, vy;
        DWORD firstMs;  // the first frame; 16 ms frames follow
    } cases[] = {
        {"fragment born right of the screen", METEO_SMALL, 812, 300, 120, 90, 16},
        {"one long frame carries it 30 past the bottom", METEO_LARGE, 300, 560, 40, 100, 500},
        {"half a pixel past the bottom in short frames", METEO_LARGE, 300, 580.5f, 0, 60, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        meteo.Reset();
        meteo.Add(c.x, c.y, c.vx, c.vy, c.kind);
        Step(c.firstMs);
        MeteoUpdate();
        for (int i = 0; i < 30; ++i) {
            Step(16);
            MeteoUpdate();
        }
        const METEO_DATA& m = meteo.GetMeteo(0);
        EXPECT_LT(m.m_Pos.x, 790);
        EXPECT_GT(m.m_Pos.x, 0);
        EXPECT_LT(m.m_Pos.y, 570);
        EXPECT_EQ(m.m_Vel.x, c.x >= 800 ? -c.vx : c.vx);
        EXPECT_EQ(m.m_Vel.y, c.y + c.firstMs / 1000.0f * c.vy > 580 ? -c.vy : c.vy);
    }
}

// A meteor that moves onto a shot within one update is hit in that update.
TEST_F(MeteoTest, ShotsAreTestedAtThePositionAfterTheMove) {
    // Small meteor (hit rectangle 2, 2, 21, 21) falling 10 pixels in 0.1 s onto
    // a bullet (10, 2, 20, 28) whose top is at 226: 221 before the move, 231 after.
    meteo.Add(300, 200, 0, 100, METEO_SMALL);
    weapon.Add(300, 224, 0, 0, WEAPON_MACHINEGUN);
    Step(100);
    MeteoUpdate();
    EXPECT_EQ(ActiveMeteors(), 0);
    EXPECT_EQ(number.GetScore(), 1);
    ASSERT_EQ(ActiveBlasts(), 1);
    EXPECT_FLOAT_EQ(blast.GetBlast(0).m_Pos.y, 210);
}

// The jet's hit rectangle (9, 7, 13, 20) at (400, 500) spans 409..413 and
// 507..520; each kind of meteor touches it with its own rectangle, edges included.
TEST_F(MeteoTest, JetIsTouchedByEachKindsHitRectangleAtItsEdges) {
    struct Case {
        signed char kind;
        float x, y;
        bool hit;
    } cases[] = {
        // large (3, 5, 38, 38)
        {METEO_LARGE, 371, 490, true}, {METEO_LARGE, 370, 490, false},  // its right edge on the jet's left
        {METEO_LARGE, 410, 490, true}, {METEO_LARGE, 411, 490, false},  // its left edge on the jet's right
        {METEO_LARGE, 390, 515, true}, {METEO_LARGE, 390, 516, false},  // its top on the jet's bottom
        {METEO_LARGE, 390, 469, true}, {METEO_LARGE, 390, 468, false},  // its bottom on the jet's top
        // small (2, 2, 21, 21)
        {METEO_SMALL, 388, 500, true}, {METEO_SMALL, 387, 500, false},
        {METEO_SMALL, 411, 500, true}, {METEO_SMALL, 412, 500, false},
        {METEO_SMALL, 400, 518, true}, {METEO_SMALL, 400, 519, false},
        {METEO_SMALL, 400, 486, true}, {METEO_SMALL, 400, 485, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.kind) << " at " << c.x << "," << c.y);
        meteo.Reset();
        SettleJet();  // no invulnerability left
        ASSERT_FLOAT_EQ(jet.GetPos().x, 400);
        meteo.Add(c.x, c.y, 0, 0, c.kind);
        int lives = number.GetLife();
        Step(0);
        JetUpdate(Keys());
        EXPECT_EQ(number.GetLife(), c.hit ? lives - 1 : lives);
        if (number.GetLife() < lives) number.AddLife(1);
    }
}

TEST_F(MeteoTest, BulletCountsBeforeMissileAndIsUsedUp) {
    meteo.Add(300, 300, 0, 0, METEO_SMALL);
    weapon.FireMissile(295, 290);
    weapon.FireMachineGun(295, 290);
    weapon.FireMachineGun(295, 290);
    Step(0);
    MeteoUpdate();
    EXPECT_EQ(ActiveMeteors(), 0);
    EXPECT_TRUE(weapon.GetShot(0).m_bActive);   // the missile was not needed
    EXPECT_EQ(meteo.GetMeteo(0).m_nLife, 0);    // nor tested: one hit point lost, not four
    EXPECT_FALSE(weapon.GetShot(1).m_bActive);  // the lowest bullet is gone
    EXPECT_TRUE(weapon.GetShot(2).m_bActive);   // the other bullet flies on
    EXPECT_EQ(number.GetScore(), 1);
    ASSERT_EQ(ActiveBlasts(), 1);
    const BLAST_DATA& b = blast.GetBlast(0);
    EXPECT_FLOAT_EQ(b.m_Pos.x, 300);
    EXPECT_FLOAT_EQ(b.m_fTime, 500);
    EXPECT_FLOAT_EQ(b.m_fSize, 2);
    EXPECT_EQ(b.m_nKind, 1);
    EXPECT_EQ(PendingVoices(SOUND_BLAST2), 1);
}

TEST_F(MeteoTest, MissileDestroysEveryMeteorItCrossesAndFliesOn) {
    meteo.Add(300, 280, 0, 0, METEO_SMALL);
    meteo.Add(300, 300, 0, 0, METEO_SMALL);
    meteo.Add(300, 320, 0, 0, METEO_SMALL);
    weapon.FireMissile(295, 290);
    Step(0);
    MeteoUpdate();
    EXPECT_EQ(ActiveMeteors(), 0);
    EXPECT_TRUE(weapon.GetShot(0).m_bActive);
    EXPECT_EQ(number.GetScore(), 3);
    EXPECT_EQ(ActiveBlasts(), 3);
    EXPECT_EQ(PendingVoices(SOUND_BLAST2), 3);  // three voices start in the same update
}

TEST_F(MeteoTest, FragmentsFollowTheRandomDrawsInOrder) {
    meteo.Add(300, 300, 0, 0, METEO_LARGE);
    weapon.FireMachineGun(295, 300);
    std::vector<Fragment> expect = FragmentsFor(7, 300, 300);
    srand(7);
    Step(0);
    MeteoUpdate();
    ASSERT_EQ(ActiveMeteors(METEO_SMALL), 3);
    for (int i = 0; i < 3; ++i) {
        const METEO_DATA& m = meteo.GetMeteo(i);  // the first takes the freed slot 0
        EXPECT_EQ(m.m_nKind, METEO_SMALL);
        EXPECT_FLOAT_EQ(m.m_Pos.x, expect[i].x) << i;
        EXPECT_FLOAT_EQ(m.m_Pos.y, expect[i].y) << i;
        EXPECT_FLOAT_EQ(m.m_Vel.x, expect[i].vx) << i;
        EXPECT_FLOAT_EQ(m.m_Vel.y, expect[i].vy) << i;
        EXPECT_EQ(m.m_nSpin, expect[i].spin) << i;
    }
    EXPECT_EQ(number.GetScore(), 2);
    ASSERT_EQ(ActiveBlasts(), 1);
    EXPECT_FLOAT_EQ(blast.GetBlast(0).m_fSize, 3);
    EXPECT_EQ(blast.GetBlast(0).m_nKind, 0);
    EXPECT_EQ(PendingVoices(SOUND_BLAST), 1);
}

TEST_F(MeteoTest, FragmentsLand8To15PixelsAwayAt80To159PerSecond) {
    for (unsigned seed = 1; seed <= 60; ++seed) {
        meteo.Reset();
        weapon.Reset();
        meteo.Add(300, 300, 0, 0, METEO_LARGE);
        weapon.FireMachineGun(295, 300);
        srand(seed);
        Step(0);
        MeteoUpdate();
        for (int i = 0; i < 3; ++i) {
            const METEO_DATA& m = meteo.GetMeteo(i);
            ASSERT_TRUE(m.m_bActive);
            float ox = m.m_Pos.x - 300, oy = m.m_Pos.y - 300;
            for (auto [o, v] : {std::pair{ox, m.m_Vel.x}, std::pair{oy, m.m_Vel.y}}) {
                EXPECT_GE(std::abs(o), 8) << seed;
                EXPECT_LE(std::abs(o), 15) << seed;
                EXPECT_GE(std::abs(v), 80) << seed;
                EXPECT_LE(std::abs(v), 159) << seed;
                EXPECT_EQ(int(o), int(v) / 10) << seed;  // truncated toward zero, same sign
            }
        }
    }
}

TEST_F(MeteoTest, FullArrayKeepsOneFragmentInTheFreedSlot) {
    // Slot 15 stands apart, under a bullet.
    for (int i = 0; i < MAX_METEO; ++i)
        meteo.Add(i == 15 ? 600.0f : 30.0f + 25 * i, i == 15 ? 400.0f : 60.0f, 0, 0, METEO_LARGE);
    weapon.FireMachineGun(595, 400);
    Step(0);
    MeteoUpdate();
    EXPECT_EQ(meteo.FindFree(), -1);
    EXPECT_EQ(ActiveMeteors(METEO_SMALL), 1);
    EXPECT_EQ(meteo.GetMeteo(15).m_nKind, METEO_SMALL);
    EXPECT_EQ(number.GetScore(), 2);
    EXPECT_EQ(ActiveBlasts(), 1);
}

TEST_F(MeteoTest, MissileHitsAFragmentInAHigherSlotInTheSameUpdate) {
    const float px = 300, py = 300, mx = 300, my = 300;
    // Find draws for which fragment 1 is under the missile and fragment 2 is not;
    // fragment 0 takes the freed slot 0 and so waits for the next update.
    unsigned seed = 0;
    std::vector<Fragment> f;
    for (unsigned s = 1; s < 2000 && !seed; ++s) {
        f = FragmentsFor(s, px, py);
        if (Touch(SMALL_HIT, f[0].x, f[0].y, MISSILE_HIT, mx, my) && Touch(SMALL_HIT, f[1].x, f[1].y, MISSILE_HIT, mx, my) &&
            !Touch(SMALL_HIT, f[2].x, f[2].y, MISSILE_HIT, mx, my))
            seed = s;
    }
    ASSERT_NE(seed, 0u);
    meteo.Add(px, py, 0, 0, METEO_LARGE);
    weapon.FireMissile(mx, my);
    srand(seed);
    Step(0);
    MeteoUpdate();
    EXPECT_TRUE(meteo.GetMeteo(0).m_bActive);   // under the missile, but not tested yet
    EXPECT_FALSE(meteo.GetMeteo(1).m_bActive);  // destroyed by the same missile
    EXPECT_TRUE(meteo.GetMeteo(2).m_bActive);
    EXPECT_EQ(number.GetScore(), 2 + 1);
    EXPECT_TRUE(weapon.GetShot(0).m_bActive);
    ASSERT_EQ(ActiveBlasts(), 2);
    EXPECT_FLOAT_EQ(blast.GetBlast(1).m_Pos.x, f[1].x);
    EXPECT_EQ(blast.GetBlast(1).m_nKind, 1);
    Step(0);
    MeteoUpdate();
    EXPECT_FALSE(meteo.GetMeteo(0).m_bActive);
    EXPECT_EQ(number.GetScore(), 2 + 1 + 1);
}

TEST_F(MeteoTest, LargeMeteorAndItsFragmentsAreWorthFive) {
    meteo.Add(300, 300, 0, 0, METEO_LARGE);
    weapon.FireMachineGun(295, 300);
    Step(0);
    MeteoUpdate();
    EXPECT_EQ(number.GetScore(), 2);
    for (int i = 0; i < MAX_METEO; ++i) {
        const METEO_DATA& m = meteo.GetMeteo(i);
        if (!m.m_bActive) continue;
        weapon.Reset();
        weapon.FireMachineGun(m.m_Pos.x - 10, m.m_Pos.y);
        Step(0);
        MeteoUpdate();
    }
    EXPECT_EQ(ActiveMeteors(), 0);
    EXPECT_EQ(number.GetScore(), 5);
    EXPECT_EQ(ActiveBlasts(), 4);
}

// A large meteor trails fire up and to its left, under it; a small one none.
TEST_F(MeteoTest, FireTrailIsDrawnBehindLargeMeteorsOnly) {
    struct Case {
        signed char kind;
        bool trail;
    } cases[] = {{METEO_LARGE, true}, {METEO_SMALL, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trail ? "large" : "small");
        meteo.Reset();
        meteo.Add(300, 250, 0, 0, c.kind);
        std::vector<uint32_t> drawn = Render([&] { meteo.Draw(); });
        std::vector<uint32_t> expected = Render([&] {
            CSprite fire = meteo.GetFire(), rock = meteo.GetSprite(c.kind);
            if (c.trail) fire.Draw(300 - 40, 250 - 50, 0);
            rock.Draw(300, 250, 0);
        });
        EXPECT_TRUE(drawn == expected);
    }
}

TEST_F(MeteoTest, DrawSetsEachMeteorsRotationOnItsKindsSprite) {
    meteo.Add(100, 100, 0, 0, METEO_LARGE);
    meteo.Add(200, 100, 0, 0, METEO_SMALL);
    Step(500);
    MeteoUpdate();  // 50 degrees each way
    meteo.Draw();
    for (int i = 0; i < 2; ++i) {
        const METEO_DATA& m = meteo.GetMeteo(i);
        const CSpriteData* d = g_D3D.m_SpriteManager.Get(meteo.GetSprite(m.m_nKind).GetID());
        ASSERT_NE(d, nullptr);
        EXPECT_FLOAT_EQ(d->m_fAngle, m.m_nSpin * 50.0f);
        EXPECT_FLOAT_EQ(d->m_vRotCenter.x, m.m_Center.x);
        EXPECT_FLOAT_EQ(d->m_vRotCenter.y, m.m_Center.y);
    }
    const CSpriteData* fire = g_D3D.m_SpriteManager.Get(meteo.GetFire().GetID());
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->m_Color[0], 0x64646464u);
    EXPECT_FLOAT_EQ(fire->m_fAngle, 0);
}

}  // namespace
}  // namespace game_test
