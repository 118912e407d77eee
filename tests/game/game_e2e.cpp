// The whole program, end to end: the real entry point on the virtual clock,
// keys injected as a player would press them, headless. One scenario per
// process (the program's globals live for the process).
#include <gtest/gtest.h>

#include <SDL_image.h>
#include <SDL_scancode.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CBlast.h"
#include "CGame.h"
#include "CJet.h"
#include "CMeteo.h"
#include "CNumber.h"
#include "CWeapon.h"
#include "Globals.h"
#include "WinMain.h"
#include "testing/audio.h"
#include "testing/events.h"
#include "testing/msgbox.h"
#include "testing/run.h"

namespace {

using testing_api::Frame;

// Pull the red, green and blue bytes out of a pixel packed with red in bits 16 to 23, as in the
// ARGB8888 surfaces compared below: 0xFF8040 gives R 255, G 128, B 64.
int R(uint32_t c) { return (c >> 16) & 0xFF; }
int G(uint32_t c) { return (c >> 8) & 0xFF; }
int B(uint32_t c) { return c & 0xFF; }

// Holds the arrow keys as a player steering toward x would.
class Pilot {
public:
    // Picks RIGHT when the jet is left of the band target ± tolerance, LEFT when it is right of
    // it, and no key inside it. Keys change only when the wish changes, so a held arrow is not
    // pressed again each frame, and the old key goes up before the new one goes down, so both
    // arrows are never held together. Example: x 380, target 400, tolerance 6 gives 380 < 394, so
    // RIGHT.
    void SteerTo(float target, float tolerance) {
        float x = g_Game.GetJet()->GetPos().x;
        int want = x < target - tolerance ? SDL_SCANCODE_RIGHT : (x > target + tolerance ? SDL_SCANCODE_LEFT : 0);
        if (want == m_nHeld) return;
        if (m_nHeld) testing_api::KeyUp(m_nHeld);
        if (want) testing_api::KeyDown(want);
        m_nHeld = want;
    }

private:
    // Scancode now held; 0 (SDL_SCANCODE_UNKNOWN) means none.
    int m_nHeld = 0;
};

// New explosions since the last look, by their peak scale.
class BlastWatch {
public:
    // A slot counts as a new explosion when it is active and was inactive at the last look, or
    // when its time has risen since then, which catches a slot freed and filled again between two
    // looks. Called once per frame; the whole slot is copied each time for the next comparison.
    void Look(const Frame& frame) {
        const CBlast& blast = *g_Game.GetBlast();
        for (int i = 0; i < MAX_BLAST; ++i) {
            const BLAST_DATA& b = blast.GetBlast(i);
            bool fresh = b.m_bActive && (!m_Prev[i].m_bActive || b.m_fTime > m_Prev[i].m_fTime);
            if (fresh) m_Fresh.push_back({b.m_fSize, frame.now});
            m_Prev[i] = b;
        }
    }
    // Exact float comparison: the size is matched against the value passed when the explosion was
    // added, such as 3 or 2.
    int Count(float size) const {
        return int(std::count_if(m_Fresh.begin(), m_Fresh.end(), [&](const Fresh& f) { return f.size == size; }));
    }
    // Returns 0 when no such explosion was seen, so callers treat 0 as none.
    DWORD FirstTime(float size) const {
        for (const Fresh& f : m_Fresh)
            if (f.size == size) return f.now;
        return 0;
    }

private:
    // One sighting: the explosion's size and the virtual time of the frame it was first seen in.
    struct Fresh {
        float size;
        DWORD now;
    };
    // Zeroed, so on the first look every active slot counts as new.
    BLAST_DATA m_Prev[MAX_BLAST] = {};
    std::vector<Fresh> m_Fresh;
};

// The meteor that the jet should take on next: the lowest one still above y 360.
const METEO_DATA* NextTarget() {
    // Only meteors with y between -30 and 360 qualify, and the one with the largest y wins. The
    // returned pointer points into the game's own meteor array.
    const CMeteo& meteo = *g_Game.GetMeteo();
    const METEO_DATA* best = nullptr;
    for (int i = 0; i < MAX_METEO; ++i) {
        const METEO_DATA& m = meteo.GetMeteo(i);
        if (m.m_bActive && m.m_Pos.y > -30 && m.m_Pos.y < 360 && (!best || m.m_Pos.y > best->m_Pos.y)) best = &m;
    }
    return best;
}

// A meteor low enough to hit the jet soon, near it: the place to move away from.
const METEO_DATA* Danger(float jetX) {
    // Returns the first match in slot order, not the nearest. Example: a meteor at x 380 moving at
    // 100 px/s is expected at 410; 410 + 20 is 30 from a jet at x 400, under 55, so it is a danger
    // while its y is between 330 and 530.
    const CMeteo& meteo = *g_Game.GetMeteo();
    for (int i = 0; i < MAX_METEO; ++i) {
        const METEO_DATA& m = meteo.GetMeteo(i);
        float soon = m.m_Pos.x + m.m_Vel.x * 0.3f;  // where it will be in 0.3 s
        if (m.m_bActive && m.m_Pos.y > 330 && m.m_Pos.y < 530 && std::abs(soon + 20 - jetX) < 55) return &m;
    }
    return nullptr;
}

// Largest sample magnitude of the captured audio between two clock readings.
int Peak(const std::vector<int16_t>& audio, DWORD startMs, DWORD fromMs, DWORD toMs) {
    // Values per millisecond, rounded down before the factor 2: a rate of 44100 gives 44 × 2 = 88,
    // so offsets drift a little late over a long capture.
    size_t perMs = size_t(testing_api::AudioRate()) / 1000 * 2;
    // Both ends are clamped to the capture's length, so a window past its end is empty and the
    // peak is 0.
    size_t a = std::min(audio.size(), (fromMs - startMs) * perMs), b = std::min(audio.size(), (toMs - startMs) * perMs);
    int peak = 0;
    for (size_t i = a; i < b; ++i) peak = std::max(peak, std::abs(int(audio[i])));
    return peak;
}

// Each scenario runs in its own folder, named after the test.
void EnterFolder() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    testing_api::EnterScenarioFolder(info->name(), HK_ASSET_DIR);
}

