/*
 * Keeps up to twenty stars in slots, and the scene's timer calls AddRandom. Update fades each star
 * in, moves it and frees it once it leaves the screen. Draw paints the backdrop first, so the
 * stars lie over it.
 */
#include "CStar.h"

#include <cstdlib>

#include "CWindow.h"
#include "Globals.h"

CStar::CStar() {
    m_Back.Create("pictures/space.jpg", 0);
    m_Sprite[0].Create("pictures/star.png", 0xFFFF0080);
    Reset();
}

CStar::~CStar() {}

void CStar::Reset() {
    for (STAR_DATA& s : m_Star) s = STAR_DATA{false, D3DXVECTOR2(0, 0), D3DXVECTOR2(0, 0), 0.0f, 0};
}

int CStar::FindFree() {
    for (int i = 0; i < MAX_STAR; ++i)
        if (!m_Star[i].m_bActive) return i;
    return -1;
}

bool CStar::Add(float x, float y, float vx, float vy, int alpha, signed char kind) {
    int i = FindFree();
    if (i < 0) return false;
    STAR_DATA& s = m_Star[i];
    s.m_bActive = true;
    s.m_Pos = D3DXVECTOR2(x, y);
    s.m_Vel = D3DXVECTOR2(vx, vy);
    s.m_fAlpha = static_cast<float>(alpha);
    s.m_nKind = kind;
    return true;
}

bool CStar::AddRandom() {
    // A new star starts invisible in the top 200 pixels, falling 100..299 per second with a
    // sideways speed of -49..50.
    int vy = rand() % 200 + 100;
    int vx = 50 - rand() % 100;
    int y = rand() % 200;
    int x = rand() % 800;
    return Add(static_cast<float>(x), static_cast<float>(y), static_cast<float>(vx), static_cast<float>(vy), 0, 0);
}

bool CStar::Update() {
    float dt = g_Window.m_Timer.GetElapsedTime();
    for (STAR_DATA& s : m_Star) {
        if (!s.m_bActive) continue;
        if (s.m_fAlpha < 255) {
            // Opacity rises 255 per second, so a star is fully visible one second after it
            // appears.
            s.m_fAlpha += dt * 255;
            if (s.m_fAlpha > 255) s.m_fAlpha = 255;
        }
        // Tested before the move.
        if (s.m_Pos.y >= 600 || s.m_Pos.x <= -100 || s.m_Pos.x >= 800) s.m_bActive = false;
        // A star freed just above still moves once more, but it is skipped from the next update
        // on.
        s.m_Pos.x += dt * s.m_Vel.x;
        s.m_Pos.y += dt * s.m_Vel.y;
    }
    return true;
}

bool CStar::Draw() {
    m_Back.Draw(0, 0, 0);
    for (const STAR_DATA& s : m_Star) {
        if (!s.m_bActive) continue;
        DWORD alpha = static_cast<DWORD>(static_cast<int>(s.m_fAlpha)) & 0xFF;
        CSprite& sprite = m_Sprite[s.m_nKind];
        // Only the alpha byte varies; the colour stays white.
        sprite.SetColor(1, (alpha << 24) | 0x00FFFFFF);
        sprite.Draw(s.m_Pos.x, s.m_Pos.y, 0);
    }
    return true;
}
