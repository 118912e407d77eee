/*
 * Forwards each sprite operation to the global sprite manager with this object's identifier, and
 * keeps the hit rectangle locally for collision tests. Create or Duplicate fill m_Sprite first;
 * the other calls act on whatever sprite it names, and the manager refuses an invalid one.
 */
#include "CSprite.h"

#include "CD3D.h"

extern CD3D g_D3D;

namespace {

// The rectangle moved by (x, y), each edge truncated toward zero.
RECT Place(const RECT& rect, float x, float y) {
    RECT placed;
    placed.left = static_cast<LONG>(static_cast<float>(rect.left) + x);
    placed.top = static_cast<LONG>(static_cast<float>(rect.top) + y);
    placed.right = static_cast<LONG>(static_cast<float>(rect.right) + x);
    placed.bottom = static_cast<LONG>(static_cast<float>(rect.bottom) + y);
    return placed;
}

}  // namespace

CSprite::CSprite() : m_Sprite(), m_rcHit{0, 0, 0, 0} {}

CSprite::~CSprite() {}

bool CSprite::Create(const char* fileName, D3DCOLOR colorKey) {
    return g_D3D.m_SpriteManager.Create(&m_Sprite, fileName, colorKey);
}

bool CSprite::Duplicate(const CSprite& source) {
    // If this object already names the source's sprite, nothing is copied and the call succeeds.
    if (m_Sprite.Is(source.m_Sprite.Get())) return true;
    if (!g_D3D.m_SpriteManager.Duplicate(&m_Sprite, source.m_Sprite.Get())) return false;
    // The hit rectangle is copied only after the manager succeeds, so a failed call leaves it
    // unchanged.
    m_rcHit = source.m_rcHit;
    return true;
}

bool CSprite::SetSrcRect(int left, int top, int width, int height) {
    return g_D3D.m_SpriteManager.SetSrcRect(m_Sprite.Get(), left, top, width, height);
}

RECT CSprite::GetSrcRect() {
    // Stays zero for an object without a valid sprite.
    RECT rect = {0, 0, 0, 0};
    g_D3D.m_SpriteManager.GetSrcRect(m_Sprite.Get(), &rect);
    return rect;
}

void CSprite::SetHitRect(int left, int top, int right, int bottom) { m_rcHit = {left, top, right, bottom}; }

RECT CSprite::GetHitRect() const { return m_rcHit; }

int CSprite::GetID() const { return m_Sprite.Get(); }

bool CSprite::HitTest(float x, float y, RECT other, float otherX, float otherY) const {
    RECT a = Place(m_rcHit, x, y);
    RECT b = Place(other, otherX, otherY);
    // Inclusive overlap test: with a spanning x 0 to 10 and b starting at x 10, a.right 10 >=
    // b.left 10, so touching edges count as a hit.
    return a.left <= b.right && a.right >= b.left && a.top <= b.bottom && a.bottom >= b.top;
}

bool CSprite::SetColor(int blendMode, D3DXCOLOR color) {
    return g_D3D.m_SpriteManager.SetColor(m_Sprite.Get(), blendMode, static_cast<D3DCOLOR>(color));
}

bool CSprite::SetScale(float scaleX, float scaleY) {
    RECT src = GetSrcRect();
    // GetSrcRect returns width and height in right and bottom, so halving them gives the middle: a
    // 64x32 source scales about (32, 16).
    return g_D3D.m_SpriteManager.SetScale(m_Sprite.Get(), scaleX, scaleY, static_cast<float>(src.right / 2.0),
                                          static_cast<float>(src.bottom / 2.0));
}

bool CSprite::Draw(float x, float y, float z) { return g_D3D.m_SpriteManager.Draw(m_Sprite.Get(), x, y, z); }
