// CSpriteManager: records and their edge cases, the device states a draw
// leaves, and the pixels of the back buffer where Direct3D 9's rules fix them.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <testing/device.h>
#include <testing/msgbox.h>

#include "graphics_env.h"
#include "picture_files.h"

namespace {

const D3DCOLOR BACKGROUND = 0xFF123456;
// Alpha 0x80 makes this texel about half translucent, so blending with the background changes the
// result.
const DWORD FLAT = 0x80C08040;  // the texel of flat.png

// Each pattern texel is doubled into a 2×2 block. At scale 0.5 every pixel then samples where four
// equal texels meet, so linear and point filtering both give exact pattern colours.
DWORD Block(int x, int y) { return pictures::Pattern(x / 2, y / 2); }

const DWORD KEY = 0xFFFF0080;
// The pattern with every fourth diagonal in the colour key.
DWORD Keyed(int x, int y) { return (x + y) % 4 == 0 ? KEY : pictures::Pattern(x, y); }

CSpriteManager& Sprites() { return g_D3D.m_SpriteManager; }

// Sprite manager fixture. Suite setup writes every picture once; each test then reuses the holders
// a and b, which TearDown releases.
class SpriteManagerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(gfx_test::CreateGlobalDevice());
        ASSERT_TRUE(pictures::WritePng("p128.png", 128, 128, pictures::Pattern));
        ASSERT_TRUE(pictures::WritePng("block128.png", 128, 128, Block));
        ASSERT_TRUE(pictures::WritePng("wide256.png", 256, 32, pictures::Pattern));
        ASSERT_TRUE(pictures::WritePng("rect32x16.png", 32, 16, pictures::Pattern));
        ASSERT_TRUE(pictures::WritePng("p32.png", 32, 32, pictures::Pattern));
        ASSERT_TRUE(pictures::WritePng("flat.png", 8, 8, [](int, int) { return FLAT; }));
        ASSERT_TRUE(pictures::WritePng("white.png", 8, 8, [](int, int) { return 0xFFFFFFFFu; }));
        ASSERT_TRUE(pictures::WritePng("grey.png", 8, 8, [](int, int) { return 0xFF808080u; }));
        ASSERT_TRUE(pictures::WritePng("white64.png", 64, 64, [](int, int) { return 0xFFFFFFFFu; }));
        ASSERT_TRUE(pictures::WritePng("keyed32.png", 32, 32, Keyed));
        ASSERT_TRUE(pictures::WritePng("p68x53.png", 68, 53, pictures::Pattern));  // in a 128×64 texture
    }
    // Message boxes are captured, and both the box list and the error log start empty, so each
    // test sees only its own boxes and log lines.
    void SetUp() override {
        testing_api::CaptureMessageBoxes();
        testing_api::ClearCapturedBoxes();
        gfx_test::ClearErrorLog();
    }
    void TearDown() override {
        // The pixel test switches the sprite path off; turning it back on keeps later tests on the
        // default path.
        testing_api::SetSpritePathEnabled(true);
        for (CResourceID* id : {&a, &b}) Sprites().Release(id);
    }

    CResourceID a, b;
};

// Compares the whole frame with `expected` (-1: the background), channel by channel.
void ExpectFrame(const gfx_test::Frame& frame, const std::function<long long(int, int)>& expected,
                 int tolerance = 0) {
    ASSERT_EQ(gfx_test::BACK_WIDTH, frame.width);
    ASSERT_EQ(gfx_test::BACK_HEIGHT, frame.height);
    int wrong = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            long long e = expected(x, y);
            // -1 means the background. The alpha byte is masked off the expected colour because
            // only the three colour channels are compared.
            DWORD want = (e < 0 ? BACKGROUND : static_cast<DWORD>(e)) & 0x00FFFFFF;
            DWORD got = frame.At(x, y);
            bool near = true;
            // A pixel passes only when each of blue, green and red is within `tolerance` of the
            // expected value.
            for (int shift = 0; shift < 24; shift += 8)
                near = near && std::abs(static_cast<int>((got >> shift) & 0xFF) -
                                        static_cast<int>((want >> shift) & 0xFF)) <= tolerance;
            // Only the first wrong pixel is reported in full; the rest are just counted, so a bad
            // frame gives one message and a total.
            if (!near && wrong++ == 0)
                ADD_FAILURE() << "first wrong pixel at " << x << "," << y << std::hex << ": got " << got
                              << ", expected " << want;
        }
    EXPECT_EQ(0, wrong) << "pixels differ";
}

