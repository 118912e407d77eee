// Explosions: an additive flash that grows to its peak size and shrinks back
// while it fades out. Pure decoration.
#pragma once

#include <windows.h>
#include <d3dx9math.h>

#include "CSprite.h"

const int MAX_BLAST = 32;

struct BLAST_DATA {
    bool m_bActive;
    D3DXVECTOR2 m_Pos;
    float m_fTime;
    float m_fAlphaRate;
    float m_fAngleRate;
    float m_fSize;
    signed char m_nKind;
};

class CBlast {
public:
    CBlast();
    virtual ~CBlast();

    // Frees every slot. Always true.
    bool Reset();
    // An explosion of `duration` ms and peak scale `size` in the lowest free slot; false when full.
    bool Add(float x, float y, float duration, float size, signed char kind);
    // Ages every explosion and frees those whose time has run out. Always true.
    bool Update();
    // Draws every explosion at its current scale and brightness. Always true.
    bool Draw();
    // The lowest free slot, or -1.
    int FindFree();

    // Read-only views of one slot and of the sprites.
    const BLAST_DATA& GetBlast(int i) const { return m_Blast[i]; }
    const CSprite& GetSprite(int kind) const { return m_Sprite[kind]; }

private:
    CSprite m_Sprite[2];
    BLAST_DATA m_Blast[MAX_BLAST];
};
