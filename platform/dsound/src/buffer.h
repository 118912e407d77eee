// A static secondary buffer and its 3D interface (one object, one count).
#pragma once

#include <atomic>
#include <memory>

#include "dsound.h"
#include "mixer.h"

namespace dsound_impl {

class SoundBuffer final : public IDirectSoundBuffer8, public IDirectSound3DBuffer {
public:
    // Checks the descriptor of a secondary buffer and makes it; the buffer
    // keeps `owner` (the DirectSound object) alive.
    static HRESULT Create(IDirectSound8* owner, const DSBUFFERDESC& desc, SoundBuffer** buffer);
    // A new buffer over the same samples, stopped at its start, with this one's settings.
    HRESULT Duplicate(SoundBuffer** duplicate);

    // IUnknown (one count for both interfaces)
    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // IDirectSoundBuffer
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

    // IDirectSound3DBuffer
    HRESULT SetPosition(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) override;
    HRESULT SetVelocity(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) override;
    HRESULT SetMinDistance(D3DVALUE distance, DWORD apply) override;
    HRESULT SetMaxDistance(D3DVALUE distance, DWORD apply) override;
    HRESULT SetConeAngles(DWORD insideAngle, DWORD outsideAngle, DWORD apply) override;
    HRESULT SetConeOrientation(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) override;
    HRESULT SetConeOutsideVolume(LONG volume, DWORD apply) override;
    HRESULT GetMinDistance(D3DVALUE* distance) override;
    HRESULT GetMaxDistance(D3DVALUE* distance) override;
    HRESULT GetConeAngles(DWORD* insideAngle, DWORD* outsideAngle) override;
    HRESULT GetConeOutsideVolume(LONG* volume) override;

private:
    SoundBuffer(IDirectSound8* owner, DWORD flags, std::shared_ptr<SampleBlock> block);
    ~SoundBuffer() override;

    DWORD Size() const { return DWORD(m_Voice.block->bytes.size()); }
    bool Has(DWORD caps) const { return (m_dwFlags & caps) != 0; }
    // Runs `change` on the voice under the mixer's lock, then re-derives its gains.
    template <class F>
    void Change(F change);

    std::atomic<ULONG> m_nRefCount{1};
    IDirectSound8* m_pOwner;
    DWORD m_dwFlags;
    Voice m_Voice;
};

}  // namespace dsound_impl
