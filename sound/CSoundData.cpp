/*
 * Frees one sound's buffer interfaces at destruction, stopping playback before release.
 */
#include "CSoundData.h"

CSoundData::CSoundData() : pBuffer(nullptr), p3DBuffer(nullptr) {}

CSoundData::~CSoundData() {
    if (pBuffer) {
        pBuffer->Stop();
        pBuffer->Release();
    }
    if (p3DBuffer) p3DBuffer->Release();
}
