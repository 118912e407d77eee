/*
 * Loads a backdrop, a rock picture, and a three-frame jet through the DX sprite manager, and makes
 * three Shift-JIS fonts. Four rock sprites come from one picture: rock 0 is cropped to the large
 * rock, three more are made from it, and rock 3 is cropped to the small one. Update spins and
 * scales each rock about its cell's middle from the shared clock s_fTime. Draw puts the sprites
 * inside one Begin/End, then writes the text.
 */
#include "ExampleScene.h"

#include <cmath>

#include "CD3D.h"
#include "CResourceID.h"

extern CD3D g_D3D;

namespace {

constexpr D3DCOLOR kColorKey = 0xFFFF0080;  // the magenta of the game's pictures

// Sprites of the DX sprite manager.
CResourceID s_Backdrop;
CResourceID s_Rocks[4];
CResourceID s_Jet;

// Fonts: the manager's default (16 pixels) and three of our own.
CResourceID s_TitleFont;
CResourceID s_LargeFont;
CResourceID s_ItalicFont;
const int DEFAULT_FONT = 0;

float s_fTime = 0.0f;

bool CreateSprites() {
    CDXSpriteManager& sprites = g_D3D.m_DXSpriteManager;
    if (!sprites.Create(&s_Backdrop, "pictures/space.jpg", 0)) return false;
    if (!sprites.Create(&s_Rocks[0], "pictures/meteo.png", kColorKey)) return false;
    sprites.SetSrcRect(s_Rocks[0].Get(), 0, 0, 42, 53);  // the large rock
    // Update's cell sizes assume rocks 0 to 2 use the 42 × 53 cell and rock 3 the 24 × 26 one, so
    // these crops and Update must change together.
    for (int i = 1; i < 4; ++i) sprites.Duplicate(&s_Rocks[i], s_Rocks[0].Get());
    sprites.SetSrcRect(s_Rocks[3].Get(), 44, 0, 68, 26);  // the small rock
    sprites.SetColor(s_Rocks[2].Get(), 1, 0xFFFF8040);     // additive, warm
    sprites.SetColor(s_Rocks[1].Get(), 0, 0x80FFFFFF);     // half transparent
    if (!sprites.Create(&s_Jet, "pictures/jet.png", kColorKey)) return false;
    sprites.SetSrcRect(s_Jet.Get(), 0, 0, 32, 32);  // the first of its three frames
    // Doubles the 32 × 32 frame about its middle.
    sprites.SetScale(s_Jet.Get(), 2.0f, 2.0f, 16.0f, 16.0f);
    return true;
}

bool CreateFonts() {
    CFont& fonts = g_D3D.m_Font;
    if (!fonts.Create(&s_TitleFont, 40, 0, true, false, SHIFTJIS_CHARSET)) return false;
    if (!fonts.Create(&s_LargeFont, 28, 0, false, false, SHIFTJIS_CHARSET)) return false;
    if (!fonts.Create(&s_ItalicFont, 22, 0, false, true, SHIFTJIS_CHARSET)) return false;
    fonts.SetColor(s_TitleFont.Get(), 0xFFFFFFFF);
    fonts.SetColor(s_LargeFont.Get(), 0xFFFFD040);
    fonts.SetColor(s_ItalicFont.Get(), 0xFF80E0FF);
    return true;
}

}  // namespace

bool ExampleScene::Create() { return CreateSprites() && CreateFonts(); }

void ExampleScene::Update(float seconds) {
    s_fTime += seconds;
    CDXSpriteManager& sprites = g_D3D.m_DXSpriteManager;
    // Each rock turns about its middle at its own pace and breathes in size.
    const float speeds[4] = {40.0f, -75.0f, 120.0f, -200.0f};
    for (int i = 0; i < 4; ++i) {
        RECT cell = {0, 0, 42, 53};
        if (i == 3) cell = RECT{44, 0, 68, 26};
        // The pivot is the cell's middle: 21, 26.5 for the large rock and 12, 13 for the small
        // one.
        float cx = (cell.right - cell.left) / 2.0f, cy = (cell.bottom - cell.top) / 2.0f;
        // Scale swings between 0.75 and 2.25, and each rock has its own pace: rock 3 cycles at 2.2
        // radians a second.
        float scale = 1.5f + 0.75f * std::sin(s_fTime * (1.0f + 0.4f * i));
        sprites.SetRotation(s_Rocks[i].Get(), speeds[i] * s_fTime, 0.0f, 0.0f);
        sprites.SetScale(s_Rocks[i].Get(), scale, scale, cx, cy);
    }
}

void ExampleScene::Draw(int framesPerSecond, bool windowed) {
    CDXSpriteManager& sprites = g_D3D.m_DXSpriteManager;
    if (sprites.Begin()) {
        sprites.Draw(s_Backdrop.Get(), 0.0f, 0.0f, 0.9f);
        const float x[4] = {160.0f, 330.0f, 500.0f, 660.0f};
        for (int i = 0; i < 4; ++i) sprites.Draw(s_Rocks[i].Get(), x[i], 420.0f, 0.5f);
        // The jet sways between x 170 and 570, one swing about every 9 seconds.
        sprites.Draw(s_Jet.Get(), 370.0f + 200.0f * std::sin(s_fTime * 0.7f), 520.0f, 0.4f);
        sprites.End();
    }

    CFont& fonts = g_D3D.m_Font;
    fonts.DrawText(s_TitleFont.Get(), 24, 20, "ホシクダキ フレームワーク");
    // The score counts tenths of a second: 2.5 seconds shows 25.
    fonts.DrawText(s_LargeFont.Get(), 24, 84, "スコア %d  文字とDXスプライトの例", int(s_fTime * 10));
    fonts.DrawText(s_ItalicFont.Get(), 24, 130, "斜体の文字 Italic text 0123456789");
    // The default font's colour persists between calls, and the last line leaves it red. It is set
    // white again here each frame.
    fonts.SetColor(DEFAULT_FONT, 0xFFFFFFFF);
    fonts.DrawText(DEFAULT_FONT, 24, 170, "既定のフォント (16 ピクセル): あいうえお アイウエオ 漢字 ABC abc");
    fonts.DrawText(DEFAULT_FONT, 24, 196, "改行も使えます。\n二行目の文字\n三行目の文字");
    fonts.SetColor(DEFAULT_FONT, 0x80FFFFFF);
    fonts.DrawText(DEFAULT_FONT, 24, 260, "半透明の文字 (アルファ 128)");
    fonts.SetColor(DEFAULT_FONT, 0xFFFF6060);
    fonts.DrawText(DEFAULT_FONT, 24, 570, "1 キー: %s  /  Esc: 終了  /  %d FPS",
                   windowed ? "フルスクリーンへ" : "ウィンドウへ", framesPerSecond);
}