TEST(Scenario, SteeringAndFiringDestroysMeteorsWithBothWeapons) {
    EnterFolder();
    Pilot pilot;
    BlastWatch blasts;
    int bulletKills = 0, missileKills = 0;
    int lastScore = 0;
    DWORD audioStart = 0, firstShot = 0;
    testing_api::RunOptions options;
    // The clock advances 48 ms per frame, so closing at frame 620 ends about 29.8 s of play.
    options.frameMs = 48;
    options.maxFrames = 3000;
    testing_api::RunResult result = testing_api::RunProgram(WinMain, [&](const Frame& frame) {
        if (frame.index == 1) {
            srand(1);  // every later random value follows from here
            testing_api::StartAudioCapture();
            audioStart = frame.now;
            // Space stays down for the whole run, so the jet fires throughout.
            testing_api::KeyDown(SDL_SCANCODE_SPACE);
        }
        const CWeapon& weapon = *g_Game.GetWeapon();
        int bullets = 0, missiles = 0;
        for (int i = 0; i < MAX_SHOT; ++i) {
            const SHOT_DATA& s = weapon.GetShot(i);
            if (s.m_bActive) (s.m_nKind == WEAPON_MISSILE ? missiles : bullets)++;
        }
        if (!firstShot && bullets) firstShot = frame.now;
        int score = g_Game.GetNumber()->GetScore();
        // A score rise while both kinds, or neither, are in flight is credited to no weapon, but
        // lastScore still moves on, so that rise is not counted later.
        if (score > lastScore) {
            // Whose work it was is plain when only one kind of shot is in flight.
            if (bullets && !missiles) ++bulletKills;
            if (missiles && !bullets) ++missileKills;
            lastScore = score;
        }
        blasts.Look(frame);
        if (frame.index == 200) testing_api::KeyDown(SDL_SCANCODE_Z);
        if (frame.index == 203) testing_api::KeyUp(SDL_SCANCODE_Z);
        float jetX = g_Game.GetJet()->GetPos().x;
        const METEO_DATA* danger = Danger(jetX);
        const METEO_DATA* target = NextTarget();
        // Dodging wins over aiming: the target is 100 px to the side away from the danger, chosen
        // by whether the meteor's x + 20 is right of the jet. Otherwise the jet lines up with the
        // target at an offset that depends on the meteor's kind.
        if (danger) pilot.SteerTo(danger->m_Pos.x + 20 > jetX ? jetX - 100 : jetX + 100, 6);
        else if (target) pilot.SteerTo(target->m_Pos.x + (target->m_nKind == METEO_LARGE ? 20.5f : 11.5f), 6);
        if (frame.index == 620) testing_api::RequestClose();
    }, options);
    std::vector<int16_t> audio = testing_api::TakeAudioCapture();

    EXPECT_EQ(result.exitCode, 0);
    EXPECT_FALSE(result.stoppedBySafetyNet);
    // Meteors may still get the jet in the end: then the only box is the game-over box.
    for (const testing_api::CapturedBox& box : testing_api::CapturedBoxes())
        EXPECT_EQ(box.captionCp932, "げーむおーばー");
    EXPECT_EQ(g_Game.GetJet()->GetWeapon(), WEAPON_MISSILE);
    EXPECT_GT(bulletKills, 0);
    EXPECT_GT(missileKills, 0);
    std::printf("frames %d, kills by bullets %d, by missiles %d, lives %d\n", result.frames, bulletKills, missileKills,
                g_Game.GetNumber()->GetLife());
    // 2 for each large meteor, 1 for each fragment.
    int large = blasts.Count(3), small = blasts.Count(2);
    EXPECT_GT(large, 2);
    EXPECT_GT(small, 2);
    EXPECT_EQ(g_Game.GetNumber()->GetScore(), 2 * large + small);
    // The gun's sound follows the first shot, the blast's the first burst.
    ASSERT_NE(firstShot, 0u);
    // The sound must reach a peak above 1000 in the window from 20 ms before to 80 ms after the
    // frame where the event was first seen.
    EXPECT_GT(Peak(audio, audioStart, firstShot - 20, firstShot + 80), 1000);
    DWORD burst = blasts.FirstTime(3);
    ASSERT_NE(burst, 0u);
    EXPECT_GT(Peak(audio, audioStart, burst - 20, burst + 80), 1000);
}

