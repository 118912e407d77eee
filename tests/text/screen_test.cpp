// What text and DX sprites put on the back buffer: a DX sprite drawn 1:1
// gives the sprite manager's pixels, text has ink only inside its glyphs'
// boxes and in the font's colour, and both draw the same after a device loss
// and reset and after the fullscreen switch.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "CD3D.h"
#include "graphics_fixture.h"
#include "testing/clock.h"
#include "testing/device.h"

namespace {

using text_test::kHeight;
using text_test::kWidth;

constexpr uint32_t kBlue = 0xFF0000FF;

uint32_t At(const std::vector<uint32_t>& frame, int x, int y) { return frame[size_t(y) * kWidth + x] | 0xFF000000u; }

int Channel(uint32_t pixel, int shift) { return int((pixel >> shift) & 0xFF); }

// Near: every channel within `tolerance`.
bool Near(uint32_t a, uint32_t b, int tolerance) {
    for (int shift : {0, 8, 16})
        if (std::abs(Channel(a, shift) - Channel(b, shift)) > tolerance) return false;
    return true;
}

class ScreenTest : public text_test::GraphicsTest {
protected:
    // Runs for each suite of the program; the device and its managers are set up once.
    static void SetUpTestSuite() {
        static bool s_bReady = false;
        if (s_bReady) return;
        s_bReady = true;
        testing_api::UseVirtualClock(1000);
        ASSERT_TRUE(text_test::CreateDevice());
        ASSERT_TRUE(g_D3D.Init());
        // 128×128: a colour per texel; alpha from transparent (left) to opaque (right).
        text_test::WritePicture("picture.bmp", 128, 128, [](int x, int y) {
            uint32_t alpha = x < 16 ? 0 : x >= 96 ? 255 : uint32_t((x - 16) * 3);
            return alpha << 24 | uint32_t(2 * x) << 16 | uint32_t(2 * y) << 8 | 0x30;
        });
    }
    void SetUp() override {
        GraphicsTest::SetUp();
        // As the game does at the start of every frame's drawing.
        g_D3D.m_TextureManager.SetFilter(D3DTEXF_LINEAR);
    }
};

// The sprite manager draws quads by hand; the DX sprite object must give the
// same pixels for the same picture, whole or a cell of it.
TEST_F(ScreenTest, DXSpriteOneToOneMatchesTheSpriteManager) {
    CResourceID hand, dx, handCell, dxCell;
    ASSERT_TRUE(g_D3D.m_SpriteManager.Create(&hand, "picture.bmp", 0));
    ASSERT_TRUE(g_D3D.m_SpriteManager.Duplicate(&handCell, hand.Get()));
    ASSERT_TRUE(g_D3D.m_SpriteManager.SetSrcRect(handCell.Get(), 42, 0, 21, 31));
    CDXSpriteManager& sprites = g_D3D.m_DXSpriteManager;
    ASSERT_TRUE(sprites.Create(&dx, "picture.bmp", 0));
    ASSERT_TRUE(sprites.Duplicate(&dxCell, dx.Get()));
    ASSERT_TRUE(sprites.SetSrcRect(dxCell.Get(), 42, 0, 63, 31));

    std::vector<uint32_t> byHand = text_test::DrawFrame([&] {
        g_D3D.m_SpriteManager.Draw(hand.Get(), 200, 100, 0.5f);
        g_D3D.m_SpriteManager.Draw(handCell.Get(), 500, 300, 0.5f);
    });
    std::vector<uint32_t> bySprite = text_test::DrawFrame([&] {
        ASSERT_TRUE(sprites.Begin());
        sprites.Draw(dx.Get(), 200, 100, 0.5f);
        sprites.Draw(dxCell.Get(), 500, 300, 0.5f);
        sprites.End();
    });
    ASSERT_EQ(byHand.size(), size_t(kWidth * kHeight));
    ASSERT_EQ(bySprite.size(), byHand.size());
    int differing = 0;
    for (size_t i = 0; i < byHand.size(); ++i) differing += byHand[i] != bySprite[i];
    EXPECT_EQ(differing, 0);
    // The picture is there at all: an opaque texel, and a transparent one showing blue.
    EXPECT_EQ(At(bySprite, 200 + 100, 100 + 7), 0xFFC80E30u);
    EXPECT_EQ(At(bySprite, 200 + 5, 100 + 7), kBlue);
    EXPECT_EQ(At(bySprite, 500 + 21, 300 + 5), kBlue) << "the cell is 21 wide";

    sprites.Release(&dx);
    sprites.Release(&dxCell);
    g_D3D.m_SpriteManager.Release(&hand);
    g_D3D.m_SpriteManager.Release(&handCell);
}

// A positive angle turns a DX sprite clockwise and a sprite-manager sprite
// anticlockwise (y points down on the screen).
TEST_F(ScreenTest, RotationTurnsTheOtherWayToTheSpriteManager) {
    CResourceID hand, dx;
    ASSERT_TRUE(g_D3D.m_SpriteManager.Create(&hand, "picture.bmp", 0));
    ASSERT_TRUE(g_D3D.m_SpriteManager.SetRotation(hand.Get(), 90, 0, 0));
    ASSERT_TRUE(g_D3D.m_DXSpriteManager.Create(&dx, "picture.bmp", 0));
    ASSERT_TRUE(g_D3D.m_DXSpriteManager.SetRotation(dx.Get(), 90, 0, 0));
    const int x = 400, y = 300;
    std::vector<uint32_t> byHand = text_test::DrawFrame([&] { g_D3D.m_SpriteManager.Draw(hand.Get(), x, y, 0); });
    std::vector<uint32_t> bySprite = text_test::DrawFrame([&] {
        g_D3D.m_DXSpriteManager.Begin();
        g_D3D.m_DXSpriteManager.Draw(dx.Get(), x, y, 0);
        g_D3D.m_DXSpriteManager.End();
    });
    ASSERT_FALSE(byHand.empty());
    ASSERT_FALSE(bySprite.empty());
    const uint32_t texel = 0xFF000000u | 2 * 100 << 16 | 2 * 10 << 8 | 0x30;  // picture (100, 10), opaque
    // Clockwise: picture (u, v) lands at (x - v, y + u).
    EXPECT_TRUE(Near(At(bySprite, x - 10, y + 100), texel, 3)) << std::hex << At(bySprite, x - 10, y + 100);
    EXPECT_EQ(At(bySprite, x + 10, y - 100), kBlue);
    // Anticlockwise: picture (u, v) lands at (x + v, y - u).
    EXPECT_TRUE(Near(At(byHand, x + 10, y - 100), texel, 3)) << std::hex << At(byHand, x + 10, y - 100);
    EXPECT_EQ(At(byHand, x - 10, y + 100), kBlue);
    g_D3D.m_DXSpriteManager.Release(&dx);
    g_D3D.m_SpriteManager.Release(&hand);
}

// Centre (64, 64) at scale 0.5: the centre is both the point handed to the
// sprite object's draw and the centre of scaling, so the quad covers x .. x + 64
// and y .. y + 64, exactly as the sprite manager's does with the same settings.
TEST_F(ScreenTest, DXSpriteWithCentreAndScaleLandsWhereTheSpriteManagersDoes) {
    text_test::WritePicture("opaque.bmp", 128, 128, [](int x, int y) {
        return 0xFF000000u | uint32_t(2 * (x / 2)) << 16 | uint32_t(2 * (y / 2)) << 8 | 0x30;
    });
    CResourceID hand, dx;
    ASSERT_TRUE(g_D3D.m_SpriteManager.Create(&hand, "opaque.bmp", 0));
    ASSERT_TRUE(g_D3D.m_SpriteManager.SetScale(hand.Get(), 0.5f, 0.5f, 64, 64));
    ASSERT_TRUE(g_D3D.m_DXSpriteManager.Create(&dx, "opaque.bmp", 0));
    ASSERT_TRUE(g_D3D.m_DXSpriteManager.SetScale(dx.Get(), 0.5f, 0.5f, 64, 64));
    const int x = 300, y = 200;
    std::vector<uint32_t> byHand = text_test::DrawFrame([&] { g_D3D.m_SpriteManager.Draw(hand.Get(), x, y, 0); });
    std::vector<uint32_t> bySprite = text_test::DrawFrame([&] {
        ASSERT_TRUE(g_D3D.m_DXSpriteManager.Begin());
        g_D3D.m_DXSpriteManager.Draw(dx.Get(), x, y, 0);
        g_D3D.m_DXSpriteManager.End();
    });
    ASSERT_EQ(bySprite.size(), size_t(kWidth * kHeight));
    int outside = 0, uncovered = 0;
    for (int py = y - 40; py < y + 104; ++py)
        for (int px = x - 40; px < x + 104; ++px) {
            bool inside = px >= x && px < x + 64 && py >= y && py < y + 64;
            bool blue = At(bySprite, px, py) == kBlue;
            outside += !inside && !blue;
            uncovered += inside && blue;
        }
    EXPECT_EQ(outside, 0) << "pixels drawn outside x .. x + 64, y .. y + 64";
    EXPECT_EQ(uncovered, 0) << "pixels left blue inside it";
    EXPECT_EQ(bySprite, byHand);
    g_D3D.m_DXSpriteManager.Release(&dx);
    g_D3D.m_SpriteManager.Release(&hand);
}

// What is drawn inside the font manager's batch is blended by its alpha: a
// half-transparent white quad over blue comes out half way between the two.
TEST_F(ScreenTest, FontBatchBlendsByAlpha) {
    struct Vertex {
        float x, y, z, rhw;
        D3DCOLOR diffuse;
    };
    const D3DCOLOR halfWhite = 0x80FFFFFF;
    const Vertex quad[4] = {{99.5f, 99.5f, 0, 1, halfWhite},
                            {139.5f, 99.5f, 0, 1, halfWhite},
                            {139.5f, 139.5f, 0, 1, halfWhite},
                            {99.5f, 139.5f, 0, 1, halfWhite}};
    IDirect3DDevice9* device = g_D3D.GetDevice();
    std::vector<uint32_t> frame = text_test::DrawFrame([&] {
        ASSERT_TRUE(g_D3D.m_Font.Begin());
        device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        device->SetTexture(0, nullptr);
        device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(Vertex));
        g_D3D.m_Font.End();
    });
    ASSERT_EQ(frame.size(), size_t(kWidth * kHeight));
    const uint32_t half = 0xFF8080FF;  // 128 of white over 127 of blue
    EXPECT_TRUE(Near(At(frame, 120, 120), half, 2)) << std::hex << At(frame, 120, 120);
    EXPECT_EQ(At(frame, 90, 90), kBlue);
}

