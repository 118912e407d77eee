// The value object through which game components own and draw a sprite of the
// sprite manager: a sprite identifier and a hit rectangle. Copies name the
// same sprite; destroying the object does not release the sprite.
#pragma once

#include <d3d9.h>
#include <d3dx9math.h>

#include "CResourceID.h"

class CSprite {
public:
    CSprite();
    virtual ~CSprite();

    // A new sprite from the picture file into this object's identifier.
    bool Create(const char* fileName, D3DCOLOR colorKey);
    // A sprite of its own with every setting of the source, and its hit rectangle.
    bool Duplicate(const CSprite& source);

    bool SetSrcRect(int left, int top, int width, int height);
    // Left, top, width, height in left, top, right, bottom.
    RECT GetSrcRect();
    // Relative to the drawing position; right and bottom are real edges.
    void SetHitRect(int left, int top, int right, int bottom);
    RECT GetHitRect() const;
    int GetID() const;

    // Whether this object's hit rectangle at (x, y) meets `other` at
    // (otherX, otherY); touching edges count.
    bool HitTest(float x, float y, RECT other, float otherX, float otherY) const;
    // One colour for all corners, converted to D3DCOLOR.
    bool SetColor(int blendMode, D3DXCOLOR color);
    // Scale about the middle of the source rectangle.
    bool SetScale(float scaleX, float scaleY);
    bool Draw(float x, float y, float z);

private:
    CResourceID m_Sprite;
    RECT m_rcHit;
};
