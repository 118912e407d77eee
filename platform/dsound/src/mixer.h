// The mixer under the DirectSound stand-in: voices over shared blocks of PCM
// samples, mixed into interleaved 16-bit stereo at the device rate. It knows
// nothing of SDL; the device (device.cpp) pulls it, tests may pull it directly.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace dsound_impl {

constexpr int kDeviceRate = 48000;
constexpr int kDeviceChannels = 2;

// Samples shared by a buffer and its duplicates.
struct SampleBlock {
    std::vector<uint8_t> bytes;
    int channels = 1;        // 1 or 2
    int bits = 16;           // 8 (unsigned) or 16 (signed)
    uint32_t rate = 22050;   // the format's own rate
    uint32_t blockAlign = 2; // bytes per frame
    uint32_t frames = 0;     // whole frames in bytes
};

// 3D parameters of a source; the listener stays at its defaults.
struct Source3D {
    float position[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
    float minDistance = 1.0f;
    float maxDistance = 1000000000.0f;
    uint32_t insideCone = 360;
    uint32_t outsideCone = 360;
    float coneOrientation[3] = {0, 0, 1};
    int32_t coneOutsideVolume = 0;
};

// One playing cursor over a block with its own settings (a buffer or duplicate).
// Every field is guarded by the mixer's lock.
struct Voice {
    std::shared_ptr<SampleBlock> block;
    bool playing = false;
    bool looping = false;
    uint64_t position = 0;   // frames, 32.32 fixed point
    int32_t volume = 0;      // hundredths of a dB, -10000..0
    int32_t pan = 0;         // hundredths of a dB, -10000..10000
    uint32_t frequency = 0;  // 0: the block's own rate
    bool is3D = false;
    Source3D source;

    // Derived by Recompute(): gains in Q16 and the step per output frame (32.32).
    int32_t gainLeft = 65536;
    int32_t gainRight = 65536;
    uint64_t step = 0;

    // Derives gains and step from the settings above.
    void Recompute();
    // The rate in use: the set frequency or the block's own.
    uint32_t CurrentRate() const { return frequency ? frequency : block->rate; }
};

// Gains and Doppler factor of a 3D source for the default listener.
struct Gains3D {
    double attenuationDb;  // distance and cone, <= 0
    double left;           // linear factor for the left channel (pan)
    double right;
    double doppler;        // frequency factor
};
Gains3D Compute3D(const Source3D& source);

// Linear factor of a level in hundredths of a decibel.
double LinearFromMillibels(double hundredthsDb);

class Mixer {
public:
    // The process's one mixer; never destroyed, so buffers released at exit
    // (after static destructors) still find it.
    static Mixer& Instance();

    std::mutex& Mutex() { return m_Mutex; }
    // Both called with the lock held.
    void AddVoice(Voice* voice);
    void RemoveVoice(Voice* voice);

    // Mixes `frames` frames of interleaved stereo into out (locks itself) and
    // appends them to the capture while one runs.
    void Render(int16_t* out, int frames);

    // Capture of the mixed output, for the test interface.
    void StartCapture();
    std::vector<int16_t> TakeCapture();
    bool IsCapturing();

    int ActiveVoiceCount();

private:
    Mixer() = default;
    void MixVoice(Voice& voice, int32_t* acc, int frames);

    std::mutex m_Mutex;
    std::vector<Voice*> m_Voices;
    std::vector<int32_t> m_Accumulator;

    std::mutex m_CaptureMutex;
    bool m_bCapturing = false;
    std::vector<int16_t> m_Capture;
};

}  // namespace dsound_impl
