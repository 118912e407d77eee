// CSoundFile: the WAV path (chunks, formats, cut and lying files) and the Ogg
// Vorbis path (the in-memory WAV image behind which the samples lie).
#include <gtest/gtest.h>

#include <cstring>

#include "CSoundFile.h"
#include "ogg_files.h"
#include "wav_files.h"

using namespace wavtest;

namespace {

// Reads a little-endian 32-bit value: bytes 12 00 00 00 give 18.
DWORD LoadDword(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }

// What a successful WAV read gives, or where it fails.
enum class Outcome { Loads, FailsOpen, FailsRead };

// tag, channels and size are checked only for rows that load. Rows that fail leave them at their
// defaults.
struct WavCase {
    const char* what;
    Bytes file;
    Outcome outcome;
    WORD tag = 1;
    WORD channels = 0;
    DWORD size = 0;
};

TEST(SoundFileWaveTest, ChunksAndFormatsAsTheReaderFindsThem) {
    const Bytes data = {1, 2, 3, 4, 5, 6, 7, 8};
    Bytes full = SimpleWav(2, 22050, 16, data);
    // The canonical file is 52 bytes: 12 of RIFF header, 24 of fmt chunk and 16 of data chunk.
    // Cutting 3 bytes leaves the data chunk declaring 8 bytes with only 5 present, so the open
    // succeeds and the read fails.
    Bytes cut(full.begin(), full.end() - 3);
    // The 18-byte fmt row writes cbSize 0. In the short-fmt row the chunk declares 16 bytes but
    // holds 6, while the RIFF size counts only the real bytes.
    std::vector<WavCase> cases = {
        {"canonical 16-byte fmt", SimpleWav(2, 22050, 16, data), Outcome::Loads, 1, 2, 8},
        {"18-byte fmt", Riff({Chunk("fmt ", Fmt(1, 1, 8000, 8, 18)), Chunk("data", data)}), Outcome::Loads, 1, 1, 8},
        {"LIST between fmt and data",
         Riff({Chunk("fmt ", Fmt(1, 1, 8000, 8)), Chunk("LIST", {'I', 'N', 'F', 'O', 0}), Chunk("data", data)}),
         Outcome::Loads, 1, 1, 8},
        {"data before fmt", Riff({Chunk("data", data), Chunk("fmt ", Fmt(1, 1, 8000, 8))}), Outcome::FailsOpen},
        {"no fmt", Riff({Chunk("data", data)}), Outcome::FailsOpen},
        {"no data", Riff({Chunk("fmt ", Fmt(1, 1, 8000, 8))}), Outcome::FailsOpen},
        {"not WAVE", Riff({Chunk("fmt ", Fmt(1, 1, 8000, 8)), Chunk("data", data)}, "AVI "), Outcome::FailsOpen},
        {"not RIFF", Bytes(64, 'x'), Outcome::FailsOpen},
        {"fmt shorter than it claims", Riff({Chunk("fmt ", Bytes(6, 0), 16)}), Outcome::FailsOpen},
        {"cut inside data", cut, Outcome::FailsRead},
        {"ADPCM passes unchanged", Riff({Chunk("fmt ", Fmt(2, 1, 22050, 4, 18)), Chunk("data", data)}),
         Outcome::Loads, 2, 1, 8},
        // A 40-byte extensible fmt: its first 18 bytes are taken, the rest skipped.
        {"extensible fmt", Riff({Chunk("fmt ", Fmt(0xFFFE, 2, 48000, 16, 40)), Chunk("data", data)}),
         Outcome::Loads, 0xFFFE, 2, 8},
        // A "data" chunk claiming 2 GB in a small file fails as a short read.
        {"data size beyond the file", Riff({Chunk("fmt ", Fmt(1, 1, 8000, 8)), Chunk("data", data, 0x7FFFFFF0)}),
         Outcome::FailsRead},
        {"empty data", SimpleWav(1, 8000, 8, {}), Outcome::Loads, 1, 1, 0},
    };
    // Each case rewrites case.wav and uses a fresh CSoundFile, so no state carries over between
    // rows.
    for (const WavCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteFile("case.wav", c.file));
        CSoundFile file;
        bool opened = file.WaveOpen("case.wav");
        // Only FailsOpen rows may fail to open. WaveRead is attempted only after a successful
        // open.
        EXPECT_EQ(opened, c.outcome != Outcome::FailsOpen);
        if (!opened) continue;
        bool read = file.WaveRead();
        EXPECT_EQ(read, c.outcome == Outcome::Loads);
        if (!read) {
            // A failed read leaves no buffer behind.
            EXPECT_EQ(file.GetData(), nullptr);
            continue;
        }
        WAVEFORMATEX f = file.GetFormat();
        EXPECT_EQ(f.wFormatTag, c.tag);
        EXPECT_EQ(f.nChannels, c.channels);
        EXPECT_EQ(file.GetSize(), c.size);
        // On the WAV path, size and sample size both count only the data chunk's bytes, and the
        // sample pointer is the buffer start. The Ogg path below differs, with its 46-byte header.
        EXPECT_EQ(file.GetSampleSize(), c.size);
        EXPECT_EQ(file.GetSampleData(), file.GetData());
        if (c.size == 8) {
            EXPECT_EQ(std::memcmp(file.GetData(), data.data(), 8), 0);  // samples only, no header bytes
        }
    }
}

