// The primary buffer and its 3D listener (one object, one count). The mixer
// owns the real output, so the primary buffer holds no samples of its own.
#pragma once

#include <atomic>

#include "dsound.h"

namespace dsound_impl {

class PrimaryBuffer final : public IDirectSoundBuffer, public IDirectSound3DListener {
public:
    // Keeps `owner` (the DirectSound object) alive while it lives.
    PrimaryBuffer(IDirectSound8* owner, DWORD flags);

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT GetCurrentPosition(DWORD* playCursor, DWORD* writeCursor) override;
    HRESULT GetVolume(LONG* volume) override;
    HRESULT GetPan(LONG* pan) override;
    HRESULT GetFrequency(DWORD* frequency) override;
    HRESULT GetStatus(DWORD* status) override;
    HRESULT Lock(DWORD offset, DWORD bytes, void** audio1, DWORD* bytes1, void** audio2, DWORD* bytes2,
                 DWORD flags) override;
    HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) override;
    HRESULT SetCurrentPosition(DWORD newPosition) override;
    HRESULT SetVolume(LONG volume) override;
    HRESULT SetPan(LONG pan) override;
    HRESULT SetFrequency(DWORD frequency) override;
    HRESULT Stop() override;
    HRESULT Unlock(void* audio1, DWORD bytes1, void* audio2, DWORD bytes2) override;
    HRESULT Restore() override;

    HRESULT GetDistanceFactor(D3DVALUE* factor) override;
    HRESULT GetDopplerFactor(D3DVALUE* factor) override;
    HRESULT GetRolloffFactor(D3DVALUE* factor) override;

private:
    ~PrimaryBuffer() override;

    std::atomic<ULONG> m_nRefCount{1};
    IDirectSound8* m_pOwner;
    DWORD m_dwFlags;
    LONG m_lVolume = 0;
    LONG m_lPan = 0;
};

}  // namespace dsound_impl
