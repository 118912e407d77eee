// The D3DX font object against a recording device with memory textures: the
// typeface found for a description, the layout of Shift-JIS text, the glyph
// quads and the glyph atlas behind them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include <d3dx9.h>
#include <testing/failpoints.h>

#include "recording_device.h"

namespace {

// The struct is zeroed before filling, so the unset fields and the tail of FaceName are zero,
// which lets the byte-wise comparison with GetDescA in CreationChecksItsArgumentsAndFailPoint
// succeed.
D3DXFONT_DESCA Description(int height, UINT width = 0, UINT weight = FW_NORMAL, BOOL italic = FALSE,
                           BYTE quality = ANTIALIASED_QUALITY, BYTE charSet = SHIFTJIS_CHARSET) {
    D3DXFONT_DESCA desc = {};
    desc.Height = height;
    desc.Width = width;
    desc.Weight = weight;
    desc.Italic = italic;
    desc.CharSet = charSet;
    desc.Quality = quality;
    std::strcpy(desc.FaceName, "FontNumber0");
    return desc;
}

// One recording device per test; fonts from MakeFont are kept in m_Fonts so TearDown can release
// them, and fail points are disarmed so an armed point cannot carry into the next test.
class FontObjectTest : public ::testing::Test {
protected:
    void TearDown() override {
        // TearDown runs before the members are destroyed, so every font is released while m_Device
        // still exists.
        for (ID3DXFont* font : m_Fonts) font->Release();
        testing_api::DisarmFailPoints();
    }
    ID3DXFont* MakeFont(const D3DXFONT_DESCA& desc) {
        ID3DXFont* font = nullptr;
        // EXPECT rather than ASSERT because ASSERT cannot return a value; a failed creation
        // returns nullptr, which the callers check.
        EXPECT_EQ(D3DXCreateFontIndirectA(&m_Device, &desc, &font), D3D_OK);
        if (font) m_Fonts.push_back(font);
        return font;
    }
    // The size of the text's box as DT_CALCRECT measures it.
    RECT Measure(ID3DXFont* font, const char* text, DWORD format = 0) {
        // A non-zero origin of 10,20 is subtracted again below, so the result holds only the width
        // and height and never the position.
        RECT rect = {10, 20, 10, 20};
        font->DrawTextA(nullptr, text, -1, &rect, format | DT_CALCRECT, 0xFF000000);
        return RECT{0, 0, rect.right - rect.left, rect.bottom - rect.top};
    }

