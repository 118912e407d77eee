// The game's five sound effects, twenty voices each; components request an
// effect during the update and the scene starts every requested voice at its end.
#pragma once

#include "CResourceID.h"

const int SOUND_BLAST = 0;
const int SOUND_BLAST2 = 1;
const int SOUND_METEO = 2;
const int SOUND_MACHINEGUN = 3;
const int SOUND_MISSILE = 4;
const int MAX_SOUND = 5;
const int MAX_VOICE = 20;

struct VOICE_DATA {
    bool m_bPending;
    CResourceID m_ID;
};

class CGameSound {
public:
    CGameSound();
    virtual ~CGameSound();

    // No voice pending.
    void Reset();
    // Marks a free voice of `sound` for playing; false when none is free.
    bool Request(int sound);
    // The lowest voice of `sound` neither pending nor playing, or -1.
    int FindFreeVoice(int sound);
    // Starts every pending voice. Always true.
    bool Update();

    const VOICE_DATA& GetVoice(int sound, int voice) const { return m_Voice[sound][voice]; }

private:
    int m_nCount;
    VOICE_DATA m_Voice[MAX_SOUND][MAX_VOICE];
};
