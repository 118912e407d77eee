// The RIFF file services and the shell's wildcard match.
#include <gtest/gtest.h>

#include <mmsystem.h>
#include <shlwapi.h>

#include "wav_files.h"

using namespace wavtest;

namespace {

// Matching ignores ASCII case. `*` may match nothing, so ".wav" matches "*.wav". A ';' separates
// alternative patterns, and a null file name gives false.
TEST(PathMatchSpecTest, MatchesWildcardsIgnoringCase) {
    struct Case {
        const char* file;
        const char* pattern;
        bool match;
    } cases[] = {
        {"sounds/Blast.wav", "*.wav", true},
        {"SOUNDS/BLAST.WAV", "*.wav", true},
        {"a.Ogg", "*.ogg", true},
        {"a.wav", "*.ogg", false},
        {"a.wave", "*.wav", false},
        {"wav", "*.wav", false},
        {".wav", "*.wav", true},
        {"a.wav.mp3", "*.wav", false},
        {"x.wav.wav", "*.wav", true},
        {"ab.wav", "??.wav", true},
        {"abc.wav", "??.wav", false},
        {"song.mp3", "*.wav;*.mp3", true},
        {"song.mp3", "*.wav; *.ogg", false},
        {"anything", "*", true},
        {"", "*", true},
        {"", "?", false},
        // Double-byte characters count as one and their second bytes are not case-folded:
        // "\x83\x76" ends in 'v', "\x83\x56" in 'V'; neither is an ASCII letter.
        {"\x83\x76.wav", "?.wav", true},
        {"a\x83\x76", "*v", false},
        {"\x83\x56", "\x83\x76", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PathMatchSpecA(c.file, c.pattern) != FALSE, c.match) << c.file << " vs " << c.pattern;
    }
    EXPECT_FALSE(PathMatchSpecA(nullptr, "*"));
}

// Open writes the bytes to riff.bin and opens them for reading; TearDown closes the handle only if
// the open succeeded.
class MmioTest : public ::testing::Test {
protected:
    HMMIO Open(const Bytes& bytes) {
        EXPECT_TRUE(WriteFile("riff.bin", bytes));
        // Kept in a writable array because mmioOpenA takes a non-const char*.
        char name[] = "riff.bin";
        m_File = mmioOpenA(name, nullptr, MMIO_READ);
        EXPECT_NE(m_File, nullptr);
        return m_File;
    }
    void TearDown() override {
        if (m_File) {
            EXPECT_EQ(mmioClose(m_File, 0), MMSYSERR_NOERROR);
        }
    }
    HMMIO m_File = nullptr;
};

TEST_F(MmioTest, FindsChunksInsideTheirParentAndSkipsPadding) {
    // "odd " has 3 bytes and a pad byte; "data" follows it.
    Bytes file = Riff({Chunk("fmt ", Fmt(1, 1, 8000, 8)), Chunk("odd ", {1, 2, 3}), Chunk("data", {9, 8, 7, 6})});
    HMMIO h = Open(file);
    MMCKINFO riff{}, chunk{};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    ASSERT_EQ(mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF), MMSYSERR_NOERROR);
    EXPECT_EQ(riff.ckid, FOURCC_RIFF);
    // The RIFF size leaves out the 8-byte id and size fields, and its data begins right after
    // them, at the form type.
    EXPECT_EQ(riff.cksize, file.size() - 8);
    EXPECT_EQ(riff.dwDataOffset, 8u);

    chunk.ckid = mmioFOURCC('o', 'd', 'd', ' ');
    ASSERT_EQ(mmioDescend(h, &chunk, &riff, MMIO_FINDCHUNK), MMSYSERR_NOERROR);
    EXPECT_EQ(chunk.cksize, 3u);
    char bytes[4] = {};
    EXPECT_EQ(mmioRead(h, bytes, 2), 2);
    EXPECT_EQ(bytes[1], 2);
    // Ascending from a 3-byte chunk read only to byte 2 must skip the third byte and the pad byte
    // to land on "data".
    ASSERT_EQ(mmioAscend(h, &chunk, 0), MMSYSERR_NOERROR);  // past the third byte and the pad

    chunk.ckid = mmioFOURCC('d', 'a', 't', 'a');
    ASSERT_EQ(mmioDescend(h, &chunk, &riff, MMIO_FINDCHUNK), MMSYSERR_NOERROR);
    EXPECT_EQ(mmioRead(h, bytes, 4), 4);
    EXPECT_EQ(bytes[0], 9);
    // "data" is the last chunk, so a further read returns 0.
    EXPECT_EQ(mmioRead(h, bytes, 4), 0);  // end of file

    // Searching on from the end finds nothing.
    chunk.ckid = mmioFOURCC('f', 'm', 't', ' ');
    // Searching continues forward from the current position, so the earlier "fmt " chunk is not
    // found.
    EXPECT_EQ(mmioDescend(h, &chunk, &riff, MMIO_FINDCHUNK), MMIOERR_CHUNKNOTFOUND);
}

TEST_F(MmioTest, ParentSizeBoundsTheSearch) {
    // The RIFF chunk claims only the "fmt " chunk; "data" lies beyond it.
    Bytes fmt = Chunk("fmt ", Fmt(1, 1, 8000, 8));
    // The size override gives the RIFF chunk room only for its 4-byte form type and the "fmt "
    // chunk.
    Bytes file = Riff({fmt, Chunk("data", {1, 2})}, "WAVE", 4 + int64_t(fmt.size()));
    HMMIO h = Open(file);
    MMCKINFO riff{}, chunk{};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    ASSERT_EQ(mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF), MMSYSERR_NOERROR);
    chunk.ckid = mmioFOURCC('d', 'a', 't', 'a');
    EXPECT_EQ(mmioDescend(h, &chunk, &riff, MMIO_FINDCHUNK), MMIOERR_CHUNKNOTFOUND);
}

TEST_F(MmioTest, FindRiffWantsTheFormType) {
    HMMIO h = Open(Riff({Chunk("data", {1, 2})}, "AVI "));
    MMCKINFO riff{};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    // FINDRIFF matches the form type as well as the id, so an "AVI " RIFF is skipped.
    EXPECT_EQ(mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF), MMIOERR_CHUNKNOTFOUND);
}

TEST(MmioOpenTest, MissingFileAndWritingAreRefused) {
    char missing[] = "no-such-file.wav";
    EXPECT_EQ(mmioOpenA(missing, nullptr, MMIO_READ), nullptr);
    ASSERT_TRUE(WriteFile("exists.bin", {1}));
    char exists[] = "exists.bin";
    // The test expects write mode to be refused even on a file that exists.
    EXPECT_EQ(mmioOpenA(exists, nullptr, MMIO_WRITE), nullptr);
}

}  // namespace
