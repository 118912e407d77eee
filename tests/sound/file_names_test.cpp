// File names are code page 932 everywhere: a Japanese-named WAV (through the
// RIFF services) and Ogg Vorbis file open under their UTF-8 names on disk,
// and the manager loads both by those names.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "CSoundFile.h"
#include "ogg_files.h"
#include "wav_files.h"

namespace {

// The program's name (this source is compiled to code page 932) and the name on disk.
struct Names {
    const char* program;
    std::string disk;
};

TEST(SoundFileNames, JapaneseNamedFilesOpenThroughEveryReader) {
    const Names wav{"隕石の音.wav", reinterpret_cast<const char*>(u8"隕石の音.wav")};
    const Names ogg{"爆発の音.ogg", reinterpret_cast<const char*>(u8"爆発の音.ogg")};
    ASSERT_NE(std::string(wav.program), wav.disk);  // really two spellings

    const wavtest::Bytes samples = wavtest::Pcm16({1, -1, 2, -2});
    ASSERT_TRUE(wavtest::WriteFile(wav.disk, wavtest::Riff({wavtest::Chunk("fmt ", wavtest::Fmt(1, 1, 22050, 16)),
                                                            wavtest::Chunk("data", samples)})));
    ASSERT_TRUE(oggtest::WriteOgg(ogg.disk, {oggtest::Sine(440, 22050, 2205, 0.5)}, 22050));

    {
        CSoundFile file;
        ASSERT_TRUE(file.WaveOpen(wav.program));
        ASSERT_TRUE(file.WaveRead());
        EXPECT_EQ(samples.size(), file.GetSize());
    }
    {
        CSoundFile file;
        ASSERT_TRUE(file.OggOpen(ogg.program));
        ASSERT_TRUE(file.OggRead());
        EXPECT_GT(file.GetSampleSize(), 0u);
    }
    // The UTF-8 spelling itself is not the program's name for the file.
    {
        CSoundFile file;
        EXPECT_FALSE(file.WaveOpen(wav.disk.c_str()));
    }
    std::remove(wav.disk.c_str());
    std::remove(ogg.disk.c_str());
}

}  // namespace
