// The DirectSound object and DirectSoundCreate8.
#include <atomic>
#include <cstring>
#include <new>

#include "buffer.h"
#include "device.h"
#include "dsound.h"
#include "failpoint.h"
#include "listener.h"

// Interface identifiers of this stand-in; they are only ever compared.
const GUID IID_IDirectSoundBuffer = {0x484b5301, 0x0001, 0x4453, {0x42, 0x55, 0x46, 0x00, 0, 0, 0, 1}};
const GUID IID_IDirectSoundBuffer8 = {0x484b5301, 0x0002, 0x4453, {0x42, 0x55, 0x46, 0x38, 0, 0, 0, 2}};
const GUID IID_IDirectSound3DBuffer = {0x484b5301, 0x0003, 0x4453, {0x33, 0x44, 0x42, 0x55, 0, 0, 0, 3}};
// The 8 variants share their base interface's value, so a query with either identifier matches the
// same branch.
const GUID IID_IDirectSound3DBuffer8 = IID_IDirectSound3DBuffer;
const GUID IID_IDirectSound3DListener = {0x484b5301, 0x0004, 0x4453, {0x33, 0x44, 0x4c, 0x49, 0, 0, 0, 4}};
const GUID IID_IDirectSound3DListener8 = IID_IDirectSound3DListener;

namespace dsound_impl {

namespace {

// Holds one AcquireOutput from construction to destruction, so the shared output stays open while
// any DirectSound object lives.
class DirectSound final : public IDirectSound8 {
public:
    DirectSound() { AcquireOutput(); }

    // Hands out no interface at all, not even IUnknown, and nulls the out pointer when one is
    // given.
    HRESULT QueryInterface(REFIID, void** object) override {
        if (object) *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_nRefCount; }
    ULONG Release() override {
        // Buffers AddRef their owner, so this object is deleted only after the last of its buffers
        // is released.
        ULONG count = --m_nRefCount;
        if (count == 0) delete this;
        return count;
    }

    HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer,
                              IUnknown* outer) override {
        // The out pointer is nulled before any later check, so every failure leaves the caller
        // with null.
        if (!desc || !buffer) return DSERR_INVALIDPARAM;
        *buffer = nullptr;
        if (outer) return DSERR_NOAGGREGATION;
        // Both the full descriptor size and DSBUFFERDESC_SIZE32 are accepted.
        if (desc->dwSize != sizeof(DSBUFFERDESC) && desc->dwSize != DSBUFFERDESC_SIZE32)
            return DSERR_INVALIDPARAM;
        // The primary path has its own fail point and runs before the secondary one's.
        if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) return CreatePrimary(*desc, buffer);
        HRESULT hr = FailPointCheck("CreateSoundBuffer");
        if (FAILED(hr)) return hr;
        if (m_dwLevel == 0) return DSERR_PRIOLEVELNEEDED;
        SoundBuffer* created = nullptr;
        hr = SoundBuffer::Create(this, *desc, &created);
        if (FAILED(hr)) return hr;
        *buffer = static_cast<IDirectSoundBuffer8*>(created);
        return DS_OK;
    }

    HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** duplicate) override {
        if (!original || !duplicate) return DSERR_INVALIDPARAM;
        *duplicate = nullptr;
        HRESULT hr = FailPointCheck("DuplicateSoundBuffer");
        if (FAILED(hr)) return hr;
        // Only secondary buffers can be duplicated.
        SoundBuffer* source = dynamic_cast<SoundBuffer*>(original);
        if (!source) return DSERR_INVALIDCALL;
        SoundBuffer* copy = nullptr;
        hr = source->Duplicate(&copy);
        if (FAILED(hr)) return hr;
        *duplicate = static_cast<IDirectSoundBuffer8*>(copy);
        return DS_OK;
    }

    HRESULT SetCooperativeLevel(HWND window, DWORD level) override {
        HRESULT hr = FailPointCheck("SetCooperativeLevel.DSound");
        if (FAILED(hr)) return hr;
        // A rejected call leaves the previous level in place.
        if (!window || level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
        m_dwLevel = level;
        return DS_OK;
    }

private:
    ~DirectSound() override { ReleaseOutput(); }

    HRESULT CreatePrimary(const DSBUFFERDESC& desc, IDirectSoundBuffer** buffer) {
        HRESULT hr = FailPointCheck("CreateSoundBuffer.Primary");
        if (FAILED(hr)) return hr;
        // The primary buffer has no size or format of its own, and no frequency control.
        if (desc.dwBufferBytes != 0 || desc.lpwfxFormat || (desc.dwFlags & DSBCAPS_CTRLFREQUENCY))
            return DSERR_INVALIDPARAM;
        if (m_dwLevel == 0) return DSERR_PRIOLEVELNEEDED;
        // A failed allocation becomes DSERR_OUTOFMEMORY. The new buffer's constructor adds a
        // reference to this object.
        try {
            *buffer = static_cast<IDirectSoundBuffer*>(new PrimaryBuffer(this, desc.dwFlags));
        } catch (const std::bad_alloc&) {
            return DSERR_OUTOFMEMORY;
        }
        return DS_OK;
    }

    std::atomic<ULONG> m_nRefCount{1};
    // Zero until SetCooperativeLevel succeeds; both create paths refuse with DSERR_PRIOLEVELNEEDED
    // while it is zero.
    DWORD m_dwLevel = 0;
};

bool IsDefaultDevice(const GUID* device) {
    // A null pointer means the default device; any other GUID must match kNull byte for byte.
    if (!device) return true;
    static const GUID kNull{};
    return std::memcmp(device, &kNull, sizeof(GUID)) == 0;
}

}  // namespace

}  // namespace dsound_impl

HRESULT DirectSoundCreate8(const GUID* device, IDirectSound8** directSound, IUnknown* outer) {
    if (!directSound) return DSERR_INVALIDPARAM;
    *directSound = nullptr;
    HRESULT hr = FailPointCheck("DirectSoundCreate8");
    if (FAILED(hr)) return hr;
    if (outer) return DSERR_NOAGGREGATION;
    // Any other device gives DSERR_NODRIVER before anything is allocated.
    if (!dsound_impl::IsDefaultDevice(device)) return DSERR_NODRIVER;
    try {
        *directSound = new dsound_impl::DirectSound();
    } catch (const std::bad_alloc&) {
        return DSERR_OUTOFMEMORY;
    }
    return DS_OK;
}
