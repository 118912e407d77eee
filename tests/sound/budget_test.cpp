// The sound reader's memory budget: a file whose block would pass DirectSound's
// largest buffer (DSBSIZE_MAX) is refused before the block is allocated. The
// reader's own calls to malloc, calloc and realloc are counted here: this
// program is linked with --wrap for them (CMakeLists.txt), which reaches the
// reader's code linked into it and nothing in shared libraries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "CSoundFile.h"
#include "ogg_files.h"
#include "wav_files.h"

extern "C" {
void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
void* __real_realloc(void* p, size_t size);

// The largest block the wrapped code asked for since the last reset.
size_t g_largestRequest = 0;

void* __wrap_malloc(size_t size) {
    if (size > g_largestRequest) g_largestRequest = size;
    return __real_malloc(size);
}
void* __wrap_calloc(size_t count, size_t size) {
    if (count * size > g_largestRequest) g_largestRequest = count * size;
    return __real_calloc(count, size);
}
void* __wrap_realloc(void* p, size_t size) {
    if (size > g_largestRequest) g_largestRequest = size;
    return __real_realloc(p, size);
}
}

namespace {

using namespace wavtest;

TEST(SoundBudget, AWavDataChunkPastTheBudgetIsRefusedBeforeItsBlock) {
    // 2 MB of samples in both; the first claims one byte past the budget.
    const Bytes samples(2u << 20, 0x40);
    ASSERT_TRUE(WriteFile("claims.wav", Riff({Chunk("fmt ", Fmt(1, 1, 8000, 8)),
                                               Chunk("data", samples, int64_t(DSBSIZE_MAX) + 1)})));
    ASSERT_TRUE(WriteFile("honest.wav", SimpleWav(1, 8000, 8, samples)));

    CSoundFile claims;
    ASSERT_TRUE(claims.WaveOpen("claims.wav"));
    g_largestRequest = 0;
    EXPECT_FALSE(claims.WaveRead());
    EXPECT_EQ(0u, g_largestRequest);
    EXPECT_EQ(nullptr, claims.GetData());

    // The same samples within the budget are read, and the count sees the block.
    CSoundFile honest;
    ASSERT_TRUE(honest.WaveOpen("honest.wav"));
    g_largestRequest = 0;
    EXPECT_TRUE(honest.WaveRead());
    EXPECT_EQ(samples.size(), honest.GetSize());
    EXPECT_GE(g_largestRequest, samples.size());
}

// CRC-32 of an Ogg page (polynomial 0x04C11DB7, not reflected, from 0).
uint32_t OggCrc(const uint8_t* p, size_t n) {
    uint32_t crc = 0;
    for (size_t i = 0; i < n; ++i) {
        crc ^= uint32_t(p[i]) << 24;
        for (int b = 0; b < 8; ++b) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// Sets the granule position of the file's last page (its length in samples, as
// a reader sees it) and seals the page again.
bool ClaimLength(const std::string& path, uint64_t samples) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::string bytes;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) bytes.append(buffer, n);
    std::fclose(f);
    size_t page = bytes.rfind("OggS");
    if (page == std::string::npos || bytes.size() - page < 27) return false;
    auto* p = reinterpret_cast<uint8_t*>(&bytes[page]);
    size_t length = 27 + p[26];
    for (int i = 0; i < p[26]; ++i) length += p[27 + i];
    if (page + length != bytes.size()) return false;
    for (int i = 0; i < 8; ++i) p[6 + i] = uint8_t(samples >> (8 * i));
    std::memset(p + 22, 0, 4);
    uint32_t crc = OggCrc(p, length);
    for (int i = 0; i < 4; ++i) p[22 + i] = uint8_t(crc >> (8 * i));
    f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

TEST(SoundBudget, AnOggStreamClaimingMoreThanTheBudgetIsRefusedBeforeItsBlock) {
    // Three seconds of mono at 44.1 kHz (several pages: the length is told by
    // the last one against the first) whose last page claims 150 million
    // samples: 300 MB of 16-bit PCM, past the budget but within what the sizes can hold.
    ASSERT_TRUE(oggtest::WriteOgg("claims.ogg", {oggtest::Sine(440, 44100, 3 * 44100, 0.5)}, 44100));
    ASSERT_TRUE(ClaimLength("claims.ogg", 150000000));
    CSoundFile file;
    ASSERT_TRUE(file.OggOpen("claims.ogg"));
    EXPECT_GT(file.GetSize(), DWORD(DSBSIZE_MAX));  // the claim reached the reader
    g_largestRequest = 0;
    EXPECT_FALSE(file.OggRead());
    EXPECT_EQ(0u, g_largestRequest);
    EXPECT_EQ(nullptr, file.GetData());

    // Within the budget the block is allocated as the stream claims.
    ASSERT_TRUE(oggtest::WriteOgg("honest.ogg", {oggtest::Sine(440, 8000, 800, 0.5)}, 8000));
    CSoundFile honest;
    ASSERT_TRUE(honest.OggOpen("honest.ogg"));
    g_largestRequest = 0;
    EXPECT_TRUE(honest.OggRead());
    EXPECT_EQ(honest.GetSize(), g_largestRequest);
}

}  // namespace