// The characters of "スコア 123" with their byte lengths in code page 932.
struct Character {
    std::string bytes;
    bool inked;
};
std::vector<Character> ScoreText() {
    return {{"ス", true}, {"コ", true}, {"ア", true}, {" ", false}, {"1", true}, {"2", true}, {"3", true}};
}

int Width(ID3DXFont* font, const std::string& text) {
    RECT rect = {0, 0, 0, 0};
    font->DrawTextA(nullptr, text.c_str(), -1, &rect, DT_CALCRECT, 0xFFFFFFFF);
    return rect.right;
}

struct InkCase {
    const char* name;
    int height;
    D3DCOLOR color;
};

class TextInkTest : public ScreenTest, public ::testing::WithParamInterface<InkCase> {};

// Each character drawn alone has ink only inside its box (its advance wide,
// the cell high); the whole text is the sum of its characters, nothing else;
// every inked pixel mixes the font's colour over the blue background.
TEST_P(TextInkTest, InkStaysInsideTheGlyphBoxesInTheFontsColour) {
    const InkCase& c = GetParam();
    CFont& fonts = g_D3D.m_Font;
    CResourceID id;
    ASSERT_TRUE(fonts.Create(&id, c.height, 0, false, false, SHIFTJIS_CHARSET));
    ASSERT_TRUE(fonts.SetColor(id.Get(), c.color));
    ID3DXFont* font = fonts.Get(id.Get())->m_pFont;
    const int x0 = 100, y0 = 200;

    std::vector<uint32_t> whole = text_test::DrawFrame([&] { fonts.DrawText(id.Get(), x0, y0, "スコア %d", 123); });
    ASSERT_FALSE(whole.empty());
    std::vector<uint32_t> composed(whole.size(), kBlue);
    std::string prefix;
    for (const Character& ch : ScoreText()) {
        SCOPED_TRACE(prefix + ch.bytes);
        int left = x0 + Width(font, prefix), right = x0 + Width(font, prefix + ch.bytes);
        std::vector<uint32_t> alone =
            text_test::DrawFrame([&] { fonts.DrawText(id.Get(), left, y0, "%s", ch.bytes.c_str()); });
        int inside = 0, outside = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                uint32_t pixel = At(alone, x, y);
                if (pixel == kBlue) continue;
                bool inBox = x >= left && x < right && y >= y0 && y < y0 + c.height;
                (inBox ? inside : outside)++;
                composed[size_t(y) * kWidth + x] = pixel;
            }
        EXPECT_EQ(outside, 0);
        if (ch.inked) EXPECT_GT(inside, c.height) << "the glyph has ink";
        else EXPECT_EQ(inside, 0) << "a space has none";
        prefix += ch.bytes;
    }
    int full = 0, differing = 0;
    const int alpha = int(c.color >> 24), red = Channel(c.color, 16), green = Channel(c.color, 8),
              blue = Channel(c.color, 0);
    for (size_t i = 0; i < whole.size(); ++i) {
        uint32_t pixel = whole[i] | 0xFF000000u;
        differing += pixel != (composed[i] | 0xFF000000u);
        if (pixel == kBlue) continue;
        // colour = coverage × alpha × font colour + (1 − coverage × alpha) × blue
        int r = Channel(pixel, 16), g = Channel(pixel, 8), b = Channel(pixel, 0);
        double k = r / double(red);  // every case's colour has red
        EXPECT_NEAR(g, k * green, 2) << i;
        EXPECT_NEAR(b, k * blue + (1 - k) * 255, 2) << i;
        EXPECT_LE(k, alpha / 255.0 + 0.01);
        full += std::abs(r - red * alpha / 255) <= 1 && std::abs(g - green * alpha / 255) <= 1;
    }
    EXPECT_EQ(differing, 0) << "the text is its characters and nothing else";
    EXPECT_GT(full, c.height) << "fully covered pixels carry the font's colour";
    fonts.Release(&id);
}

