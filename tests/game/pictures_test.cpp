// The generated pictures: the sizes and cells that the game's components cut
// them into, hard edges against the colour key, and the same bytes every run.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

const uint32_t KEY = 0xFFFF0080u;

class Picture {
public:
    explicit Picture(const std::string& name) {
        std::string path = std::string(HK_ASSET_DIR) + "/pictures/" + name;
        SDL_Surface* loaded = IMG_Load(path.c_str());
        if (loaded) m_pSurface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(loaded);
    }
    ~Picture() { SDL_FreeSurface(m_pSurface); }
    bool Loaded() const { return m_pSurface != nullptr; }
    int W() const { return m_pSurface->w; }
    int H() const { return m_pSurface->h; }
    uint32_t At(int x, int y) const {
        return static_cast<const uint32_t*>(m_pSurface->pixels)[y * (m_pSurface->pitch / 4) + x];
    }
    // Whether every pixel of the rectangle is the key colour.
    bool AllKey(int x0, int y0, int x1, int y1) const {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (At(x, y) != KEY) return false;
        return true;
    }
    // The box around the pixels that are not the key colour, as (left, top, right, bottom) exclusive.
    SDL_Rect ArtBox(int x0, int y0, int x1, int y1) const {
        int l = x1, t = y1, r = x0, b = y0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (At(x, y) != KEY) {
                    l = std::min(l, x), t = std::min(t, y), r = std::max(r, x + 1), b = std::max(b, y + 1);
                }
        return {l, t, r, b};
    }

private:
    SDL_Surface* m_pSurface = nullptr;
};

TEST(Pictures, KeyedPicturesHaveTheirCellsAndHardEdges) {
    struct Case {
        const char* name;
        int w, h;
    } cases[] = {{"jet.png", 96, 32},   {"weapon.png", 64, 32}, {"meteo.png", 68, 53},
                 {"fire.png", 96, 112}, {"star.png", 16, 16},   {"number.png", 210, 31}};
    for (const Case& c : cases) {
        Picture p(c.name);
        ASSERT_TRUE(p.Loaded()) << c.name;
        EXPECT_EQ(p.W(), c.w) << c.name;
        EXPECT_EQ(p.H(), c.h) << c.name;
        // Every pixel is either the key or fully opaque art: nothing blends into the key.
        int key = 0, art = 0, soft = 0;
        for (int y = 0; y < p.H(); ++y)
            for (int x = 0; x < p.W(); ++x) {
                uint32_t v = p.At(x, y);
                if (v == KEY) ++key;
                else if ((v >> 24) == 0xFF) ++art;
                else ++soft;
            }
        EXPECT_EQ(soft, 0) << c.name;
        EXPECT_GT(key, 0) << c.name;
        EXPECT_GT(art, p.W() * p.H() / 20) << c.name;
    }
}

TEST(Pictures, CellsStaySeparate) {
    Picture jet("jet.png"), weapon("weapon.png"), meteo("meteo.png"), number("number.png");
    ASSERT_TRUE(jet.Loaded() && weapon.Loaded() && meteo.Loaded() && number.Loaded());
    // Three jet frames, each with a body in the middle of its cell.
    for (int f = 0; f < 3; ++f) {
        SDL_Rect box = jet.ArtBox(f * 32, 0, f * 32 + 32, 32);
        // Straight: symmetric about the middle; banking: the lowered wing looks shorter.
        EXPECT_LE(std::abs((box.x + box.w) - (2 * f * 32 + 32)), f == 0 ? 1 : 5) << "frame " << f;
        EXPECT_GT(box.w - box.x, 20);
    }
    // The bullet is a small tracer in the middle of its cell; the missile fills its height.
    SDL_Rect bullet = weapon.ArtBox(0, 0, 32, 32), missile = weapon.ArtBox(32, 0, 64, 32);
    EXPECT_LE(std::abs((bullet.x + bullet.w) - 32), 1);
    EXPECT_LE(bullet.w - bullet.x, 10);
    EXPECT_GE(bullet.y, 2);
    EXPECT_LE(bullet.h, 30);
    EXPECT_LE(std::abs((missile.x + missile.w) - 96), 1);
    // The large meteor within 42x53, two key columns, the small one within 24x26 at 44.
    EXPECT_TRUE(meteo.AllKey(42, 0, 44, 53));
    EXPECT_TRUE(meteo.AllKey(44, 26, 68, 53));
    SDL_Rect large = meteo.ArtBox(0, 0, 42, 53), small = meteo.ArtBox(44, 0, 68, 26);
    EXPECT_GT(large.w - large.x, 34);
    EXPECT_GT(large.h - large.y, 40);
    EXPECT_GT(small.w - small.x, 18);
    // Digit cells keep a key column on each side, so filtering never borrows from a neighbour.
    for (int d = 0; d < 10; ++d) {
        EXPECT_TRUE(number.AllKey(d * 21, 0, d * 21 + 1, 31)) << d;
        EXPECT_TRUE(number.AllKey(d * 21 + 20, 0, d * 21 + 21, 31)) << d;
        EXPECT_FALSE(number.AllKey(d * 21 + 1, 0, d * 21 + 20, 31)) << d;
    }
}

TEST(Pictures, BlastFadesToItsBlackKeyBeforeTheEdge) {
    Picture blast("blast.png");
    ASSERT_TRUE(blast.Loaded());
    ASSERT_EQ(blast.W(), 128);
    ASSERT_EQ(blast.H(), 128);
    for (int i = 0; i < 128; ++i)
        for (auto [x, y] : {std::pair{i, 0}, std::pair{i, 127}, std::pair{0, i}, std::pair{127, i}})
            ASSERT_EQ(blast.At(x, y), 0xFF000000u) << x << "," << y;
    uint32_t core = blast.At(64, 64);
    EXPECT_GT((core >> 16) & 0xFF, 240u);
    EXPECT_GT((core >> 8) & 0xFF, 220u);
}

TEST(Pictures, SpaceIsAnOpaqueBackdropOfTheScreensSize) {
    Picture space("space.jpg");
    ASSERT_TRUE(space.Loaded());
    EXPECT_EQ(space.W(), 800);
    EXPECT_EQ(space.H(), 600);
}

TEST(Pictures, GeneratorWritesTheSameBytesEveryRun) {
    namespace fs = std::filesystem;
    fs::path dir = fs::current_path() / "again";
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string command = std::string("\"") + HK_PICTUREGEN + "\" \"" + dir.string() + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0);
    auto bytes = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    for (const char* name : {"jet.png", "weapon.png", "meteo.png", "fire.png", "blast.png", "star.png", "space.jpg",
                             "number.png"}) {
        std::string a = bytes(fs::path(HK_ASSET_DIR) / "pictures" / name), b = bytes(dir / name);
        EXPECT_FALSE(a.empty()) << name;
        EXPECT_TRUE(a == b) << name;
    }
}

}  // namespace
