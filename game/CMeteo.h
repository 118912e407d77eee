// The meteors: large ones falling from the top and the small fragments they
// break into; they spin, bounce, are hit by shots, explode and score.
#pragma once

#include <windows.h>
#include <d3dx9math.h>

#include "CSprite.h"

class CWeapon;
class CBlast;
class CGameSound;
class CNumber;

const signed char METEO_LARGE = 0;
const signed char METEO_SMALL = 1;
const int MAX_METEO = 20;

struct METEO_DATA {
    bool m_bActive;
    D3DXVECTOR2 m_Pos;
    D3DXVECTOR2 m_Center;
    signed char m_nKind;
    signed char m_nLife;
    D3DXVECTOR2 m_Vel;
    signed char m_nSpin;
    float m_fAngle;
};

class CMeteo {
public:
    CMeteo();
    virtual ~CMeteo();

    // Frees every slot. Always true.
    bool Reset();
    // A meteor in the lowest free slot; false when all are in use.
    bool Add(float x, float y, float vx, float vy, signed char kind);
    // Moves, bounces and hit-tests every meteor; destroys, splits and scores. Always true.
    bool Update(CWeapon& weapon, CBlast& blast, CGameSound& sound, CNumber& number);
    // Draws the fire trails and the meteors. Always true.
    bool Draw();
    // Whether any meteor touches `rect` placed at (x, y).
    bool HitTest(float x, float y, RECT rect);
    // The lowest free slot, or -1.
    int FindFree();

    // Read-only views of one slot and of the sprites.
    const METEO_DATA& GetMeteo(int i) const { return m_Meteo[i]; }
    const CSprite& GetSprite(int kind) const { return m_Sprite[kind]; }
    const CSprite& GetFire() const { return m_Fire; }

private:
    CSprite m_Sprite[2];
    CSprite m_Fire;
    METEO_DATA m_Meteo[MAX_METEO];
};
