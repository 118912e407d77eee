// The player's jet: steering, weapon switch, firing and the hit test against
// the meteors, with one second of invulnerability after each hit.
#pragma once

#include <windows.h>
#include <d3dx9math.h>

#include "CSprite.h"

class CWeapon;
class CBlast;
class CMeteo;
class CGameSound;
class CNumber;

class CJet {
public:
    CJet();
    virtual ~CJet();

    // Position (400, 500), speed 200, machine gun selected. Always true.
    bool Reset();
    // One frame of the jet; false when it has just lost its last life.
    bool Update(const BYTE* keys, CWeapon& weapon, CBlast& blast, CMeteo& meteo, CGameSound& sound,
                CNumber& number);
    // Draws the current frame at the jet's position. Always true.
    bool Draw();

    // Read-only views of the jet's state.
    const D3DXVECTOR2& GetPos() const { return m_Pos; }
    int GetWeapon() const { return m_nWeapon; }
    // Which of the three frames the last update chose (0 straight, 1 right, 2 left); -1 before it.
    int GetFrame() const { return m_pCurrent ? static_cast<int>(m_pCurrent - m_Sprite) : -1; }
    const CSprite& GetSprite(int frame) const { return m_Sprite[frame]; }

private:
    CSprite m_Sprite[3];
    CSprite* m_pCurrent;
    D3DXVECTOR2 m_Pos;
    float m_fSpeed;
    int m_nWeapon;
};
