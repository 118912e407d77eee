#include "mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dsound_impl {

namespace {

constexpr double kSpeedOfSound = 343.0;  // metres per second; one unit is one metre
constexpr double kFarChannelDb = -2000;  // far channel of a source straight to the side
constexpr double kPi = 3.14159265358979323846;
// At most about five minutes of captured output is kept.
constexpr size_t kMaxCaptureSamples = size_t(kDeviceRate) * kDeviceChannels * 300;

int32_t ToQ16(double factor) {
    if (factor <= 0) return 0;
    return static_cast<int32_t>(std::lround(std::min(factor, 1.0) * 65536.0));
}

double Length(const float v[3]) {
    return std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
}

// Cone attenuation (hundredths of a dB) for a listener seen from the source
// in direction toListener (unit length).
double ConeAttenuation(const Source3D& s, const double toListener[3]) {
    if (s.insideCone >= 360 && s.outsideCone >= 360) return 0;
    double orientLength = Length(s.coneOrientation);
    if (orientLength == 0) return 0;
    double cosAngle = (s.coneOrientation[0] * toListener[0] + s.coneOrientation[1] * toListener[1] +
                       s.coneOrientation[2] * toListener[2]) / orientLength;
    double angle = std::acos(std::clamp(cosAngle, -1.0, 1.0)) * 180.0 / kPi;
    double inside = s.insideCone / 2.0;
    double outside = s.outsideCone / 2.0;
    if (angle <= inside) return 0;
    if (angle >= outside) return s.coneOutsideVolume;
    return s.coneOutsideVolume * (angle - inside) / (outside - inside);
}

// 16-bit signed or 8-bit unsigned sample, as a signed 16-bit value.
template <int Bits>
inline int32_t LoadSample(const uint8_t* p) {
    if constexpr (Bits == 16) {
        int16_t s;
        std::memcpy(&s, p, 2);
        return s;
    } else {
        return (int32_t(*p) - 128) << 8;
    }
}

template <int Bits, int Channels>
inline void LoadFrame(const uint8_t* data, uint32_t index, int32_t& left, int32_t& right) {
    constexpr int kBytes = Bits / 8;
    const uint8_t* p = data + size_t(index) * kBytes * Channels;
    left = LoadSample<Bits>(p);
    right = Channels == 2 ? LoadSample<Bits>(p + kBytes) : left;
}

// Linear interpolation with a 15-bit fraction: (b - a) * frac stays in 32 bits.
inline int32_t Lerp(int32_t a, int32_t b, int32_t frac) { return a + (((b - a) * frac) >> 15); }

// Mixes `count` frames in which frame index + 1 is known to lie inside the block.
template <int Bits, int Channels>
void MixRun(const uint8_t* data, uint64_t& position, uint64_t step, int64_t gainLeft,
            int64_t gainRight, int32_t* acc, int count) {
    uint64_t pos = position;
    for (int k = 0; k < count; ++k) {
        uint32_t index = uint32_t(pos >> 32);
        int32_t frac = int32_t((pos >> 17) & 0x7FFF);
        int32_t l0, r0, l1, r1;
        LoadFrame<Bits, Channels>(data, index, l0, r0);
        LoadFrame<Bits, Channels>(data, index + 1, l1, r1);
        acc[2 * k] += int32_t((Lerp(l0, l1, frac) * gainLeft) >> 16);
        acc[2 * k + 1] += int32_t((Lerp(r0, r1, frac) * gainRight) >> 16);
        pos += step;
    }
    position = pos;
}

// One frame at the block's last index: the next frame is the first one when
// looping, otherwise the last frame is held.
template <int Bits, int Channels>
void MixLastFrame(const SampleBlock& block, bool looping, uint64_t& position, uint64_t step,
                  int64_t gainLeft, int64_t gainRight, int32_t* acc) {
    uint32_t index = uint32_t(position >> 32);
    int32_t frac = int32_t((position >> 17) & 0x7FFF);
    int32_t l0, r0, l1, r1;
    LoadFrame<Bits, Channels>(block.bytes.data(), index, l0, r0);
    LoadFrame<Bits, Channels>(block.bytes.data(), looping ? 0 : index, l1, r1);
    acc[0] += int32_t((Lerp(l0, l1, frac) * gainLeft) >> 16);
    acc[1] += int32_t((Lerp(r0, r1, frac) * gainRight) >> 16);
    position += step;
}

template <int Bits, int Channels>
void MixVoiceAs(Voice& voice, int32_t* acc, int frames) {
    const SampleBlock& block = *voice.block;
    const uint64_t end = uint64_t(block.frames) << 32;
    const uint64_t lastIndex = uint64_t(block.frames - 1) << 32;
    const bool silent = voice.gainLeft == 0 && voice.gainRight == 0;
    int done = 0;
    while (done < frames) {
        if (voice.position >= end) {
            if (!voice.looping) {
                // A finished one-shot buffer stops and stands at its start again.
                voice.playing = false;
                voice.position = 0;
                return;
            }
            voice.position %= end;
        }
        int count;
        if (voice.position < lastIndex) {
            uint64_t safe = (lastIndex - voice.position - 1) / voice.step + 1;
            count = int(std::min<uint64_t>(safe, uint64_t(frames - done)));
            if (silent)
                voice.position += voice.step * count;
            else
                MixRun<Bits, Channels>(block.bytes.data(), voice.position, voice.step, voice.gainLeft,
                                       voice.gainRight, acc + 2 * done, count);
        } else {
            count = 1;
            MixLastFrame<Bits, Channels>(block, voice.looping, voice.position, voice.step,
                                         voice.gainLeft, voice.gainRight, acc + 2 * done);
        }
        done += count;
    }
}

}  // namespace

