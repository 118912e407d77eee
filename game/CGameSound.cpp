/*
 * Loads each effect once into voice 0 and copies it into nineteen more voices through the sound
 * manager, so up to twenty of one effect can overlap. Request only marks a voice, and Update,
 * called once per frame, plays the marked ones.
 */
#include "CGameSound.h"

#include "CDSoundManager.h"
#include "CWindow.h"
#include "Globals.h"

// The order must follow the SOUND_ constants, which index both this table and m_Voice.
static const char* const s_SoundFile[MAX_SOUND] = {
    "sounds/Blast.wav", "sounds/Blast2.wav", "sounds/Meteo.wav", "sounds/MachineGun.wav", "sounds/Missile.wav",
};

CGameSound::CGameSound() {
    // Every holder starts at -1 (CResourceID's default).
    m_nCount = MAX_SOUND;
    for (int s = 0; s < MAX_SOUND; ++s) {
        g_DSoundManager.Create(&m_Voice[s][0].m_ID, s_SoundFile[s]);
        for (int v = 1; v < MAX_VOICE; ++v)
            g_DSoundManager.Duplicate(&m_Voice[s][v].m_ID, m_Voice[s][0].m_ID.Get(), false);
    }
    Reset();
}

// The buffers belong to the sound manager and go with it.
CGameSound::~CGameSound() {}

void CGameSound::Reset() {
    for (auto& voices : m_Voice)
        for (VOICE_DATA& voice : voices) voice.m_bPending = false;
}

int CGameSound::FindFreeVoice(int sound) {
    for (int v = 0; v < MAX_VOICE; ++v) {
        const VOICE_DATA& voice = m_Voice[sound][v];
        // Skipping pending voices keeps two requests in one frame from picking the same voice.
        if (!voice.m_bPending && !g_DSoundManager.IsPlaying(voice.m_ID, false)) return v;
    }
    return -1;
}

bool CGameSound::Request(int sound) {
    int v = FindFreeVoice(sound);
    if (v == -1) return false;
    m_Voice[sound][v].m_bPending = true;
    return true;
}

bool CGameSound::Update() {
    for (int s = 0; s < m_nCount; ++s)
        for (VOICE_DATA& voice : m_Voice[s]) {
            if (!voice.m_bPending) continue;
            g_DSoundManager.Play(voice.m_ID.Get(), false);
            voice.m_bPending = false;
        }
    return true;
}
