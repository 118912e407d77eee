/*
 * Wraps DirectSound: Init creates the device at priority level and takes the 3D listener from a
 * primary buffer, and must come first, since later calls use the device unchecked. Create and
 * Create3D read a WAV or Ogg file through CSoundFile into a secondary buffer filled once and
 * stored in m_Sounds under the caller's CResourceID; Duplicate makes another buffer over a stored
 * one's data. The other methods find a sound by integer id and return false when it is absent, and
 * the 3D setters also need the 3D interface only a 3D sound carries. The destructor clears the
 * sounds before the listener and device go.
 */
#include "CDSoundManager.h"

#include <cmath>
#include <cstring>

#include <dxerr9.h>
#include <shlwapi.h>

#include "CSoundFile.h"
#include "ErrorLog.h"

namespace {

// Written to dwSize in Init and SetDSBufferDesc instead of sizeof(DSBUFFERDESC).
constexpr DWORD DSBUFFERDESC_SIZE = 36;
// 2D buffers get pan control and 3D buffers 3D control, never both; the other flags are shared.
constexpr DWORD FLAGS_2D = DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME | DSBCAPS_GLOBALFOCUS |
                           DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_LOCDEFER;
constexpr DWORD FLAGS_3D = DSBCAPS_CTRL3D | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLVOLUME | DSBCAPS_GLOBALFOCUS |
                           DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_LOCDEFER;
// The primary buffer needs 3D control so Init can get the listener interface from it.
constexpr DWORD FLAGS_PRIMARY = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;

// Clamp(50, 100, 100000) gives 100 and Clamp(400, 0, 360) gives 360.
int Clamp(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }

}  // namespace

CDSoundManager::CDSoundManager() : m_pDS(nullptr), m_pListener(nullptr) {}

// Sounds go first, since their buffers come from the device released last.
CDSoundManager::~CDSoundManager() {
    m_Sounds.Clear();
    if (m_pListener) m_pListener->Release();
    if (m_pDS) m_pDS->Release();
}

// Each failure shows a message and returns false; a device made before a later failure stays in
// m_pDS for the destructor to release.
bool CDSoundManager::Init(HWND window) {
    if (FAILED(DirectSoundCreate8(nullptr, &m_pDS, nullptr))) {
        m_pDS = nullptr;
        MsgBox("エラー", "DirectSound の作成に失敗しました");
        return false;
    }
    if (FAILED(m_pDS->SetCooperativeLevel(window, DSSCL_PRIORITY))) {
        MsgBox("エラー", "DirectSound の協調レベルの設定に失敗しました");
        return false;
    }
    DSBUFFERDESC desc;
    std::memset(&desc, 0, sizeof(desc));
    desc.dwSize = DSBUFFERDESC_SIZE;
    desc.dwFlags = FLAGS_PRIMARY;
    IDirectSoundBuffer* primary = nullptr;
    if (FAILED(m_pDS->CreateSoundBuffer(&desc, &primary, nullptr))) {
        MsgBox("エラー", "DirectSoundBuffer の作成に失敗しました");
        return false;
    }
    HRESULT hr = primary->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&m_pListener));
    // The primary buffer is released at once; the listener taken from it holds its own COM
    // reference.
    primary->Release();
    if (FAILED(hr)) {
        m_pListener = nullptr;
        ErrorLog("CDSoundManager::Init()\n\t%s", DXGetErrorString9(hr));
        MsgBox("エラー", "リスナーの作成に失敗しました");
        return false;
    }
    return true;
}

// Create makes a 2D sound and Create3D a 3D one; both add a log line and a message box to
// CreateSound's failures.
bool CDSoundManager::Create(CResourceID* id, const char* fileName) {
    if (!CreateSound(id, fileName, false)) {
        ErrorLog("CDSoundManager::Create() : CreateSound()\n\t\t%s", fileName);
        MsgBox("エラー", "%s の読み込みに失敗しました", fileName);
        return false;
    }
    return true;
}

bool CDSoundManager::Create3D(CResourceID* id, const char* fileName) {
    if (!CreateSound(id, fileName, true)) {
        ErrorLog("CDSoundManager::Create3D() : CreateSound()\n\t\t%s", fileName);
        MsgBox("エラー", "%s の読み込みに失敗しました", fileName);
        return false;
    }
    return true;
}

