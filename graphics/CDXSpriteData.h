// One sprite of the DX sprite manager: its transform settings, one colour, a
// source rectangle with real edges and a texture identifier of its own.
#pragma once

#include <d3d9.h>
#include <d3dx9math.h>

#include "CResourceID.h"

class CDXSpriteData {
public:
    CDXSpriteData();
    // Gives the texture identifier back to the texture manager.
    virtual ~CDXSpriteData();
    CDXSpriteData(const CDXSpriteData&) = default;
    CDXSpriteData& operator=(const CDXSpriteData&) = default;

    float m_fRotation;             // radians
    D3DXVECTOR2 m_vRotationCenter;
    D3DXVECTOR2 m_vScale;
    D3DXVECTOR2 m_vCenter;         // scaling centre, and the picture point placed at the position
    D3DCOLOR m_Color;
    int m_nBlendMode;              // 0 translucent, 1 additive, other: blend factors left alone
    RECT m_SrcRect;                // left, top, right, bottom in pixels of the picture
    CResourceID m_TextureID;
};