INSTANTIATE_TEST_SUITE_P(Fonts, TextInkTest,
                         ::testing::Values(InkCase{"yellow16", 16, 0xFFFFFF00}, InkCase{"white32", 32, 0xFFFFFFFF},
                                           InkCase{"half_orange24", 24, 0x80FF8000}),
                         [](const auto& info) { return std::string(info.param.name); });

// One scene of text and DX sprites, drawn the same way every time.
std::vector<uint32_t> DrawScene(CResourceID& sprite, CResourceID& font) {
    return text_test::DrawFrame([&] {
        g_D3D.m_DXSpriteManager.Begin();
        g_D3D.m_DXSpriteManager.Draw(sprite.Get(), 300, 250, 0.5f);
        g_D3D.m_DXSpriteManager.End();
        g_D3D.m_Font.DrawText(font.Get(), 40, 40, "スコア %d\n二行目", 123);
        g_D3D.m_Font.DrawText(0, 40, 520, "既定のフォント");
        if (g_D3D.m_Font.Begin()) g_D3D.m_Font.End();
    });
}

TEST_F(ScreenTest, TextAndSpritesSurviveDeviceLossAndTheFullscreenSwitch) {
    CResourceID sprite, font;
    ASSERT_TRUE(g_D3D.m_DXSpriteManager.Create(&sprite, "picture.bmp", 0));
    g_D3D.m_DXSpriteManager.SetRotation(sprite.Get(), 30, 0, 0);
    g_D3D.m_DXSpriteManager.SetScale(sprite.Get(), 1.5f, 1.5f, 64, 64);
    ASSERT_TRUE(g_D3D.m_Font.Create(&font, 28, 0, true, false, SHIFTJIS_CHARSET));
    g_D3D.m_Font.SetColor(font.Get(), 0xFFFFFFFF);
    g_D3D.m_Font.SetColor(0, 0xFF00FF00);
    std::vector<uint32_t> before = DrawScene(sprite, font);
    ASSERT_FALSE(before.empty());

    // The device is lost at the next present; the check resets it when it may.
    testing_api::ForceDeviceLost(2);
    int resets = testing_api::GetResetInfo().count;
    EXPECT_TRUE(DrawScene(sprite, font).empty()) << "the present failed";
    int checks = 0;
    while (!g_D3D.CheckDevice() && checks < 10) ++checks;
    EXPECT_EQ(checks, 2) << "two checks while lost, the third resets";
    EXPECT_EQ(testing_api::GetResetInfo().count, resets + 1);
    EXPECT_EQ(DrawScene(sprite, font), before);

    // Fullscreen and back, by reset, as the window does it.
    g_D3D.SetWindowMode(false);
    ASSERT_TRUE(g_D3D.Reset());
    EXPECT_FALSE(testing_api::GetResetInfo().windowed);
    EXPECT_EQ(DrawScene(sprite, font), before);
    g_D3D.SetWindowMode(true);
    ASSERT_TRUE(g_D3D.Reset());
    EXPECT_EQ(DrawScene(sprite, font), before);
    EXPECT_TRUE(text_test::NewLogEntries().empty());
    EXPECT_TRUE(Boxes().empty());
    g_D3D.m_DXSpriteManager.Release(&sprite);
    g_D3D.m_Font.Release(&font);
}

// The frame loop's empty font batch changes no pixel and leaves the states.
TEST_F(ScreenTest, EmptyFontBatchLeavesTheFrameAlone) {
    CResourceID hand;
    ASSERT_TRUE(g_D3D.m_SpriteManager.Create(&hand, "picture.bmp", 0));
    IDirect3DDevice9* device = g_D3D.GetDevice();
    DWORD blend = 7;
    std::vector<uint32_t> plain = text_test::DrawFrame([&] { g_D3D.m_SpriteManager.Draw(hand.Get(), 10, 10, 0); });
    std::vector<uint32_t> batched = text_test::DrawFrame([&] {
        g_D3D.m_SpriteManager.Draw(hand.Get(), 10, 10, 0);
        ASSERT_TRUE(g_D3D.m_Font.Begin());
        g_D3D.m_Font.End();
        device->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
    });
    EXPECT_EQ(plain, batched);
    EXPECT_EQ(blend, DWORD(FALSE)) << "as the sprite manager left it";
    g_D3D.m_SpriteManager.Release(&hand);
}

}  // namespace
