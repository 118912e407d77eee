#include "CJet.h"

#include <dinput.h>

#include "CBlast.h"
#include "CGameSound.h"
#include "CKeyboard.h"
#include "CMeteo.h"
#include "CNumber.h"
#include "CWeapon.h"
#include "CWindow.h"
#include "Globals.h"

// Fire timer in hundredths of a second; grows while the fire key is held.
static float s_fFireTimer = 0.0f;
// Remaining invulnerability in milliseconds.
static float s_fInvincible = 0.0f;

CJet::CJet() : m_pCurrent(nullptr), m_Pos(0.0f, 0.0f), m_fSpeed(0.0f), m_nWeapon(WEAPON_MACHINEGUN) {
    m_Sprite[0].Create("pictures/jet.png", 0xFFFF0080);
    m_Sprite[1].Duplicate(m_Sprite[0]);
    m_Sprite[2].Duplicate(m_Sprite[0]);
    for (int i = 0; i < 3; ++i) {
        m_Sprite[i].SetSrcRect(i * 32, 0, 32, 32);
        m_Sprite[i].SetScale(2.0f, 2.0f);
        m_Sprite[i].SetHitRect(9, 7, 13, 20);
    }
    Reset();
}

CJet::~CJet() {}

bool CJet::Reset() {
    m_Pos = D3DXVECTOR2(400.0f, 500.0f);
    m_fSpeed = 200.0f;
    m_nWeapon = WEAPON_MACHINEGUN;
    return true;
}

bool CJet::Update(const BYTE* keys, CWeapon& weapon, CBlast& blast, CMeteo& meteo, CGameSound& sound,
                  CNumber& number) {
    float dt = g_Window.m_Timer.GetElapsedTime();

    // Steering: only a held key moves the jet; left wins over right.
    if (keys[DIK_LEFT] == KEY_HELD) {
        m_Pos.x -= dt * m_fSpeed;
        if (m_Pos.x < 0) m_Pos.x = 0;
        m_pCurrent = &m_Sprite[2];
    } else if (keys[DIK_RIGHT] == KEY_HELD) {
        m_Pos.x += dt * m_fSpeed;
        if (m_Pos.x > 800) m_Pos.x = 800;
        m_pCurrent = &m_Sprite[1];
    } else {
        m_pCurrent = &m_Sprite[0];
    }

    if (keys[DIK_Z] == KEY_PRESSED) m_nWeapon = (m_nWeapon == 0) ? 1 : 0;

    // The timer keeps its value when the key is released, so taps add up.
    if (keys[DIK_SPACE] == KEY_HELD) s_fFireTimer += dt * 100;

    // The firing test runs whatever the key's state, after this frame's switch.
    if (m_nWeapon == WEAPON_MACHINEGUN) {
        if (s_fFireTimer >= 30) {
            s_fFireTimer = 0;
            weapon.FireMachineGun(m_Pos.x - 15, m_Pos.y - 50);
            sound.Request(SOUND_MACHINEGUN);
        }
    } else {
        if (s_fFireTimer >= 70) {
            s_fFireTimer = 0;
            weapon.FireMissile(m_Pos.x - 15, m_Pos.y - 50);
            sound.Request(SOUND_MISSILE);
        }
    }

    s_fInvincible -= dt * 1000;
    if (s_fInvincible > 0) {
        m_pCurrent->SetColor(0, 0xFFC80000);
        return true;
    }
    s_fInvincible = 0;
    m_pCurrent->SetColor(0, 0xFFFFFFFF);
    if (meteo.HitTest(m_Pos.x, m_Pos.y, m_pCurrent->GetHitRect())) {
        number.AddLife(-1);
        blast.Add(m_Pos.x, m_Pos.y, 1000, 8, 0);
        s_fInvincible = 1000;
        return number.GetLife() > 0;
    }
    return true;
}

bool CJet::Draw() {
    m_pCurrent->Draw(m_Pos.x, m_Pos.y, 0);
    return true;
}
