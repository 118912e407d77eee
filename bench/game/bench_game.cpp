// The game scene under the heaviest load it can reach: 800 shots, 20 meteors
// with their trails, 32 explosions (one of them the jet's, at scale 8), 20
// stars. Frames take no time (the virtual clock stands still), so the state
// stays full from one iteration to the next while every loop and hit test
// runs in full: no shot touches a meteor and no meteor touches the jet.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "CBlast.h"
#include "CD3D.h"
#include "CDSoundManager.h"
#include "CGame.h"
#include "CMeteo.h"
#include "CStar.h"
#include "CWeapon.h"
#include "CWindow.h"
#include "Globals.h"
#include "testing/audio.h"
#include "testing/clock.h"
#include "testing/msgbox.h"

namespace {

bool BringUp() {
    if (chdir(HK_ASSET_DIR) != 0) return false;
    testing_api::UseVirtualClock(100000);
    testing_api::UseManualAudio(true);
    testing_api::CaptureMessageBoxes();
    g_Window.Init();
    if (!g_Window.Create(nullptr)) return false;
    g_Window.Show();
    if (!g_D3D.Init() || !g_DSoundManager.Init(g_Window.GetHWnd())) return false;
    g_Window.m_Timer.Update();
    g_Game.Create();
    return testing_api::CapturedBoxes().empty();
}

void Step(DWORD ms) {
    testing_api::AdvanceClock(ms);
    g_Window.m_Timer.Update();
}

// Fills every array of the scene; the explosions are aged to their peak size.
void FillEverything() {
    CWeapon& weapon = *g_Game.GetWeapon();
    CMeteo& meteo = *g_Game.GetMeteo();
    CBlast& blast = *g_Game.GetBlast();
    CStar& star = *g_Game.GetStar();
    for (int i = 0; i < MAX_SHOT; ++i)
        weapon.Add(20.0f + (i % 40) * 19, 250.0f + (i / 40) * 10, 0, -300, i % 2 ? WEAPON_MISSILE : WEAPON_MACHINEGUN);
    for (int i = 0; i < MAX_METEO; ++i)
        meteo.Add(30.0f + (i % 10) * 75, 40.0f + (i / 10) * 90, 0, 0, i % 3 ? METEO_LARGE : METEO_SMALL);
    blast.Add(400, 500, 1000, 8, 0);
    for (int i = 1; i < MAX_BLAST; ++i) blast.Add(60.0f + (i % 8) * 95, 80.0f + (i / 8) * 120, 1000, 3, i % 2);
    for (int i = 0; i < MAX_STAR; ++i) star.Add(20.0f + i * 38, 10.0f + i * 25, 0, 0, 255, 0);
    Step(500);
    blast.Update();
    Step(0);
}

bool Full() {
    return g_Game.GetWeapon()->FindFree() < 0 && g_Game.GetMeteo()->FindFree() < 0 &&
           g_Game.GetBlast()->FindFree() < 0 && g_Game.GetStar()->FindFree() < 0;
}

void BM_UpdateAllFull(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(g_Game.Update());
    if (!Full()) state.SkipWithError("the arrays did not stay full");
}
BENCHMARK(BM_UpdateAllFull)->Unit(benchmark::kMicrosecond);

void BM_WholeFrameHeaviest(benchmark::State& state) {
    for (auto _ : state) {
        g_Game.Update();
        g_D3D.Clear(0xFF0000FF);
        if (g_D3D.BeginScene()) {
            g_Game.Draw();
            g_D3D.Present();
        }
    }
    if (!Full()) state.SkipWithError("the arrays did not stay full");
}
BENCHMARK(BM_WholeFrameHeaviest)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!BringUp()) {
        std::fprintf(stderr, "bench_game: start-up failed (run from a build with pictures/ and sounds/)\n");
        return 1;
    }
    FillEverything();
    if (!Full()) {
        std::fprintf(stderr, "bench_game: could not fill the arrays\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
