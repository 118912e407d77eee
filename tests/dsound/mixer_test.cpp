// The mixer, judged on its output: levels, pan, resampling, duplicates, 3D, clipping.
#include "ds_fixture.h"

using namespace dstest;

namespace {

// Output frames per second that every frame count in these tests assumes: 100 ms of Record gives
// 4800 frames.
constexpr int kRate = 48000;

class MixerTest : public DirectSoundTest {
protected:
    // Plays a 1 kHz tone (one second) and returns the left and right RMS over
    // 200 ms in its middle.
    std::pair<double, double> ToneLevels(IDirectSoundBuffer8* buffer) {
        // Play starts from the buffer's current cursor. Stop leaves the cursor mid-buffer, so a
        // test that measures the same buffer twice rewinds it first.
        EXPECT_EQ(buffer->Play(0, 0, 0), DS_OK);
        auto out = Record(500);
        buffer->Stop();
        // Frames 9600–19200 span 200–400 ms, well inside both the tone and the 500 ms recording.
        return {Rms(out, 0, 9600, 19200), Rms(out, 1, 9600, 19200)};
    }
    // One second of 1 kHz at 48 kHz: 48000 samples at amplitude 16000.
    std::vector<int16_t> m_Tone = Sine(1000, kRate, kRate);
};

TEST_F(MixerTest, ToneAtFullVolumeComesOutUnchanged) {
    auto* buffer = MakeMono16(m_Tone, kRate);
    auto [left, right] = ToneLevels(buffer);
    // A sine's RMS is amplitude / √2, about 11314, so a mono source at full volume reaches both
    // channels at that level.
    EXPECT_NEAR(left, 16000 / std::sqrt(2.0), 30);
    EXPECT_NEAR(right, left, 1);
}

// Volume and pan in hundredths of a decibel: -602 is half amplitude.
TEST_F(MixerTest, VolumeAndPanScaleTheChannels) {
    struct Case {
        LONG volume, pan;
        double left, right;  // expected factors against full level
    } cases[] = {
        {-602, 0, 0.5, 0.5},     {0, 602, 0.5, 1.0},      {0, -602, 1.0, 0.5},
        {-602, 602, 0.25, 0.5},  {-2000, 0, 0.1, 0.1},    {0, DSBPAN_RIGHT, 0.0, 1.0},
        {DSBVOLUME_MIN, 0, 0, 0},
    };
    // Full level is measured rather than assumed, so each case is a pure ratio.
    auto* reference = MakeMono16(m_Tone, kRate);
    double full = ToneLevels(reference).first;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << " pan " << c.pan);
        auto* buffer = MakeMono16(m_Tone, kRate);
        ASSERT_EQ(buffer->SetVolume(c.volume), DS_OK);
        ASSERT_EQ(buffer->SetPan(c.pan), DS_OK);
        auto [left, right] = ToneLevels(buffer);
        // Factors follow 10^(hundredths/2000). For example, -602 gives 0.5, -2000 gives 0.1, and
        // volume -602 with pan +602 gives 0.5 × 0.5 = 0.25 on the left and 0.5 on the right.
        EXPECT_NEAR(left / full, c.left, 0.003);
        EXPECT_NEAR(right / full, c.right, 0.003);
    }
}

TEST_F(MixerTest, DoubledFrequencyHalvesTheDurationAndDoublesThePitch) {
    auto samples = Sine(500, 24000, 12000);  // half a second at 24 kHz
    auto* normal = MakeMono16(samples, 24000);
    ASSERT_EQ(normal->Play(0, 0, 0), DS_OK);
    auto out = Record(1000);
    // Half a second is 24000 output frames at 48 kHz, and 500 Hz over 0.5 s is 250 upward
    // crossings.
    EXPECT_NEAR(double(SoundingFrames(out)), 24000, 3);
    EXPECT_NEAR(Crossings(out, 0, 24000), 250, 1);

    auto* fast = MakeMono16(samples, 24000);
    // At 48000 Hz the 12000 samples last 12000 output frames (250 ms) yet still hold 250 cycles,
    // so the pitch doubles to 1 kHz.
    ASSERT_EQ(fast->SetFrequency(48000), DS_OK);
    DWORD hz = 0;
    ASSERT_EQ(fast->GetFrequency(&hz), DS_OK);
    EXPECT_EQ(hz, 48000u);
    ASSERT_EQ(fast->Play(0, 0, 0), DS_OK);
    out = Record(1000);
    EXPECT_NEAR(double(SoundingFrames(out)), 12000, 3);
    EXPECT_NEAR(Crossings(out, 0, 12000), 250, 1);

    // Back to the file's own rate.
    ASSERT_EQ(fast->SetFrequency(DSBFREQUENCY_ORIGINAL), DS_OK);
    ASSERT_EQ(fast->GetFrequency(&hz), DS_OK);
    EXPECT_EQ(hz, 24000u);
}