// The pilot seeks the meteors instead of avoiding them, so the three lives run out within the
// frame limit.
TEST(Scenario, ThirdHitEndsWithTheGameOverBox) {
    EnterFolder();
    Pilot pilot;
    int lives = 3;
    std::vector<int> livesSeen;
    testing_api::RunOptions options;
    options.frameMs = 32;
    options.maxFrames = 4000;
    testing_api::RunResult result = testing_api::RunProgram(WinMain, [&](const Frame& frame) {
        if (frame.index == 1) srand(2);
        int now = g_Game.GetNumber()->GetLife();
        // Records each change of lives, so the list holds the values in the order they appeared.
        if (now != lives) livesSeen.push_back(now);
        lives = now;
        // Stand under the lowest meteor that is still coming down.
        const CMeteo& meteo = *g_Game.GetMeteo();
        const METEO_DATA* best = nullptr;
        for (int i = 0; i < MAX_METEO; ++i) {
            const METEO_DATA& m = meteo.GetMeteo(i);
            // Only meteors still moving down and above y 515 are chased; the lowest of them is
            // stood under, with a tolerance of 3.
            if (m.m_bActive && m.m_Pos.y < 515 && m.m_Vel.y > 0 && (!best || m.m_Pos.y > best->m_Pos.y)) best = &m;
        }
        if (best) pilot.SteerTo(best->m_Pos.x + 12, 3);
    }, options);

    EXPECT_EQ(result.exitCode, 0);
    EXPECT_FALSE(result.stoppedBySafetyNet);
    EXPECT_EQ(livesSeen, (std::vector<int>{2, 1}));  // the 0 is never drawn
    EXPECT_EQ(g_Game.GetNumber()->GetLife(), 0);
    const std::vector<testing_api::CapturedBox>& boxes = testing_api::CapturedBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].captionCp932, "げーむおーばー");
    int score = g_Game.GetNumber()->GetScore();
    // The expected text is built with the game's own rank text and compared as CP932 bytes, the
    // form the game passes to the box.
    std::string text = "スコア = " + std::to_string(score) + "\n" + CGame::GetRankText(score);
    EXPECT_EQ(boxes[0].textCp932, text);
    const char* shown = reinterpret_cast<const char*>(u8"スコア = ");
    // rfind(shown, 0) == 0 checks that the UTF-8 text starts with the converted prefix.
    EXPECT_EQ(boxes[0].textUtf8.rfind(shown, 0), 0u) << "shown converted for the player";
}

