// The DirectSound object, buffers, duplicates and the listener as interfaces:
// result codes, capabilities, locking and reference counts.
#include "ds_fixture.h"

#include "testing/failpoints.h"

using namespace dstest;

namespace {

// m_pDS and the Make helpers come from DirectSoundTest.
class BufferTest : public DirectSoundTest {
protected:
    // The size parameter lets a test give a different dwSize. Any buffer made is released, so only
    // the result code matters. A failed call must leave the out pointer null.
    HRESULT TryCreate(const WAVEFORMATEX* format, DWORD bytes, DWORD flags, DWORD size = sizeof(DSBUFFERDESC)) {
        DSBUFFERDESC desc{};
        desc.dwSize = size;
        desc.dwFlags = flags;
        desc.dwBufferBytes = bytes;
        // The descriptor's format field is a non-const pointer, so the const is cast away; the
        // format is not written through it.
        desc.lpwfxFormat = const_cast<WAVEFORMATEX*>(format);
        IDirectSoundBuffer* buffer = nullptr;
        HRESULT hr = m_pDS->CreateSoundBuffer(&desc, &buffer, nullptr);
        if (buffer) buffer->Release();
        if (FAILED(hr)) {
            EXPECT_EQ(buffer, nullptr);
        }
        return hr;
    }
};

// 8- and 16-bit data in one or two channels is accepted, including the extensible tag at 16 bits.
// Deeper samples, other tags, six channels and 400000 Hz are refused. A 3D buffer must be mono and
// cannot have pan control.
TEST_F(BufferTest, FormatsAreAcceptedOrRefusedAsTheMixerCanPlayThem) {
    struct Case {
        const char* what;
        WAVEFORMATEX format;
        DWORD flags;
        HRESULT expected;
    } cases[] = {
        {"16-bit mono", Format(1, 44100, 16), kFlags2D, DS_OK},
        {"8-bit stereo", Format(2, 11025, 8), kFlags2D, DS_OK},
        {"extensible 16-bit", Format(2, 48000, 16, WAVE_FORMAT_EXTENSIBLE), kFlags2D, DS_OK},
        {"24-bit", Format(1, 44100, 24), kFlags2D, DSERR_BADFORMAT},
        {"float tag", Format(1, 44100, 32, 3), kFlags2D, DSERR_BADFORMAT},
        {"ADPCM tag", Format(1, 22050, 16, 2), kFlags2D, DSERR_BADFORMAT},
        {"six channels", Format(6, 44100, 16), kFlags2D, DSERR_BADFORMAT},
        {"rate above the maximum", Format(1, 400000, 16), kFlags2D, DSERR_BADFORMAT},
        {"3D mono", Format(1, 22050, 16), kFlags3D, DS_OK},
        {"3D stereo", Format(2, 22050, 16), kFlags3D, DSERR_INVALIDPARAM},
        {"3D with pan", Format(1, 22050, 16), kFlags3D | DSBCAPS_CTRLPAN, DSERR_INVALIDPARAM},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TryCreate(&c.format, 4000, c.flags), c.expected) << c.what;
    }
    // Two channels of 16 bits make a 2 * 2 = 4 byte block, so a block align of 3 is refused.
    WAVEFORMATEX badAlign = Format(2, 44100, 16);
    badAlign.nBlockAlign = 3;
    EXPECT_EQ(TryCreate(&badAlign, 4000, kFlags2D), DSERR_BADFORMAT);
}

TEST_F(BufferTest, DescriptorIsChecked) {
    WAVEFORMATEX f = Format(1, 22050, 16);
    EXPECT_EQ(TryCreate(&f, 4000, kFlags2D, 36), DS_OK);  // the 32-bit record size
    // 20 is smaller than both accepted record sizes. A null format is refused, and so are sizes of
    // 0 bytes, 2 bytes (one mono 16-bit frame) and anything over DSBSIZE_MAX.
    EXPECT_EQ(TryCreate(&f, 4000, kFlags2D, 20), DSERR_INVALIDPARAM);
    EXPECT_EQ(TryCreate(nullptr, 4000, kFlags2D), DSERR_INVALIDPARAM);
    EXPECT_EQ(TryCreate(&f, 0, kFlags2D), DSERR_INVALIDPARAM);
    EXPECT_EQ(TryCreate(&f, 2, kFlags2D), DSERR_INVALIDPARAM);
    EXPECT_EQ(TryCreate(&f, DSBSIZE_MAX + 1, kFlags2D), DSERR_INVALIDPARAM);
    IDirectSoundBuffer* buffer = nullptr;
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = kFlags2D;
    desc.dwBufferBytes = 4000;
    desc.lpwfxFormat = &f;
    // Any non-null outer object is refused with DSERR_NOAGGREGATION.
    EXPECT_EQ(m_pDS->CreateSoundBuffer(&desc, &buffer, reinterpret_cast<IUnknown*>(m_pDS)), DSERR_NOAGGREGATION);
}

