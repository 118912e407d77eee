/*
 * Gives the primary buffer and its 3D listener one object and one reference count, with no samples
 * of its own. It reports playing and looping at cursor zero, refuses writes and repositioning, and
 * stores volume and pan only when the matching caps flag was set. The 3D getters return the
 * default factors. The constructor takes a reference on the owner and the destructor releases it,
 * so the DirectSound object outlives each of its primary buffers.
 */
#include "listener.h"

#include "failpoint.h"

namespace dsound_impl {

PrimaryBuffer::PrimaryBuffer(IDirectSound8* owner, DWORD flags) : m_pOwner(owner), m_dwFlags(flags) {
    m_pOwner->AddRef();
}

PrimaryBuffer::~PrimaryBuffer() { m_pOwner->Release(); }

HRESULT PrimaryBuffer::QueryInterface(REFIID riid, void** object) {
    // The out pointer is nulled before matching, so every refusal leaves null behind.
    if (!object) return E_POINTER;
    *object = nullptr;
    if (riid == IID_IDirectSoundBuffer) {
        *object = static_cast<IDirectSoundBuffer*>(this);
    } else if (riid == IID_IDirectSound3DListener) {
        // The fail point applies only to the listener query, and it runs before the DSBCAPS_CTRL3D
        // check.
        HRESULT hr = FailPointCheck("QueryInterface.Listener");
        if (FAILED(hr)) return hr;
        if (!(m_dwFlags & DSBCAPS_CTRL3D)) return E_NOINTERFACE;
        *object = static_cast<IDirectSound3DListener*>(this);
    } else {
        // The primary buffer has no IDirectSoundBuffer8 and no 3D buffer interface.
        return E_NOINTERFACE;
    }
    // One count serves both interfaces, so a reference taken through either one is released the
    // same way.
    AddRef();
    return S_OK;
}

ULONG PrimaryBuffer::AddRef() { return ++m_nRefCount; }

ULONG PrimaryBuffer::Release() {
    ULONG count = --m_nRefCount;
    // Deleting runs the destructor, which releases the owner; that release may delete the
    // DirectSound object and close the shared output.
    if (count == 0) delete this;
    return count;
}

HRESULT PrimaryBuffer::GetCurrentPosition(DWORD* playCursor, DWORD* writeCursor) {
    if (playCursor) *playCursor = 0;
    if (writeCursor) *writeCursor = 0;
    return DS_OK;
}

HRESULT PrimaryBuffer::GetVolume(LONG* volume) {
    if (!volume) return DSERR_INVALIDPARAM;
    // A null pointer is checked before the caps flag, so it reports DSERR_INVALIDPARAM even
    // without volume control.
    if (!(m_dwFlags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    *volume = m_lVolume;
    return DS_OK;
}

HRESULT PrimaryBuffer::GetPan(LONG* pan) {
    if (!pan) return DSERR_INVALIDPARAM;
    if (!(m_dwFlags & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
    *pan = m_lPan;
    return DS_OK;
}

HRESULT PrimaryBuffer::GetFrequency(DWORD*) { return DSERR_CONTROLUNAVAIL; }

// The output runs whenever the device is open.
HRESULT PrimaryBuffer::GetStatus(DWORD* status) {
    if (!status) return DSERR_INVALIDPARAM;
    *status = DSBSTATUS_PLAYING | DSBSTATUS_LOOPING;
    return DS_OK;
}

// Writing the primary buffer needs DSSCL_WRITEPRIMARY, which is not offered.
HRESULT PrimaryBuffer::Lock(DWORD, DWORD, void**, DWORD*, void**, DWORD*, DWORD) {
    return DSERR_PRIOLEVELNEEDED;
}

HRESULT PrimaryBuffer::Play(DWORD reserved, DWORD, DWORD flags) {
    // Play succeeds only with reserved set to zero and the looping flag, matching the status it
    // reports.
    if (reserved != 0 || !(flags & DSBPLAY_LOOPING)) return DSERR_INVALIDPARAM;
    return DS_OK;
}

HRESULT PrimaryBuffer::SetCurrentPosition(DWORD) { return DSERR_INVALIDCALL; }

// Recorded only: the mixer's output level is fixed.
HRESULT PrimaryBuffer::SetVolume(LONG volume) {
    if (!(m_dwFlags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    // The range is checked only after the caps flag, so a buffer without volume control reports
    // DSERR_CONTROLUNAVAIL even for an out-of-range value.
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
    m_lVolume = volume;
    return DS_OK;
}

HRESULT PrimaryBuffer::SetPan(LONG pan) {
    if (!(m_dwFlags & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
    m_lPan = pan;
    return DS_OK;
}

HRESULT PrimaryBuffer::SetFrequency(DWORD) { return DSERR_CONTROLUNAVAIL; }
HRESULT PrimaryBuffer::Stop() { return DS_OK; }
HRESULT PrimaryBuffer::Unlock(void*, DWORD, void*, DWORD) { return DSERR_INVALIDCALL; }
HRESULT PrimaryBuffer::Restore() { return DS_OK; }

// Each 3D factor getter ignores any stored state and returns the default constant.
HRESULT PrimaryBuffer::GetDistanceFactor(D3DVALUE* factor) {
    if (!factor) return DSERR_INVALIDPARAM;
    *factor = DS3D_DEFAULTDISTANCEFACTOR;
    return DS_OK;
}

HRESULT PrimaryBuffer::GetDopplerFactor(D3DVALUE* factor) {
    if (!factor) return DSERR_INVALIDPARAM;
    *factor = DS3D_DEFAULTDOPPLERFACTOR;
    return DS_OK;
}

HRESULT PrimaryBuffer::GetRolloffFactor(D3DVALUE* factor) {
    if (!factor) return DSERR_INVALIDPARAM;
    *factor = DS3D_DEFAULTROLLOFFFACTOR;
    return DS_OK;
}

}  // namespace dsound_impl
