// The mixer's cost: 100 voices playing at once, mixed to 48 kHz stereo, as a
// share of one core (CPU seconds per second of audio, in percent).
// The "core_share_%" counter is the figure; the goal is under 2 %.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <dsound.h>

#include "CSoundFile.h"
#include "testing/audio.h"

namespace {

constexpr int kFrames = 1024;  // one pull of the mixer, as SDL's callback asks for
constexpr int kVoices = 100;

class Bench {
public:
    Bench() {
        testing_api::UseManualAudio(true);
        DirectSoundCreate8(nullptr, &m_pDS, nullptr);
        m_pDS->SetCooperativeLevel(reinterpret_cast<HWND>(0x1000), DSSCL_PRIORITY);
    }
    ~Bench() {
        for (auto* buffer : m_Buffers) buffer->Release();
        m_pDS->Release();
    }
    IDirectSoundBuffer* Make(const WAVEFORMATEX& format, const void* data, DWORD bytes) {
        WAVEFORMATEX f = format;
        DSBUFFERDESC desc{};
        desc.dwSize = sizeof(desc);
        desc.dwFlags = DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME;
        desc.dwBufferBytes = bytes;
        desc.lpwfxFormat = &f;
        IDirectSoundBuffer* buffer = nullptr;
        if (FAILED(m_pDS->CreateSoundBuffer(&desc, &buffer, nullptr))) return nullptr;
        void *p1, *p2;
        DWORD n1, n2;
        buffer->Lock(0, bytes, &p1, &n1, &p2, &n2, 0);
        std::memcpy(p1, data, n1);
        buffer->Unlock(p1, n1, p2, n2);
        m_Buffers.push_back(buffer);
        return buffer;
    }
    IDirectSoundBuffer* Duplicate(IDirectSoundBuffer* source) {
        IDirectSoundBuffer* copy = nullptr;
        m_pDS->DuplicateSoundBuffer(source, &copy);
        m_Buffers.push_back(copy);
        return copy;
    }

private:
    IDirectSound8* m_pDS = nullptr;
    std::vector<IDirectSoundBuffer*> m_Buffers;
};

void Run(benchmark::State& state, Bench&) {
    for (auto _ : state) testing_api::PullAudioFrames(kFrames);
    // CPU seconds per second of audio, in percent.
    state.counters["core_share_%"] = benchmark::Counter(double(kFrames) / testing_api::AudioRate() / 100.0,
                                                        benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
    state.counters["voices"] = testing_api::PlayingVoiceCount();
}

// The game's own five sounds, twenty voices each (44.1 kHz mono, resampled), looping.
void BM_GameSounds100Voices(benchmark::State& state) {
    Bench bench;
    const char* names[] = {"Blast.wav", "Blast2.wav", "Meteo.wav", "MachineGun.wav", "Missile.wav"};
    int n = 0;
    for (const char* name : names) {
        CSoundFile file;
        std::string path = std::string(HK_ASSET_DIR) + "/sounds/" + name;
        if (!file.WaveOpen(path.c_str()) || !file.WaveRead()) {
            state.SkipWithError("generated sounds missing (build hk_sounds)");
            return;
        }
        IDirectSoundBuffer* source = bench.Make(file.GetFormat(), file.GetData(), file.GetSize());
        for (int v = 0; v < 20; ++v, ++n) {
            IDirectSoundBuffer* voice = v == 0 ? source : bench.Duplicate(source);
            voice->SetCurrentPosition(DWORD((file.GetSize() / 20 * v) & ~1u));
            voice->SetVolume(-100 * (n % 7));
            voice->SetPan(-3000 + 600 * (n % 11));
            voice->Play(0, 0, DSBPLAY_LOOPING);
        }
    }
    Run(state, bench);
}
BENCHMARK(BM_GameSounds100Voices);

// Mixed formats: 16-bit stereo at 22.05 kHz, 8-bit mono at 11.025 kHz, 16-bit
// mono at 48 kHz (no resampling), with frequency changes.
void BM_MixedFormats100Voices(benchmark::State& state) {
    Bench bench;
    struct Kind {
        int channels, rate, bits;
    } kinds[] = {{2, 22050, 16}, {1, 11025, 8}, {1, 48000, 16}, {2, 44100, 8}};
    for (int v = 0; v < kVoices; ++v) {
        const Kind& k = kinds[v % 4];
        WAVEFORMATEX f{};
        f.wFormatTag = WAVE_FORMAT_PCM;
        f.nChannels = WORD(k.channels);
        f.nSamplesPerSec = DWORD(k.rate);
        f.wBitsPerSample = WORD(k.bits);
        f.nBlockAlign = WORD(k.channels * k.bits / 8);
        f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
        std::vector<uint8_t> data(size_t(k.rate) * f.nBlockAlign);  // one second
        for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(128 + 100 * std::sin(double(i) * 0.05));
        IDirectSoundBuffer* buffer = bench.Make(f, data.data(), DWORD(data.size()));
        buffer->SetFrequency(DWORD(k.rate * (0.75 + 0.01 * (v % 50))));
        buffer->Play(0, 0, DSBPLAY_LOOPING);
    }
    Run(state, bench);
}
BENCHMARK(BM_MixedFormats100Voices);

}  // namespace

BENCHMARK_MAIN();