// The fields are derived from Fmt: 48000 × 2 × 16 / 8 = 192000 bytes per second, a block align of
// 2 × 16 / 8 = 4, and cbSize = 40 − 18 = 22.
TEST(SoundFileWaveTest, FormatFieldsComeFromTheFile) {
    ASSERT_TRUE(WriteFile("fmt.wav", Riff({Chunk("fmt ", Fmt(0xFFFE, 2, 48000, 16, 40)), Chunk("data", {0, 0, 0, 0})})));
    CSoundFile file;
    ASSERT_TRUE(file.WaveOpen("fmt.wav"));
    ASSERT_TRUE(file.WaveRead());
    WAVEFORMATEX f = file.GetFormat();
    EXPECT_EQ(f.nSamplesPerSec, 48000u);
    EXPECT_EQ(f.nAvgBytesPerSec, 192000u);
    EXPECT_EQ(f.nBlockAlign, 4);
    EXPECT_EQ(f.wBitsPerSample, 16);
    EXPECT_EQ(f.cbSize, 22);
    // The 18-byte size is what lets the Ogg test compare the struct byte for byte with the fmt
    // chunk of the image.
    static_assert(sizeof(WAVEFORMATEX) == 18, "the format field is 18 bytes");
}

TEST(SoundFileOggTest, MonoAndStereoAtTwoRatesDecodeIntoTheBlockLayout) {
    struct Case {
        int channels, rate;
    } cases[] = {{1, 22050}, {2, 22050}, {1, 44100}, {2, 44100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels at " << c.rate);
        // Exactly one second; the right channel (when there) is silent.
        std::vector<std::vector<float>> pcm = {oggtest::Sine(440, c.rate, c.rate, 0.5)};
        if (c.channels == 2) pcm.push_back(std::vector<float>(c.rate, 0.0f));
        ASSERT_TRUE(oggtest::WriteOgg("case.ogg", pcm, c.rate));

        CSoundFile file;
        ASSERT_TRUE(file.OggOpen("case.ogg"));
        ASSERT_TRUE(file.OggRead());
        // 2 bytes per sample × channels × samples per second: stereo at 44100 gives 176400.
        const DWORD pcmBytes = DWORD(2 * c.channels * c.rate);
        WAVEFORMATEX f = file.GetFormat();
        EXPECT_EQ(f.wFormatTag, WAVE_FORMAT_PCM);
        EXPECT_EQ(f.nChannels, c.channels);
        EXPECT_EQ(f.nSamplesPerSec, DWORD(c.rate));
        EXPECT_EQ(f.nAvgBytesPerSec, pcmBytes);
        EXPECT_EQ(f.nBlockAlign, 2 * c.channels);
        EXPECT_EQ(f.wBitsPerSample, 16);
        EXPECT_EQ(f.cbSize, 18);
        // The image adds 46 bytes: 12 for RIFF and form, 8 for the fmt header, 18 of format and 8
        // for the data header. The RIFF size field is the total minus 8, which is pcmBytes + 38.
        EXPECT_EQ(file.GetSize(), pcmBytes + 46);

        const BYTE* block = file.GetData();
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(std::memcmp(block, "RIFF", 4), 0);
        EXPECT_EQ(LoadDword(block + 4), pcmBytes + 38);
        EXPECT_EQ(std::memcmp(block + 8, "WAVEfmt ", 8), 0);
        EXPECT_EQ(LoadDword(block + 16), 18u);
        // Bytes 20 to 37 of the image are exactly the struct GetFormat returns.
        EXPECT_EQ(std::memcmp(block + 20, &f, 18), 0);
        EXPECT_EQ(std::memcmp(block + 38, "data", 4), 0);
        EXPECT_EQ(LoadDword(block + 42), pcmBytes);
        // The samples alone: behind the header, as many as were decoded.
        EXPECT_EQ(file.GetSampleData(), block + 46);
        EXPECT_EQ(file.GetSampleSize(), pcmBytes);
    }
}

// A valid WAV file is not Ogg Vorbis, and a file that does not exist also fails to open.
TEST(SoundFileOggTest, NotOggVorbisFailsToOpen) {
    ASSERT_TRUE(WriteFile("bad.ogg", SimpleWav(1, 8000, 8, {1, 2, 3, 4})));
    CSoundFile file;
    EXPECT_FALSE(file.OggOpen("bad.ogg"));
    CSoundFile missing;
    EXPECT_FALSE(missing.OggOpen("missing.ogg"));
}

// A chained stream whose second link has more channels and a higher rate
// decodes more bytes than the first link's format allows for.
TEST(SoundFileOggTest, StreamLongerThanItsComputedSizeFailsToRead) {
    // The first link is 800 samples of mono at 8000 Hz. The second call, with its last argument
    // true, adds the stereo 44100 Hz link, which decodes far more than the 1600 bytes the first
    // link's format gives.
    ASSERT_TRUE(oggtest::WriteOgg("chain.ogg", {oggtest::Sine(440, 8000, 800, 0.5)}, 8000));
    ASSERT_TRUE(oggtest::WriteOgg("chain.ogg",
                                  {oggtest::Sine(440, 44100, 44100, 0.5), oggtest::Sine(660, 44100, 44100, 0.5)},
                                  44100, true));
    CSoundFile file;
    ASSERT_TRUE(file.OggOpen("chain.ogg"));
    // The read fails as a whole and keeps no partial buffer.
    EXPECT_FALSE(file.OggRead());
    EXPECT_EQ(file.GetData(), nullptr);
}

}  // namespace
