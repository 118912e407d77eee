// The game scene: creation, the spawn timers over steady and long frames,
// the rank titles of the game-over box, the order of the components' updates
// within one frame and the order in which they are drawn.
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include <dinput.h>

#include "CBlast.h"
#include "CD3D.h"
#include "CDSoundManager.h"
#include "CGame.h"
#include "CGameSound.h"
#include "CInput.h"
#include "CJet.h"
#include "CMeteo.h"
#include "CNumber.h"
#include "CStar.h"
#include "CWeapon.h"
#include "Globals.h"
#include "game_world.h"
#include "testing/device.h"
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

// ---- Order within one frame ---------------------------------------------------
// The tests below play on from where the run above left the scene.

CGame& Scene() {
    if (!g_Game.GetJet()) g_Game.Create();
    return g_Game;
}

BYTE* KeyStates() { return g_Input.GetKeyboard()->GetState(); }

// No object, key or sound left, the jet at its start and vulnerable. The
// frame that lets its invulnerability run out may spawn; that goes too.
void ClearScene() {
    CGame& game = Scene();
    std::memset(KeyStates(), KEY_UP, 256);
    for (int pass = 0; pass < 2; ++pass) {
        game.GetWeapon()->Reset();
        game.GetMeteo()->Reset();
        game.GetBlast()->Reset();
        game.GetStar()->Reset();
        game.GetJet()->Reset();
        if (pass == 0) {
            Step(1100);
            ASSERT_TRUE(game.Update());
        }
    }
    g_DSoundManager.StopAll();
    game.GetSound()->Reset();
}

// The first voice of the sound started in the update just run.
void ExpectStarted(int sound) {
    const VOICE_DATA& voice = g_Game.GetSound()->GetVoice(sound, 0);
    EXPECT_FALSE(voice.m_bPending) << "sound " << sound << " still waits for the sound set's update";
    EXPECT_TRUE(g_DSoundManager.IsPlaying(voice.m_ID, false)) << "sound " << sound;
}

// Shots move before the jet fires: its new bullet starts where it was fired,
// and the meteors' update, later in the frame, finds it there.
TEST(GameScene, ShotsMoveBeforeTheJetFiresAndItsShotMeetsTheMeteorsInTheSameFrame) {
    ClearScene();
    KeyStates()[DIK_SPACE] = KEY_HELD;
    Step(300);  // the fire timer reaches 30
    ASSERT_TRUE(g_Game.Update());
    const SHOT_DATA& shot = g_Game.GetWeapon()->GetShot(0);
    ASSERT_TRUE(shot.m_bActive);
    EXPECT_FLOAT_EQ(shot.m_Pos.x, 385);
    EXPECT_FLOAT_EQ(shot.m_Pos.y, 450);
    ExpectStarted(SOUND_MACHINEGUN);

    ClearScene();
    g_Game.GetMeteo()->Add(380, 440, 0, 0, METEO_SMALL);  // on the point where the bullet appears
    int score = g_Game.GetNumber()->GetScore();
    KeyStates()[DIK_SPACE] = KEY_HELD;
    Step(300);
    ASSERT_TRUE(g_Game.Update());
    EXPECT_FALSE(g_Game.GetMeteo()->GetMeteo(0).m_bActive);
    EXPECT_EQ(g_Game.GetNumber()->GetScore(), score + 1);
}

// Meteors move and are hit after the shots have moved; their explosion ages
// and their sound starts in the same frame.
TEST(GameScene, MeteorsMeetTheShotsWhereTheyHaveMovedToThenBlastsAgeAndSoundsStart) {
    ClearScene();
    g_Game.GetMeteo()->Add(300, 200, 0, 0, METEO_SMALL);          // hit rectangle 202 .. 221
    g_Game.GetWeapon()->Add(290, 228, 0, -300, WEAPON_MACHINEGUN);  // 230 .. 256, 15 higher after 50 ms
    int score = g_Game.GetNumber()->GetScore();
    Step(50);
    ASSERT_TRUE(g_Game.Update());
    EXPECT_FALSE(g_Game.GetMeteo()->GetMeteo(0).m_bActive);
    EXPECT_EQ(g_Game.GetNumber()->GetScore(), score + 1);
    const BLAST_DATA& b = g_Game.GetBlast()->GetBlast(0);
    ASSERT_TRUE(b.m_bActive);
    EXPECT_FLOAT_EQ(b.m_fTime, 500 - 50);
    ExpectStarted(SOUND_BLAST2);
}