// Default run options; asking to close at frame 120 must end the run within a few frames, hence at
// most 125.
TEST(Scenario, ClosingTheWindowEndsWithoutABox) {
    EnterFolder();
    testing_api::RunResult result = testing_api::RunProgram(WinMain, [&](const Frame& frame) {
        if (frame.index == 5) testing_api::KeyDown(SDL_SCANCODE_SPACE);
        if (frame.index == 120) testing_api::RequestClose();
    });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_FALSE(result.stoppedBySafetyNet);
    EXPECT_LE(result.frames, 125);
    EXPECT_TRUE(testing_api::CapturedBoxes().empty());
    EXPECT_FALSE(testing_api::ErrorLogExists());
}

// The jet is drawn at twice its size with the anchor at the cell's middle, so
// the lit side of its fuselage (cell column 15, row 18) is at (x - 17, y - 12).
bool JetShowsAt(const Frame& frame, float x, float y) {
    uint32_t c = frame.Pixel(int(x) - 17, int(y) - 12);
    // All three channels above 140 means a light, nearly white pixel, the fuselage's lit side and
    // not the dark backdrop.
    return R(c) > 140 && G(c) > 140 && B(c) > 140;
}

TEST(Scenario, DigitOneSwitchesToFullscreenAndBackWithoutLosingTheGame) {
    EnterFolder();
    struct State {
        int score, lives, meteors;
        float jetX;
    };
    // Counts active meteors and reads score, lives and jet x in one go, so the three moments
    // compare like with like.
    auto snapshot = [] {
        int meteors = 0;
        for (int i = 0; i < MAX_METEO; ++i) meteors += g_Game.GetMeteo()->GetMeteo(i).m_bActive;
        return State{g_Game.GetNumber()->GetScore(), g_Game.GetNumber()->GetLife(), meteors,
                     g_Game.GetJet()->GetPos().x};
    };
    State before{}, during{}, after{};
    bool sawFullscreen = false, jetInFullscreen = false, jetAfter = false, windowedAgain = false;
    int fullscreenFrame = 0;
    testing_api::RunResult result = testing_api::RunProgram(WinMain, [&](const Frame& frame) {
        if (frame.index == 1) srand(3);
        if (frame.index == 150) {
            before = snapshot();
            testing_api::KeyDown(SDL_SCANCODE_1);
        }
        if (frame.index == 152) testing_api::KeyUp(SDL_SCANCODE_1);
        if (frame.fullscreen && !sawFullscreen) {
            sawFullscreen = true;
            fullscreenFrame = frame.index;
            during = snapshot();
            jetInFullscreen = JetShowsAt(frame, during.jetX, 500);
            // The second press of 1, on the first fullscreen frame, asks to go back to a window;
            // the key goes up two frames later.
            testing_api::KeyDown(SDL_SCANCODE_1);
        }
        if (sawFullscreen && frame.index == fullscreenFrame + 2) testing_api::KeyUp(SDL_SCANCODE_1);
        if (sawFullscreen && !frame.fullscreen && !windowedAgain) {
            windowedAgain = true;
            after = snapshot();
            jetAfter = JetShowsAt(frame, after.jetX, 500);
            testing_api::RequestClose();
        }
        // Ends the run at frame 600 if the switch back never happens, so the ASSERTs below report
        // it.
        if (frame.index == 600) testing_api::RequestClose();
    });
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_TRUE(sawFullscreen);
    ASSERT_TRUE(windowedAgain);
    EXPECT_LT(fullscreenFrame, 160);
    EXPECT_TRUE(jetInFullscreen);
    EXPECT_TRUE(jetAfter);
    // Play went on: the same score and lives, the meteors still there (or more).
    for (const State* s : {&during, &after}) {
        EXPECT_EQ(s->score, before.score);
        EXPECT_EQ(s->lives, before.lives);
        EXPECT_GE(s->meteors, before.meteors);
        // No arrow key is ever pressed, so the jet must still stand at its starting x of 400 after
        // both switches.
        EXPECT_FLOAT_EQ(s->jetX, 400);
    }
    EXPECT_GE(before.meteors, 1);
    EXPECT_TRUE(testing_api::CapturedBoxes().empty());
}

// Converted to ARGB8888 so texels can be read as uint32 and compared with frame pixels. The loaded
// surface is freed in every case, since SDL_FreeSurface ignores null. Returns null on failure; the
// caller frees the result.
SDL_Surface* LoadArgb(const char* path) {
    SDL_Surface* loaded = IMG_Load(path);
    SDL_Surface* argb = loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    SDL_FreeSurface(loaded);
    return argb;
}