// Formats other than the device's are converted: 8-bit unsigned, stereo, other rates.
TEST_F(MixerTest, EightBitStereoAtAnotherRatePlaysOnTheRightChannel) {
    const int rate = 22050;
    std::vector<uint8_t> bytes(rate * 2);  // one second, stereo, 8-bit
    for (int i = 0; i < rate; ++i) {
        // Unsigned 8-bit: 128 is the zero level.
        bytes[2 * i] = 128;  // left silent
        bytes[2 * i + 1] = uint8_t(128 + std::lround(100 * std::sin(2 * M_PI * 1000.0 * i / rate)));
    }
    auto* buffer = Make(Format(2, rate, 8), bytes.data(), DWORD(bytes.size()));
    ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
    auto out = Record(1200);
    // Exact zero: silent input must add nothing to the left channel.
    EXPECT_EQ(Rms(out, 0, 0, 48000), 0.0);
    // Amplitude 100 scaled by 256 to 16 bits is 25600, and its RMS is 25600 / √2 ≈ 18102. The
    // window skips 100 ms at each end.
    EXPECT_NEAR(Rms(out, 1, 4800, 43200), 100 * 256 / std::sqrt(2.0), 300);
    // One second of 22.05 kHz is one second at the device rate.
    EXPECT_NEAR(double(SoundingFrames(out)), 48000, 3);
}

TEST_F(MixerTest, TwoDuplicatesOfOneBufferSoundTogether) {
    auto* original = MakeMono16(m_Tone, kRate);
    double single = ToneLevels(original).first;
    // ToneLevels left the cursor at 500 ms, so it is rewound before the duplicate copies the
    // buffer.
    ASSERT_EQ(original->SetCurrentPosition(0), DS_OK);

    IDirectSoundBuffer* dup = nullptr;
    ASSERT_EQ(m_pDS->DuplicateSoundBuffer(original, &dup), DS_OK);
    m_Objects.push_back(dup);
    ASSERT_EQ(original->Play(0, 0, 0), DS_OK);
    ASSERT_EQ(dup->Play(0, 0, 0), DS_OK);
    auto out = Record(500);
    // Both start at 0 in the same pull, so the tones add in phase: twice the amplitude, twice the
    // RMS.
    EXPECT_NEAR(Rms(out, 0, 9600, 19200) / single, 2.0, 0.01);

    // Each has its own cursor: stopping one leaves the other playing.
    original->Stop();
    DWORD a = 0, b = 0, status = 0;
    out = Record(100);
    original->GetCurrentPosition(&a, nullptr);
    dup->GetCurrentPosition(&b, nullptr);
    // Positions are in bytes at 2 per frame. The original stopped after 500 ms (24000 frames),
    // while the duplicate ran 100 ms more, to 28800.
    EXPECT_EQ(a, 2u * 24000);
    EXPECT_EQ(b, 2u * 28800);
    ASSERT_EQ(dup->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, DWORD(DSBSTATUS_PLAYING));
    // The first 100 ms of this recording hold only the duplicate, so the level is back to one
    // voice.
    EXPECT_NEAR(Rms(out, 0, 0, 4800) / single, 1.0, 0.01);
}

TEST_F(MixerTest, OneShotStopsAtItsEndAndStandsAtItsStart) {
    auto* buffer = MakeMono16(Sine(1000, kRate, 4800), kRate);  // 100 ms
    ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
    DWORD status = 0, position = 1;
    // After 50 of its 100 ms the one-shot is still playing.
    Record(50);
    buffer->GetStatus(&status);
    EXPECT_EQ(status, DWORD(DSBSTATUS_PLAYING));
    // The remaining 50 ms is 2400 frames of sound, then silence. Reaching its end clears the
    // status and returns the cursor to 0.
    auto out = Record(100);
    buffer->GetStatus(&status);
    buffer->GetCurrentPosition(&position, nullptr);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(position, 0u);
    EXPECT_NEAR(double(SoundingFrames(out)), 2400, 2);
    // Played again, it starts from the beginning: the full 100 ms.
    ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
    out = Record(200);
    EXPECT_NEAR(double(SoundingFrames(out)), 4800, 2);
}

