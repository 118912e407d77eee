// The score and the lives, drawn right-aligned with digit pictures.
#pragma once

#include <d3dx9math.h>

#include "CSprite.h"

struct NUMBER_DATA {
    D3DXVECTOR2 m_Pos;
    int m_nValue;
};

class CNumber {
public:
    CNumber();
    virtual ~CNumber();

    // Score 0 at (750, 0), lives 3 at (100, 0).
    void Reset();
    // Adds to the score. Always true.
    bool AddScore(int n);
    int GetScore();
    // Adds to the lives. Always true.
    bool AddLife(int n);
    int GetLife();
    // Draws the score, then the lives.
    void Draw();

    const CSprite& GetDigit(int d) const { return m_Digit[d]; }

private:
    void DrawNumber(const NUMBER_DATA& number);

    NUMBER_DATA m_Score;
    NUMBER_DATA m_Life;
    CSprite m_Digit[10];
};
