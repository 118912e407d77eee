/*
 * Keeps the score and the lives with their screen positions. Each is drawn as a row of digit
 * sprites cut from one picture, 21 pixels apart.
 */
#include "CNumber.h"

CNumber::CNumber() {
    m_Digit[0].Create("pictures/number.png", 0xFFFF0080);
    for (int d = 0; d < 10; ++d) {
        m_Digit[d].Duplicate(m_Digit[0]);
        m_Digit[d].SetSrcRect(d * 21, 0, 21, 31);
    }
    Reset();
}

CNumber::~CNumber() {}

void CNumber::Reset() {
    m_Score = NUMBER_DATA{D3DXVECTOR2(750, 0), 0};
    m_Life = NUMBER_DATA{D3DXVECTOR2(100, 0), 3};
}

bool CNumber::AddScore(int n) {
    m_Score.m_nValue += n;
    return true;
}

int CNumber::GetScore() { return m_Score.m_nValue; }

bool CNumber::AddLife(int n) {
    m_Life.m_nValue += n;
    return true;
}

int CNumber::GetLife() { return m_Life.m_nValue; }

void CNumber::Draw() {
    DrawNumber(m_Score);
    DrawNumber(m_Life);
}

// Right-aligned from the units digit leftwards; 0 is drawn as one digit.
void CNumber::DrawNumber(const NUMBER_DATA& number) {
    // Each digit steps one source width to the left: 305 at x 750 draws 5 at 750, 0 at 729 and 3
    // at 708.
    int w = m_Digit[0].GetSrcRect().right;
    int v = number.m_nValue;
    int offset = 0;
    do {
        int d = v % 10;
        m_Digit[d].Draw(number.m_Pos.x + offset, number.m_Pos.y, 0);
        offset -= w;
        v = v / 10;
    } while (v > 0);
}
