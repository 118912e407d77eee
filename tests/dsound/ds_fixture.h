// A DirectSound object whose mixer is pulled by the test, with helpers that
// make buffers from samples and measure the captured output.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include <dsound.h>

#include "testing/audio.h"

namespace dstest {

// Creation flags for 2D buffers: frequency, pan and volume control, with global focus so the
// buffer keeps sounding when the window lacks focus. kFlags3D swaps pan for DSBCAPS_CTRL3D, since
// positioning takes over the left–right balance.
constexpr DWORD kFlags2D = DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME | DSBCAPS_GLOBALFOCUS;
constexpr DWORD kFlags3D = DSBCAPS_CTRL3D | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLVOLUME | DSBCAPS_GLOBALFOCUS;

// Block align is channels * bits / 8 and the byte rate is rate * block align. For example, stereo
// 16-bit at 48000 gives 4 bytes per frame and 192000 bytes per second. cbSize is 22 only for
// WAVE_FORMAT_EXTENSIBLE, with the extra bytes left zero.
inline WAVEFORMATEX Format(int channels, int rate, int bits, WORD tag = WAVE_FORMAT_PCM) {
    WAVEFORMATEX f{};
    f.wFormatTag = tag;
    f.nChannels = WORD(channels);
    f.nSamplesPerSec = DWORD(rate);
    f.nBlockAlign = WORD(channels * bits / 8);
    f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
    f.wBitsPerSample = WORD(bits);
    f.cbSize = tag == WAVE_FORMAT_EXTENSIBLE ? 22 : 0;
    return f;
}

// A sine of `hz` at `amplitude`, `frames` long, 16-bit mono.
inline std::vector<int16_t> Sine(double hz, int rate, int frames, double amplitude = 16000) {
    std::vector<int16_t> s(frames);
    // Sample i is amplitude * sin(2π·hz·i/rate), rounded. The default of 16000 stays well inside
    // the int16 range.
    for (int i = 0; i < frames; ++i) s[i] = int16_t(std::lround(amplitude * std::sin(2 * M_PI * hz * i / rate)));
    return s;
}

// Root mean square of one channel (0 left, 1 right) of interleaved stereo, frames [from, to).
inline double Rms(const std::vector<int16_t>& out, int channel, size_t from, size_t to) {
    double sum = 0;
    // `to` is clamped to the frame count, which is half the interleaved sample count. An empty or
    // inverted range returns 0 rather than dividing by zero.
    to = std::min(to, out.size() / 2);
    if (to <= from) return 0;
    for (size_t i = from; i < to; ++i) sum += double(out[2 * i + channel]) * out[2 * i + channel];
    return std::sqrt(sum / double(to - from));
}

// Index one past the last frame with any sound in it.
inline size_t SoundingFrames(const std::vector<int16_t>& out) {
    // Walks back from the end while both samples of the last frame are zero. Empty or all-silent
    // output gives 0.
    size_t frames = out.size() / 2;
    while (frames > 0 && out[2 * frames - 1] == 0 && out[2 * frames - 2] == 0) --frames;
    return frames;
}

// Upward zero crossings of the left channel in frames [from, to).
inline int Crossings(const std::vector<int16_t>& out, size_t from, size_t to) {
    int n = 0;
    // Starts at from + 1 so each frame is compared with the one before it. A 1 kHz sine at 48 kHz
    // over 24000 frames (500 ms) gives about 500 crossings.
    for (size_t i = from + 1; i < to && i < out.size() / 2; ++i)
        if (out[2 * (i - 1)] < 0 && out[2 * i] >= 0) ++n;
    return n;
}

// SetUp switches to manual audio, so the mixer advances only when Record pulls it, and then makes
// the device. Buffers made through Make or Get3D are kept in m_Objects and released in TearDown
// before the device.
class DirectSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_api::UseManualAudio(true);
        ASSERT_EQ(DirectSoundCreate8(nullptr, &m_pDS, nullptr), DS_OK);
        // Priority level on a fixed handle value that is never used as a real window.
        ASSERT_EQ(m_pDS->SetCooperativeLevel(DummyWindow(), DSSCL_PRIORITY), DS_OK);
    }
    void TearDown() override {
        for (IUnknown* object : m_Objects) object->Release();
        if (m_pDS) {
            // Once every tracked object is released, the device's own release must drop its count
            // to zero.
            EXPECT_EQ(m_pDS->Release(), 0u);
        }
        testing_api::TakeAudioCapture();
    }

    static HWND DummyWindow() { return reinterpret_cast<HWND>(0x1000); }

    // A secondary buffer holding `bytes`; released by the fixture.
    IDirectSoundBuffer8* Make(const WAVEFORMATEX& format, const void* bytes, DWORD size, DWORD flags = kFlags2D) {
        // Copied because DSBUFFERDESC takes a non-const format pointer.
        WAVEFORMATEX f = format;
        DSBUFFERDESC desc{};
        desc.dwSize = sizeof(desc);
        desc.dwFlags = flags;
        desc.dwBufferBytes = size;
        desc.lpwfxFormat = &f;
        IDirectSoundBuffer* buffer = nullptr;
        HRESULT hr = m_pDS->CreateSoundBuffer(&desc, &buffer, nullptr);
        EXPECT_EQ(hr, DS_OK);
        if (FAILED(hr)) {
            // On failure the EXPECT above records it and nullptr is returned without tracking
            // anything.
            return nullptr;
        }
        IDirectSoundBuffer8* buffer8 = nullptr;
        EXPECT_EQ(buffer->QueryInterface(IID_IDirectSoundBuffer8, reinterpret_cast<void**>(&buffer8)), S_OK);
        // The base interface is dropped, so buffer8's reference is the only one left, and TearDown
        // releases it.
        buffer->Release();
        Fill(buffer8, bytes, size);
        m_Objects.push_back(buffer8);
        return buffer8;
    }

    IDirectSoundBuffer8* MakeMono16(const std::vector<int16_t>& samples, int rate, DWORD flags = kFlags2D) {
        // Byte size is two per 16-bit mono sample: the 48000-sample m_Tone becomes 96000 bytes.
        return Make(Format(1, rate, 16), samples.data(), DWORD(samples.size() * 2), flags);
    }

    static void Fill(IDirectSoundBuffer8* buffer, const void* bytes, DWORD size) {
        void* p1 = nullptr;
        void* p2 = nullptr;
        DWORD n1 = 0, n2 = 0;
        ASSERT_EQ(buffer->Lock(0, size, &p1, &n1, &p2, &n2, 0), DS_OK);
        // Locking from offset 0 for the whole size must return one region covering it all, so only
        // p1 is copied.
        ASSERT_EQ(n1, size);
        std::memcpy(p1, bytes, n1);
        ASSERT_EQ(buffer->Unlock(p1, n1, p2, n2), DS_OK);
    }

    IDirectSound3DBuffer8* Get3D(IDirectSoundBuffer8* buffer) {
        IDirectSound3DBuffer8* b3 = nullptr;
        EXPECT_EQ(buffer->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&b3)), S_OK);
        // Tracked only when the query succeeded, so TearDown never releases null.
        if (b3) m_Objects.push_back(b3);
        return b3;
    }

    // Mixes `ms` milliseconds and returns them.
    static std::vector<int16_t> Record(DWORD ms) {
        // Capture collects the mixed output as interleaved stereo int16. At 48 kHz, 100 ms yields
        // 9600 values (4800 frames).
        testing_api::StartAudioCapture();
        testing_api::PullAudio(ms);
        return testing_api::TakeAudioCapture();
    }

    IDirectSound8* m_pDS = nullptr;
    std::vector<IUnknown*> m_Objects;
};

}  // namespace dstest
