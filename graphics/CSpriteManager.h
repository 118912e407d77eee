// The game's 2D sprites: each names a texture identifier of its own, a source
// rectangle, corner colours, a blend mode, a rotation, a scale and two flips,
// and is drawn as one pre-transformed textured quad.
#pragma once

#include <d3d9.h>
#include <d3dx9math.h>

#include "CResourceArray.h"
#include "CResourceID.h"

// One sprite. Destroying it releases its texture identifier.
class CSpriteData {
public:
    CSpriteData();
    virtual ~CSpriteData();
    CSpriteData(const CSpriteData&) = delete;
    CSpriteData& operator=(const CSpriteData&) = delete;

    CResourceID m_Texture;
    // Source rectangle in picture pixels: left, top, width, height.
    int m_nSrcLeft;
    int m_nSrcTop;
    int m_nSrcWidth;
    int m_nSrcHeight;
    // Top-left, top-right, bottom-right, bottom-left.
    D3DCOLOR m_Color[4];
    float m_fAngle;  // degrees
    D3DXVECTOR2 m_vRotCenter;
    D3DXVECTOR2 m_vScale;
    D3DXVECTOR2 m_vCenter;
    int m_nBlendMode;  // 0 translucent, 1 additive, other: blend factors left as they are
    bool m_bFlipH;
    bool m_bFlipV;
};

class CSpriteManager {
public:
    // A new sprite showing the whole picture of the file.
    bool Create(CResourceID* id, const char* fileName, D3DCOLOR colorKey);
    // A new sprite showing the whole picture of an existing texture identifier.
    bool Create(CResourceID* id, int textureId);
    // A new sprite with every setting of the source (a snapshot).
    bool Duplicate(CResourceID* id, int sourceId);
    bool Release(CResourceID* id);
    CSpriteData* Get(int id);

    // Draws at once (between BeginScene and EndScene); false only for an invalid id.
    bool Draw(int id, float x, float y, float z);

    bool SetSrcRect(int id, int left, int top, int width, int height);
    // Writes left, top, width, height into left, top, right, bottom.
    bool GetSrcRect(int id, RECT* rect);
    bool SetRotation(int id, float degrees, float centerX, float centerY);
    bool SetScale(int id, float scaleX, float scaleY, float centerX, float centerY);
    bool SetColor(int id, int blendMode, D3DCOLOR color);
    bool SetColor(int id, int blendMode, D3DCOLOR topLeft, D3DCOLOR topRight, D3DCOLOR bottomRight,
                  D3DCOLOR bottomLeft);
    bool SetFlip(int id, bool horizontal, bool vertical);

private:
    CResourceArray<CSpriteData> m_SpriteArray;
};