// Half-open: lo is inside, hi is not.
bool Inside(int v, int lo, int hi) { return v >= lo && v < hi; }
// An expected colour; -1 stands for the background.
long long Px(DWORD colour) { return static_cast<long long>(colour); }

// One drawing case: `setUp` receives the sprite identifier before the draw, and `expected` gives
// the colour per back-buffer pixel, or -1 for the background.
struct PixelCase {
    const char* name;
    const char* picture;
    std::function<void(int id)> setUp;
    float x, y;
    std::function<long long(int, int)> expected;
    int tolerance;
    D3DCOLOR colorKey = 0;
};

// Worked placements: at scale 1 with centre (64, 64), drawing at 128 starts the picture at 64. At
// scale 0.5 the 128-texel block picture shrinks to 64 pixels starting at the position itself. In
// the 90° case the 32×16 picture turns into 16 columns by 32 rows: texel row j lands on x = 100 +
// j, and texel column i lands on y = 149 - i, i.e. 149..118. The last case cuts a cell from 16 to
// 48 in a 32-wide texture, so only 16 columns show.
const PixelCase PIXEL_CASES[] = {
    {"1:1 gives each texel one pixel", "p128.png", [](int) {}, 60, 70,
     [](int x, int y) -> long long {
         return Inside(x, 60, 188) && Inside(y, 70, 198) ? Px(pictures::Pattern(x - 60, y - 70)) : -1;
     },
     0},
    {"centre (64, 64) at scale 1 centres the picture", "p128.png",
     [](int id) { Sprites().SetScale(id, 1, 1, 64, 64); }, 128, 128,
     [](int x, int y) -> long long {
         return Inside(x, 64, 192) && Inside(y, 64, 192) ? Px(pictures::Pattern(x - 64, y - 64)) : -1;
     },
     0},
    {"centre (64, 64) at scale 0.5 covers x .. x + 64", "block128.png",
     [](int id) { Sprites().SetScale(id, 0.5f, 0.5f, 64, 64); }, 100, 100,
     [](int x, int y) -> long long {
         return Inside(x, 100, 164) && Inside(y, 100, 164) ? Px(pictures::Pattern(x - 100, y - 100)) : -1;
     },
     0},
    {"source rect (42, 0, 21, 31) of a 256-wide texture", "wide256.png",
     [](int id) { Sprites().SetSrcRect(id, 42, 0, 21, 31); }, 10, 20,
     [](int x, int y) -> long long {
         return Inside(x, 10, 31) && Inside(y, 20, 51) ? Px(pictures::Pattern(42 + x - 10, y - 20)) : -1;
     },
     0},
    {"angle 90 sends local (w, 0) to (x, y - w)", "rect32x16.png",
     [](int id) { Sprites().SetRotation(id, 90, 0, 0); }, 100, 150,
     [](int x, int y) -> long long {
         // Texel (i, j) lands on pixel (x + j, y - 1 - i).
         return Inside(x, 100, 116) && Inside(y, 118, 150) ? Px(pictures::Pattern(149 - y, x - 100)) : -1;
     },
     1},
    {"horizontal flip", "p128.png", [](int id) { Sprites().SetFlip(id, true, false); }, 20, 30,
     [](int x, int y) -> long long {
         return Inside(x, 20, 148) && Inside(y, 30, 158) ? Px(pictures::Pattern(127 - (x - 20), y - 30)) : -1;
     },
     0},
    {"vertical flip", "p128.png", [](int id) { Sprites().SetFlip(id, false, true); }, 20, 30,
     [](int x, int y) -> long long {
         return Inside(x, 20, 148) && Inside(y, 30, 158) ? Px(pictures::Pattern(x - 20, 127 - (y - 30))) : -1;
     },
     0},
    {"both flips", "p128.png", [](int id) { Sprites().SetFlip(id, true, true); }, 20, 30,
     [](int x, int y) -> long long {
         return Inside(x, 20, 148) && Inside(y, 30, 158) ? Px(pictures::Pattern(127 - (x - 20), 127 - (y - 30))) : -1;
     },
     0},
    {"the colour key makes its texels transparent", "keyed32.png", [](int) {}, 40, 50,
     [](int x, int y) -> long long {
         if (!Inside(x, 40, 72) || !Inside(y, 50, 82)) return -1;
         DWORD t = Keyed(x - 40, y - 50);
         return t == KEY ? -1 : Px(t);
     },
     0, KEY},
    {"a 68x53 picture 1:1: coordinates over the texture's size, the picture unstretched", "p68x53.png",
     [](int) {}, 10, 20,
     [](int x, int y) -> long long {
         return Inside(x, 10, 78) && Inside(y, 20, 73) ? Px(pictures::Pattern(x - 10, y - 20)) : -1;
     },
     0},
    {"a cell (44, 0, 24, 26) of the 68x53 picture", "p68x53.png",
     [](int id) { Sprites().SetSrcRect(id, 44, 0, 24, 26); }, 100, 120,
     [](int x, int y) -> long long {
         return Inside(x, 100, 124) && Inside(y, 120, 146) ? Px(pictures::Pattern(44 + x - 100, y - 120)) : -1;
     },
     0},
    {"border addressing outside the picture is transparent", "p32.png",
     [](int id) { Sprites().SetSrcRect(id, 16, 0, 32, 32); }, 50, 50,
     [](int x, int y) -> long long {
         return Inside(x, 50, 66) && Inside(y, 50, 82) ? Px(pictures::Pattern(16 + x - 50, y - 50)) : -1;
     },
     0},
};