// The jet meets the meteors where they were before their move, and its
// explosion ages in the same frame.
TEST(GameScene, JetMeetsTheMeteorsBeforeTheyMove) {
    ClearScene();
    // Touching the jet now; 20 pixels higher after 50 ms, clear of it.
    g_Game.GetMeteo()->Add(380, 480, 0, -400, METEO_LARGE);
    int lives = g_Game.GetNumber()->GetLife();
    Step(50);
    ASSERT_TRUE(g_Game.Update());
    EXPECT_EQ(g_Game.GetNumber()->GetLife(), lives - 1);
    const BLAST_DATA& b = g_Game.GetBlast()->GetBlast(0);
    ASSERT_TRUE(b.m_bActive);
    EXPECT_FLOAT_EQ(b.m_fSize, 8);
    EXPECT_FLOAT_EQ(b.m_fTime, 1000 - 50);
    g_Game.GetNumber()->AddLife(1);
}

// A frame that spawns both draws the meteor's three numbers first (then its
// spin), the star's four after them: x from 0 to 799 for the meteor.
TEST(GameScene, MeteorSpawnDrawsItsNumbersBeforeTheStarSpawn) {
    ClearScene();
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        g_Game.GetMeteo()->Reset();
        g_Game.GetStar()->Reset();
        srand(seed);
        int r[8];
        for (int& v : r) v = rand();
        if (r[0] % 800 == 0) continue;  // would bounce off the side at once
        srand(seed);
        Step(2010);  // past both thresholds
        ASSERT_TRUE(g_Game.Update());
        const METEO_DATA& m = g_Game.GetMeteo()->GetMeteo(0);
        const STAR_DATA& s = g_Game.GetStar()->GetStar(0);
        ASSERT_TRUE(m.m_bActive);
        ASSERT_TRUE(s.m_bActive);
        float vx = float(r[1] % 100 - 50), vy = float(r[2] % 50 + 50);
        EXPECT_EQ(m.m_Vel.x, vx);
        EXPECT_EQ(m.m_Vel.y, vy);
        EXPECT_NEAR(m.m_Pos.x, r[0] % 800 + 2.01f * vx, 1e-3);
        EXPECT_NEAR(m.m_Pos.y, -50 + 2.01f * vy, 1e-3);
        EXPECT_EQ(m.m_nSpin, r[3] % 2 ? 1 : -1);
        float svx = float(50 - r[5] % 100), svy = float(r[4] % 200 + 100);
        EXPECT_EQ(s.m_Vel.x, svx);
        EXPECT_EQ(s.m_Vel.y, svy);
        EXPECT_NEAR(s.m_Pos.x, r[7] % 800 + 2.01f * svx, 1e-3);
        EXPECT_NEAR(s.m_Pos.y, r[6] % 200 + 2.01f * svy, 1e-3);
    }
}

// ---- Draw order ------------------------------------------------------------------

// One frame as the loop draws it; the back buffer before the present.
std::vector<uint32_t> DrawScene() {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    g_D3D.Clear(0xFF0000FF);
    EXPECT_TRUE(g_D3D.BeginScene());
    g_Game.Draw();
    EXPECT_TRUE(testing_api::ReadRenderTarget(g_D3D.GetDevice(), &pixels, &w, &h));
    EXPECT_EQ(w, 800);
    g_D3D.Present();
    for (uint32_t& p : pixels) p &= 0xFFFFFF;
    return pixels;
}

uint32_t At(const std::vector<uint32_t>& frame, int x, int y) { return frame[size_t(y) * 800 + x]; }

// Frame pixels of the opaque texels of a sprite's source rectangle drawn 1:1 at (x, y).
std::vector<std::pair<int, int>> OpaquePixels(const CSprite& sprite, int x, int y) {
    std::vector<std::pair<int, int>> out;
    const CSpriteData* data = g_D3D.m_SpriteManager.Get(sprite.GetID());
    IDirect3DTexture9* texture = data ? g_D3D.m_TextureManager.GetTexture(data->m_Texture.Get()) : nullptr;
    D3DLOCKED_RECT locked;
    if (!texture || FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY))) return out;
    for (int j = 0; j < data->m_nSrcHeight; ++j)
        for (int i = 0; i < data->m_nSrcWidth; ++i) {
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const BYTE*>(locked.pBits) +
                                                                (data->m_nSrcTop + j) * locked.Pitch);
            if (row[data->m_nSrcLeft + i] >> 24 == 0xFF) out.push_back({x + i, y + j});
        }
    texture->UnlockRect(0);
    return out;
}

int Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b,
              const std::vector<std::pair<int, int>>& where) {
    int n = 0;
    for (auto [x, y] : where) n += At(a, x, y) != At(b, x, y);
    return n;
}

// Shows or hides (alpha 0) a sprite of a component.
void Show(const CSprite& sprite, bool shown, D3DCOLOR color = 0xFFFFFFFF) {
    g_D3D.m_SpriteManager.SetColor(sprite.GetID(), 0, shown ? color : color & 0x00FFFFFF);
}

// The scene filters textures linearly, whatever the sampler held before.
TEST(GameScene, DrawFiltersTexturesLinearly) {
    ClearScene();
    IDirect3DDevice9* device = g_D3D.GetDevice();
    const D3DSAMPLERSTATETYPE types[] = {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER};
    for (D3DSAMPLERSTATETYPE type : types) device->SetSamplerState(0, type, D3DTEXF_POINT);
    DrawScene();
    for (D3DSAMPLERSTATETYPE type : types) {
        DWORD filter = 0;
        ASSERT_EQ(device->GetSamplerState(0, type, &filter), D3D_OK);
        EXPECT_EQ(filter, DWORD(D3DTEXF_LINEAR)) << type;
    }
}

// The backdrop comes first and everything else over it; the stars shine over it.
TEST(GameScene, BackdropIsDrawnFirstAndStarsOverIt) {
    ClearScene();
    std::vector<uint32_t> empty = DrawScene();
    EXPECT_NE(At(empty, 400, 300), 0x0000FFu) << "the backdrop covers the clear colour";
    g_Game.GetStar()->Add(200, 300, 0, 0, 255, 0);
    std::vector<uint32_t> star = DrawScene();
    EXPECT_NE(At(star, 208, 308), At(empty, 208, 308)) << "the star's middle shows";

    // The jet: its picture against the same frame with the jet hidden.
    const CJet& jet = *g_Game.GetJet();
    std::vector<uint32_t> withJet = DrawScene();
    for (int i = 0; i < 3; ++i) Show(jet.GetSprite(i), false);
    std::vector<uint32_t> withoutJet = DrawScene();
    for (int i = 0; i < 3; ++i) Show(jet.GetSprite(i), true);
    int jetPixels = 0;
    for (int y = 440; y < 540; ++y)
        for (int x = 340; x < 460; ++x) jetPixels += At(withJet, x, y) != At(withoutJet, x, y);
    EXPECT_GT(jetPixels, 500) << "the jet shows over the backdrop";
}

// A large meteor covers its own fire trail; an explosion shines over the meteor.
TEST(GameScene, TrailIsDrawnUnderItsMeteorAndExplosionsOverMeteors) {
    ClearScene();
    CMeteo& meteo = *g_Game.GetMeteo();
    const CSprite& rock = meteo.GetSprite(METEO_LARGE);
    const CSprite& fire = meteo.GetFire();
    meteo.Add(300, 250, 0, 0, METEO_LARGE);
    std::vector<std::pair<int, int>> opaque = OpaquePixels(rock, 300, 250);
    ASSERT_GT(opaque.size(), 800u);

    std::vector<uint32_t> both = DrawScene();
    Show(fire, false, 0x64646464);
    std::vector<uint32_t> rockOnly = DrawScene();
    Show(rock, false);
    std::vector<uint32_t> none = DrawScene();
    Show(fire, true, 0x64646464);
    std::vector<uint32_t> fireOnly = DrawScene();
    Show(rock, true);

    EXPECT_GT(Differing(rockOnly, none, opaque), int(opaque.size()) / 2) << "the meteor shows over the backdrop";
    EXPECT_GT(Differing(fireOnly, none, opaque), int(opaque.size()) / 4) << "the trail reaches under the meteor";
    EXPECT_EQ(Differing(both, rockOnly, opaque), 0) << "the trail shows through the meteor";

    // An explosion at its peak (size 1, half-way through its life) on the meteor's middle.
    g_Game.GetBlast()->Add(321, 276, 500, 1, 0);
    Step(250);
    g_Game.GetBlast()->Update();
    std::vector<uint32_t> blast = DrawScene();
    EXPECT_GT(Differing(blast, both, opaque), int(opaque.size()) / 2) << "the explosion shows over the meteor";
}

