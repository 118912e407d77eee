/*
 * Keeps a fixed pool of explosion slots. Add fills the lowest free one. Update counts its
 * remaining milliseconds down and frees it. Draw derives the scale and brightness from the time
 * left. Both kinds share one picture and source rectangle.
 */
#include "CBlast.h"

#include <cmath>

#include "CWindow.h"
#include "Globals.h"

CBlast::CBlast() {
    m_Sprite[0].Create("pictures/blast.png", 0xFF000000);
    m_Sprite[0].SetSrcRect(0, 0, 128, 128);
    m_Sprite[1].Duplicate(m_Sprite[0]);
    Reset();
}

CBlast::~CBlast() {}

bool CBlast::Reset() {
    for (BLAST_DATA& b : m_Blast) b = BLAST_DATA{false, D3DXVECTOR2(0, 0), 0, 0, 0, 0, 0};
    return true;
}

int CBlast::FindFree() {
    for (int i = 0; i < MAX_BLAST; ++i)
        if (!m_Blast[i].m_bActive) return i;
    return -1;
}

bool CBlast::Add(float x, float y, float duration, float size, signed char kind) {
    int i = FindFree();
    if (i < 0) return false;
    BLAST_DATA& b = m_Blast[i];
    b.m_bActive = true;
    b.m_Pos = D3DXVECTOR2(x, y);
    b.m_fTime = duration;
    // Both rates are per millisecond of life, so time times rate starts at the full value: with
    // duration 1000, the alpha starts at 255 and the angle at 180.
    b.m_fAlphaRate = 255 / duration;
    b.m_fSize = size;
    b.m_fAngleRate = 180 / duration;
    b.m_nKind = kind;
    return true;
}

bool CBlast::Update() {
    float dt = g_Window.m_Timer.GetElapsedTime();
    for (BLAST_DATA& b : m_Blast) {
        if (!b.m_bActive) continue;
        b.m_fTime -= dt * 1000;
        if (b.m_fTime < 0) b.m_bActive = false;
    }
    return true;
}

bool CBlast::Draw() {
    for (const BLAST_DATA& b : m_Blast) {
        if (!b.m_bActive || b.m_fTime < 0) continue;
        // The angle runs from 180 down to 0 degrees over the life: the scale rises to the peak and falls.
        float s = static_cast<float>(sin(static_cast<double>(b.m_fTime * b.m_fAngleRate * 0.017453292f)) * b.m_fSize);
        // Brightness falls linearly into all four colour bytes. At 500 of 1000 ms left it is 127,
        // while the scale is at its peak, which is 8 for size 8.
        DWORD a = static_cast<DWORD>(static_cast<int>(b.m_fTime * b.m_fAlphaRate)) & 0xFF;
        CSprite& sprite = m_Sprite[b.m_nKind];
        sprite.SetColor(1, (a << 24) | (a << 16) | (a << 8) | a);
        sprite.SetScale(s, s);
        sprite.Draw(b.m_Pos.x, b.m_Pos.y, 0);
    }
    return true;
}
