/*
 * Implements the synthesis kit: xorshift noise, a trapezoidal state-variable filter, a one-pole
 * low pass, glide and envelope curves, whole-signal mix and shaping helpers, and a WAV writer. The
 * filters and noise keep state between calls, so each stream needs its own instance fed one sample
 * at a time. WriteWav builds the 44-byte header and all samples in memory before a single file
 * write.
 */
#include "synth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace synth {

namespace {
constexpr float kPi = 3.14159265358979f;

// Writes the lowest byte first. For example, 44100 (0xAC44) with 4 bytes gives 44 AC 00 00.
void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}
}  // namespace

float Noise::Next() { return Uniform() * 2.0f - 1.0f; }

float Noise::Uniform() {
    m_State ^= m_State << 13;
    m_State ^= m_State >> 17;
    m_State ^= m_State << 5;
    // The top 24 bits divided by 2^24 fit a float exactly, so the result stays in [0, 1).
    return float(m_State >> 8) / float(1 << 24);
}

Svf::Out Svf::Process(float x, float cutoffHz, float q) {
    // Clamping the cutoff to 19845 Hz keeps the tan argument below π/2, so g stays finite.
    float g = std::tan(kPi * std::min(cutoffHz, kRate * 0.45f) / kRate);
    float k = 1.0f / q;
    float a1 = 1.0f / (1.0f + g * (g + k));
    float a2 = g * a1;
    float a3 = g * a2;
    float v3 = x - m_Ic2;
    float v1 = a1 * m_Ic1 + a2 * v3;
    float v2 = m_Ic2 + a2 * m_Ic1 + a3 * v3;
    m_Ic1 = 2 * v1 - m_Ic1;
    m_Ic2 = 2 * v2 - m_Ic2;
    // The outputs are low = v2, band = v1, high = x − k·v1 − v2.
    return {v2, v1, x - k * v1 - v2};
}

float OnePole::Process(float x, float cutoffHz) {
    // The coefficient is recomputed for each sample's cutoff. For example, 40 Hz gives a ≈ 0.0057.
    float a = 1.0f - std::exp(-2.0f * kPi * cutoffHz / kRate);
    m_Y += a * (x - m_Y);
    return m_Y;
}

float Glide(float a, float b, float t, float duration) {
    if (t >= duration) return b;
    // This is a geometric curve, so halfway through it gives the geometric mean. For example,
    // 110→36 Hz at half the duration is about 63 Hz.
    return a * std::pow(b / a, t / duration);
}

float AttackDecay(float t, float attack, float tau) {
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / tau);
}

void Add(Signal& into, const Signal& part, float gain) {
    if (into.size() < part.size()) into.resize(part.size(), 0.0f);
    for (size_t i = 0; i < part.size(); ++i) into[i] += part[i] * gain;
}

void Saturate(Signal& s, float drive) {
    // Dividing by tanh(drive) maps ±1 back to exactly ±1. For example, with drive 2 the divisor is
    // about 0.964.
    float norm = std::tanh(drive);
    for (float& v : s) v = std::tanh(v * drive) / norm;
}

void Fade(Signal& s, float inSeconds, float outSeconds) {
    size_t in = std::min(s.size(), size_t(inSeconds * kRate));
    size_t out = std::min(s.size(), size_t(outSeconds * kRate));
    for (size_t i = 0; i < in; ++i) s[i] *= float(i) / float(in);
    // The last sample is multiplied by 0, so the sound ends on silence.
    for (size_t i = 0; i < out; ++i) s[s.size() - 1 - i] *= float(i) / float(out);
}

void Normalize(Signal& s, float peakDb) {
    float peak = 0;
    for (float v : s) peak = std::max(peak, std::fabs(v));
    // A silent signal is left unchanged, which avoids dividing by zero.
    if (peak <= 0) return;
    float gain = std::pow(10.0f, peakDb / 20.0f) / peak;
    for (float& v : s) v *= gain;
}

bool WriteWav(const std::string& path, const Signal& s) {
    const uint32_t dataBytes = uint32_t(s.size() * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size counts everything after its own field: the 44-byte header minus 8, plus the
    // data.
    PutLe(out, 36 + dataBytes, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLe(out, 16, 4);
    PutLe(out, 1, 2);              // PCM
    PutLe(out, 1, 2);              // mono
    PutLe(out, kRate, 4);
    PutLe(out, kRate * 2, 4);      // bytes per second
    PutLe(out, 2, 2);              // block align
    PutLe(out, 16, 2);             // bits
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    PutLe(out, dataBytes, 4);
    for (float v : s) {
        // Samples are clamped first, so -1 maps to -32767 and no value wraps.
        long sample = std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f);
        PutLe(out, uint32_t(int16_t(sample)) & 0xFFFF, 2);
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    // The fclose result counts too, because buffered data may fail to write on close.
    return std::fclose(file) == 0 && ok;
}

}  // namespace synth
