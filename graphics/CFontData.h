// One font of the font manager: the D3DX font and the colour it draws in.
#pragma once

#include <d3dx9.h>

class CFontData {
public:
    CFontData();
    // Releases the font.
    virtual ~CFontData();
    CFontData(const CFontData&) = delete;
    CFontData& operator=(const CFontData&) = delete;

    ID3DXFont* m_pFont;
    D3DXCOLOR m_Color;  // set by CFont::Create
};