// 2 drawing paths × 2 filters × 12 cases gives 48 frames. Most cases demand exact pixels, which
// holds under linear filtering only when each pixel samples a texel centre or a block of equal
// texels. The rotation case allows 1.
TEST_F(SpriteManagerTest, BackBufferPixelsFollowDirect3DRules) {
    for (bool spritePath : {true, false})
        for (D3DTEXTUREFILTERTYPE filter : {D3DTEXF_LINEAR, D3DTEXF_POINT})
            for (const PixelCase& c : PIXEL_CASES) {
                SCOPED_TRACE(::testing::Message() << c.name << (spritePath ? ", sprite path" : ", general path")
                                                  << (filter == D3DTEXF_LINEAR ? ", linear" : ", point"));
                // Both paths must produce the same frame for every case and filter.
                testing_api::SetSpritePathEnabled(spritePath);
                // The same holder a serves every case; TearDown releases whatever it holds at the
                // end.
                ASSERT_TRUE(Sprites().Create(&a, c.picture, c.colorKey));
                c.setUp(a.Get());
                ASSERT_TRUE(gfx_test::BeginFrame(BACKGROUND));
                g_D3D.m_TextureManager.SetFilter(filter);
                EXPECT_TRUE(Sprites().Draw(a.Get(), c.x, c.y, 0));
                ExpectFrame(gfx_test::EndFrame(), c.expected, c.tolerance);
            }
}

// Blend of one channel as the device's fixed function computes it.
double Channel(DWORD v, int shift) { return static_cast<double>((v >> shift) & 0xFF); }

