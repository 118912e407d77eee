// The record of one sound identifier: its buffer and, for a 3D sound, the
// buffer's 3D interface.
#pragma once

#include <dsound.h>

class CSoundData {
public:
    CSoundData();
    // Stops and releases the buffer, then releases the 3D interface.
    ~CSoundData();
    CSoundData(const CSoundData&) = delete;
    CSoundData& operator=(const CSoundData&) = delete;

    IDirectSoundBuffer8* pBuffer;
    IDirectSound3DBuffer8* p3DBuffer;
};
