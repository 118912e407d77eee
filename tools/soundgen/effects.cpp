/*
 * Builds the five game sounds by mixing layers from local generators (a gliding sine thump, a
 * filtered-noise boom, crackle grains, a band-passed whoosh and a brown-noise rumble). Each public
 * function starts from an empty Signal, Adds layers at fixed gains, then hands the mix to Finish.
 * Every noise source takes a fixed seed, so each run produces the same samples. All layers of one
 * sound share its `length`, so Add never has to pad a shorter layer.
 */
#include "effects.h"

#include <cmath>

using namespace synth;

namespace effects {

namespace {

constexpr float kTwoPi = 6.28318530718f;

// Truncates to whole samples; for example, 1.3 s gives 57330 samples.
size_t Samples(float seconds) { return size_t(seconds * kRate); }

// A sine whose pitch glides from `from` to `to` Hz, shaped by attack/decay.
Signal Thump(float seconds, float from, float to, float glide, float attack, float tau) {
    Signal s(Samples(seconds));
    float phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        float t = float(i) / kRate;
        // Accumulating phase from the current frequency keeps the waveform continuous while the
        // pitch glides. Computing sin(2π·f·t) would jump as f changes.
        phase += kTwoPi * Glide(from, to, t, glide) / kRate;
        s[i] = std::sin(phase) * AttackDecay(t, attack, tau);
    }
    return s;
}

// White noise through a low pass whose cutoff glides down: the boom of a burst.
Signal Boom(uint32_t seed, float seconds, float fromHz, float toHz, float glide, float attack, float tau) {
    Noise noise(seed);
    Svf filter;
    Signal s(Samples(seconds));
    for (size_t i = 0; i < s.size(); ++i) {
        float t = float(i) / kRate;
        float cutoff = Glide(fromHz, toHz, t, glide);
        // The resonance of 0.9 is fixed. Only the cutoff moves, from bright to dull.
        s[i] = filter.Process(noise.Next(), cutoff, 0.9f).low * AttackDecay(t, attack, tau);
    }
    return s;
}

// Sparse crackles: short band-passed noise grains, thinning out over time.
Signal Crackle(uint32_t seed, float seconds, float centreHz, float density) {
    Noise noise(seed);
    Svf filter;
    Signal s(Samples(seconds));
    float grain = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        float t = float(i) / kRate;
        float fade = std::exp(-t / 0.15f);
        // A grain starts with probability density·fade/kRate per sample. At t = 0 with density 90
        // that is about 90 grains per second, falling to about 33 per second by 0.15 s.
        if (noise.Uniform() < density * fade / kRate) grain = 0.6f + 0.4f * noise.Uniform();
        // This decay has a time constant of about 400 samples, roughly 9 ms, so each grain is a
        // short tick.
        grain *= 0.9975f;
        s[i] = filter.Process(noise.Next() * grain, centreHz, 1.4f).band;
    }
    return s;
}

// Band-passed noise whose centre follows `centre(t)`, shaped by `envelope(t)`.
template <class Centre, class Envelope>
Signal Whoosh(uint32_t seed, float seconds, float q, Centre centre, Envelope envelope) {
    Noise noise(seed);
    Svf filter;
    Signal s(Samples(seconds));
    for (size_t i = 0; i < s.size(); ++i) {
        float t = float(i) / kRate;
        s[i] = filter.Process(noise.Next(), centre(t), q).band * envelope(t);
    }
    return s;
}

// Leaky-integrated noise, low-passed: a deep rumble.
Signal Rumble(uint32_t seed, float seconds, float cutoffHz) {
    Noise noise(seed);
    OnePole integrate, smooth;
    Signal s(Samples(seconds));
    for (size_t i = 0; i < s.size(); ++i) s[i] = smooth.Process(integrate.Process(noise.Next(), 40.0f), cutoffHz);
    // The rumble leaves here at full scale (0 dB). Callers' gains and envelopes are therefore
    // relative to full scale, not to the raw integrator level.
    Normalize(s, 0.0f);
    return s;
}

// Saturation comes before normalizing, so the final peak level is set on the shaped signal. The
// fade-in is a fixed 1 ms.
Signal Finish(Signal s, float drive, float fadeOut, float peakDb) {
    Saturate(s, drive);
    Fade(s, 0.001f, fadeOut);
    Normalize(s, peakDb);
    return s;
}

}  // namespace