// Models the fixed-function result. Colour is texel × diffuse / 255, and alpha is the product of
// the two alphas over 255². Mode 0 gives src·α + dst·(1−α); any other mode gives src·α + dst,
// clamped at 255. Example: FLAT on 0x204060 in mode 0 has α = 128/255. For red, 192·0.502 +
// 32·0.498 ≈ 112.3, which rounds to 0x70.
DWORD Blend(DWORD texel, DWORD diffuse, int mode, DWORD dest) {
    double alpha = Channel(texel, 24) * Channel(diffuse, 24) / (255.0 * 255.0);
    DWORD out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        double src = Channel(texel, shift) * Channel(diffuse, shift) / 255.0;
        double dst = Channel(dest, shift);
        double v = mode == 0 ? src * alpha + dst * (1.0 - alpha) : src * alpha + dst;
        out |= static_cast<DWORD>(std::lround(std::min(255.0, v))) << shift;
    }
    return out;
}

struct BlendCase {
    const char* name;
    const char* picture;
    DWORD texel, diffuse;
    int mode;
    int previousMode;  // the mode of a sprite drawn before, elsewhere; -1 for none
    // The mode whose blend factors actually apply, used for the expected colour.
    int effectiveMode;
};

TEST_F(SpriteManagerTest, BlendModesAgainstHandComputedValues) {
    // The two mode-2 cases show that mode 2 sets no blend factors: the result follows whichever
    // mode the sprite b, drawn first at (200, 200), left on the device.
    const BlendCase cases[] = {
        {"translucent", "flat.png", FLAT, 0xFFFFFFFF, 0, -1, 0},
        {"additive", "flat.png", FLAT, 0xFFFFFFFF, 1, -1, 1},
        {"diffuse modulates colour and alpha", "white.png", 0xFFFFFFFF, 0x80FF8000, 0, -1, 0},
        {"additive saturates", "grey.png", 0xFF808080, 0xFFFFFFFF, 1, -1, 1},
        {"mode 2 keeps the additive factors of the sprite before", "flat.png", FLAT, 0xFFFFFFFF, 2, 1, 1},
        {"mode 2 keeps the translucent factors of the sprite before", "flat.png", FLAT, 0xFFFFFFFF, 2, 0, 0},
    };
    // A dark and a light background. With the light one the additive grey case saturates: 0x80 +
    // 0xC0 = 320 clamps to 255.
    const DWORD backgrounds[] = {0x00204060, 0x00C0C0C0};
    for (const BlendCase& c : cases)
        for (DWORD background : backgrounds) {
            SCOPED_TRACE(::testing::Message() << c.name << std::hex << " on " << background);
            ASSERT_TRUE(Sprites().Create(&a, c.picture, 0));
            ASSERT_TRUE(Sprites().SetColor(a.Get(), c.mode, c.diffuse));
            ASSERT_TRUE(Sprites().Create(&b, "flat.png", 0));
            ASSERT_TRUE(gfx_test::BeginFrame(0xFF000000 | background));
            if (c.previousMode >= 0) {
                Sprites().SetColor(b.Get(), c.previousMode, 0xFFFFFFFF);
                Sprites().Draw(b.Get(), 200, 200, 0);
            }
            Sprites().Draw(a.Get(), 40, 40, 0);
            gfx_test::Frame frame = gfx_test::EndFrame();
            DWORD expected = Blend(c.texel, c.diffuse, c.effectiveMode, background);
            int wrong = 0;
            // The 12×12 window adds a two-pixel ring above and left and a two-pixel ring below and
            // right of the 8×8 sprite at 40..47. The ring must stay background.
            for (int y = 38; y < 50; ++y)
                for (int x = 38; x < 50; ++x) {
                    bool inside = Inside(x, 40, 48) && Inside(y, 40, 48);
                    DWORD want = inside ? expected : background, got = frame.At(x, y);
                    for (int shift = 0; shift < 24; shift += 8)
                        if (std::abs(static_cast<int>(Channel(got, shift)) - static_cast<int>(Channel(want, shift))) >
                            1) {
                            if (wrong++ == 0)
                                ADD_FAILURE() << std::hex << "at " << std::dec << x << "," << y << std::hex
                                              << ": got " << got << ", expected " << want;
                            // One bad channel is enough to count the pixel, so it is counted once.
                            break;
                        }
                }
            EXPECT_EQ(0, wrong);
        }
}