// Share of the opaque texels of a picture's cell that appear unchanged at (x, y).
double CellMatch(const Frame& frame, SDL_Surface* picture, int cellX, int w, int h, int x, int y) {
    int opaque = 0, same = 0;
    const uint32_t* px = static_cast<const uint32_t*>(picture->pixels);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            // pitch is in bytes; dividing by 4 turns it into a uint32 stride.
            uint32_t t = px[j * (picture->pitch / 4) + cellX + i];
            if ((t & 0xFFFFFF) == 0xFF0080) continue;  // the colour key
            ++opaque;
            same += (frame.Pixel(x + i, y + j) & 0xFFFFFF) == (t & 0xFFFFFF);
        }
    return opaque ? double(same) / opaque : 0;
}

TEST(Scenario, FixedSeedAndClockGiveAFrameWithBackdropJetMeteorAndDigits) {
    EnterFolder();
    SDL_Surface* space = nullptr;
    SDL_Surface* digits = nullptr;
    int backdropSame = 0, probes = 0;
    bool jet = false, meteorShown = false, blueSeen = false;
    double scoreDigit = 0, livesDigit = 0;
    testing_api::RunResult result = testing_api::RunProgram(WinMain, [&](const Frame& frame) {
        if (frame.index == 1) srand(1234);
        // Only frame 240 is inspected; the run is closed from that frame.
        if (frame.index != 240) return;
        space = LoadArgb("pictures/space.jpg");
        digits = LoadArgb("pictures/number.png");
        if (!space || !digits) return;
        // Backdrop: drawn 1:1 from the top-left corner, under everything.
        for (int y = 250; y < 420; y += 34)
            for (int x = 20; x < 800; x += 97) {
                ++probes;
                uint32_t want = static_cast<const uint32_t*>(space->pixels)[y * (space->pitch / 4) + x];
                backdropSame += (frame.Pixel(x, y) & 0xFFFFFF) == (want & 0xFFFFFF);
                // Pure blue is the clear colour; finding it means the backdrop left a gap.
                blueSeen |= (frame.Pixel(x, y) & 0xFFFFFF) == 0x0000FF;
            }
        jet = JetShowsAt(frame, 400, 500);
        // The meteor's middle is its rotation centre: rock around it, whatever its angle.
        const CMeteo& meteo = *g_Game.GetMeteo();
        const uint32_t* sky = static_cast<const uint32_t*>(space->pixels);
        for (int i = 0; i < MAX_METEO; ++i) {
            const METEO_DATA& m = meteo.GetMeteo(i);
            if (!m.m_bActive || m.m_Pos.y < 0) continue;
            // The 9 × 9 window around the meteor's centre holds 81 pixels; a pixel counts as rock
            // when it differs from the sky beneath by more than 40 over the three channels and is
            // at least as red as it is blue.
            int cx = int(m.m_Pos.x + m.m_Center.x), cy = int(m.m_Pos.y + m.m_Center.y), rock = 0;
            for (int y = cy - 4; y <= cy + 4; ++y)
                for (int x = cx - 4; x <= cx + 4; ++x) {
                    uint32_t c = frame.Pixel(x, y), b = sky[y * (space->pitch / 4) + x];
                    int diff = std::abs(R(c) - R(b)) + std::abs(G(c) - G(b)) + std::abs(B(c) - B(b));
                    rock += diff > 40 && R(c) >= B(c);
                }
            meteorShown |= rock > 60;  // of 81
        }
        // Score 0 at (750, 0), lives 3 at (100, 0), texel for pixel.
        scoreDigit = CellMatch(frame, digits, 0 * 21, 21, 31, 750, 0);
        livesDigit = CellMatch(frame, digits, 3 * 21, 21, 31, 100, 0);
        testing_api::RequestClose();
    });
    ASSERT_NE(space, nullptr);
    ASSERT_NE(digits, nullptr);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_GT(backdropSame, probes * 3 / 4);
    EXPECT_FALSE(blueSeen) << "the clear colour shows through the backdrop";
    EXPECT_TRUE(jet);
    EXPECT_TRUE(meteorShown);
    EXPECT_GT(scoreDigit, 0.9);
    EXPECT_GT(livesDigit, 0.9);
    SDL_FreeSurface(space);
    SDL_FreeSurface(digits);
}

}  // namespace