TEST_F(BufferTest, CooperativeLevelComesFirst) {
    // A fresh object is used because the fixture's already has its cooperative level set.
    IDirectSound8* ds = nullptr;
    ASSERT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DS_OK);
    WAVEFORMATEX f = Format(1, 22050, 16);
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = kFlags2D;
    desc.dwBufferBytes = 4000;
    desc.lpwfxFormat = &f;
    IDirectSoundBuffer* buffer = nullptr;
    // Buffers cannot be made before a cooperative level is set. A null window or an unknown level
    // (9) is refused.
    EXPECT_EQ(ds->CreateSoundBuffer(&desc, &buffer, nullptr), DSERR_PRIOLEVELNEEDED);
    EXPECT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DSERR_INVALIDPARAM);
    EXPECT_EQ(ds->SetCooperativeLevel(DummyWindow(), 9), DSERR_INVALIDPARAM);
    EXPECT_EQ(ds->SetCooperativeLevel(DummyWindow(), DSSCL_PRIORITY), DS_OK);
    ASSERT_EQ(ds->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
    // The buffer keeps the object alive.
    EXPECT_EQ(ds->Release(), 1u);
    EXPECT_EQ(buffer->Release(), 0u);
}

TEST_F(BufferTest, ControlsAbsentFromTheCapsAreUnavailable) {
    std::vector<int16_t> samples(1000);
    // Only DSBCAPS_GLOBALFOCUS is given, so no control is present: volume, pan and frequency calls
    // and the 3D interface are all refused.
    auto* plain = Make(Format(1, 22050, 16), samples.data(), 2000, DSBCAPS_GLOBALFOCUS);
    LONG value = 0;
    DWORD hz = 0;
    EXPECT_EQ(plain->SetVolume(-100), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(plain->GetVolume(&value), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(plain->SetPan(100), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(plain->SetFrequency(11025), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(plain->GetFrequency(&hz), DSERR_CONTROLUNAVAIL);
    IDirectSound3DBuffer8* b3 = nullptr;
    EXPECT_EQ(plain->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&b3)), E_NOINTERFACE);
    EXPECT_EQ(b3, nullptr);

    auto* threeD = Make(Format(1, 22050, 16), samples.data(), 2000, kFlags3D);
    // kFlags3D includes volume control but not pan control.
    EXPECT_EQ(threeD->SetPan(100), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(threeD->SetVolume(-100), DS_OK);
    EXPECT_EQ(threeD->GetVolume(&value), DS_OK);
    EXPECT_EQ(value, -100);
}

TEST_F(BufferTest, RangesOfTheSettersAreChecked) {
    std::vector<int16_t> samples(1000);
    auto* buffer = Make(Format(1, 22050, 16), samples.data(), 2000);
    // Volume must lie between -10000 and 0. Pan above 10000 is refused. Frequency 99 and 200001
    // are refused, while 100000 is accepted.
    EXPECT_EQ(buffer->SetVolume(1), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->SetVolume(-10001), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->SetPan(10001), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->SetFrequency(99), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->SetFrequency(200001), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->SetFrequency(100000), DS_OK);
    // The position must be inside the buffer, so 2000 in a 2000-byte buffer is refused. Play's
    // first reserved argument must be 0.
    EXPECT_EQ(buffer->SetCurrentPosition(2000), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->Play(1, 0, 0), DSERR_INVALIDPARAM);

    auto* b3 = Get3D(Make(Format(1, 22050, 16), samples.data(), 2000, kFlags3D));
    // An inside angle above the outside angle, or an angle above 360, is refused. A minimum
    // distance of 0 is refused, and so is a positive outside volume.
    EXPECT_EQ(b3->SetConeAngles(200, 100, DS3D_IMMEDIATE), DSERR_INVALIDPARAM);
    EXPECT_EQ(b3->SetConeAngles(0, 361, DS3D_IMMEDIATE), DSERR_INVALIDPARAM);
    EXPECT_EQ(b3->SetConeAngles(0, 360, DS3D_IMMEDIATE), DS_OK);
    EXPECT_EQ(b3->SetMinDistance(0, DS3D_IMMEDIATE), DSERR_INVALIDPARAM);
    EXPECT_EQ(b3->SetConeOutsideVolume(1, DS3D_IMMEDIATE), DSERR_INVALIDPARAM);
    DWORD inside = 1, outside = 1;
    // The angles read back as the last accepted pair, 0 and 360. The distances were never set, so
    // they are still at their defaults.
    b3->GetConeAngles(&inside, &outside);
    EXPECT_EQ(inside, 0u);
    EXPECT_EQ(outside, 360u);
    D3DVALUE minimum = 0, maximum = 0;
    b3->GetMinDistance(&minimum);
    b3->GetMaxDistance(&maximum);
    EXPECT_EQ(minimum, DS3D_DEFAULTMINDISTANCE);
    EXPECT_EQ(maximum, DS3D_DEFAULTMAXDISTANCE);
}

// Lock hands out the buffer as two regions when the range wraps past its end.
TEST_F(BufferTest, LockWrapsIntoASecondRegion) {
    std::vector<uint8_t> bytes(100);
    // Each byte holds its own index, so a region's first byte shows where that region starts.
    for (int i = 0; i < 100; ++i) bytes[i] = uint8_t(i);
    auto* buffer = Make(Format(1, 22050, 16), bytes.data(), 100);
    void *p1 = nullptr, *p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    // 90 + 20 passes the end at 100: 10 bytes come from 90 and the other 10 from 0.
    ASSERT_EQ(buffer->Lock(90, 20, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 10u);
    EXPECT_EQ(n2, 10u);
    EXPECT_EQ(static_cast<uint8_t*>(p1)[0], 90);
    EXPECT_EQ(static_cast<uint8_t*>(p2)[0], 0);
    EXPECT_EQ(buffer->Unlock(p1, n1, p2, n2), DS_OK);
    // A range that fits gives an empty second region with a null pointer.
    ASSERT_EQ(buffer->Lock(0, 100, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 100u);
    EXPECT_EQ(n2, 0u);
    EXPECT_EQ(p2, nullptr);
    // The start must be below the size, and the length no more than the size. A wrapping range
    // needs the second-region pointers.
    EXPECT_EQ(buffer->Lock(100, 4, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->Lock(0, 101, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->Lock(90, 20, &p1, &n1, nullptr, nullptr, 0), DSERR_INVALIDPARAM);
    // The whole buffer is locked, but the offset 50 still applies, so it splits into 100 - 50 = 50
    // bytes from 50 and 50 from 0.
    ASSERT_EQ(buffer->Lock(50, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
    EXPECT_EQ(n1, 50u);
    EXPECT_EQ(n2, 50u);
    uint8_t outside[4];
    // A pointer that is not inside the buffer cannot be unlocked.
    EXPECT_EQ(buffer->Unlock(outside, 4, nullptr, 0), DSERR_INVALIDPARAM);
}

TEST_F(BufferTest, DuplicatesShareSamplesButNotSettings) {
    std::vector<uint8_t> bytes(100, 7);
    auto* original = Make(Format(1, 22050, 16), bytes.data(), 100);
    ASSERT_EQ(original->SetVolume(-300), DS_OK);
    IDirectSoundBuffer* dup = nullptr;
    ASSERT_EQ(m_pDS->DuplicateSoundBuffer(original, &dup), DS_OK);
    m_Objects.push_back(dup);
    LONG volume = 0;
    dup->GetVolume(&volume);
    EXPECT_EQ(volume, -300);  // starts with the original's settings
    ASSERT_EQ(dup->SetVolume(-900), DS_OK);
    original->GetVolume(&volume);
    EXPECT_EQ(volume, -300);
    // A write through one is seen through the other.
    void *p1 = nullptr, *p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    // Only one byte of the locked range is changed; the duplicate's lock then reads it back.
    ASSERT_EQ(original->Lock(0, 4, &p1, &n1, &p2, &n2, 0), DS_OK);
    static_cast<uint8_t*>(p1)[0] = 99;
    original->Unlock(p1, n1, p2, n2);
    ASSERT_EQ(dup->Lock(0, 4, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(static_cast<uint8_t*>(p1)[0], 99);
    dup->Unlock(p1, n1, p2, n2);
    // The duplicate outlives the original's release.
    EXPECT_EQ(original->AddRef(), 2u);
    original->Release();
}

TEST_F(BufferTest, PrimaryBufferGivesTheListenerAtItsDefaults) {
    DSBUFFERDESC desc{};
    // A primary buffer is described with the 36-byte record and no size or format.
    desc.dwSize = 36;
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
    IDirectSoundBuffer* primary = nullptr;
    ASSERT_EQ(m_pDS->CreateSoundBuffer(&desc, &primary, nullptr), DS_OK);
    IDirectSound3DListener8* listener = nullptr;
    ASSERT_EQ(primary->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&listener)), S_OK);
    IDirectSoundBuffer8* buffer8 = nullptr;
    // The primary buffer does not offer IDirectSoundBuffer8.
    EXPECT_EQ(primary->QueryInterface(IID_IDirectSoundBuffer8, reinterpret_cast<void**>(&buffer8)), E_NOINTERFACE);
    EXPECT_EQ(primary->Release(), 1u);  // the listener holds the object
    D3DVALUE factor = 0;
    listener->GetRolloffFactor(&factor);
    EXPECT_EQ(factor, DS3D_DEFAULTROLLOFFFACTOR);
    listener->GetDopplerFactor(&factor);
    EXPECT_EQ(factor, DS3D_DEFAULTDOPPLERFACTOR);
    listener->GetDistanceFactor(&factor);
    EXPECT_EQ(factor, DS3D_DEFAULTDISTANCEFACTOR);
    EXPECT_EQ(listener->Release(), 0u);

    // Without DSBCAPS_CTRL3D there is no listener; a primary buffer takes no size or format.
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
    ASSERT_EQ(m_pDS->CreateSoundBuffer(&desc, &primary, nullptr), DS_OK);
    EXPECT_EQ(primary->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&listener)), E_NOINTERFACE);
    primary->Release();
    // A primary buffer given a byte count is refused.
    desc.dwBufferBytes = 4000;
    EXPECT_EQ(m_pDS->CreateSoundBuffer(&desc, &primary, nullptr), DSERR_INVALIDPARAM);
}

TEST_F(BufferTest, FailPointsMakeTheirCallsFail) {
    IDirectSound8* ds = nullptr;
    // Each point is armed for one call. The GetStatus pair shows the second call succeeding once
    // its point has fired.
    testing_api::ArmFailPoint("DirectSoundCreate8", DSERR_NODRIVER, 1);
    EXPECT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DSERR_NODRIVER);
    EXPECT_EQ(ds, nullptr);
    testing_api::ArmFailPoint("SetCooperativeLevel.DSound", DSERR_ALLOCATED, 1);
    EXPECT_EQ(m_pDS->SetCooperativeLevel(DummyWindow(), DSSCL_PRIORITY), DSERR_ALLOCATED);
    std::vector<int16_t> samples(100);
    auto* buffer = MakeMono16(samples, 22050);
    testing_api::ArmFailPoint("Play.DSound", DSERR_BUFFERLOST, 1);
    EXPECT_EQ(buffer->Play(0, 0, 0), DSERR_BUFFERLOST);
    DWORD status = 1;
    testing_api::ArmFailPoint("GetStatus.DSound", DSERR_INVALIDCALL, 1);
    EXPECT_EQ(buffer->GetStatus(&status), DSERR_INVALIDCALL);
    EXPECT_EQ(buffer->GetStatus(&status), DS_OK);
    testing_api::DisarmFailPoints();
}

}  // namespace
