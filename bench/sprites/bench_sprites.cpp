// A heavy game frame drawn through CSpriteManager and CSprite the way the game
// draws it: the backdrop, 20 stars, 20 rotated meteors with their fire trails,
// 10 shots, 32 explosions (one at scale 8), the jet at scale 2 and the score.
// Uses the generated pictures of the build folder, or stand-ins made here.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <windows.h>

#include "CD3D.h"
#include "CSprite.h"

// The device wrapper whose sprite and texture managers Scene::Draw uses; main creates it before
// loading the pictures and running the benchmark.
CD3D g_D3D;

namespace {

const D3DCOLOR KEY = 0xFFFF0080;

// A stand-in picture: rounded blobs of colour on the colour key, one per cell.
bool WriteStandIn(const std::string& path, int w, int h, int cellW, DWORD colour, DWORD background) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return false;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < w; ++x) {
            // x is measured from the centre of its cell and y from the centre of the picture, and
            // both are scaled by half the smaller of cellW and h. For the 8x8 star, pixel (0, 0)
            // gets r = sqrt(32) / 4 ≈ 1.41, so it becomes background.
            float cx = (x % cellW) - cellW / 2.0f, cy = y - h / 2.0f;
            float r = std::sqrt(cx * cx + cy * cy) / (std::min(cellW, h) / 2.0f);
            DWORD shade = static_cast<DWORD>(std::max(0.0f, 1.0f - r) * 255.0f);
            // Alpha comes from colour. The 0xFE mask drops each byte's low bit, so the shift
            // halves every RGB byte without spilling into the next one. The shade term then
            // brightens pixels towards the blob centre.
            row[x] = r < 0.9f ? ((colour & 0xFF000000) | (((colour & 0x00FEFEFE) >> 1) + ((shade * 0x00000101) >> 1)))
                              : background;
        }
    }
    // Only names ending in ".jpg" are saved as JPEG at quality 90; everything else is saved as
    // PNG.
    bool ok = (path.size() > 4 && path.substr(path.size() - 4) == ".jpg") ? IMG_SaveJPG(s, path.c_str(), 90) == 0
                                                                          : IMG_SavePNG(s, path.c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

// The folder with the eight pictures: the generated ones, or fresh stand-ins.
std::string PictureFolder() {
    std::string generated = std::string(HK_ASSET_DIR) + "/pictures/";
    // Only meteo.png is probed; if it exists, the whole generated folder is used.
    SDL_RWops* probe = SDL_RWFromFile((generated + "meteo.png").c_str(), "rb");
    if (probe) {
        SDL_RWclose(probe);
        std::printf("pictures: %s (generated)\n", generated.c_str());
        return generated;
    }
    std::string folder = "bench_sprites_pictures/";
    std::string command = "mkdir -p " + folder;
    // If mkdir fails, the folder is returned with nothing written, so Scene::Load fails on it. The
    // results of WriteStandIn are likewise left for Load to report.
    if (std::system(command.c_str()) != 0) return folder;
    WriteStandIn(folder + "space.jpg", 800, 600, 800, 0xFF102040, 0xFF000010);
    WriteStandIn(folder + "star.png", 8, 8, 8, 0xFFFFFFC0, KEY);
    // 68 x 53 covers both meteor source rects set in Load: (0, 0, 42, 53) and (44, 0, 24, 26).
    WriteStandIn(folder + "meteo.png", 68, 53, 34, 0xFF806040, KEY);
    WriteStandIn(folder + "fire.png", 64, 64, 64, 0xFFFF8020, KEY);
    WriteStandIn(folder + "weapon.png", 64, 32, 32, 0xFFFFFF40, KEY);
    WriteStandIn(folder + "blast.png", 128, 128, 128, 0xFFFFC080, 0xFF000000);
    WriteStandIn(folder + "jet.png", 96, 32, 32, 0xFFC0C0D0, KEY);
    // Ten 21-wide cells make 210 pixels, one per digit, matching the rects set in Load.
    WriteStandIn(folder + "number.png", 210, 31, 21, 0xFFFFFFFF, KEY);
    std::printf("pictures: stand-ins in %s (no generated pictures under %s)\n", folder.c_str(), generated.c_str());
    return folder;
}

// The sprites of one game frame, set up as the components set them up.
struct Scene {
    // One sprite per picture is created; the others are Duplicates of it, so each copy keeps its
    // own colour, scale, rotation and source rect.
    CSprite back, star, meteoLarge, meteoSmall, fire, bullet, missile, blast, jet, digit[10];
    CSprite stars[20], meteos[20], blasts[32];

    bool Load(const std::string& dir) {
        // The && chain stops at the first picture that fails to load. Source rects and duplicates
        // are set only after every Create has succeeded.
        bool ok = back.Create((dir + "space.jpg").c_str(), 0) && star.Create((dir + "star.png").c_str(), KEY) &&
                  meteoLarge.Create((dir + "meteo.png").c_str(), KEY) &&
                  fire.Create((dir + "fire.png").c_str(), KEY) &&
                  bullet.Create((dir + "weapon.png").c_str(), KEY) &&
                  blast.Create((dir + "blast.png").c_str(), 0xFF000000) &&
                  jet.Create((dir + "jet.png").c_str(), KEY) && digit[0].Create((dir + "number.png").c_str(), KEY);
        if (!ok) return false;
        meteoLarge.SetSrcRect(0, 0, 42, 53);
        // Duplicated first, then given its own rect, which replaces the copied (0, 0, 42, 53).
        meteoSmall.Duplicate(meteoLarge);
        meteoSmall.SetSrcRect(44, 0, 24, 26);
        fire.SetColor(0, 0x64646464);
        bullet.SetSrcRect(0, 0, 32, 32);
        missile.Duplicate(bullet);
        missile.SetSrcRect(32, 0, 32, 32);
        blast.SetSrcRect(0, 0, 128, 128);
        jet.SetSrcRect(0, 0, 32, 32);
        jet.SetScale(2.0f, 2.0f);
        for (int d = 1; d < 10; ++d) digit[d].Duplicate(digit[0]);
        for (int d = 0; d < 10; ++d) digit[d].SetSrcRect(d * 21, 0, 21, 31);
        for (CSprite& s : stars) s.Duplicate(star);
        // Indices with i % 3 == 0 (0, 3, ..., 18, seven in all) get the small meteor and the other
        // 13 get the large one, matching Draw's test for large.
        for (int i = 0; i < 20; ++i) meteos[i].Duplicate(i % 3 ? meteoLarge : meteoSmall);
        for (CSprite& s : blasts) s.Duplicate(blast);
        return true;
    }

    // The frame number drives every position, alpha and angle, so consecutive iterations differ.
    // Drawing goes back to front: backdrop, stars, fire under each large meteor, shots, blasts,
    // jet, score.
    void Draw(int frame) {
        CSpriteManager& sprites = g_D3D.m_SpriteManager;
        g_D3D.m_TextureManager.SetFilter(D3DTEXF_LINEAR);
        back.Draw(0, 0, 0);
        for (int i = 0; i < 20; ++i) {
            // The modulo gives 0..175, so alpha stays in 80..255; for example, i = 1 at frame 0
            // gives 80 + 37 = 117.
            DWORD alpha = 80 + (i * 37 + frame) % 176;
            stars[i].SetColor(1, D3DXCOLOR(alpha << 24 | 0x00FFFFFF));
            stars[i].Draw(static_cast<float>((i * 131) % 790), static_cast<float>((i * 97 + frame * 3) % 600), 0);
        }
        for (int i = 0; i < 20; ++i) {
            bool large = i % 3 != 0;
            float x = static_cast<float>(40 + (i * 173) % 700), y = static_cast<float>((i * 71 + frame * 2) % 560);
            // The pivots are the centres of the source rects: 21, 26.5 for the 42 x 53 large
            // meteor and 12, 13 for the 24 x 26 small one.
            sprites.SetRotation(meteos[i].GetID(), static_cast<float>(frame * 5 + i * 18), large ? 21.0f : 12.0f,
                                large ? 26.5f : 13.0f);
            // Drawn before the meteor so that the meteor covers the trail.
            if (large) fire.Draw(x - 40, y - 50, 0);
            meteos[i].Draw(x, y, 0);
        }
        for (int i = 0; i < 10; ++i)
            (i % 2 ? missile : bullet).Draw(static_cast<float>(380 + i * 7), static_cast<float>(500 - i * 45), 0);
        for (int i = 0; i < 32; ++i) {
            // a ranges over 56..255 and is used for alpha and all three colour channels.
            DWORD a = 255 - (i * 7 + frame) % 200;
            // Blast 0 at scale 8 turns its 128-pixel rect into 1024 pixels. The others go from
            // 0.30 (i = 1) to 1.80 (i = 31).
            float s = i == 0 ? 8.0f : 0.25f + 0.05f * static_cast<float>(i);
            blasts[i].SetColor(1, D3DXCOLOR(a << 24 | a << 16 | a << 8 | a));
            blasts[i].SetScale(s, s);
            blasts[i].Draw(static_cast<float>((i * 211) % 760), static_cast<float>((i * 89) % 560), 0);
        }
        jet.Draw(400, 540, 0);
        // Eight digits placed 21 pixels apart, the cell width; the first digit shown advances once
        // every 7 frames.
        for (int i = 0; i < 8; ++i) digit[(frame / 7 + i) % 10].Draw(static_cast<float>(10 + i * 21), 10, 0);
    }
};

Scene* g_Scene = nullptr;

void BM_HeavyGameFrame(benchmark::State& state) {
    int frame = 0;
    // g_Scene must be set before the benchmark runs. frame advances only when BeginScene succeeds.
    for (auto _ : state) {
        g_D3D.Clear(0xFF0000FF);
        if (g_D3D.BeginScene()) {
            g_Scene->Draw(frame++);
            g_D3D.Present();
        }
    }
    // A fixed figure summed by group, reported alongside the time rather than counted from the
    // draws.
    state.counters["sprites"] = 1 + 20 + 20 + 14 + 10 + 32 + 1 + 8;
}
// Timed in milliseconds for at least three seconds.
BENCHMARK(BM_HeavyGameFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0);

LRESULT BenchWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Every message goes to default handling.
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
    // Runs without a display unless one is asked for.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    // Initialize removes the benchmark's own flags from argv.
    benchmark::Initialize(&argc, argv);

    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = BenchWndProc;
    wc.lpszClassName = "BenchSprites";
    RegisterClassExA(&wc);
    // An 800 x 600 window for the device to be created on; its size matches the Create call and
    // the backdrop.
    HWND hwnd = CreateWindowExA(0, "BenchSprites", "bench", WS_OVERLAPPED | WS_CAPTION, 0, 0, 800, 600, nullptr,
                                nullptr, nullptr, nullptr);
    // As the game: no waiting for the display, so that the figure is the drawing.
    g_D3D.SetVSync(false);
    // VSync is switched off before Create.
    if (!g_D3D.Create(hwnd, 800, 600, nullptr, true)) {
        std::fprintf(stderr, "no device\n");
        return 1;
    }
    Scene scene;
    if (!scene.Load(PictureFolder())) {
        std::fprintf(stderr, "pictures could not be loaded\n");
        return 1;
    }
    // The scene lives on main's stack, and g_Scene points at it for as long as the benchmarks run.
    g_Scene = &scene;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
