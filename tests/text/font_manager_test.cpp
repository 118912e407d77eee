// CFont on the real device: the default font, formatting and its limits,
// colours, the sprite batch, the device notices, and every failure row.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "CD3D.h"
#include "graphics_fixture.h"
#include "testing/failpoints.h"

namespace {

using text_test::Box;

// Fixture that gives each test a fresh CFont on the one device that GraphicsTest keeps for the
// whole process; its SetUp has already read the error log to its end and started capturing message
// boxes, so NewLogEntries and Boxes report only what the test itself causes.
class FontManagerTest : public text_test::GraphicsTest {
protected:
    // Default-constructed for each test and never initialised here; tests that need font 0 or the
    // sprite call Init themselves, which is what lets NoticesBeforeInitSucceed see the empty
    // state.
    CFont m_Font;
};

// The pixels that differ from the clear colour.
int InkedPixels(const std::vector<uint32_t>& frame, uint32_t background = 0xFF0000FF) {
    int count = 0;
    // OR-ing in 0xFF000000 forces full alpha before the comparison, so a pixel that differs from
    // background only in its alpha byte still counts as background, e.g. 0x000000FF becomes
    // 0xFF0000FF and equals the default.
    for (uint32_t pixel : frame) count += (pixel | 0xFF000000u) != background;
    return count;
}

// With no fonts and no sprite the device notices have nothing to call and report success; Begin
// refuses, yet End is still callable, and none of these steps writes a log entry or shows a box.
TEST_F(FontManagerTest, NoticesBeforeInitSucceed) {
    EXPECT_TRUE(m_Font.OnLostDevice());
    EXPECT_TRUE(m_Font.OnResetDevice());
    EXPECT_FALSE(m_Font.Begin()) << "no batch without a sprite object";
    m_Font.End();
    EXPECT_TRUE(text_test::NewLogEntries().empty());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(FontManagerTest, InitMakesFontZeroAndTheSpriteBatch) {
    ASSERT_TRUE(m_Font.Init());
    CFontData* data = m_Font.Get(0);
    ASSERT_NE(data, nullptr);
    D3DXFONT_DESCA desc;
    ASSERT_EQ(data->m_pFont->GetDescA(&desc), D3D_OK);
    // The face name is built from the slot number: font 0 here and, below, font 1 as
    // "FontNumber1".
    EXPECT_STREQ(desc.FaceName, "FontNumber0");
    EXPECT_EQ(desc.Height, 16);
    EXPECT_EQ(desc.Width, 0u);
    EXPECT_EQ(desc.Weight, 400u);
    EXPECT_EQ(desc.Italic, FALSE);
    EXPECT_EQ(desc.CharSet, 128);
    EXPECT_EQ(desc.Quality, 4);
    EXPECT_EQ(desc.MipLevels, 0u);
    const char zeros[32] = {};
    // "FontNumber0" and its terminator fill bytes 0 to 11, so comparing 20 bytes from offset 12
    // covers the rest of the 32-byte face name.
    EXPECT_EQ(std::memcmp(desc.FaceName + 12, zeros, 20), 0) << "the rest of the name is zero";
    // A new font draws in opaque black.
    EXPECT_EQ(data->m_Color, D3DXCOLOR(0, 0, 0, 1));

    // The sprite batch is opened inside a scene and closed before EndScene, the order every draw
    // in these tests keeps.
    ASSERT_TRUE(g_D3D.BeginScene());
    EXPECT_TRUE(m_Font.Begin());
    m_Font.End();
    g_D3D.GetDevice()->EndScene();

    CResourceID bold;
    // Height 24, width 10, bold and italic; Init has taken slot 0, so the new font must land in
    // slot 1, and its description confirms each argument.
    ASSERT_TRUE(m_Font.Create(&bold, 24, 10, true, true, SHIFTJIS_CHARSET));
    ASSERT_EQ(bold.Get(), 1);
    ASSERT_EQ(m_Font.Get(1)->m_pFont->GetDescA(&desc), D3D_OK);
    EXPECT_STREQ(desc.FaceName, "FontNumber1");
    EXPECT_EQ(desc.Weight, 700u);
    EXPECT_EQ(desc.Italic, TRUE);
    EXPECT_EQ(desc.Width, 10u);
}

TEST_F(FontManagerTest, ColourRoundTripsThroughFloats) {
    ASSERT_TRUE(m_Font.Init());
    // 0x80FF4020 read as ARGB gives alpha 0x80 = 128, red 0xFF, green 0x40 = 64 and blue 0x20 =
    // 32, each divided by 255; converting back with DWORD() must reproduce the same value.
    ASSERT_TRUE(m_Font.SetColor(0, 0x80FF4020));
    const D3DXCOLOR& color = m_Font.Get(0)->m_Color;
    EXPECT_FLOAT_EQ(color.a, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(color.r, 1.0f);
    EXPECT_FLOAT_EQ(color.g, 64.0f / 255.0f);
    EXPECT_FLOAT_EQ(color.b, 32.0f / 255.0f);
    EXPECT_EQ(DWORD(color), 0x80FF4020u);
}

TEST_F(FontManagerTest, InvalidIdentifiersAreRefused) {
    ASSERT_TRUE(m_Font.Init());
    // -1 lies below every slot, 1 is empty because only Init has created a font, and 99 lies far
    // past the end.
    for (int id : {-1, 1, 99}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(m_Font.SetColor(id, 0xFFFFFFFF));
        EXPECT_FALSE(m_Font.DrawText(id, 0, 0, "ABC"));
        EXPECT_EQ(m_Font.Get(id), nullptr);
    }
    CResourceID none(5);
    // Releasing an unknown identifier fails and leaves the identifier as it was, still 5.
    EXPECT_FALSE(m_Font.Release(&none));
    EXPECT_EQ(none.Get(), 5);
}

TEST_F(FontManagerTest, EmptyTextDrawsNothing) {
    ASSERT_TRUE(m_Font.Init());
    m_Font.SetColor(0, 0xFFFFFFFF);
    bool result = false;
    // DrawFrame returns an empty vector when nothing was presented, so the ASSERT below separates
    // a missing frame from a frame without ink.
    std::vector<uint32_t> frame = text_test::DrawFrame([&] { result = m_Font.DrawText(0, 10, 10, "%s", ""); });
    ASSERT_FALSE(frame.empty());
    EXPECT_TRUE(result);
    EXPECT_EQ(InkedPixels(frame), 0);
    // The same format with one character must ink pixels, so the zero count above comes from the
    // empty text and not from text drawn off-screen or in the clear colour.
    frame = text_test::DrawFrame([&] { result = m_Font.DrawText(0, 10, 10, "%s", "A"); });
    EXPECT_TRUE(result);
    EXPECT_GT(InkedPixels(frame), 0) << "the same call with a character does draw";
}

// A 600-character text shows its first 511 characters: the 512th would be
// the first visible one here.
TEST_F(FontManagerTest, LongTextIsCutAt511Characters) {
    ASSERT_TRUE(m_Font.Init());
    m_Font.SetColor(0, 0xFFFFFFFF);
    ID3DXFont* font = m_Font.Get(0)->m_pFont;
    std::string text(600, 'W');
    // Even indexes get a space and odd ones a line break, so indexes 1 to 503 give 252 breaks; the
    // 'W's start at index 505, putting six of them inside the first 511 characters.
    for (int i = 0; i < 505; ++i) text[i] = i % 2 ? '\n' : ' ';
    // 505 characters of line breaks take 252 lines; start high so the rest shows.
    int y = 100 - 252 * 16;
    // Draws straight through the ID3DXFont with an explicit character count, bypassing CFont, to
    // produce the expected frame for exactly that many characters.
    auto reference = [&](int count) {
        return text_test::DrawFrame([&] {
            RECT rect = {10, y, 0, 0};
            font->DrawTextA(nullptr, text.c_str(), count, &rect, DT_NOCLIP, 0xFFFFFFFF);
        });
    };
    std::vector<uint32_t> cut = reference(511), longer = reference(512);
    // Were both reference frames equal, a match with the 511-character frame could not tell a cut
    // text from an uncut one.
    ASSERT_NE(cut, longer) << "the 512th character is visible";
    bool result = false;
    std::vector<uint32_t> frame = text_test::DrawFrame([&] { result = m_Font.DrawText(0, 10, y, "%s", text.c_str()); });
    EXPECT_TRUE(result);
    EXPECT_EQ(frame, cut);
}

// Every failure row: the fail point armed, the operation, its log entries and boxes.
struct FailureCase {
    // Used by the name generator as the suffix of each instantiated test.
    const char* name;
    bool init;  // run Init (and make a second font) before arming
    std::vector<std::pair<const char*, int>> failPoints;  // name, calls to let pass first
    // The HRESULT returned by every armed point in this row; S_OK for the row that arms none.
    HRESULT code;
    std::function<bool(CFont&)> action;  // expected to return false
    // Expected entries in order, each the text after its time stamp, with continuation lines kept.
    std::vector<std::string> log;
    // Expected caption and text of each captured message box, in order.
    std::vector<Box> boxes;
};

// Inherits FontManagerTest, so each row starts with its own CFont, a drained log and an empty list
// of boxes.
class FontFailureTest : public FontManagerTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FontFailureTest, LogsAndShowsWhatTheRowSays) {
    const FailureCase& row = GetParam();
    // The extra font gives notices two fonts to walk, which the lost_font row needs to let the
    // first pass and fail the second.
    if (row.init) {
        ASSERT_TRUE(m_Font.Init());
        CResourceID second;
        ASSERT_TRUE(m_Font.Create(&second, 20, 0, false, false, SHIFTJIS_CHARSET));
    }
    // Each point fails with the row's code after letting its skip count of calls pass; nothing is
    // armed until setup has finished, so Init and Create above cannot trip it.
    for (const auto& [point, skip] : row.failPoints) testing_api::ArmFailPoint(point, row.code, 1, skip);
    // A scene is open for every row, so draw rows reach DrawTextA and setup rows run under the
    // same conditions.
    ASSERT_TRUE(g_D3D.BeginScene());
    EXPECT_FALSE(row.action(m_Font));
    g_D3D.GetDevice()->EndScene();
    // The whole list is compared, so an extra entry, a missing entry or a different order all fail
    // the row.
    EXPECT_EQ(text_test::NewLogEntries(), row.log);
    EXPECT_EQ(Boxes(), row.boxes);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FontFailureTest,
    ::testing::Values(
        FailureCase{"init_font", false, {{"D3DXCreateFontIndirectA", 0}}, E_OUTOFMEMORY,
                    [](CFont& f) { return f.Init(); },
                    {"CFont::Create() : D3DXCreateFontIndirect()\n\t\tE_OUTOFMEMORY", "CFont::Init() : Create()"},
                    {{"エラー", "フォントの作成に失敗しました"}}},
        FailureCase{"init_sprite", false, {{"D3DXCreateSprite", 0}}, E_OUTOFMEMORY,
                    [](CFont& f) { return f.Init(); },
                    {"CFont::Init() : D3DXCreateSprite()\n\t\tE_OUTOFMEMORY"},
                    {{"エラー", "スプライトの初期化に失敗しました"}}},
        FailureCase{"create", true, {{"D3DXCreateFontIndirectA", 0}}, D3DERR_NOTAVAILABLE,
                    [](CFont& f) {
                        // Init made slot 0 and the row's setup slot 1, so a failed Create must
                        // leave no font in slot 2.
                        CResourceID id;
                        bool made = f.Create(&id, 12, 0, false, false, SHIFTJIS_CHARSET);
                        // True on any sign of partial success: Create reporting success, the
                        // identifier changed from -1, or something stored in slot 2.
                        return made || id.Get() != -1 || f.Get(2) != nullptr;
                    },
                    {"CFont::Create() : D3DXCreateFontIndirect()\n\t\tD3DERR_NOTAVAILABLE"},
                    {{"エラー", "フォントの作成に失敗しました"}}},
        // The second font fails: the first has had its notice, the sprite gets none.
        FailureCase{"lost_font", true, {{"OnLostDevice.Font", 1}, {"OnLostDevice.Sprite", 0}}, D3DERR_DEVICELOST,
                    [](CFont& f) { return f.OnLostDevice(); },
                    {"CFont::OnLostDevice() : OnLostDevice()\n\t\tD3DERR_DEVICELOST"},
                    {{"エラー", "フォント・デバイスの消失に失敗しました"}}},
        FailureCase{"lost_sprite", true, {{"OnLostDevice.Sprite", 0}}, D3DERR_DEVICELOST,
                    [](CFont& f) { return f.OnLostDevice(); },
                    {"CFont::OnLostDevice() : OnLostDevice()\n\t\tD3DERR_DEVICELOST"},
                    {{"エラー", "スプライト・デバイスの消失に失敗しました"}}},
        FailureCase{"reset_font", true, {{"OnResetDevice.Font", 0}, {"OnResetDevice.Sprite", 0}}, E_OUTOFMEMORY,
                    [](CFont& f) { return f.OnResetDevice(); },
                    {"CFont::OnResetDevice() : pFont->OnResetDevice()\n\t\tE_OUTOFMEMORY"},
                    {{"エラー", "フォント・デバイスの復元に失敗しました"}}},
        FailureCase{"reset_sprite", true, {{"OnResetDevice.Sprite", 0}}, E_OUTOFMEMORY,
                    [](CFont& f) { return f.OnResetDevice(); },
                    {"CFont::OnResetDevice() : m_pSprite->OnResetDevice()\n\t\tE_OUTOFMEMORY"},
                    {{"エラー", "スプライト・デバイスの復元に失敗しました"}}},
        FailureCase{"draw", true, {{"DrawTextA", 0}}, D3DERR_INVALIDCALL,
                    [](CFont& f) { return f.DrawText(0, 0, 0, "スコア %d", 123); },
                    {"CFont::DrawText() : DrawText()\n\t\tD3DERR_INVALIDCALL"}, {}},
        // A wide character that the C locale cannot write makes formatting fail.
        FailureCase{"format", true, {}, S_OK, [](CFont& f) { return f.DrawText(0, 0, 0, "%ls", L"\u3042"); },
                    {"CFont::DrawText() : _vsnprintf()"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
