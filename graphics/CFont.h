// D3DX fonts handed out by identifier, formatted text drawn with them, and the
// sprite object whose batch the frame loop opens and closes every frame.
#pragma once

#include <d3dx9.h>

#include "CFontData.h"
#include "CResourceArray.h"
#include "CResourceID.h"

class CFont {
public:
    CFont();
    // Releases the sprite object, then every font.
    virtual ~CFont();
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;

    // The default font (16 pixels, Shift-JIS) and the sprite object.
    bool Init();
    // A new font named "FontNumber<id>"; logs and shows a box on failure (id ends at -1).
    bool Create(CResourceID* id, int height, UINT width, bool bold, bool italic, BYTE charSet);
    bool Release(CResourceID* id);
    // The record, or null for an invalid identifier.
    CFontData* Get(int fontId);
    bool SetColor(int fontId, D3DCOLOR color);
    // Formats like printf (cut at 511 characters) and draws at (x, y) without clipping.
    bool DrawText(int fontId, int x, int y, const char* format, ...) __attribute__((format(printf, 5, 6)));
    // The sprite batch: alpha blending, sorted by texture.
    bool Begin();
    void End();
    // Device notices to every font, then to the sprite object.
    bool OnLostDevice();
    bool OnResetDevice();

private:
    ID3DXSprite* m_pSprite;
    CResourceArray<CFontData> m_FontArray;
    CResourceID m_DefaultFont;
};
