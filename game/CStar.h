// The backdrop: the space picture and up to twenty stars that fade in and
// stream downward.
#pragma once

#include <windows.h>
#include <d3dx9math.h>

#include "CSprite.h"

const int MAX_STAR = 20;

struct STAR_DATA {
    bool m_bActive;
    D3DXVECTOR2 m_Pos;
    D3DXVECTOR2 m_Vel;
    float m_fAlpha;
    signed char m_nKind;
};

class CStar {
public:
    CStar();
    virtual ~CStar();

    // Frees every slot.
    void Reset();
    // A star in the lowest free slot, opacity `alpha` (0..255); false when all are in use.
    bool Add(float x, float y, float vx, float vy, int alpha, signed char kind);
    // One invisible star at a random place in the upper part, with a random velocity.
    bool AddRandom();
    // Fades in and moves every star; frees those that have left the screen. Always true.
    bool Update();
    // Draws the backdrop, then the stars. Always true.
    bool Draw();
    // The lowest free slot, or -1.
    int FindFree();

    // Read-only views of one slot and of the sprites.
    const STAR_DATA& GetStar(int i) const { return m_Star[i]; }
    const CSprite& GetBack() const { return m_Back; }
    const CSprite& GetSprite(int kind) const { return m_Sprite[kind]; }

private:
    CSprite m_Back;
    CSprite m_Sprite[1];
    STAR_DATA m_Star[MAX_STAR];
};