// Translucent tiles laid edge to edge: every pixel is blended exactly once
// (no seam drawn twice, no gap), also when the edges fall on pixel centres.
TEST_F(SpriteManagerTest, AdjacentSpritesNeitherOverlapNorLeaveGaps) {
    struct Origin {
        float x, y;
        int firstX, firstY;  // the first covered pixel
    };
    // The .5 origins put every seam between tiles exactly on a sampling point, so only the fill
    // rule decides which tile owns it. 30.8 moves the first covered row to 31.
    const Origin origins[] = {{20.0f, 30.0f, 20, 30}, {20.5f, 30.5f, 20, 30}, {20.3f, 30.8f, 20, 31}};
    // One translucent layer over the background; a seam drawn twice would blend again and land
    // outside the tolerance of 1.
    const DWORD inside = Blend(FLAT, 0xFFFFFFFF, 0, BACKGROUND & 0xFFFFFF);
    for (const Origin& o : origins) {
        SCOPED_TRACE(::testing::Message() << "origin " << o.x << "," << o.y);
        ASSERT_TRUE(Sprites().Create(&a, "flat.png", 0));
        ASSERT_TRUE(gfx_test::BeginFrame(BACKGROUND));
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) Sprites().Draw(a.Get(), o.x + 8.0f * i, o.y + 8.0f * j, 0);
        ExpectFrame(
            gfx_test::EndFrame(),
            [&](int x, int y) -> long long {
                return Inside(x, o.firstX, o.firstX + 24) && Inside(y, o.firstY, o.firstY + 24) ? Px(inside) : -1;
            },
            1);
    }
}

TEST_F(SpriteManagerTest, CornerColoursGoTopLeftTopRightBottomRightBottomLeft) {
    ASSERT_TRUE(Sprites().Create(&a, "white64.png", 0));
    // Corners in the order top-left, top-right, bottom-right, bottom-left, as the test name
    // states.
    ASSERT_TRUE(Sprites().SetColor(a.Get(), 0, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF));
    ASSERT_TRUE(gfx_test::BeginFrame(0xFF000000));
    Sprites().Draw(a.Get(), 100, 100, 0);
    gfx_test::Frame frame = gfx_test::EndFrame();
    auto near = [&](int x, int y, DWORD want) {
        DWORD got = frame.At(x, y);
        for (int shift = 0; shift < 24; shift += 8)
            EXPECT_NEAR(Channel(want, shift), Channel(got, shift), 10) << x << "," << y;
    };
    near(100, 100, 0xFF0000);
    // A 64-pixel picture at 100 ends on pixel 163. The tolerance of 10 allows for interpolation
    // between the corners, which still leaves each corner close to its own colour.
    near(163, 100, 0x00FF00);
    near(163, 163, 0x0000FF);
    near(100, 163, 0xFFFFFF);
}

