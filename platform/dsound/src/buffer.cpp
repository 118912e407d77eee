/*
 * SoundBuffer serves both the sound buffer and the 3D buffer interfaces over one Voice registered
 * with the Mixer. Create checks the description and format and fills a new SampleBlock with
 * silence, and Duplicate builds another SoundBuffer over the same block. The constructor adds the
 * voice to the mixer and the destructor removes it. Reads and changes of voice settings hold the
 * mixer's mutex, with setters going through Change so that Recompute follows each edit. Lock hands
 * out pointers straight into the sample bytes, and Unlock only checks that the regions lie inside
 * them.
 */
#include "buffer.h"

#include <new>

#include "failpoint.h"

namespace dsound_impl {

namespace {

// The formats the mixer plays: PCM (or extensible PCM) of 8 or 16 bits,
// mono or stereo. Only the 18 bytes of WAVEFORMATEX are ever read.
HRESULT CheckFormat(const WAVEFORMATEX& format) {
    bool pcm = format.wFormatTag == WAVE_FORMAT_PCM;
    // The extensible tag counts only when cbSize claims at least 22 trailing bytes; those bytes
    // are never examined.
    bool extensible = format.wFormatTag == WAVE_FORMAT_EXTENSIBLE && format.cbSize >= 22;
    if (!pcm && !extensible) return DSERR_BADFORMAT;
    if (format.wBitsPerSample != 8 && format.wBitsPerSample != 16) return DSERR_BADFORMAT;
    if (format.nChannels != 1 && format.nChannels != 2) return DSERR_BADFORMAT;
    // Block alignment must be exactly one frame: stereo 16-bit needs 2 * 16 / 8 = 4, mono 8-bit
    // needs 1.
    if (format.nBlockAlign != format.nChannels * format.wBitsPerSample / 8) return DSERR_BADFORMAT;
    if (format.nSamplesPerSec < DSBFREQUENCY_MIN || format.nSamplesPerSec > DSBFREQUENCY_MAX)
        return DSERR_BADFORMAT;
    return DS_OK;
}

// Only DS3D_IMMEDIATE and DS3D_DEFERRED pass; any other value makes each 3D setter return
// DSERR_INVALIDPARAM.
bool ApplyIsValid(DWORD apply) { return apply == DS3D_IMMEDIATE || apply == DS3D_DEFERRED; }

}  // namespace

HRESULT SoundBuffer::Create(IDirectSound8* owner, const DSBUFFERDESC& desc, SoundBuffer** buffer) {
    // Checks run in order: format pointer, byte count, the 3D-with-pan conflict, the format
    // itself, then mono for 3D; *buffer is written only on success.
    if (!desc.lpwfxFormat) return DSERR_INVALIDPARAM;
    const WAVEFORMATEX& format = *desc.lpwfxFormat;
    if (desc.dwBufferBytes < DSBSIZE_MIN || desc.dwBufferBytes > DSBSIZE_MAX) return DSERR_INVALIDPARAM;
    // A 3D buffer is mono and has no pan control.
    if ((desc.dwFlags & DSBCAPS_CTRL3D) && (desc.dwFlags & DSBCAPS_CTRLPAN)) return DSERR_INVALIDPARAM;
    HRESULT hr = CheckFormat(format);
    if (FAILED(hr)) return hr;
    if ((desc.dwFlags & DSBCAPS_CTRL3D) && format.nChannels != 1) return DSERR_INVALIDPARAM;

    try {
        auto block = std::make_shared<SampleBlock>();
        // Starts as silence in the sample encoding: unsigned 8-bit silence is 0x80, signed 16-bit
        // silence is 0.
        block->bytes.assign(desc.dwBufferBytes, format.wBitsPerSample == 8 ? 0x80 : 0x00);
        block->channels = format.nChannels;
        block->bits = format.wBitsPerSample;
        block->rate = format.nSamplesPerSec;
        block->blockAlign = format.nBlockAlign;
        // Whole frames only: 10 bytes at blockAlign 4 give 2 frames, and the last 2 bytes never
        // count as a frame.
        block->frames = desc.dwBufferBytes / format.nBlockAlign;
        if (block->frames == 0) return DSERR_INVALIDPARAM;
        *buffer = new SoundBuffer(owner, desc.dwFlags, std::move(block));
    } catch (const std::bad_alloc&) {
        // A failed allocation in make_shared, assign or new becomes DSERR_OUTOFMEMORY.
        return DSERR_OUTOFMEMORY;
    }
    return DS_OK;
}

HRESULT SoundBuffer::Duplicate(SoundBuffer** duplicate) {
    try {
        // The copy shares the SampleBlock, so data written through either buffer's Lock is seen by
        // both; position, playing and looping are not copied.
        SoundBuffer* copy = new SoundBuffer(m_pOwner, m_dwFlags, m_Voice.block);
        // The lock is taken only after the constructor returns, because the constructor locks the
        // same mutex and std::mutex is not recursive.
        Mixer& mixer = Mixer::Instance();
        std::lock_guard<std::mutex> lock(mixer.Mutex());
        copy->m_Voice.volume = m_Voice.volume;
        copy->m_Voice.pan = m_Voice.pan;
        copy->m_Voice.frequency = m_Voice.frequency;
        copy->m_Voice.source = m_Voice.source;
        copy->m_Voice.Recompute();
        *duplicate = copy;
    } catch (const std::bad_alloc&) {
        return DSERR_OUTOFMEMORY;
    }
    return DS_OK;
}

SoundBuffer::SoundBuffer(IDirectSound8* owner, DWORD flags, std::shared_ptr<SampleBlock> block)
    : m_pOwner(owner), m_dwFlags(flags) {
    // The buffer holds a reference on its DirectSound object until the destructor releases it.
    m_pOwner->AddRef();
    m_Voice.block = std::move(block);
    m_Voice.is3D = (flags & DSBCAPS_CTRL3D) != 0;
    Mixer& mixer = Mixer::Instance();
    std::lock_guard<std::mutex> lock(mixer.Mutex());
    // Recompute runs before AddVoice under one lock, so the mixer never finds the voice without
    // its derived values.
    m_Voice.Recompute();
    mixer.AddVoice(&m_Voice);
}

SoundBuffer::~SoundBuffer() {
    {
        Mixer& mixer = Mixer::Instance();
        std::lock_guard<std::mutex> lock(mixer.Mutex());
        // The voice leaves the mixer before the members are destroyed; the owner is released only
        // after the lock is dropped.
        mixer.RemoveVoice(&m_Voice);
    }
    m_pOwner->Release();
}

// Each setter's edit and the following Recompute happen as one step under the mixer lock; the
// callable must not lock the mixer again, since std::mutex is not recursive.
template <class F>
void SoundBuffer::Change(F change) {
    Mixer& mixer = Mixer::Instance();
    std::lock_guard<std::mutex> lock(mixer.Mutex());
    change(m_Voice);
    m_Voice.Recompute();
}

// ---- IUnknown ------------------------------------------------------------------

HRESULT SoundBuffer::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    // Every refusal leaves the out pointer null; only the Buffer8 and 3D requests consult a fail
    // point, and the 3D interface is refused unless the buffer was created with DSBCAPS_CTRL3D.
    if (riid == IID_IDirectSoundBuffer8) {
        HRESULT hr = FailPointCheck("QueryInterface.Buffer8");
        if (FAILED(hr)) return hr;
        *object = static_cast<IDirectSoundBuffer8*>(this);
    } else if (riid == IID_IDirectSoundBuffer) {
        *object = static_cast<IDirectSoundBuffer*>(this);
    } else if (riid == IID_IDirectSound3DBuffer) {
        HRESULT hr = FailPointCheck("QueryInterface.3DBuffer");
        if (FAILED(hr)) return hr;
        if (!Has(DSBCAPS_CTRL3D)) return E_NOINTERFACE;
        *object = static_cast<IDirectSound3DBuffer*>(this);
    } else {
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG SoundBuffer::AddRef() { return ++m_nRefCount; }

ULONG SoundBuffer::Release() {
    ULONG count = --m_nRefCount;
    // Deleting runs the destructor, which unregisters the voice and releases the owner.
    if (count == 0) delete this;
    return count;
}

// ---- IDirectSoundBuffer ------------------------------------------------------------

HRESULT SoundBuffer::GetCurrentPosition(DWORD* playCursor, DWORD* writeCursor) {
    Mixer& mixer = Mixer::Instance();
    std::lock_guard<std::mutex> lock(mixer.Mutex());
    // The position keeps whole frames in its upper 32 bits and a fraction below; at blockAlign 4,
    // 3 << 32 plus any fraction gives byte 12. The write cursor is reported equal to the play
    // cursor.
    DWORD play = DWORD(m_Voice.position >> 32) * m_Voice.block->blockAlign;
    if (playCursor) *playCursor = play;
    if (writeCursor) *writeCursor = play;
    return DS_OK;
}

HRESULT SoundBuffer::GetVolume(LONG* volume) {
    if (!volume) return DSERR_INVALIDPARAM;
    // The capability is checked before the lock, so a buffer without DSBCAPS_CTRLVOLUME cannot
    // even read its volume.
    if (!Has(DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    std::lock_guard<std::mutex> lock(Mixer::Instance().Mutex());
    *volume = m_Voice.volume;
    return DS_OK;
}

HRESULT SoundBuffer::GetPan(LONG* pan) {
    if (!pan) return DSERR_INVALIDPARAM;
    if (!Has(DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
    std::lock_guard<std::mutex> lock(Mixer::Instance().Mutex());
    *pan = m_Voice.pan;
    return DS_OK;
}

HRESULT SoundBuffer::GetFrequency(DWORD* frequency) {
    if (!frequency) return DSERR_INVALIDPARAM;
    if (!Has(DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
    std::lock_guard<std::mutex> lock(Mixer::Instance().Mutex());
    *frequency = m_Voice.CurrentRate();
    return DS_OK;
}

HRESULT SoundBuffer::GetStatus(DWORD* status) {
    if (!status) return DSERR_INVALIDPARAM;
    HRESULT hr = FailPointCheck("GetStatus.DSound");
    if (FAILED(hr)) return hr;
    std::lock_guard<std::mutex> lock(Mixer::Instance().Mutex());
    *status = 0;
    // Only playing and looping are reported; DSBSTATUS_BUFFERLOST is never set.
    if (m_Voice.playing) *status = DSBSTATUS_PLAYING | (m_Voice.looping ? DSBSTATUS_LOOPING : 0);
    return DS_OK;
}

// The regions point straight into the samples, which duplicates share.
HRESULT SoundBuffer::Lock(DWORD offset, DWORD bytes, void** audio1, DWORD* bytes1, void** audio2,
                          DWORD* bytes2, DWORD flags) {
    if (!audio1 || !bytes1) return DSERR_INVALIDPARAM;
    HRESULT hr = FailPointCheck("Lock.DSound");
    if (FAILED(hr)) return hr;
    const DWORD size = Size();
    // DSBLOCK_FROMWRITECURSOR replaces the given offset with the write cursor, which is the play
    // cursor.
    if (flags & DSBLOCK_FROMWRITECURSOR) GetCurrentPosition(nullptr, &offset);
    if (flags & DSBLOCK_ENTIREBUFFER) bytes = size;
    if (offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
    // A region past the end wraps to the start: size 100, offset 80, bytes 50 gives 20 bytes at
    // offset 80 and 30 bytes from the start.
    DWORD first = bytes < size - offset ? bytes : size - offset;
    DWORD second = bytes - first;
    // The second pair of out pointers may be null only when nothing wraps.
    if (second > 0 && (!audio2 || !bytes2)) return DSERR_INVALIDPARAM;
    uint8_t* data = m_Voice.block->bytes.data();
    *audio1 = data + offset;
    *bytes1 = first;
    if (audio2) *audio2 = second > 0 ? data : nullptr;
    if (bytes2) *bytes2 = second;
    return DS_OK;
}

HRESULT SoundBuffer::Play(DWORD reserved, DWORD, DWORD flags) {
    if (reserved != 0) return DSERR_INVALIDPARAM;
    HRESULT hr = FailPointCheck("Play.DSound");
    if (FAILED(hr)) return hr;
    // Plays on from the current position; a playing buffer only takes the new looping flag.
    Change([flags](Voice& voice) {
        voice.playing = true;
        voice.looping = (flags & DSBPLAY_LOOPING) != 0;
    });
    return DS_OK;
}

HRESULT SoundBuffer::SetCurrentPosition(DWORD newPosition) {
    if (newPosition >= Size()) return DSERR_INVALIDPARAM;
    Change([newPosition](Voice& voice) {
        // Rounds down to a frame boundary and clears the fraction: byte 10 at blockAlign 4 becomes
        // frame 2, stored as 2 << 32.
        voice.position = uint64_t(newPosition / voice.block->blockAlign) << 32;
    });
    return DS_OK;
}

HRESULT SoundBuffer::SetVolume(LONG volume) {
    if (!Has(DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
    Change([volume](Voice& voice) { voice.volume = volume; });
    return DS_OK;
}

HRESULT SoundBuffer::SetPan(LONG pan) {
    if (!Has(DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
    Change([pan](Voice& voice) { voice.pan = pan; });
    return DS_OK;
}

HRESULT SoundBuffer::SetFrequency(DWORD frequency) {
    if (!Has(DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
    // 0 (DSBFREQUENCY_ORIGINAL) is accepted although it lies below the range.
    if (frequency != DSBFREQUENCY_ORIGINAL &&
        (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX))
        return DSERR_INVALIDPARAM;
    Change([frequency](Voice& voice) { voice.frequency = frequency; });
    return DS_OK;
}

HRESULT SoundBuffer::Stop() {
    Change([](Voice& voice) { voice.playing = false; });
    return DS_OK;
}

HRESULT SoundBuffer::Unlock(void* audio1, DWORD bytes1, void* audio2, DWORD bytes2) {
    HRESULT hr = FailPointCheck("Unlock.DSound");
    if (FAILED(hr)) return hr;
    const uint8_t* begin = m_Voice.block->bytes.data();
    const uint8_t* end = begin + Size();
    // A region passes if it starts within begin..end and its length fits before end; with size
    // 100, a pointer at begin + 90 allows at most 10 bytes. Testing q <= end first keeps end - q
    // from going negative.
    auto inside = [&](void* p, DWORD n) {
        const uint8_t* q = static_cast<const uint8_t*>(p);
        return q >= begin && q <= end && n <= DWORD(end - q);
    };
    if (!audio1 || !inside(audio1, bytes1)) return DSERR_INVALIDPARAM;
    if (audio2 && !inside(audio2, bytes2)) return DSERR_INVALIDPARAM;
    // Nothing is copied here: Lock's regions already pointed into the samples themselves.
    return DS_OK;
}

HRESULT SoundBuffer::Restore() { return DS_OK; }

// ---- IDirectSound3DBuffer (every change applies at once) ------------------------------

HRESULT SoundBuffer::SetPosition(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) {
    if (!ApplyIsValid(apply)) return DSERR_INVALIDPARAM;
    Change([=](Voice& voice) {
        voice.source.position[0] = x;
        voice.source.position[1] = y;
        voice.source.position[2] = z;
    });
    return DS_OK;
}

HRESULT SoundBuffer::SetVelocity(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) {
    if (!ApplyIsValid(apply)) return DSERR_INVALIDPARAM;
    Change([=](Voice& voice) {
        voice.source.velocity[0] = x;
        voice.source.velocity[1] = y;
        voice.source.velocity[2] = z;
    });
    return DS_OK;
}

HRESULT SoundBuffer::SetMinDistance(D3DVALUE distance, DWORD apply) {
    // !(distance > 0) also rejects NaN, since every comparison with NaN is false.
    if (!ApplyIsValid(apply) || !(distance > 0)) return DSERR_INVALIDPARAM;
    Change([=](Voice& voice) { voice.source.minDistance = distance; });
    return DS_OK;
}

HRESULT SoundBuffer::SetMaxDistance(D3DVALUE distance, DWORD apply) {
    if (!ApplyIsValid(apply) || !(distance > 0)) return DSERR_INVALIDPARAM;
    Change([=](Voice& voice) { voice.source.maxDistance = distance; });
    return DS_OK;
}

HRESULT SoundBuffer::SetConeAngles(DWORD insideAngle, DWORD outsideAngle, DWORD apply) {
    if (!ApplyIsValid(apply)) return DSERR_INVALIDPARAM;
    // Angles must satisfy inside <= outside <= 360: (90, 180) passes, (180, 90) does not.
    if (insideAngle > DS3D_MAXCONEANGLE || outsideAngle > DS3D_MAXCONEANGLE || insideAngle > outsideAngle)
        return DSERR_INVALIDPARAM;
    Change([=](Voice& voice) {
        voice.source.insideCone = insideAngle;
        voice.source.outsideCone = outsideAngle;
    });
    return DS_OK;
}

HRESULT SoundBuffer::SetConeOrientation(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) {
    if (!ApplyIsValid(apply)) return DSERR_INVALIDPARAM;
    Change([=](Voice& voice) {
        voice.source.coneOrientation[0] = x;
        voice.source.coneOrientation[1] = y;
        voice.source.coneOrientation[2] = z;
    });
    return DS_OK;
}

HRESULT SoundBuffer::SetConeOutsideVolume(LONG volume, DWORD apply) {
    if (!ApplyIsValid(apply) || volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX)
        return DSERR_INVALIDPARAM;
    Change([=](Voice& voice) { voice.source.coneOutsideVolume = volume; });
    return DS_OK;
}

HRESULT SoundBuffer::GetMinDistance(D3DVALUE* distance) {
    // The 3D getters check no capability flag, unlike the volume, pan and frequency getters.
    if (!distance) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(Mixer::Instance().Mutex());
    *distance = m_Voice.source.minDistance;
    return DS_OK;
}

HRESULT SoundBuffer::GetMaxDistance(D3DVALUE* distance) {
    if (!distance) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(Mixer::Instance().Mutex());
    *distance = m_Voice.source.maxDistance;
    return DS_OK;
}

HRESULT SoundBuffer::GetConeAngles(DWORD* insideAngle, DWORD* outsideAngle) {
    if (!insideAngle || !outsideAngle) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(Mixer::Instance().Mutex());
    *insideAngle = m_Voice.source.insideCone;
    *outsideAngle = m_Voice.source.outsideCone;
    return DS_OK;
}

HRESULT SoundBuffer::GetConeOutsideVolume(LONG* volume) {
    if (!volume) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(Mixer::Instance().Mutex());
    *volume = m_Voice.source.coneOutsideVolume;
    return DS_OK;
}

}  // namespace dsound_impl
