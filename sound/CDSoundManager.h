// Owns the DirectSound object, the listener and every sound buffer; sounds are
// named by identifiers (WAV or Ogg Vorbis files, 2D or 3D).
#pragma once

#include <dsound.h>

#include "CResourceArray.h"
#include "CResourceID.h"
#include "CSoundData.h"

class CDSoundManager {
public:
    CDSoundManager();
    virtual ~CDSoundManager();
    CDSoundManager(const CDSoundManager&) = delete;
    CDSoundManager& operator=(const CDSoundManager&) = delete;

    // Creates DirectSound on the window, the primary buffer and the listener.
    bool Init(HWND window);
    // Loads a file into a new 2D (volume, pan, frequency) or 3D sound.
    bool Create(CResourceID* id, const char* fileName);
    bool Create3D(CResourceID* id, const char* fileName);
    // A new identifier on a duplicate of the source's buffer (shared samples).
    bool Duplicate(CResourceID* id, int sourceId, bool is3D);

    bool Play(int id, bool loop);
    bool IsPlaying(const CResourceID& id, bool looping);
    // Stops and rewinds.
    bool Stop(int id);
    // Stops where it is.
    bool Pause(int id);
    bool StopAll();
    bool Release(CResourceID* id);
    CSoundData* GetSound(int id);

    // Percent of full loudness (0..100).
    bool SetVolume(int id, int percent);
    // Hz; 0 keeps the file's rate.
    bool SetFrequency(int id, int hz);
    bool GetFrequency(int id, DWORD* hz);
    // 2D pan, -100 (left) .. 100 (right).
    bool SetPan(int id, int pan);

    // 3D settings (3D sounds only), applied at once.
    bool SetPan(int id, float x, float y, float z);
    bool SetVelocity(int id, float x, float y, float z);
    bool SetMinDistance(int id, float distance);
    bool SetMaxDistance(int id, float distance);
    bool SetConeAngle(int id, int inside, int outside);
    bool SetConeDirection(int id, float x, float y, float z);
    bool SetConeOutsideVolume(int id, LONG volume);

private:
    bool CreateSound(CResourceID* id, const char* fileName, bool is3D);
    bool SetDSBufferDesc(DSBUFFERDESC* desc, DWORD bytes, WAVEFORMATEX* format, bool is3D);
    bool CopyMem(IDirectSoundBuffer8* buffer, const void* data, DWORD bytes);
    // The 3D interface of a live sound; null for an invalid identifier, and
    // null after writing `refusal` to the log for a sound without one.
    IDirectSound3DBuffer8* Get3D(int id, const char* refusal);

    IDirectSound8* m_pDS;
    IDirectSound3DListener8* m_pListener;
    CResourceArray<CSoundData> m_Sounds;
};