// The file's extension picks the reader, whose open and read must both succeed; an unknown
// extension is reported to the user, other failures only logged.
bool CDSoundManager::CreateSound(CResourceID* id, const char* fileName, bool is3D) {
    CSoundFile file;
    if (PathMatchSpecA(fileName, "*.wav")) {
        if (!file.WaveOpen(fileName)) {
            ErrorLog("CDSoundManager::CreateSound() : WaveOpen()");
            return false;
        }
        if (!file.WaveRead()) {
            ErrorLog("CDSoundManager::CreateSound() : WaveRead()");
            return false;
        }
    } else if (PathMatchSpecA(fileName, "*.ogg")) {
        if (!file.OggOpen(fileName)) {
            ErrorLog("CDSoundManager::CreateSound() : OggOpen()");
            return false;
        }
        if (!file.OggRead()) {
            ErrorLog("CDSoundManager::CreateSound() : OggRead()");
            return false;
        }
    } else {
        ErrorLog("CDSoundManager::CreateSound()\n\t\t%s は対応していないファイル", fileName);
        MsgBox("エラー", "%s は対応していないファイルです。", fileName);
        return false;
    }

    // The buffer takes the samples only: for an Ogg Vorbis file the reader's
    // block starts with a RIFF header, which is not sound.
    WAVEFORMATEX format = file.GetFormat();
    DSBUFFERDESC desc;
    // desc keeps a pointer to format, which stays alive through CreateSoundBuffer below.
    if (!SetDSBufferDesc(&desc, file.GetSampleSize(), &format, is3D)) return false;

    IDirectSoundBuffer* temp = nullptr;
    HRESULT hr = m_pDS->CreateSoundBuffer(&desc, &temp, nullptr);
    if (FAILED(hr)) {
        ErrorLog("CDSoundManager::CreateSound() : CreateSoundBuffer()\n\t\t%s", DXGetErrorString9(hr));
        return false;
    }

    // The record is added before the interfaces are asked for, so they land in it; any failure
    // from here releases the record by id.
    CSoundData* sound = m_Sounds.Add(id);
    hr = temp->QueryInterface(IID_IDirectSoundBuffer8, reinterpret_cast<void**>(&sound->pBuffer));
    if (FAILED(hr)) {
        sound->pBuffer = nullptr;
        temp->Release();
        m_Sounds.Release(id);
        ErrorLog("CDSoundManager::CreateSound() : QueryInterface() DirectSoundBuffer8\n\t\t%s",
                 DXGetErrorString9(hr));
        return false;
    }
    if (is3D) {
        hr = temp->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&sound->p3DBuffer));
        if (FAILED(hr)) {
            sound->p3DBuffer = nullptr;
            temp->Release();
            m_Sounds.Release(id);
            ErrorLog("CDSoundManager::CreateSound() : QueryInterface() DirectSound3DBuffer8\n\t\t%s",
                     DXGetErrorString9(hr));
            return false;
        }
    }
    // temp goes only after both interfaces are taken; the record's interfaces keep the buffer
    // alive.
    temp->Release();

    if (!CopyMem(sound->pBuffer, file.GetSampleData(), file.GetSampleSize())) {
        m_Sounds.Release(id);
        ErrorLog("CDSoundManager::CreateSound() : CopyMem()");
        return false;
    }
    return true;
}

// A 3D sound needs a mono format, so a stereo file is refused with a message; a 2D sound accepts
// any format, even null.
bool CDSoundManager::SetDSBufferDesc(DSBUFFERDESC* desc, DWORD bytes, WAVEFORMATEX* format, bool is3D) {
    if (is3D) {
        if (!format) return false;
        if (format->nChannels != 1) {
            ErrorLog("CDSoundManager::SetDSBufferDesc()\n\t\t3Dサウンドにマルチチャンネル音源は使用できない。nChannels = %d",
                     format->nChannels);
            MsgBox("エラー", "3Dサウンドにはマルチチャンネル音源は使用できません");
            return false;
        }
    }
    std::memset(desc, 0, sizeof(*desc));
    desc->dwSize = DSBUFFERDESC_SIZE;
    desc->dwFlags = is3D ? FLAGS_3D : FLAGS_2D;
    desc->dwBufferBytes = bytes;
    desc->lpwfxFormat = format;
    return true;
}

// Locks from offset 0 for bytes; the data is split at bytes1, and the second region is filled only
// when the lock returns one.
bool CDSoundManager::CopyMem(IDirectSoundBuffer8* buffer, const void* data, DWORD bytes) {
    void* region1 = nullptr;
    void* region2 = nullptr;
    DWORD bytes1 = 0;
    DWORD bytes2 = 0;
    if (FAILED(buffer->Lock(0, bytes, &region1, &bytes1, &region2, &bytes2, 0))) return false;
    const BYTE* source = static_cast<const BYTE*>(data);
    std::memcpy(region1, source, bytes1);
    if (bytes2 != 0) std::memcpy(region2, source + bytes1, bytes2);
    HRESULT hr = buffer->Unlock(region1, bytes1, region2, bytes2);
    if (FAILED(hr)) {
        ErrorLog("CDSoundManager::CopyMem() : Unlock\n\t\t%s", DXGetErrorString9(hr));
        return false;
    }
    return true;
}