    RecordingDevice m_Device;
    std::vector<ID3DXFont*> m_Fonts;
};

// One glyph quad as it reached the device.
struct GlyphQuad {
    int left, top, right, bottom;          // pixels covered
    int texLeft, texTop;                   // texel of the top-left pixel
    // The texture the quad's draw used; texels are read from it to check coverage.
    MemoryTexture* atlas;
    D3DCOLOR color;
};

std::vector<GlyphQuad> Quads(const RecordingDevice& device) {
    std::vector<GlyphQuad> quads;
    for (const RecordedDraw& draw : device.m_Draws) {
        // Casts through IDirect3DTexture9 to the recording device's MemoryTexture so that texels
        // and the level size can be read.
        auto* atlas = static_cast<MemoryTexture*>(static_cast<IDirect3DTexture9*>(draw.texture));
        D3DSURFACE_DESC desc;
        atlas->GetLevelDesc(0, &desc);
        // Each glyph is a group of four vertices; the condition v + 3 < size leaves out a trailing
        // group of fewer than four.
        for (size_t v = 0; v + 3 < draw.vertices.size(); v += 4) {
            const RecordedVertex& a = draw.vertices[v];      // top-left
            const RecordedVertex& c = draw.vertices[v + 2];  // bottom-right
            // Adding 0.5 before truncating rounds non-negative positions to the nearest pixel,
            // e.g. 99.6 becomes 100; u and v are scaled by the atlas size, so u = 0.25 on a
            // 256-texel-wide atlas gives texel 64.
            quads.push_back(GlyphQuad{int(a.x + 0.5f), int(a.y + 0.5f), int(c.x + 0.5f), int(c.y + 0.5f),
                                      int(std::lround(a.u * desc.Width)), int(std::lround(a.v * desc.Height)),
                                      atlas, a.diffuse});
        }
    }
    return quads;
}

// Null device or null description give D3DERR_INVALIDCALL; an armed fail point fails the next
// creation, leaves the output null and takes no device reference, while a made font holds exactly
// one.
TEST_F(FontObjectTest, CreationChecksItsArgumentsAndFailPoint) {
    D3DXFONT_DESCA desc = Description(16);
    ID3DXFont* font = nullptr;
    EXPECT_EQ(D3DXCreateFontIndirectA(nullptr, &desc, &font), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateFontIndirectA(&m_Device, nullptr, &font), D3DERR_INVALIDCALL);
    testing_api::ArmFailPoint("D3DXCreateFontIndirectA", E_OUTOFMEMORY, 1);
    EXPECT_EQ(D3DXCreateFontIndirectA(&m_Device, &desc, &font), E_OUTOFMEMORY);
    EXPECT_EQ(font, nullptr);
    EXPECT_EQ(m_Device.Refs(), 1u);
    font = MakeFont(desc);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(m_Device.Refs(), 2u);
    D3DXFONT_DESCA back;
    ASSERT_EQ(font->GetDescA(&back), D3D_OK);
    // Comparing every byte shows that GetDescA returns the description exactly as given, zeroed
    // padding included.
    EXPECT_EQ(std::memcmp(&back, &desc, sizeof(desc)), 0);
}

// A face name that names no typeface falls back by character set; a positive
// height is the cell height, a negative one the character height.
TEST_F(FontObjectTest, HeightsFollowTheDescription) {
    ID3DXFont* cell16 = MakeFont(Description(16));
    ID3DXFont* cell32 = MakeFont(Description(32));
    ID3DXFont* char16 = MakeFont(Description(-16));
    ASSERT_TRUE(cell16 && cell32 && char16);
    const char* text = "スコア 123";
    EXPECT_EQ(Measure(cell16, text).bottom, 16);
    EXPECT_EQ(Measure(cell32, text).bottom, 32);
    EXPECT_GT(Measure(char16, text).bottom, 16) << "the cell of a 16-pixel character is taller than 16";
    // 16 * 4 = 64 is a lower bound that any seven glyphs of a 16-pixel cell exceed.
    EXPECT_GT(Measure(cell16, text).right, 16 * 4) << "six full-width and half-width characters";
    // Advances are whole pixels each: allow one pixel of rounding per character.
    EXPECT_NEAR(Measure(cell32, text).right, 2 * Measure(cell16, text).right, 6);
}

// lines is the expected number of text lines; DrawTextA's result is checked against 16 pixels per
// line.
struct LayoutCase {
    const char* name;
    const char* text;
    DWORD format;
    int lines;
};

class FontLayoutTest : public FontObjectTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(FontLayoutTest, ReturnsTheHeightOfTheLines) {
    ID3DXFont* font = MakeFont(Description(16));
    ASSERT_NE(font, nullptr);
    RECT rect = {0, 0, 0, 0};
    // A zero rectangle with DT_NOCLIP keeps the text from being clipped away; the returned height
    // counts lines, so a trailing break adds one, CR alone breaks a line, CRLF counts once and
    // DT_SINGLELINE ignores breaks.
    EXPECT_EQ(font->DrawTextA(nullptr, GetParam().text, -1, &rect, GetParam().format | DT_NOCLIP, 0xFFFFFFFF),
              16 * GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Lines, FontLayoutTest,
                         ::testing::Values(LayoutCase{"one", "AB", 0, 1}, LayoutCase{"lf", "A\nB", 0, 2},
                                           LayoutCase{"crlf", "A\r\nB", 0, 2}, LayoutCase{"cr", "A\rB", 0, 2},
                                           LayoutCase{"trailing_break", "A\n", 0, 2},
                                           LayoutCase{"three", "一\n二\n三", 0, 3},
                                           LayoutCase{"single_line", "A\nB", DT_SINGLELINE, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each inked glyph is one quad at whole pixels, 1:1 with atlas texels that
// hold ink, framed by texels without any: ink stays inside the glyph's box.
TEST_F(FontObjectTest, DrawsOneQuadPerInkedGlyphFromTheAtlas) {
    ID3DXFont* font = MakeFont(Description(16));
    ASSERT_NE(font, nullptr);
    // Only the origin matters: with DT_NOCLIP the zero right and bottom edges do not clip.
    RECT rect = {100, 40, 0, 0};
    EXPECT_EQ(font->DrawTextA(nullptr, "スコア 123", -1, &rect, DT_NOCLIP, 0xC0112233), 16);
    RECT box = Measure(font, "スコア 123");
    std::vector<GlyphQuad> quads = Quads(m_Device);
    // The text is seven characters, so one of them yields no quad.
    ASSERT_EQ(quads.size(), 6u) << "the space has no ink";
    // All glyphs share one atlas texture.
    EXPECT_EQ(m_Device.m_nTexturesCreated, 1);
    for (const GlyphQuad& q : quads) {
        SCOPED_TRACE(q.left);
        EXPECT_EQ(q.color, 0xC0112233u);
        EXPECT_GE(q.left, 100);
        EXPECT_LE(q.right, 100 + box.right);
        EXPECT_GE(q.top, 40);
        EXPECT_LE(q.bottom, 40 + 16);
        bool ink = false;
        // x and y run from -1 to the quad's size inclusive, so the ring of texels one step outside
        // the quad is checked for zero alpha while the inside only has to hold some ink.
        for (int y = -1; y <= q.bottom - q.top; ++y) {
            for (int x = -1; x <= q.right - q.left; ++x) {
                // The top byte of each texel is its alpha, the glyph coverage.
                uint32_t alpha = q.atlas->Texel(q.texLeft + x, q.texTop + y) >> 24;
                bool inside = x >= 0 && y >= 0 && x < q.right - q.left && y < q.bottom - q.top;
                if (inside) ink |= alpha != 0;
                else EXPECT_EQ(alpha, 0u) << "texel outside the glyph at " << x << "," << y;
            }
        }
        EXPECT_TRUE(ink);
    }
    // Glyphs are kept: the same text again makes no new texture.
    m_Device.m_Draws.clear();
    // A different colour, same text: any new texture would mean the glyphs were rasterised again.
    font->DrawTextA(nullptr, "スコア 123", -1, &rect, DT_NOCLIP, 0xFF000000);
    EXPECT_EQ(Quads(m_Device).size(), 6u);
    EXPECT_EQ(m_Device.m_nTexturesCreated, 1);
}

// Antialiased quality gives grey levels, any other quality one bit per pixel.
TEST_F(FontObjectTest, QualityChoosesGreyOrMonoCoverage) {
    for (BYTE quality : {BYTE(ANTIALIASED_QUALITY), BYTE(NONANTIALIASED_QUALITY)}) {
        SCOPED_TRACE(int(quality));
        // A fresh device in each pass keeps the first quality's draws out of the second's quads;
        // the font is released here because it bypasses MakeFont.
        RecordingDevice device;
        D3DXFONT_DESCA desc = Description(24, 0, FW_NORMAL, FALSE, quality);
        ID3DXFont* font = nullptr;
        ASSERT_EQ(D3DXCreateFontIndirectA(&device, &desc, &font), D3D_OK);
        RECT rect = {0, 0, 0, 0};
        font->DrawTextA(nullptr, "あ", -1, &rect, DT_NOCLIP, 0xFFFFFFFF);
        std::vector<GlyphQuad> quads = Quads(device);
        ASSERT_EQ(quads.size(), 1u);
        int grey = 0;
        const GlyphQuad& q = quads[0];
        for (int y = 0; y < q.bottom - q.top; ++y)
            for (int x = 0; x < q.right - q.left; ++x) {
                uint32_t alpha = q.atlas->Texel(q.texLeft + x, q.texTop + y) >> 24;
                // Counts texels of partial coverage; one-bit coverage yields only 0 or 255, so its
                // count stays zero.
                grey += alpha != 0 && alpha != 255;
            }
        if (quality == ANTIALIASED_QUALITY) EXPECT_GT(grey, 0);
        else EXPECT_EQ(grey, 0);
        font->Release();
    }
}

// Bold and a narrow width change the advance; italic leans the glyphs.
TEST_F(FontObjectTest, WeightAndWidthChangeTheText) {
    ID3DXFont* regular = MakeFont(Description(20));
    ID3DXFont* bold = MakeFont(Description(20, 0, FW_BOLD));
    ID3DXFont* narrow = MakeFont(Description(20, 5));
    ASSERT_TRUE(regular && bold && narrow);
    EXPECT_GT(Measure(bold, "ABCDEF").right, Measure(regular, "ABCDEF").right);
    EXPECT_LT(Measure(narrow, "ABCDEF").right, Measure(regular, "ABCDEF").right);
    // Six characters at a width of 5 give about 30 pixels, with one pixel of rounding allowed per
    // character.
    EXPECT_NEAR(Measure(narrow, "ABCDEF").right, 6 * 5, 6);
}

// How far the ink of a single glyph's top rows lies right of its bottom rows.
double Lean(const GlyphQuad& q) {
    int height = q.bottom - q.top, width = q.right - q.left;
    // Alpha-weighted mean column over rows [from, to): the horizontal centre of the ink in that
    // band.
    auto centre = [&](int from, int to) {
        double sum = 0, weight = 0;
        for (int y = from; y < to; ++y)
            for (int x = 0; x < width; ++x) {
                double alpha = q.atlas->Texel(q.texLeft + x, q.texTop + y) >> 24;
                sum += alpha * x;
                weight += alpha;
            }
        // A band without ink gives 0 instead of dividing by zero.
        return weight ? sum / weight : 0.0;
    };
    // For a 40-pixel-tall quad this compares rows 0 to 9 with rows 30 to 39; a positive result
    // means the top ink lies further right.
    return centre(0, height / 4) - centre(height - height / 4, height);
}

TEST_F(FontObjectTest, ItalicLeansTheGlyphs) {
    // Indexed by the BOOL itself: FALSE fills lean[0], TRUE lean[1].
    double lean[2];
    for (BOOL italic : {FALSE, TRUE}) {
        RecordingDevice device;
        D3DXFONT_DESCA desc = Description(40, 0, FW_NORMAL, italic);
        ID3DXFont* font = nullptr;
        ASSERT_EQ(D3DXCreateFontIndirectA(&device, &desc, &font), D3D_OK);
        RECT rect = {0, 0, 0, 0};
        // A vertical bar puts the ink centres of upright top and bottom rows in the same column,
        // so any lean shows as a difference.
        font->DrawTextA(nullptr, "|", -1, &rect, DT_NOCLIP, 0xFFFFFFFF);
        std::vector<GlyphQuad> quads = Quads(device);
        ASSERT_EQ(quads.size(), 1u);
        lean[italic] = Lean(quads[0]);
        font->Release();
    }
    EXPECT_NEAR(lean[0], 0.0, 0.5) << "an upright bar";
    EXPECT_GT(lean[1], 3.0) << "a leaning bar";
}

TEST_F(FontObjectTest, ClipsToTheRectangleUnlessToldNotTo) {
    ID3DXFont* font = MakeFont(Description(16));
    ASSERT_NE(font, nullptr);
    RECT point = {50, 50, 0, 0};
    // Without DT_NOCLIP a zero-size rectangle still reports the line height of 16 but produces no
    // quads.
    EXPECT_EQ(font->DrawTextA(nullptr, "ABC", -1, &point, 0, 0xFFFFFFFF), 16);
    EXPECT_TRUE(Quads(m_Device).empty()) << "an empty rectangle shows nothing when clipping";
    // A 10 by 8 pixel box; each produced quad must lie within it.
    RECT narrow = {50, 50, 60, 58};
    font->DrawTextA(nullptr, "ABC", -1, &narrow, 0, 0xFFFFFFFF);
    std::vector<GlyphQuad> quads = Quads(m_Device);
    ASSERT_FALSE(quads.empty());
    for (const GlyphQuad& q : quads) {
        EXPECT_GE(q.left, 50);
        EXPECT_LE(q.right, 60);
        EXPECT_GE(q.top, 50);
        EXPECT_LE(q.bottom, 58);
    }
}

// Count limits the bytes; a lead byte cut off shows one default character.
TEST_F(FontObjectTest, CountAndBrokenShiftJis) {
    ID3DXFont* font = MakeFont(Description(16));
    ASSERT_NE(font, nullptr);
    RECT rect = {0, 0, 0, 0};
    // A count of 0 and an empty string both report height 0 and send nothing to the device.
    EXPECT_EQ(font->DrawTextA(nullptr, "ABC", 0, &rect, DT_NOCLIP, 0xFFFFFFFF), 0);
    EXPECT_EQ(font->DrawTextA(nullptr, "", -1, &rect, DT_NOCLIP, 0xFFFFFFFF), 0);
    EXPECT_TRUE(m_Device.m_Draws.empty());
    // A count of 2 draws only "AB": two quads.
    EXPECT_EQ(font->DrawTextA(nullptr, "ABC", 2, &rect, DT_NOCLIP, 0xFFFFFFFF), 16);
    EXPECT_EQ(Quads(m_Device).size(), 2u);
    m_Device.m_Draws.clear();
    const char broken[] = {'A', '\x83', 0};  // a lead byte with no trail byte
    EXPECT_EQ(font->DrawTextA(nullptr, broken, -1, &rect, DT_NOCLIP, 0xFFFFFFFF), 16);
    // Two quads: one for 'A' and one default character for the lone lead byte.
    EXPECT_EQ(Quads(m_Device).size(), 2u);
}

// With a sprite of the caller's, glyphs join its batch and its transform.
TEST_F(FontObjectTest, DrawsThroughTheCallersSprite) {
    ID3DXFont* font = MakeFont(Description(16));
    ID3DXSprite* sprite = nullptr;
    ASSERT_EQ(D3DXCreateSprite(&m_Device, &sprite), D3D_OK);
    RECT rect = {0, 0, 0, 0};
    // Given a sprite whose batch is not open, DrawTextA returns 0 and draws nothing.
    EXPECT_EQ(font->DrawTextA(sprite, "AB", -1, &rect, DT_NOCLIP, 0xFFFFFFFF), 0) << "no batch is open";
    ASSERT_EQ(sprite->Begin(D3DXSPRITE_ALPHABLEND), D3D_OK);
    D3DXMATRIX shift;
    D3DXMatrixTranslation(&shift, 300, 0, 0);
    sprite->SetTransform(&shift);
    // The sprite's 300-pixel translation applies to the glyphs even though the rectangle starts at
    // 0.
    EXPECT_EQ(font->DrawTextA(sprite, "AB", -1, &rect, DT_NOCLIP, 0xFFFFFFFF), 16);
    // Glyphs wait in the sprite's batch; nothing reaches the device before End.
    EXPECT_TRUE(m_Device.m_Draws.empty()) << "drawn when the caller's batch ends";
    ASSERT_EQ(sprite->End(), D3D_OK);
    std::vector<GlyphQuad> quads = Quads(m_Device);
    ASSERT_EQ(quads.size(), 2u);
    for (const GlyphQuad& q : quads) EXPECT_GE(q.left, 300);
    sprite->Release();
}

TEST_F(FontObjectTest, NoticesKeepTheGlyphsAndHonourFailPoints) {
    ID3DXFont* font = MakeFont(Description(16));
    ASSERT_NE(font, nullptr);
    RECT rect = {0, 0, 0, 0};
    font->DrawTextA(nullptr, "AB", -1, &rect, DT_NOCLIP, 0xFFFFFFFF);
    // Lost and reset notices succeed with nothing armed; the later redraw shows the glyph cache
    // survived them.
    ASSERT_EQ(font->OnLostDevice(), D3D_OK);
    ASSERT_EQ(font->OnResetDevice(), D3D_OK);
    m_Device.m_Draws.clear();
    EXPECT_EQ(font->DrawTextA(nullptr, "AB", -1, &rect, DT_NOCLIP, 0xFFFFFFFF), 16);
    EXPECT_EQ(Quads(m_Device).size(), 2u);
    EXPECT_EQ(m_Device.m_nTexturesCreated, 1) << "the atlas is managed and outlives a reset";

    // Each point is armed for a single failure, so each call below returns its armed code;
    // DrawTextA returns the HRESULT cast to INT where a height would be.
    testing_api::ArmFailPoint("OnLostDevice.Font", D3DERR_DEVICELOST, 1);
    testing_api::ArmFailPoint("OnResetDevice.Font", E_OUTOFMEMORY, 1);
    testing_api::ArmFailPoint("DrawTextA", D3DERR_INVALIDCALL, 1);
    EXPECT_EQ(font->OnLostDevice(), D3DERR_DEVICELOST);
    EXPECT_EQ(font->OnResetDevice(), E_OUTOFMEMORY);
    EXPECT_EQ(font->DrawTextA(nullptr, "AB", -1, &rect, DT_NOCLIP, 0xFFFFFFFF), INT(D3DERR_INVALIDCALL));
}

}  // namespace
