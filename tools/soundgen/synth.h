// Small synthesis kit for the game's sound effects: deterministic noise,
// filters, oscillators, envelopes and a 16-bit PCM WAV writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace synth {

constexpr int kRate = 44100;

using Signal = std::vector<float>;

// Deterministic white noise in [-1, 1] (xorshift; same seed, same sound).
class Noise {
public:
    explicit Noise(uint32_t seed) : m_State(seed ? seed : 1) {}
    float Next();
    // Uniform in [0, 1).
    float Uniform();

private:
    uint32_t m_State;
};

// State-variable filter (trapezoidal): low, band and high pass at once.
class Svf {
public:
    struct Out {
        float low, band, high;
    };
    Out Process(float x, float cutoffHz, float q);

private:
    float m_Ic1 = 0, m_Ic2 = 0;
};

// One-pole low pass, for smoothing and brown noise.
class OnePole {
public:
    float Process(float x, float cutoffHz);

private:
    float m_Y = 0;
};

// Exponential glide from a to b over `duration` seconds, then holds b.
float Glide(float a, float b, float t, float duration);
// Linear attack over `attack` seconds, then exponential decay with time constant `tau`.
float AttackDecay(float t, float attack, float tau);

// Mixes `part` into `into` (grows it when needed) at a gain.
void Add(Signal& into, const Signal& part, float gain);
// Soft saturation that keeps a transient punchy without hard clipping.
void Saturate(Signal& s, float drive);
// Short fades at both ends so the sound starts and stops without a click.
void Fade(Signal& s, float inSeconds, float outSeconds);
// Scales so that the highest peak is at `peakDb` dB below full scale.
void Normalize(Signal& s, float peakDb);

// Writes mono 16-bit PCM at kRate; false when the file cannot be written.
bool WriteWav(const std::string& path, const Signal& s);

}  // namespace synth