// Returns true without work when id already names the source; the new buffer shares the source's
// sample data.
bool CDSoundManager::Duplicate(CResourceID* id, int sourceId, bool is3D) {
    if (id->Is(sourceId)) return true;
    CSoundData* source = m_Sounds.Get(sourceId);
    if (!source) return false;
    CSoundData* sound = m_Sounds.Add(id);

    IDirectSoundBuffer* temp = nullptr;
    HRESULT hr = m_pDS->DuplicateSoundBuffer(source->pBuffer, &temp);
    if (FAILED(hr)) {
        m_Sounds.Release(id);
        ErrorLog("CDSoundManager::Duplicate() : DuplicateSoundBuffer()\n\t\t%s", DXGetErrorString9(hr));
        return false;
    }
    hr = temp->QueryInterface(IID_IDirectSoundBuffer8, reinterpret_cast<void**>(&sound->pBuffer));
    if (FAILED(hr)) {
        sound->pBuffer = nullptr;
        temp->Release();
        m_Sounds.Release(id);
        ErrorLog("CDSoundManager::Duplicate() : QueryInterface() DirectSoundBuffer8\n\t\t%s", DXGetErrorString9(hr));
        return false;
    }
    if (is3D) {
        hr = temp->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&sound->p3DBuffer));
        if (FAILED(hr)) {
            sound->p3DBuffer = nullptr;
            temp->Release();
            m_Sounds.Release(id);
            ErrorLog("CDSoundManager::Duplicate() : QueryInterface() DirectSound3DBuffer8\n\t\t%s",
                     DXGetErrorString9(hr));
            return false;
        }
    }
    temp->Release();
    return true;
}

// Plays from the buffer's current position, so after Pause it resumes and after Stop it starts
// over.
bool CDSoundManager::Play(int id, bool loop) {
    CSoundData* sound = m_Sounds.Get(id);
    if (!sound) return false;
    HRESULT hr = sound->pBuffer->Play(0, 0, loop ? DSBPLAY_LOOPING : 0);
    if (FAILED(hr)) {
        ErrorLog("CDSoundManager::Play() : Play()\n\t\t%s", DXGetErrorString9(hr));
        return false;
    }
    return true;
}

// With looping set it tests the looping bit, otherwise the playing bit; an unknown id or failed
// status query reads as not playing.
bool CDSoundManager::IsPlaying(const CResourceID& id, bool looping) {
    CSoundData* sound = m_Sounds.Get(id.Get());
    if (!sound) return false;
    DWORD status = 0;
    HRESULT hr = sound->pBuffer->GetStatus(&status);
    if (FAILED(hr)) {
        ErrorLog("CDSoundManager::IsPlaying() : GetStatus()\n\t\t%s", DXGetErrorString9(hr));
        return false;
    }
    return (status & (looping ? DSBSTATUS_LOOPING : DSBSTATUS_PLAYING)) != 0;
}

// Stop rewinds to 0 after stopping; Pause below only stops.
bool CDSoundManager::Stop(int id) {
    CSoundData* sound = m_Sounds.Get(id);
    if (!sound) return false;
    sound->pBuffer->Stop();
    sound->pBuffer->SetCurrentPosition(0);
    return true;
}

bool CDSoundManager::Pause(int id) {
    CSoundData* sound = m_Sounds.Get(id);
    if (!sound) return false;
    sound->pBuffer->Stop();
    return true;
}

bool CDSoundManager::StopAll() {
    // Walks ids 0 to GetCount() - 1; Stop returns false for an id without a sound, and that result
    // is ignored.
    for (int i = 0; i < m_Sounds.GetCount(); ++i) Stop(i);
    return true;
}

// A playing sound is stopped and rewound before its record is released.
bool CDSoundManager::Release(CResourceID* id) {
    if (!m_Sounds.IsValid(id->Get())) return false;
    Stop(id->Get());
    return m_Sounds.Release(id);
}

CSoundData* CDSoundManager::GetSound(int id) { return m_Sounds.Get(id); }

bool CDSoundManager::SetVolume(int id, int percent) {
    CSoundData* sound = m_Sounds.Get(id);
    if (!sound) return false;
    LONG volume;
    // Percent maps to hundredths of a decibel, 2000 * log10(percent / 100): 50 gives -602 and 10
    // gives -2000; 0 or less is the minimum and 100 or more the maximum.
    if (percent <= 0)
        volume = DSBVOLUME_MIN;
    else if (percent >= 100)
        volume = DSBVOLUME_MAX;
    else
        volume = LONG(std::log10(percent / 100.0) * 20.0 * 100.0);
    sound->pBuffer->SetVolume(volume);
    return true;
}

