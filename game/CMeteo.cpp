/*
 * Manages twenty meteor slots of two kinds that share one picture. Update moves and bounces each
 * active meteor and tests it against the shots. On destruction it frees the slot and adds
 * fragments, an explosion, a sound request and score. Draw sets each meteor's rotation before
 * drawing its kind's sprite, and HitTest serves the jet.
 */
#include "CMeteo.h"

#include <cstdlib>

#include "CBlast.h"
#include "CD3D.h"
#include "CGameSound.h"
#include "CNumber.h"
#include "CWeapon.h"
#include "CWindow.h"
#include "Globals.h"

CMeteo::CMeteo() {
    m_Sprite[0].Create("pictures/meteo.png", 0xFFFF0080);
    m_Sprite[0].SetSrcRect(0, 0, 42, 53);
    m_Sprite[0].SetHitRect(3, 5, 38, 38);
    m_Sprite[1].Duplicate(m_Sprite[0]);
    m_Sprite[1].SetSrcRect(44, 0, 24, 26);
    m_Sprite[1].SetHitRect(2, 2, 21, 21);
    // The trail is darkened and made translucent: 100 of 255 in every channel.
    m_Fire.Create("pictures/fire.png", 0xFFFF0080);
    m_Fire.SetColor(0, 0x64646464);
    Reset();
}

CMeteo::~CMeteo() {}

bool CMeteo::Reset() {
    for (METEO_DATA& m : m_Meteo)
        m = METEO_DATA{false, D3DXVECTOR2(0, 0), D3DXVECTOR2(0, 0), 0, 0, D3DXVECTOR2(0, 0), 0, 0.0f};
    return true;
}

int CMeteo::FindFree() {
    for (int i = 0; i < MAX_METEO; ++i)
        if (!m_Meteo[i].m_bActive) return i;
    return -1;
}

bool CMeteo::Add(float x, float y, float vx, float vy, signed char kind) {
    int i = FindFree();
    if (i < 0) return false;
    METEO_DATA& m = m_Meteo[i];
    m.m_nKind = kind;
    RECT src = m_Sprite[kind].GetSrcRect();
    // The rotation pivot is half the source rectangle's right and bottom: (21, 26.5) for the large
    // kind.
    m.m_Center = D3DXVECTOR2(src.right / 2.0f, src.bottom / 2.0f);
    m.m_bActive = true;
    m.m_Pos = D3DXVECTOR2(x, y);
    m.m_Vel = D3DXVECTOR2(vx, vy);
    m.m_fAngle = 0;
    m.m_nSpin = (rand() % 2) ? 1 : -1;
    // With one life, a single bullet or missile destroys either kind.
    m.m_nLife = 1;
    return true;
}

bool CMeteo::Update(CWeapon& weapon, CBlast& blast, CGameSound& sound, CNumber& number) {
    float dt = g_Window.m_Timer.GetElapsedTime();
    for (METEO_DATA& m : m_Meteo) {
        if (!m.m_bActive) continue;
        // A fragment flung more than 100 pixels above the top is set back to y 0 and sent the
        // other way vertically.
        if (m.m_nKind == METEO_SMALL && m.m_Pos.y < -100) {
            m.m_Pos.y = 0;
            m.m_Vel.y = -m.m_Vel.y;
        }
        if (m.m_Pos.y < 0 && m.m_Vel.y < 0) m.m_Vel.y = -m.m_Vel.y;
        // Bottom and sides turn only a speed that points out of the field: a
        // meteor more than one frame's travel past a line (a fragment born
        // outside, a long frame) then comes back instead of rocking in place.
        if (m.m_Pos.y > 580 && m.m_Vel.y > 0) m.m_Vel.y = -m.m_Vel.y;
        if ((m.m_Pos.x >= 800 && m.m_Vel.x > 0) || (m.m_Pos.x <= 0 && m.m_Vel.x < 0)) m.m_Vel.x = -m.m_Vel.x;
        m.m_Pos.y += dt * m.m_Vel.y;
        m.m_Pos.x += dt * m.m_Vel.x;
        m.m_fAngle += dt * m.m_nSpin * 100;

        // A bullet counts first and is used up; a missile is tested only if no bullet hit.
        RECT hit = m_Sprite[m.m_nKind].GetHitRect();
        bool struck = false;
        if (weapon.HitTest(m.m_Pos.x, m.m_Pos.y, hit, WEAPON_MACHINEGUN, true)) {
            struck = true;
            m.m_nLife -= 1;
        } else if (weapon.HitTest(m.m_Pos.x, m.m_Pos.y, hit, WEAPON_MISSILE, false)) {
            struck = true;
            m.m_nLife -= 3;
        }
        if (!struck || m.m_nLife > 0) continue;

        m.m_bActive = false;
        float x = m.m_Pos.x;
        float y = m.m_Pos.y;
        if (m.m_nKind == METEO_LARGE) {
            // Each of the three fragments has speed parts of 80..159 in random directions and
            // starts a tenth of its velocity away, truncated: a = 125 with sx = -1 puts it 12
            // pixels left. A fragment placed in this slot or an earlier one waits for the next
            // update, while one placed in a later slot is reached by this loop in the same frame.
            // When no slot is free, that fragment is not made.
            for (int i = 0; i < 3; ++i) {
                int a = rand() % 80 + 80;
                int b = rand() % 80 + 80;
                int sx = (rand() % 2) ? 1 : -1;
                int sy = (rand() % 2) ? 1 : -1;
                Add(x + (sx * a) / 10, y + (sy * b) / 10, static_cast<float>(sx * a), static_cast<float>(sy * b),
                    METEO_SMALL);
            }
            blast.Add(x, y, 500, 3, 0);
            sound.Request(SOUND_BLAST);
            number.AddScore(2);
        } else {
            blast.Add(x, y, 500, 2, 1);
            sound.Request(SOUND_BLAST2);
            number.AddScore(1);
        }
    }
    return true;
}

bool CMeteo::Draw() {
    CSpriteManager& sprites = g_D3D.m_SpriteManager;
    for (const METEO_DATA& m : m_Meteo) {
        if (!m.m_bActive) continue;
        CSprite& sprite = m_Sprite[m.m_nKind];
        // Rotation is set for each meteor because all meteors of a kind draw through one sprite.
        sprites.SetRotation(sprite.GetID(), m.m_fAngle, m.m_Center.x, m.m_Center.y);
        if (m.m_nKind == METEO_LARGE) m_Fire.Draw(m.m_Pos.x - 40, m.m_Pos.y - 50, 0);
        sprite.Draw(m.m_Pos.x, m.m_Pos.y, 0);
    }
    return true;
}

bool CMeteo::HitTest(float x, float y, RECT rect) {
    for (METEO_DATA& m : m_Meteo)
        if (m.m_bActive && m_Sprite[m.m_nKind].HitTest(m.m_Pos.x, m.m_Pos.y, rect, x, y)) return true;
    return false;
}