Signal Blast() {
    const float length = 1.3f;
    Signal s;
    Add(s, Thump(length, 110.0f, 36.0f, 0.4f, 0.003f, 0.2f), 1.0f);
    Add(s, Boom(0xB1A57001u, length, 2200.0f, 110.0f, 1.0f, 0.004f, 0.33f), 2.4f);
    Signal rumble = Rumble(0xB1A57002u, length, 90.0f);
    // The rumble gets its own slower 20 ms attack and 0.5 s decay after Rumble normalized it.
    for (size_t i = 0; i < rumble.size(); ++i) rumble[i] *= AttackDecay(float(i) / kRate, 0.02f, 0.5f);
    Add(s, rumble, 0.5f);
    Add(s, Crackle(0xB1A57003u, length, 2600.0f, 90.0f), 0.5f);
    return Finish(s, 1.6f, 0.25f, -9.0f);
}

Signal Blast2() {
    const float length = 0.6f;
    Signal s;
    Add(s, Thump(length, 190.0f, 70.0f, 0.18f, 0.002f, 0.07f), 0.8f);
    Add(s, Boom(0xB1A52001u, length, 4500.0f, 350.0f, 0.45f, 0.002f, 0.12f), 2.6f);
    Add(s, Crackle(0xB1A52003u, length, 3800.0f, 120.0f), 0.4f);
    return Finish(s, 1.5f, 0.12f, -11.0f);
}

Signal Meteo() {
    const float length = 1.6f;
    Signal s;
    auto envelope = [length](float t) {
        // The fade-in reaches 1 at 0.45 s and is squared for a gentler start. The fade-out runs
        // from 1 at 0.9 s down to 0 at 1.6 s.
        float in = std::min(1.0f, t / 0.45f);
        float out = std::min(1.0f, (length - t) / 0.7f);
        return in * in * out;
    };
    // The whoosh rises and falls as the rock passes.
    auto centre = [length](float t) { return 220.0f + 700.0f * std::sin(3.14159f * t / length); };
    // The centre sweeps from 220 Hz up to 920 Hz at mid-length (0.8 s), then back down to 220 Hz.
    Add(s, Whoosh(0x3E7E0001u, length, 1.6f, centre, envelope), 2.2f);
    Signal rumble = Rumble(0x3E7E0002u, length, 140.0f);
    for (size_t i = 0; i < rumble.size(); ++i) {
        float t = float(i) / kRate;
        // A 7 Hz wobble swings the rumble between 0.5 and 1.0 of the envelope.
        rumble[i] *= envelope(t) * (0.75f + 0.25f * std::sin(kTwoPi * 7.0f * t));
    }
    Add(s, rumble, 0.8f);
    return Finish(s, 1.2f, 0.2f, -14.0f);
}

Signal MachineGun() {
    const float length = 0.1f;
    Signal s;
    // The crack: a few milliseconds of bright noise.
    Add(s, Whoosh(0x6A5E0001u, length, 0.7f, [](float) { return 3500.0f; },
                  [](float t) { return AttackDecay(t, 0.0005f, 0.006f); }), 2.5f);
    // The body: a short falling tone and a mid-band noise tail.
    Add(s, Thump(length, 240.0f, 90.0f, 0.06f, 0.001f, 0.025f), 0.7f);
    Add(s, Whoosh(0x6A5E0002u, length, 1.2f, [](float t) { return Glide(1600.0f, 700.0f, t, 0.08f); },
                  [](float t) { return AttackDecay(t, 0.001f, 0.03f); }), 1.6f);
    // The sound is only 0.1 s (4410 samples). The heavier drive of 2.0 flattens the crack's peak
    // against the body.
    return Finish(s, 2.0f, 0.03f, -12.0f);
}

Signal Missile() {
    const float length = 0.55f;
    Signal s;
    // The envelope rises linearly over 40 ms, then decays exponentially with a 0.2 s time
    // constant.
    auto envelope = [](float t) { return t < 0.04f ? t / 0.04f : std::exp(-(t - 0.04f) / 0.2f); };
    // The exhaust rises in pitch as the missile leaves.
    Add(s, Whoosh(0x5155E001u, length, 1.8f, [](float t) { return Glide(350.0f, 2600.0f, t, 0.5f); }, envelope),
        2.4f);
    // This narrower, higher layer (q = 5) tracks above the main exhaust and adds a whistle.
    Add(s, Whoosh(0x5155E002u, length, 5.0f, [](float t) { return Glide(900.0f, 5200.0f, t, 0.5f); }, envelope),
        0.8f);
    Add(s, Thump(length, 120.0f, 60.0f, 0.1f, 0.002f, 0.05f), 0.6f);
    return Finish(s, 1.4f, 0.1f, -11.0f);
}

}  // namespace effects
