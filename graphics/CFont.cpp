/*
 * Keeps a resource array of D3DX fonts with their colours, a default font and one sprite object,
 * all created on the device after CD3D::Create. DrawText formats into a shared file-level buffer
 * and draws at a point without clipping. Begin and End open and close the sprite object's batch.
 * Before and after a device reset, CD3D sends the lost and reset notices, which go to each font
 * and then to the sprite object.
 */
#include "CFont.h"

#include <cstdarg>
#include <cstdio>

#include <dxerr9.h>

#include "CD3D.h"
#include "ErrorLog.h"

extern CD3D g_D3D;

namespace {

// DrawText's text and rectangle, kept for the whole run.
char s_szText[512];
RECT s_Rect;

}  // namespace

CFont::CFont() : m_pSprite(nullptr) {}

CFont::~CFont() {
    if (m_pSprite) {
        m_pSprite->Release();
        m_pSprite = nullptr;
    }
}

bool CFont::Init() {
    // The default font comes first; if it fails, no sprite object is made and Begin later returns
    // false.
    if (!Create(&m_DefaultFont, 16, 0, false, false, SHIFTJIS_CHARSET)) {
        ErrorLog("CFont::Init() : Create()");
        return false;
    }
    HRESULT hr = D3DXCreateSprite(g_D3D.GetDevice(), &m_pSprite);
    if (FAILED(hr)) {
        m_pSprite = nullptr;
        ErrorLog("CFont::Init() : D3DXCreateSprite()\n\t\t%s", DXGetErrorString9(hr));
        MsgBox("エラー", "スプライトの初期化に失敗しました");
        return false;
    }
    return true;
}

bool CFont::Create(CResourceID* id, int height, UINT width, bool bold, bool italic, BYTE charSet) {
    // The record exists before its font does; its colour starts as opaque black.
    CFontData* data = m_FontArray.Add(id);
    data->m_Color = D3DXCOLOR(0xFF000000);

    D3DXFONT_DESCA desc = {};
    desc.Height = height;
    // A width of 0 lets the font choose a width to match the height.
    desc.Width = width;
    desc.Weight = bold ? FW_BOLD : FW_NORMAL;
    desc.MipLevels = 0;
    desc.Italic = italic;
    desc.CharSet = charSet;
    desc.OutputPrecision = OUT_DEFAULT_PRECIS;
    desc.Quality = ANTIALIASED_QUALITY;
    desc.PitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    // The face name uses the identifier that Add just set: identifier 3 gives "FontNumber3".
    snprintf(desc.FaceName, sizeof(desc.FaceName), "FontNumber%d", id->Get());

    HRESULT hr = D3DXCreateFontIndirectA(g_D3D.GetDevice(), &desc, &data->m_pFont);
    if (FAILED(hr)) {
        // Cleared before the release so the record's destructor does not release a font that was
        // never made.
        data->m_pFont = nullptr;
        m_FontArray.Release(id);
        ErrorLog("CFont::Create() : D3DXCreateFontIndirect()\n\t\t%s", DXGetErrorString9(hr));
        MsgBox("エラー", "フォントの作成に失敗しました");
        return false;
    }
    return true;
}

bool CFont::Release(CResourceID* id) { return m_FontArray.Release(id); }

CFontData* CFont::Get(int fontId) { return m_FontArray.Get(fontId); }

bool CFont::SetColor(int fontId, D3DCOLOR color) {
    CFontData* data = m_FontArray.Get(fontId);
    if (!data) return false;
    data->m_Color = D3DXCOLOR(color);
    return true;
}

bool CFont::DrawText(int fontId, int x, int y, const char* format, ...) {
    CFontData* data = m_FontArray.Get(fontId);
    if (!data) return false;

    // At most 511 characters and the terminating zero; a longer text is cut.
    va_list args;
    va_start(args, format);
    int length = vsnprintf(s_szText, sizeof(s_szText), format, args);
    va_end(args);
    if (length < 0) {
        ErrorLog("CFont::DrawText() : _vsnprintf()");
        return false;
    }
    // An empty text draws nothing and still counts as success.
    if (length == 0) return true;
    s_szText[sizeof(s_szText) - 1] = '\0';

    // Right and bottom stay 0; with DT_NOCLIP this empty rectangle does not hide the text, which
    // starts at its top-left corner.
    s_Rect = RECT{x, y, 0, 0};
    D3DCOLOR color = data->m_Color;
    // With a null sprite the font draws through a sprite of its own, not through the batch that
    // Begin opens.
    INT result = data->m_pFont->DrawTextA(nullptr, s_szText, -1, &s_Rect, DT_NOCLIP, color);
    if (result < 0) {
        ErrorLog("CFont::DrawText() : DrawText()\n\t\t%s", DXGetErrorString9(result));
        return false;
    }
    return true;
}

// Without a sprite object (Init not run or failed) there is no batch to open.
bool CFont::Begin() {
    if (!m_pSprite) return false;
    return SUCCEEDED(m_pSprite->Begin(D3DXSPRITE_ALPHABLEND | D3DXSPRITE_SORT_TEXTURE));
}

void CFont::End() {
    if (m_pSprite) m_pSprite->End();
}

bool CFont::OnLostDevice() {
    // Empty slots are skipped. A valid record always has a font, because Create releases the
    // record when the font fails.
    for (int i = 0; i < m_FontArray.GetCount(); ++i) {
        CFontData* data = m_FontArray.Get(i);
        if (!data) continue;
        HRESULT hr = data->m_pFont->OnLostDevice();
        if (FAILED(hr)) {
            ErrorLog("CFont::OnLostDevice() : OnLostDevice()\n\t\t%s", DXGetErrorString9(hr));
            MsgBox("エラー", "フォント・デバイスの消失に失敗しました");
            // The first failure returns at once, so the later fonts and the sprite object get no
            // notice.
            return false;
        }
    }
    if (!m_pSprite) return true;
    HRESULT hr = m_pSprite->OnLostDevice();
    if (FAILED(hr)) {
        ErrorLog("CFont::OnLostDevice() : OnLostDevice()\n\t\t%s", DXGetErrorString9(hr));
        MsgBox("エラー", "スプライト・デバイスの消失に失敗しました");
        return false;
    }
    return true;
}

bool CFont::OnResetDevice() {
    for (int i = 0; i < m_FontArray.GetCount(); ++i) {
        CFontData* data = m_FontArray.Get(i);
        if (!data) continue;
        HRESULT hr = data->m_pFont->OnResetDevice();
        if (FAILED(hr)) {
            ErrorLog("CFont::OnResetDevice() : pFont->OnResetDevice()\n\t\t%s", DXGetErrorString9(hr));
            MsgBox("エラー", "フォント・デバイスの復元に失敗しました");
            return false;
        }
    }
    if (!m_pSprite) return true;
    HRESULT hr = m_pSprite->OnResetDevice();
    if (FAILED(hr)) {
        ErrorLog("CFont::OnResetDevice() : m_pSprite->OnResetDevice()\n\t\t%s", DXGetErrorString9(hr));
        MsgBox("エラー", "スプライト・デバイスの復元に失敗しました");
        return false;
    }
    return true;
}