TEST_F(MixerTest, PlayDoesNotRewindAndLoopingWrapsAround) {
    auto* buffer = MakeMono16(Sine(1000, kRate, 4800), kRate);
    ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
    // 40 ms is 1920 frames, so the cursor stops at 3840 bytes.
    Record(40);
    ASSERT_EQ(buffer->Stop(), DS_OK);
    DWORD position = 0;
    buffer->GetCurrentPosition(&position, nullptr);
    EXPECT_EQ(position, 2u * 1920);
    ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
    auto out = Record(100);
    // Playing again resumes at frame 1920, so only 2880 frames sound.
    EXPECT_NEAR(double(SoundingFrames(out)), 4800 - 1920, 2);

    // The one-shot ended at position 0, so looping starts there. 250 ms is 12000 frames, two and a
    // half passes over 4800.
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    out = Record(250);
    DWORD status = 0;
    buffer->GetStatus(&status);
    EXPECT_EQ(status, DWORD(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));
    EXPECT_EQ(SoundingFrames(out), out.size() / 2);
    EXPECT_NEAR(Crossings(out, 0, out.size() / 2), 250, 1);  // continuous 1 kHz across the seams
    buffer->GetCurrentPosition(&position, nullptr);
    // 12000 mod 4800 leaves the cursor 2400 frames in, which is 4800 bytes.
    EXPECT_EQ(position, 2u * ((250 * 48) % 4800));
}

// Twenty loud voices together saturate at full scale instead of wrapping around.
TEST_F(MixerTest, OverlappingVoicesSaturateNeverWrap) {
    std::vector<int16_t> square(4800);
    // Half-periods of 24 samples make a 1 kHz square wave at ±30000.
    for (size_t i = 0; i < square.size(); ++i) square[i] = (i / 24) % 2 ? -30000 : 30000;
    auto* source = MakeMono16(square, kRate);
    std::vector<IDirectSoundBuffer*> voices{source};
    for (int i = 1; i < 20; ++i) {
        IDirectSoundBuffer* dup = nullptr;
        ASSERT_EQ(m_pDS->DuplicateSoundBuffer(source, &dup), DS_OK);
        m_Objects.push_back(dup);
        voices.push_back(dup);
    }
    // All twenty start in the same pull at position 0, so they sum in phase: ±600000, far beyond
    // int16.
    for (auto* voice : voices) voice->Play(0, 0, 0);
    auto out = Record(100);
    // 100 ms of stereo at 48 kHz is 9600 values.
    ASSERT_EQ(out.size(), 9600u);
    for (size_t i = 2; i < 4790; ++i) {
        // Away from the transitions (where interpolation passes through zero).
        if (i % 24 == 0 || i % 24 == 23) continue;
        // The sum must clamp to the int16 limits, never fold back to the opposite sign.
        int16_t expected = (i / 24) % 2 ? -32768 : 32767;
        ASSERT_EQ(out[2 * i], expected) << "frame " << i;
    }
}

// Default 3D model: level falls as minimum distance / distance; twice as far is 6 dB down.
TEST_F(MixerTest, ThreeDSourceTwiceTheMinimumDistanceIsSixDecibelsQuieter) {
    struct Case {
        float z, minDistance;
        double factor;
    } cases[] = {{0.5f, 1, 1.0}, {1, 1, 1.0}, {2, 1, 0.5}, {4, 1, 0.25}, {10, 5, 0.5}, {-2, 1, 0.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "z " << c.z << " min " << c.minDistance);
        auto* buffer = MakeMono16(m_Tone, kRate, kFlags3D);
        auto* b3 = Get3D(buffer);
        ASSERT_EQ(b3->SetMinDistance(c.minDistance, DS3D_IMMEDIATE), DS_OK);
        ASSERT_EQ(b3->SetPosition(0, 0, c.z, DS3D_IMMEDIATE), DS_OK);
        auto [left, right] = ToneLevels(buffer);
        // Full level is computed from the tone's amplitude rather than measured.
        double full = 16000 / std::sqrt(2.0);
        EXPECT_NEAR(left / full, c.factor, 0.004);
        EXPECT_NEAR(right / full, c.factor, 0.004);
    }
}

