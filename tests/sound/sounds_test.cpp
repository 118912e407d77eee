// The game's five generated sounds: they exist, load, are short and not
// clipped, and twenty voices of one effect overlap as the game plays them.
#include "manager_fixture.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "CSoundFile.h"

using namespace soundtest;

namespace {

// Sounds are found under the asset directory's "sounds" folder.
std::string SoundPath(const char* name) { return std::string(HK_ASSET_DIR) + "/sounds/" + name; }

// The accepted length range of each sound, in seconds.
struct ExpectedSound {
    const char* name;
    double minSeconds, maxSeconds;
};
// The order matters: the manager tests below use index 3 as MachineGun.wav.
const ExpectedSound kSounds[] = {
    {"Blast.wav", 0.8, 2.0}, {"Blast2.wav", 0.3, 0.9}, {"Meteo.wav", 0.5, 3.0},
    {"MachineGun.wav", 0.08, 0.12}, {"Missile.wav", 0.4, 0.7},
};

TEST(GeneratedSoundsTest, AreShortPunchyAndNotClipped) {
    for (const ExpectedSound& expected : kSounds) {
        SCOPED_TRACE(expected.name);
        CSoundFile file;
        ASSERT_TRUE(file.WaveOpen(SoundPath(expected.name).c_str()));
        ASSERT_TRUE(file.WaveRead());
        WAVEFORMATEX f = file.GetFormat();
        EXPECT_EQ(f.wFormatTag, WAVE_FORMAT_PCM);
        EXPECT_EQ(f.wBitsPerSample, 16);
        EXPECT_EQ(f.nChannels, 1);
        // The format was checked to be mono 16-bit, so bytes / 2 is the sample count. For example,
        // 4800 samples at 48000 Hz is 0.1 s, inside MachineGun's 0.08 to 0.12.
        const size_t count = file.GetSize() / 2;
        const double seconds = double(count) / f.nSamplesPerSec;
        EXPECT_GE(seconds, expected.minSeconds);
        EXPECT_LE(seconds, expected.maxSeconds);
        const int16_t* samples = reinterpret_cast<const int16_t*>(file.GetData());
        int peak = 0;
        double sum = 0;
        for (size_t i = 0; i < count; ++i) {
            peak = std::max(peak, std::abs(int(samples[i])));
            sum += double(samples[i]) * samples[i];
        }
        double rms = std::sqrt(sum / double(count));
        // 32767 × 10^(−1/20) ≈ 29204.
        EXPECT_LE(peak, 29204) << "peak above -1 dBFS";
        EXPECT_GT(rms, 1000) << "too quiet";
        // Starts and ends without a click.
        EXPECT_LT(std::abs(int(samples[0])), 200);
        EXPECT_LT(std::abs(int(samples[count - 1])), 200);
    }
}

TEST_F(ManagerTest, AllFiveLoadAndTwentyVoicesOfEachShareTheirSamples) {
    CResourceID voices[5][20];
    for (int s = 0; s < 5; ++s) {
        // Slot 0 of each row loads the file, and the other 19 voices are duplicates of it.
        ASSERT_TRUE(m_Manager.Create(&voices[s][0], SoundPath(kSounds[s].name).c_str()));
        for (int v = 1; v < 20; ++v) ASSERT_TRUE(m_Manager.Duplicate(&voices[s][v], voices[s][0].Get(), false));
    }
    EXPECT_TRUE(LogEntries().empty());
    EXPECT_TRUE(Boxes().empty());
    // All twenty machine-gun voices at once: every one is busy until the shot has played.
    for (auto& id : voices[3]) ASSERT_TRUE(m_Manager.Play(id.Get(), false));
    for (auto& id : voices[3]) EXPECT_TRUE(m_Manager.IsPlaying(id, false));
    // All twenty play at once in the mixer; none is dropped.
    EXPECT_EQ(testing_api::PlayingVoiceCount(), 20);
    // Recording 150 ms outlasts MachineGun.wav's 0.12 s upper bound, so every voice must have
    // finished.
    Record(150);
    for (auto& id : voices[3]) EXPECT_FALSE(m_Manager.IsPlaying(id, false));
}

// Twenty blasts started 20 ms apart: the output is the clamped sum of the
// voices, sample for sample (within rounding), never a wrapped value.
TEST_F(ManagerTest, TwentyOverlappingVoicesSaturateInsteadOfWrapping) {
    CResourceID voices[20];
    ASSERT_TRUE(m_Manager.Create(&voices[0], SoundPath("Blast.wav").c_str()));
    for (int v = 1; v < 20; ++v) ASSERT_TRUE(m_Manager.Duplicate(&voices[v], voices[0].Get(), false));

    ASSERT_TRUE(m_Manager.Play(voices[0].Get(), false));
    // One blast recorded alone is the reference each staggered voice is expected to repeat.
    auto single = Record(2000);
    // 20 ms at 48 frames per millisecond is 960 frames between voice starts.
    const int stagger = 20 * 48;
    testing_api::StartAudioCapture();
    for (int v = 0; v < 20; ++v) {
        ASSERT_TRUE(m_Manager.Play(voices[v].Get(), false));
        testing_api::PullAudioFrames(stagger);
    }
    testing_api::PullAudio(1500);
    auto mixed = testing_api::TakeAudioCapture();
    // 20 × 960 + 1500 × 48 = 91200 frames, and two interleaved channels make 182400 samples.
    ASSERT_EQ(mixed.size(), size_t(2 * (20 * stagger + 1500 * 48)));

    int clipped = 0;
    double worst = 0;
    for (size_t frame = 0; frame < mixed.size() / 2; ++frame) {
        long expected = 0;
        for (int v = 0; v < 20; ++v) {
            // Voice v started v × 960 frames into the capture, so at this frame it contributes the
            // reference's left sample at frame − v × 960, if that index lies within the reference.
            long at = long(frame) - long(v) * stagger;
            if (at >= 0 && size_t(at) < single.size() / 2) expected += single[2 * at];
        }
        // Summing in long avoids overflow, and clamping to the int16 range models saturation.
        // clipped counts the frames whose sum left that range.
        long clamped = std::clamp(expected, -32768L, 32767L);
        clipped += clamped != expected;
        worst = std::max(worst, std::fabs(double(mixed[2 * frame] - clamped)));
    }
    EXPECT_GT(clipped, 0) << "the test should drive the mix into saturation";
    // Allows for rounding in the mix; a wrapped sample would be off by tens of thousands.
    EXPECT_LE(worst, 20.0);
}

}  // namespace