TEST_F(SpriteManagerTest, DrawLeavesTheDocumentedDeviceStates) {
    IDirect3DDevice9* device = g_D3D.GetDevice();
    ASSERT_TRUE(Sprites().Create(&a, "flat.png", 0));
    ASSERT_TRUE(Sprites().Create(&b, "flat.png", 0));
    // b is additive (mode 1), so its draw sets the destination factor to ONE. Mode 7 on a sets no
    // factors, so ONE survives, as the check below shows.
    Sprites().SetColor(b.Get(), 1, 0xFFFFFFFF);
    ASSERT_TRUE(gfx_test::BeginFrame(BACKGROUND));
    EXPECT_TRUE(Sprites().Draw(b.Get(), 0, 0, 0));
    Sprites().SetColor(a.Get(), 7, 0xFFFFFFFF);
    EXPECT_TRUE(Sprites().Draw(a.Get(), 0, 0, 0));

    DWORD value = 0;
    // After a draw, alpha blending is switched off, while the blend factors and texture stage
    // arguments keep the values the draw set.
    device->GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
    EXPECT_EQ(DWORD(FALSE), value);
    device->GetRenderState(D3DRS_SRCBLEND, &value);
    EXPECT_EQ(DWORD(D3DBLEND_SRCALPHA), value);
    device->GetRenderState(D3DRS_DESTBLEND, &value);
    EXPECT_EQ(DWORD(D3DBLEND_ONE), value);  // from the additive sprite; mode 7 sets none
    device->GetTextureStageState(0, D3DTSS_ALPHAOP, &value);
    EXPECT_EQ(DWORD(D3DTOP_MODULATE), value);
    device->GetTextureStageState(0, D3DTSS_COLORARG1, &value);
    EXPECT_EQ(DWORD(D3DTA_TEXTURE), value);
    device->GetTextureStageState(0, D3DTSS_COLORARG2, &value);
    EXPECT_EQ(DWORD(D3DTA_DIFFUSE), value);
    device->GetFVF(&value);
    EXPECT_EQ(0x1C4u, value);
    // A non-null starting value proves that GetTexture actually wrote null, i.e. that the draw
    // unbinds stage 0.
    IDirect3DBaseTexture9* bound = reinterpret_cast<IDirect3DBaseTexture9*>(1);
    device->GetTexture(0, &bound);
    EXPECT_EQ(nullptr, bound);

    // An invalid identifier touches nothing.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetFVF(0x102);
    EXPECT_FALSE(Sprites().Draw(1000, 0, 0, 0));
    EXPECT_FALSE(Sprites().Draw(-1, 0, 0, 0));
    device->GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
    EXPECT_EQ(DWORD(TRUE), value);
    device->GetFVF(&value);
    EXPECT_EQ(0x102u, value);
    // Restores the state that this test changed before the frame ends.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    gfx_test::EndFrame();
}

TEST_F(SpriteManagerTest, NewSpriteShowsTheWholePictureWithDefaults) {
    ASSERT_TRUE(Sprites().Create(&a, "wide256.png", 0xFFFF0080));
    CSpriteData* data = Sprites().Get(a.Get());
    ASSERT_NE(nullptr, data);
    RECT rect{};
    // GetSrcRect returns width and height in right and bottom, which here equal the picture's
    // 256×32.
    ASSERT_TRUE(Sprites().GetSrcRect(a.Get(), &rect));
    EXPECT_EQ(0, rect.left);
    EXPECT_EQ(0, rect.top);
    EXPECT_EQ(256, rect.right);
    EXPECT_EQ(32, rect.bottom);
    for (D3DCOLOR colour : data->m_Color) EXPECT_EQ(0xFFFFFFFFu, colour);
    EXPECT_EQ(0.0f, data->m_fAngle);
    EXPECT_EQ(D3DXVECTOR2(1, 1), data->m_vScale);
    EXPECT_EQ(D3DXVECTOR2(0, 0), data->m_vCenter);
    EXPECT_EQ(D3DXVECTOR2(0, 0), data->m_vRotCenter);
    EXPECT_EQ(0, data->m_nBlendMode);
    EXPECT_FALSE(data->m_bFlipH);
    EXPECT_FALSE(data->m_bFlipV);
    EXPECT_TRUE(g_D3D.m_TextureManager.IsValid(data->m_Texture.Get()));
}

