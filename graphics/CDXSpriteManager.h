// Sprites drawn through one D3DX sprite object, each with a 2D transform of
// its own; the object survives device resets through the lost/reset notices.
#pragma once

#include <d3dx9.h>

#include "CDXSpriteData.h"
#include "CResourceArray.h"
#include "CResourceID.h"

class CDXSpriteManager {
public:
    CDXSpriteManager();
    // Releases the sprite object, then every sprite.
    virtual ~CDXSpriteManager();
    CDXSpriteManager(const CDXSpriteManager&) = delete;
    CDXSpriteManager& operator=(const CDXSpriteManager&) = delete;

    // Creates the sprite object on the device; logs and shows a box on failure.
    bool Init();
    // Device notices; true without a sprite object.
    bool OnLostDevice();
    bool OnResetDevice();
    // The sprite object (no reference added); false before Init.
    bool GetSprite(ID3DXSprite** ppSprite);
    // Opens and closes the batch (alpha blending, depth front to back).
    bool Begin();
    bool End();

    // A new sprite showing the whole picture of the file (id ends at -1 on failure).
    bool Create(CResourceID* id, const char* fileName, D3DCOLOR colorKey);
    // A new sprite showing the whole picture of an existing texture identifier.
    bool Create(CResourceID* id, int textureId);
    // A new sprite with every setting of the source and a texture identifier of its own.
    bool Duplicate(CResourceID* id, int sourceId);
    bool Release(CResourceID* id);
    // The record, or null for an invalid identifier.
    CDXSpriteData* Get(int id);

    // Sets the blend factors, draws the sprite with its transform and flushes it.
    bool Draw(int id, float x, float y, float z);
    // Degrees, stored as radians.
    bool SetRotation(int id, float degrees, float centerX, float centerY);
    bool SetScale(int id, float scaleX, float scaleY, float centerX, float centerY);
    bool SetColor(int id, int blendMode, D3DCOLOR color);
    bool SetSrcRect(int id, int left, int top, int right, int bottom);

private:
    ID3DXSprite* m_pSprite;
    CResourceArray<CDXSpriteData> m_SpriteArray;
};