double LinearFromMillibels(double hundredthsDb) {
    if (hundredthsDb <= -10000) return 0;
    return std::pow(10.0, hundredthsDb / 2000.0);
}

Gains3D Compute3D(const Source3D& s) {
    Gains3D g{0, 1, 1, 1};
    double distance = Length(s.position);
    // Inside the minimum distance the source is at full level; beyond it the
    // level falls as minimum / distance (rolloff 1) until the maximum distance.
    double clamped = std::min<double>(distance, s.maxDistance);
    if (clamped > s.minDistance && s.minDistance > 0)
        g.attenuationDb = 2000.0 * std::log10(s.minDistance / clamped);
    if (distance > 0) {
        double toListener[3] = {-s.position[0] / distance, -s.position[1] / distance,
                                -s.position[2] / distance};
        g.attenuationDb += ConeAttenuation(s, toListener);
        // The listener faces +z with +y up, so +x is to its right.
        double side = s.position[0] / distance;
        double far = LinearFromMillibels(kFarChannelDb * std::fabs(side));
        if (side > 0) g.left = far;
        if (side < 0) g.right = far;
        // Doppler: the source's speed towards the listener raises the pitch.
        double towards = s.velocity[0] * toListener[0] + s.velocity[1] * toListener[1] +
                         s.velocity[2] * toListener[2];
        towards = std::clamp(towards, -0.9 * kSpeedOfSound, 0.9 * kSpeedOfSound);
        g.doppler = kSpeedOfSound / (kSpeedOfSound - towards);
    }
    return g;
}

void Voice::Recompute() {
    double level = volume;
    double left = 1, right = 1, doppler = 1;
    if (is3D) {
        Gains3D g = Compute3D(source);
        level += g.attenuationDb;
        left = g.left;
        right = g.right;
        doppler = g.doppler;
    } else if (pan > 0) {
        left = LinearFromMillibels(-pan);
    } else if (pan < 0) {
        right = LinearFromMillibels(pan);
    }
    double gain = LinearFromMillibels(std::max(level, -10000.0));
    gainLeft = ToQ16(gain * left);
    gainRight = ToQ16(gain * right);
    double rate = double(CurrentRate()) * doppler;
    step = std::max<uint64_t>(1, uint64_t(rate * 4294967296.0 / kDeviceRate));
}

Mixer& Mixer::Instance() {
    static Mixer* mixer = new Mixer();
    return *mixer;
}

void Mixer::AddVoice(Voice* voice) { m_Voices.push_back(voice); }

void Mixer::RemoveVoice(Voice* voice) {
    m_Voices.erase(std::remove(m_Voices.begin(), m_Voices.end(), voice), m_Voices.end());
}

void Mixer::MixVoice(Voice& voice, int32_t* acc, int frames) {
    if (!voice.block || voice.block->frames == 0) {
        voice.playing = false;
        return;
    }
    const int kind = voice.block->bits * 10 + voice.block->channels;
    switch (kind) {
        case 161: MixVoiceAs<16, 1>(voice, acc, frames); break;
        case 162: MixVoiceAs<16, 2>(voice, acc, frames); break;
        case 81: MixVoiceAs<8, 1>(voice, acc, frames); break;
        case 82: MixVoiceAs<8, 2>(voice, acc, frames); break;
        default: voice.playing = false; break;
    }
}

void Mixer::Render(int16_t* out, int frames) {
    if (frames <= 0) return;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Accumulator.assign(size_t(frames) * kDeviceChannels, 0);
        for (Voice* voice : m_Voices)
            if (voice->playing) MixVoice(*voice, m_Accumulator.data(), frames);
        // Saturate, never wrap: overlapping loud voices clip instead of cracking.
        for (size_t i = 0; i < m_Accumulator.size(); ++i)
            out[i] = int16_t(std::clamp<int32_t>(m_Accumulator[i], -32768, 32767));
    }
    std::lock_guard<std::mutex> lock(m_CaptureMutex);
    if (m_bCapturing) {
        size_t n = std::min(size_t(frames) * kDeviceChannels, kMaxCaptureSamples - m_Capture.size());
        m_Capture.insert(m_Capture.end(), out, out + n);
    }
}

void Mixer::StartCapture() {
    std::lock_guard<std::mutex> lock(m_CaptureMutex);
    m_Capture.clear();
    m_bCapturing = true;
}

std::vector<int16_t> Mixer::TakeCapture() {
    std::lock_guard<std::mutex> lock(m_CaptureMutex);
    m_bCapturing = false;
    std::vector<int16_t> result;
    result.swap(m_Capture);
    return result;
}

bool Mixer::IsCapturing() {
    std::lock_guard<std::mutex> lock(m_CaptureMutex);
    return m_bCapturing;
}

int Mixer::ActiveVoiceCount() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    int count = 0;
    for (Voice* voice : m_Voices) count += voice->playing ? 1 : 0;
    return count;
}

}  // namespace dsound_impl