// The copy gets a texture identifier of its own, but both identifiers name the same Direct3D
// texture, and every drawing field is copied.
TEST_F(SpriteManagerTest, DuplicateIsASnapshotWithATextureIdentifierOfItsOwn) {
    ASSERT_TRUE(Sprites().Create(&a, "p32.png", 0));
    Sprites().SetSrcRect(a.Get(), 1, 2, 3, 4);
    Sprites().SetRotation(a.Get(), 30, 5, 6);
    Sprites().SetScale(a.Get(), 2, 3, 7, 8);
    Sprites().SetColor(a.Get(), 1, 0x11111111, 0x22222222, 0x33333333, 0x44444444);
    Sprites().SetFlip(a.Get(), true, false);
    ASSERT_TRUE(Sprites().Duplicate(&b, a.Get()));
    CSpriteData* src = Sprites().Get(a.Get());
    CSpriteData* copy = Sprites().Get(b.Get());
    ASSERT_NE(nullptr, copy);
    EXPECT_NE(src->m_Texture.Get(), copy->m_Texture.Get());
    EXPECT_EQ(g_D3D.m_TextureManager.GetTexture(src->m_Texture.Get()),
              g_D3D.m_TextureManager.GetTexture(copy->m_Texture.Get()));
    EXPECT_EQ(3, copy->m_nSrcWidth);
    EXPECT_EQ(30.0f, copy->m_fAngle);
    EXPECT_EQ(D3DXVECTOR2(5, 6), copy->m_vRotCenter);
    EXPECT_EQ(D3DXVECTOR2(2, 3), copy->m_vScale);
    EXPECT_EQ(D3DXVECTOR2(7, 8), copy->m_vCenter);
    EXPECT_EQ(0x33333333u, copy->m_Color[2]);
    EXPECT_EQ(1, copy->m_nBlendMode);
    EXPECT_TRUE(copy->m_bFlipH);

    // Later changes stay with their own sprite.
    Sprites().SetSrcRect(a.Get(), 0, 0, 32, 32);
    // `copy` is still 3 after the source changes to 32, so the record is a separate snapshot.
    EXPECT_EQ(3, copy->m_nSrcWidth);

    // Releasing the source leaves the copy drawable with the shared texture.
    Sprites().SetSrcRect(b.Get(), 0, 0, 32, 32);
    Sprites().SetRotation(b.Get(), 0, 0, 0);
    Sprites().SetScale(b.Get(), 1, 1, 0, 0);
    Sprites().SetColor(b.Get(), 0, 0xFFFFFFFF);
    Sprites().SetFlip(b.Get(), false, false);
    ASSERT_TRUE(Sprites().Release(&a));
    ASSERT_TRUE(gfx_test::BeginFrame(BACKGROUND));
    EXPECT_TRUE(Sprites().Draw(b.Get(), 8, 8, 0));
    ExpectFrame(gfx_test::EndFrame(), [](int x, int y) -> long long {
        return Inside(x, 8, 40) && Inside(y, 8, 40) ? Px(pictures::Pattern(x - 8, y - 8)) : -1;
    });
}

TEST_F(SpriteManagerTest, DuplicateIntoTheHolderOfTheSourceMakesNothing) {
    ASSERT_TRUE(Sprites().Create(&a, "p32.png", 0));
    int slot = a.Get();
    EXPECT_TRUE(Sprites().Duplicate(&a, a.Get()));
    EXPECT_EQ(slot, a.Get());
    // No record appears in the next slot, so nothing was created.
    EXPECT_EQ(nullptr, Sprites().Get(slot + 1));
    // An invalid source leaves the holder alone.
    EXPECT_FALSE(Sprites().Duplicate(&a, 999));
    EXPECT_EQ(slot, a.Get());
    EXPECT_NE(nullptr, Sprites().Get(slot));
}

TEST_F(SpriteManagerTest, ReleasingASpriteReleasesItsTextureIdentifier) {
    ASSERT_TRUE(Sprites().Create(&a, "p32.png", 0));
    int texture = Sprites().Get(a.Get())->m_Texture.Get();
    ASSERT_TRUE(Sprites().Release(&a));
    EXPECT_EQ(-1, a.Get());
    // The sprite owned its texture identifier, so releasing the sprite makes that identifier
    // invalid.
    EXPECT_FALSE(g_D3D.m_TextureManager.IsValid(texture));
    // The holder is now -1, so a second release returns false.
    EXPECT_FALSE(Sprites().Release(&a));
}

