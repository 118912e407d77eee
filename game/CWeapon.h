// The jet's shots: machine-gun bullets and missiles flying straight up.
#pragma once

#include <windows.h>
#include <d3dx9math.h>

#include "CSprite.h"

const int WEAPON_MACHINEGUN = 0;
const int WEAPON_MISSILE = 1;
const int MAX_SHOT = 800;

struct SHOT_DATA {
    bool m_bActive;
    D3DXVECTOR2 m_Pos;
    D3DXVECTOR2 m_Vel;
    int m_nKind;
};

class CWeapon {
public:
    CWeapon();
    virtual ~CWeapon();

    // Frees every slot. Always true.
    bool Reset();
    // A shot in the lowest free slot; false when all are in use.
    bool Add(float x, float y, float vx, float vy, int kind);
    // A bullet flying up at 300 pixels per second.
    bool FireMachineGun(float x, float y);
    // A missile flying up at 300 pixels per second.
    bool FireMissile(float x, float y);
    // Moves every shot; frees those that have flown above y -100. Always true.
    bool Update();
    // Draws every shot. Always true.
    bool Draw();
    // Whether a shot of `kind` touches `rect` placed at (x, y); with `remove` that shot is freed.
    bool HitTest(float x, float y, RECT rect, int kind, bool remove);
    // The lowest free slot, or -1.
    int FindFree();

    // Read-only view of one slot.
    const SHOT_DATA& GetShot(int i) const { return m_Shot[i]; }
    const CSprite& GetSprite(int kind) const { return m_Sprite[kind]; }

private:
    CSprite m_Sprite[2];
    SHOT_DATA m_Shot[MAX_SHOT];
};