TEST_F(MixerTest, ThreeDSourceToTheRightIsLouderOnTheRight) {
    auto* buffer = MakeMono16(m_Tone, kRate, kFlags3D);
    auto* b3 = Get3D(buffer);
    ASSERT_EQ(b3->SetPosition(1, 0, 0, DS3D_IMMEDIATE), DS_OK);
    auto [left, right] = ToneLevels(buffer);
    EXPECT_NEAR(right, 16000 / std::sqrt(2.0), 30);
    // A source straight to the right must leave the left channel below a fifth of the right.
    EXPECT_LT(left, right * 0.2);
    ASSERT_EQ(b3->SetPosition(-1, 0, 0, DS3D_IMMEDIATE), DS_OK);
    // Rewound, since the first measurement left the cursor at 500 ms.
    buffer->SetCurrentPosition(0);
    auto [left2, right2] = ToneLevels(buffer);
    // Moving the source to x = -1 must mirror the levels exactly.
    EXPECT_NEAR(left2, right, 1);
    EXPECT_NEAR(right2, left, 1);
}

TEST_F(MixerTest, ListenerOutsideTheConeHearsTheOutsideVolume) {
    auto* buffer = MakeMono16(m_Tone, kRate, kFlags3D);
    auto* b3 = Get3D(buffer);
    ASSERT_EQ(b3->SetPosition(0, 0, 1, DS3D_IMMEDIATE), DS_OK);
    ASSERT_EQ(b3->SetConeAngles(90, 180, DS3D_IMMEDIATE), DS_OK);
    // Outside volume -1200 gives a factor of 10^(-0.6) ≈ 0.251. The inside cone spans 90° (45°
    // each side of the orientation) and the outside cone 180° (90° each side).
    ASSERT_EQ(b3->SetConeOutsideVolume(-1200, DS3D_IMMEDIATE), DS_OK);
    double full = 16000 / std::sqrt(2.0);
    struct Case {
        float x, y, z;
        double factor;
    } cases[] = {
        {0, 0, -1, 1.0},                                // facing the listener: inside the cone
        {0, 0, 1, std::pow(10.0, -1200 / 2000.0)},      // facing away: outside volume
        {0, 1, -1, 1.0},                                // 45 degrees: edge of the inside cone
        {0, 1, 0, std::pow(10.0, -1200 / 2000.0)},      // 90 degrees: edge of the outside cone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << "," << c.z);
        ASSERT_EQ(b3->SetConeOrientation(c.x, c.y, c.z, DS3D_IMMEDIATE), DS_OK);
        // Each case plays from the start, since ToneLevels leaves the cursor mid-tone.
        buffer->SetCurrentPosition(0);
        EXPECT_NEAR(ToneLevels(buffer).first / full, c.factor, 0.004);
    }
}

TEST_F(MixerTest, ApproachingSourceSoundsHigher) {
    auto* buffer = MakeMono16(m_Tone, kRate, kFlags3D);
    auto* b3 = Get3D(buffer);
    ASSERT_EQ(b3->SetPosition(0, 0, 1, DS3D_IMMEDIATE), DS_OK);
    // Moving toward the listener at 34.3 with a sound speed of 343 raises 1 kHz to 1000·343/308.7
    // ≈ 1111 Hz, about 556 crossings in 500 ms.
    ASSERT_EQ(b3->SetVelocity(0, 0, -34.3f, DS3D_IMMEDIATE), DS_OK);  // a tenth of the speed of sound
    ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
    auto out = Record(500);
    EXPECT_NEAR(Crossings(out, 0, 24000), 500 * 343.0 / (343.0 - 34.3), 2);
    // Recording continues without a rewind. The source has played about 556 ms of its one second,
    // and receding at 909 Hz for 400 ms uses about 364 ms more, so the tone lasts the whole
    // window.
    ASSERT_EQ(b3->SetVelocity(0, 0, 34.3f, DS3D_IMMEDIATE), DS_OK);  // receding
    out = Record(400);
    EXPECT_NEAR(Crossings(out, 0, 19200), 400 * 343.0 / (343.0 + 34.3), 2);
}

}  // namespace