TEST_F(SpriteManagerTest, CreateFromATextureIdentifier) {
    CResourceID texture;
    ASSERT_TRUE(g_D3D.m_TextureManager.Create(&texture, "rect32x16.png", 0));
    ASSERT_TRUE(Sprites().Create(&a, texture.Get()));
    CSpriteData* data = Sprites().Get(a.Get());
    // The sprite holds its own identifier for the same texture; its size, 32×16, comes from that
    // texture.
    EXPECT_NE(texture.Get(), data->m_Texture.Get());
    EXPECT_EQ(g_D3D.m_TextureManager.GetTexture(texture.Get()),
              g_D3D.m_TextureManager.GetTexture(data->m_Texture.Get()));
    EXPECT_EQ(32, data->m_nSrcWidth);
    EXPECT_EQ(16, data->m_nSrcHeight);
    // Releasing the caller's identifier leaves the sprite's identifier, and so the texture, in
    // place.
    g_D3D.m_TextureManager.Release(&texture);

    // An invalid texture identifier: logged, no box, the holder ends at -1.
    EXPECT_FALSE(Sprites().Create(&a, 12345));
    EXPECT_EQ(-1, a.Get());
    EXPECT_EQ("CSpriteManager::Create() : Duplicate()\n", gfx_test::ReadErrorLog());
    EXPECT_TRUE(testing_api::CapturedBoxes().empty());
}

TEST_F(SpriteManagerTest, FailedLoadLogsBothLinesAndEndsAtMinusOne) {
    ASSERT_TRUE(Sprites().Create(&a, "p32.png", 0));
    int oldTexture = Sprites().Get(a.Get())->m_Texture.Get();
    EXPECT_FALSE(Sprites().Create(&a, "nothing_here.png", 0xFFFF0080));
    EXPECT_EQ(-1, a.Get());
    // The holder's earlier sprite and its texture identifier are released before the load is
    // attempted, so the failure leaves nothing behind.
    EXPECT_FALSE(g_D3D.m_TextureManager.IsValid(oldTexture));
    // Two lines, texture manager first and then sprite manager. A missing file reports
    // D3DXERR_INVALIDDATA.
    EXPECT_EQ(
        "CTextureManager::Create() D3DXCreateTextureFromFileEx()\n\t\tnothing_here.png\n\t\tD3DXERR_INVALIDDATA\n"
        "CSpriteManager::Create() : Create()\n\t\tnothing_here.png\n",
        gfx_test::ReadErrorLog());
    // Only the texture manager shows a box; the sprite manager adds a log line but no second box.
    ASSERT_EQ(1u, testing_api::CapturedBoxes().size());
    EXPECT_EQ("nothing_here.png の読み込みに失敗しました", testing_api::CapturedBoxes()[0].textCp932);
}

TEST_F(SpriteManagerTest, InvalidIdentifiersChangeNothing) {
    // Filled in advance so that the final checks can show a failed GetSrcRect left it unwritten.
    RECT rect{1, 2, 3, 4};
    for (int id : {-1, 0, 77}) {
        EXPECT_EQ(nullptr, Sprites().Get(id));
        EXPECT_FALSE(Sprites().SetSrcRect(id, 0, 0, 1, 1));
        EXPECT_FALSE(Sprites().GetSrcRect(id, &rect));
        EXPECT_FALSE(Sprites().SetRotation(id, 1, 2, 3));
        EXPECT_FALSE(Sprites().SetScale(id, 1, 2, 3, 4));
        EXPECT_FALSE(Sprites().SetColor(id, 0, 0));
        EXPECT_FALSE(Sprites().SetColor(id, 0, 0, 0, 0, 0));
        EXPECT_FALSE(Sprites().SetFlip(id, true, true));
    }
    EXPECT_EQ(1, rect.left);
    EXPECT_EQ(4, rect.bottom);
}

}  // namespace
