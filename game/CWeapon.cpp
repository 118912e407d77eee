#include "CWeapon.h"

#include "CWindow.h"
#include "Globals.h"

CWeapon::CWeapon() {
    m_Sprite[0].Create("pictures/weapon.png", 0xFFFF0080);
    m_Sprite[0].SetSrcRect(0, 0, 32, 32);
    m_Sprite[0].SetHitRect(10, 2, 20, 28);
    m_Sprite[1].Duplicate(m_Sprite[0]);
    m_Sprite[1].SetSrcRect(32, 0, 32, 32);
    m_Sprite[1].SetHitRect(10, 0, 20, 32);
    Reset();
}

CWeapon::~CWeapon() {}

bool CWeapon::Reset() {
    for (SHOT_DATA& shot : m_Shot) shot = SHOT_DATA{false, D3DXVECTOR2(0, 0), D3DXVECTOR2(0, 0), 0};
    return true;
}

int CWeapon::FindFree() {
    for (int i = 0; i < MAX_SHOT; ++i)
        if (!m_Shot[i].m_bActive) return i;
    return -1;
}

bool CWeapon::Add(float x, float y, float vx, float vy, int kind) {
    int i = FindFree();
    if (i < 0) return false;
    SHOT_DATA& shot = m_Shot[i];
    shot.m_bActive = true;
    shot.m_Pos = D3DXVECTOR2(x, y);
    shot.m_Vel = D3DXVECTOR2(vx, vy);
    shot.m_nKind = kind;
    return true;
}

bool CWeapon::FireMachineGun(float x, float y) { return Add(x, y, 0, -300, WEAPON_MACHINEGUN); }

bool CWeapon::FireMissile(float x, float y) { return Add(x, y, 0, -300, WEAPON_MISSILE); }

bool CWeapon::Update() {
    float dt = g_Window.m_Timer.GetElapsedTime();
    for (SHOT_DATA& shot : m_Shot) {
        if (!shot.m_bActive) continue;
        // Tested before the move: a shot is freed the update after it passes y -100.
        if (shot.m_Pos.y < -100) shot.m_bActive = false;
        shot.m_Pos.x += dt * shot.m_Vel.x;
        shot.m_Pos.y += dt * shot.m_Vel.y;
    }
    return true;
}

bool CWeapon::Draw() {
    for (const SHOT_DATA& shot : m_Shot)
        if (shot.m_bActive) m_Sprite[shot.m_nKind].Draw(shot.m_Pos.x, shot.m_Pos.y, 0);
    return true;
}

bool CWeapon::HitTest(float x, float y, RECT rect, int kind, bool remove) {
    // Shots whose hit rectangle lies clearly above or below `rect` cannot touch
    // it (the placed edges are truncated sums, so a margin of 2 pixels is safe):
    // they are passed over without the full test.
    RECT hit = m_Sprite[kind].GetHitRect();
    float lowest = rect.bottom + y + 2 - hit.top;   // shots at a larger y are below
    float highest = rect.top + y - 2 - hit.bottom;  // shots at a smaller y are above
    for (SHOT_DATA& shot : m_Shot) {
        // The height first: it passes over most slots with one test.
        if (shot.m_Pos.y > lowest || shot.m_Pos.y < highest) continue;
        if (!shot.m_bActive || shot.m_nKind != kind) continue;
        if (m_Sprite[kind].HitTest(shot.m_Pos.x, shot.m_Pos.y, rect, x, y)) {
            if (remove) shot.m_bActive = false;
            return true;
        }
    }
    return false;
}