// Where two components overlap in play, the later in the drawing order covers
// the earlier: over the upper one's opaque pixels the frame is the same with
// the lower one removed, and the lower one does reach under them.
TEST(GameScene, LaterComponentsCoverEarlierOnesWhereTheyOverlap) {
    const CJet& jet = *Scene().GetJet();
    const int units = g_Game.GetNumber()->GetScore() % 10;  // the score's last digit at (750, 0)
    auto showJet = [&](bool shown) {
        for (int i = 0; i < 3; ++i) Show(jet.GetSprite(i), shown);
    };
    auto showBullet = [](bool shown) { Show(g_Game.GetWeapon()->GetSprite(WEAPON_MACHINEGUN), shown); };
    auto showSmall = [](bool shown) { Show(g_Game.GetMeteo()->GetSprite(METEO_SMALL), shown); };
    auto showDigits = [](bool shown) {
        for (int d = 0; d < 10; ++d) Show(g_Game.GetNumber()->GetDigit(d), shown);
    };
    // The explosion sets its own colour at every draw: it is taken away instead.
    auto showBlast = [](bool shown) {
        g_Game.GetBlast()->Reset();
        if (!shown) return;
        g_Game.GetBlast()->Add(110, 15, 500, 1, 0);  // at its peak on the lives digit
        Step(250);
        g_Game.GetBlast()->Update();
    };
    struct Case {
        const char* name;
        std::function<void()> place;
        const CSprite* upper;
        int x, y;  // where the upper one is drawn 1:1
        std::function<void(bool)> showUpper, showLower;
    } cases[] = {
        {"a shot covers the jet", [] { g_Game.GetWeapon()->Add(385, 460, 0, 0, WEAPON_MACHINEGUN); },
         &g_Game.GetWeapon()->GetSprite(WEAPON_MACHINEGUN), 385, 460, showBullet, showJet},
        {"a meteor covers a shot",
         [] {
             g_Game.GetWeapon()->Add(195, 300, 0, 0, WEAPON_MACHINEGUN);
             g_Game.GetMeteo()->Add(200, 300, 0, 0, METEO_SMALL);
         },
         &g_Game.GetMeteo()->GetSprite(METEO_SMALL), 200, 300, showSmall, showBullet},
        {"a meteor covers the jet", [] { g_Game.GetMeteo()->Add(380, 470, 0, 0, METEO_SMALL); },
         &g_Game.GetMeteo()->GetSprite(METEO_SMALL), 380, 470, showSmall, showJet},
        {"the score covers a shot", [] { g_Game.GetWeapon()->Add(745, 0, 0, 0, WEAPON_MACHINEGUN); },
         &g_Game.GetNumber()->GetDigit(units), 750, 0, showDigits, showBullet},
        {"the lives cover an explosion", [] {}, &g_Game.GetNumber()->GetDigit(3), 100, 0, showDigits, showBlast},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearScene();
        ASSERT_EQ(g_Game.GetNumber()->GetLife(), 3);
        c.place();
        std::vector<std::pair<int, int>> opaque = OpaquePixels(*c.upper, c.x, c.y);
        ASSERT_GT(opaque.size(), 50u);
        c.showLower(true);
        std::vector<uint32_t> both = DrawScene();
        c.showLower(false);
        std::vector<uint32_t> upperOnly = DrawScene();
        c.showUpper(false);
        std::vector<uint32_t> none = DrawScene();
        c.showLower(true);
        std::vector<uint32_t> lowerOnly = DrawScene();
        c.showUpper(true);
        EXPECT_GT(Differing(lowerOnly, none, opaque), 20) << "the lower one reaches under the upper one";
        EXPECT_EQ(Differing(both, upperOnly, opaque), 0) << "the lower one shows through";
    }
}

}  // namespace
}  // namespace game_test