bool CDSoundManager::SetFrequency(int id, int hz) {
    CSoundData* sound = m_Sounds.Get(id);
    if (!sound) return false;
    // 0 keeps the file's own rate; other values are held between 100 and 100000 Hz, so 50 becomes
    // 100.
    DWORD frequency = hz == 0 ? DSBFREQUENCY_ORIGINAL : DWORD(Clamp(hz, 100, 100000));
    sound->pBuffer->SetFrequency(frequency);
    return true;
}

bool CDSoundManager::GetFrequency(int id, DWORD* hz) {
    CSoundData* sound = m_Sounds.Get(id);
    if (!sound) return false;
    sound->pBuffer->GetFrequency(hz);
    return true;
}

bool CDSoundManager::SetPan(int id, int pan) {
    CSoundData* sound = m_Sounds.Get(id);
    if (!sound) return false;
    // This overload is refused for a 3D sound; the float overload below works only on 3D ones.
    if (sound->p3DBuffer) {
        ErrorLog("CDSoundManager::SetPan()\n\t\t2Dサウンドではない");
        return false;
    }
    // Uses SetVolume's decibel curve on 100 minus the pan's size: 50 gives 602 and -50 gives -602;
    // 100 or more either way gives 10000 with the pan's sign.
    int magnitude = pan < 0 ? -pan : pan;
    LONG value;
    if (magnitude >= 100)
        value = 10000;
    else
        value = -LONG(std::log10((100 - magnitude) / 100.0) * 20.0 * 100.0);
    sound->pBuffer->SetPan(pan < 0 ? -value : value);
    return true;
}

// An unknown id returns null without a log; an existing sound without the 3D interface logs
// refusal and returns null.
IDirectSound3DBuffer8* CDSoundManager::Get3D(int id, const char* refusal) {
    CSoundData* sound = m_Sounds.Get(id);
    if (!sound) return nullptr;
    if (!sound->p3DBuffer) ErrorLog("%s", refusal);
    return sound->p3DBuffer;
}

bool CDSoundManager::SetPan(int id, float x, float y, float z) {
    IDirectSound3DBuffer8* buffer = Get3D(id, "CDSoundManager::SetPan()\n\t\t3Dサウンドではない");
    if (!buffer) return false;
    buffer->SetPosition(x, y, z, DS3D_IMMEDIATE);
    return true;
}

// Like every 3D setter here, applies at once with DS3D_IMMEDIATE rather than waiting for a commit.
bool CDSoundManager::SetVelocity(int id, float x, float y, float z) {
    IDirectSound3DBuffer8* buffer = Get3D(id, "CDSoundManager::SetVelocity()\n\t\t3Dサウンドではない");
    if (!buffer) return false;
    buffer->SetVelocity(x, y, z, DS3D_IMMEDIATE);
    return true;
}

bool CDSoundManager::SetMinDistance(int id, float distance) {
    IDirectSound3DBuffer8* buffer = Get3D(id, "CDSoundManager::SetMinDistance()\n\t\t3Dサウンドではない");
    if (!buffer) return false;
    buffer->SetMinDistance(distance, DS3D_IMMEDIATE);
    return true;
}

bool CDSoundManager::SetMaxDistance(int id, float distance) {
    IDirectSound3DBuffer8* buffer = Get3D(id, "CDSoundManager::SetMaxDistance()\n\t\t3Dサウンドではない");
    if (!buffer) return false;
    buffer->SetMaxDistance(distance, DS3D_IMMEDIATE);
    return true;
}

bool CDSoundManager::SetConeAngle(int id, int inside, int outside) {
    IDirectSound3DBuffer8* buffer = Get3D(id, "CDSoundManager::SetConeAngle()\n\t\t3Dサウンドではない");
    if (!buffer) return false;
    // Cone angles are held between 0 and 360 degrees before DirectSound sees them.
    buffer->SetConeAngles(DWORD(Clamp(inside, 0, 360)), DWORD(Clamp(outside, 0, 360)), DS3D_IMMEDIATE);
    return true;
}

bool CDSoundManager::SetConeDirection(int id, float x, float y, float z) {
    IDirectSound3DBuffer8* buffer = Get3D(id, "CDSoundManager::SetConeDirection()\n\t\t3Dサウンドではない");
    if (!buffer) return false;
    buffer->SetConeOrientation(x, y, z, DS3D_IMMEDIATE);
    return true;
}

bool CDSoundManager::SetConeOutsideVolume(int id, LONG volume) {
    IDirectSound3DBuffer8* buffer = Get3D(id, "CDSoundManager::SetConeOutsideVolume()\n\t\t3Dサウンドではない");
    if (!buffer) return false;
    buffer->SetConeOutsideVolume(volume, DS3D_IMMEDIATE);
    return true;
}
