// Real files nobody here wrote: each WAV and Ogg Vorbis file of the shared
// corpus either loads with the right format and length or fails with the
// reader's log line and the load box; none crashes or reads past its data
// (this program also runs under AddressSanitizer).
#include "manager_fixture.h"

#include <vorbis/vorbisfile.h>

#include <sys/stat.h>

#include "CSoundFile.h"

using namespace soundtest;

namespace {

const std::string kCorpus = HK_CORPUS_DIR;

// Both the wav and ogg folders must exist; stat only tests that they are there.
bool CorpusPresent() {
    struct stat info;
    return stat((kCorpus + "/wav").c_str(), &info) == 0 && stat((kCorpus + "/ogg").c_str(), &info) == 0;
}

// How a file ends: loaded, or the first log line of its failure.
enum class Ends { Loads, WaveOpen, WaveRead, OggOpen, OggRead, BadFormat, InvalidArg };

// Loads falls to the default and gets an empty string; Load never asks for it.
const char* FirstLine(Ends ends) {
    switch (ends) {
        case Ends::WaveOpen: return "CDSoundManager::CreateSound() : WaveOpen()";
        case Ends::WaveRead: return "CDSoundManager::CreateSound() : WaveRead()";
        case Ends::OggOpen: return "CDSoundManager::CreateSound() : OggOpen()";
        case Ends::OggRead: return "CDSoundManager::CreateSound() : OggRead()";
        // These two entries run over two log lines: the failing call, then the error name on a
        // line indented by two tabs.
        case Ends::BadFormat: return "CDSoundManager::CreateSound() : CreateSoundBuffer()\n\t\tDSERR_BADFORMAT";
        case Ends::InvalidArg: return "CDSoundManager::CreateSound() : CreateSoundBuffer()\n\t\tE_INVALIDARG";
        default: return "";
    }
}

// Ogg entries leave the format fields at zero; their expected sizes come from vorbisfile when the
// test runs.
struct CorpusFile {
    const char* path;  // below the corpus folder
    Ends ends;
    // For loaded WAV files: the format and the "data" size.
    int tag = 0, channels = 0, rate = 0, bits = 0;
    DWORD bytes = 0;
};

class CorpusTest : public ManagerTest {
protected:
    void SetUp() override {
        // Skipping before the base SetUp means no manager is set up when there are no files to
        // test.
        if (!CorpusPresent()) GTEST_SKIP() << "corpus folder " << kCorpus << " is absent; corpus files not tested";
        ManagerTest::SetUp();
    }

    // Loads the file and checks how it ends; returns the identifier when it loaded.
    int Load(const std::string& path, Ends ends) {
        // Clears the log and message boxes left by the previous file, so each file is judged only
        // on its own reports.
        ClearReports();
        CResourceID id;
        bool created = m_Manager.Create(&id, path.c_str());
        EXPECT_EQ(created, ends == Ends::Loads);
        if (ends == Ends::Loads) {
            EXPECT_EQ(LogEntries(), std::vector<std::string>{});
            EXPECT_EQ(Boxes().size(), 0u);
            return id.Get();
        }
        // A failed load leaves the identifier at -1. It writes exactly two log lines in order, the
        // reader's failing step and then Create's line naming the path, and it shows one error box
        // naming the path.
        EXPECT_EQ(id.Get(), -1);
        EXPECT_EQ(LogEntries(), (std::vector<std::string>{FirstLine(ends),
                                                          "CDSoundManager::Create() : CreateSound()\n\t\t" + path}));
        EXPECT_EQ(Boxes(), (std::vector<Box>{{"エラー", path + " の読み込みに失敗しました"}}));
        return -1;
    }

    // Plays a loaded sound to its end: every sample is read once by the mixer.
    void PlayThrough(int id, DWORD bytes, int blockAlign, int rate) {
        // Wraps the identifier for IsPlaying and Release.
        CResourceID holder(id);
        ASSERT_TRUE(m_Manager.Play(id, false));
        // Pulls the sound's length in milliseconds plus a 20 ms margin. For example, bounce.wav
        // has 33536 bytes at a block align of 4 and 22050 Hz, giving 8384 frames and 380.2 ms,
        // which truncates to 380, so 400 ms is pulled.
        testing_api::PullAudio(DWORD(1000.0 * bytes / blockAlign / rate) + 20);
        // After the whole length has been pulled, a sound played without looping must have
        // stopped.
        EXPECT_FALSE(m_Manager.IsPlaying(holder, false));
        m_Manager.Release(&holder);
    }
};

TEST_F(CorpusTest, WaveFiles) {
    // Each loaded entry gives the format tag, channels, rate, bits and data size in bytes. A file
    // that fails needs only the step where it fails.
    const CorpusFile files[] = {
        {"wav/dxsdk/bounce.wav", Ends::Loads, 1, 2, 22050, 16, 33536},
        {"wav/dxsdk/footfall00.wav", Ends::Loads, 1, 2, 44100, 16, 14876},
        {"wav/dxsdk/heli.wav", Ends::Loads, 1, 1, 44100, 16, 122956},
        {"wav/dxsdk/heli_adpcm.wav", Ends::BadFormat},
        {"wav/dxsdk/musicmono_xwma.wav", Ends::WaveOpen},  // RIFF form XWMA
        {"wav/go-audio/8bit.wav", Ends::Loads, 1, 1, 44100, 8, 88200},
        {"wav/go-audio/bwf.wav", Ends::BadFormat},  // 24-bit
        {"wav/go-audio/dirty-kick-24b441k.wav", Ends::BadFormat},
        {"wav/go-audio/flloop.wav", Ends::Loads, 1, 2, 44100, 16, 433124},
        {"wav/go-audio/kick-16b441k.wav", Ends::Loads, 1, 2, 44100, 16, 31128},
        {"wav/go-audio/kick.wav", Ends::Loads, 1, 1, 22050, 16, 8968},
        {"wav/go-audio/listChunkInHeader.wav", Ends::BadFormat},
        {"wav/go-audio/listinfo.wav", Ends::Loads, 1, 1, 44100, 16, 176400},
        {"wav/go-audio/misaligned-chunk.wav", Ends::BadFormat},
        {"wav/go-audio/padded24b.wav", Ends::BadFormat},
        {"wav/hound/fuzz_crash-24728523ef4be15c838293b676f6853e73723bf4.wav", Ends::WaveOpen},
        {"wav/hound/fuzz_crash-b8447179832529c48f9c6bf17feab6337bbc78ea.wav", Ends::WaveOpen},
        {"wav/hound/fuzz_crash-cbd757427cea12bd8a21f86cd8cf74d98ce56bee.wav", Ends::WaveOpen},
        {"wav/hound/fuzz_crash-e5471f5b58397287b509db7d026e95f1724454f5.wav", Ends::BadFormat},
        {"wav/hound/fuzz_crash-e879de4eb4d206c59e21f0e01def16457af80fdc.wav", Ends::WaveOpen},
        {"wav/hound/fuzz_oom-48ae4cd061ff8578ad3f23dc87624bd365cf5216.wav", Ends::WaveOpen},
        {"wav/hound/nonstandard-01.wav", Ends::BadFormat},
        {"wav/hound/nonstandard-02.wav", Ends::BadFormat},
        {"wav/hound/pcmwaveformat-16bit-44100Hz-mono-extra.wav", Ends::Loads, 1, 1, 44100, 16, 8},
        {"wav/hound/pcmwaveformat-16bit-44100Hz-mono.wav", Ends::Loads, 1, 1, 44100, 16, 8},
        {"wav/hound/pcmwaveformat-24bit-4byte-48kHz-stereo.wav", Ends::BadFormat},
        {"wav/hound/pcmwaveformat-8bit-44100Hz-mono.wav", Ends::Loads, 1, 1, 44100, 8, 4},
        {"wav/hound/pop.wav", Ends::Loads, 0xFFFE, 1, 44100, 16, 200},  // extensible PCM
        {"wav/hound/waveformatex-16bit-44100Hz-mono-extra.wav", Ends::Loads, 1, 1, 44100, 16, 8},
        {"wav/hound/waveformatex-16bit-44100Hz-mono.wav", Ends::Loads, 1, 1, 44100, 16, 8},
        {"wav/hound/waveformatex-16bit-44100Hz-stereo.wav", Ends::Loads, 1, 2, 44100, 16, 16},
        {"wav/hound/waveformatex-8bit-11025Hz-mono.wav", Ends::Loads, 1, 1, 11025, 8, 4},
        {"wav/hound/waveformatex-ieeefloat-44100Hz-mono.wav", Ends::BadFormat},
        {"wav/hound/waveformatextensible-24bit-192kHz-mono.wav", Ends::BadFormat},
        {"wav/hound/waveformatextensible-24bit-4byte-48kHz-stereo.wav", Ends::BadFormat},
        {"wav/hound/waveformatextensible-32bit-48kHz-stereo.wav", Ends::BadFormat},
        {"wav/hound/waveformatextensible-ieeefloat-44100Hz-mono.wav", Ends::BadFormat},
        {"wav/scipy/test-1234Hz-le-1ch-10S-20bit-extra.wav", Ends::BadFormat},
        {"wav/scipy/test-44100Hz-2ch-32bit-float-be.wav", Ends::WaveOpen},  // RIFX
        {"wav/scipy/test-44100Hz-2ch-32bit-float-le.wav", Ends::BadFormat},
        {"wav/scipy/test-44100Hz-be-1ch-4bytes.wav", Ends::WaveOpen},
        {"wav/scipy/test-44100Hz-le-1ch-4bytes-early-eof-no-data.wav", Ends::WaveOpen},
        {"wav/scipy/test-44100Hz-le-1ch-4bytes-early-eof.wav", Ends::WaveRead},  // data cut short
        {"wav/scipy/test-44100Hz-le-1ch-4bytes-incomplete-chunk.wav", Ends::WaveOpen},
        {"wav/scipy/test-44100Hz-le-1ch-4bytes-rf64.wav", Ends::WaveOpen},
        {"wav/scipy/test-44100Hz-le-1ch-4bytes.wav", Ends::BadFormat},
        {"wav/scipy/test-48000Hz-2ch-64bit-float-le-wavex.wav", Ends::BadFormat},
        {"wav/scipy/test-8000Hz-be-3ch-5S-24bit.wav", Ends::WaveOpen},
        {"wav/scipy/test-8000Hz-le-1ch-1byte-ulaw.wav", Ends::BadFormat},
        {"wav/scipy/test-8000Hz-le-2ch-1byteu.wav", Ends::Loads, 1, 2, 8000, 8, 1600},
        {"wav/scipy/test-8000Hz-le-3ch-5S-24bit-inconsistent.wav", Ends::BadFormat},
        {"wav/scipy/test-8000Hz-le-3ch-5S-24bit-rf64.wav", Ends::WaveOpen},
        {"wav/scipy/test-8000Hz-le-3ch-5S-24bit.wav", Ends::BadFormat},
        {"wav/scipy/test-8000Hz-le-3ch-5S-36bit.wav", Ends::BadFormat},
        {"wav/scipy/test-8000Hz-le-3ch-5S-45bit.wav", Ends::BadFormat},
        {"wav/scipy/test-8000Hz-le-3ch-5S-53bit.wav", Ends::BadFormat},
        {"wav/scipy/test-8000Hz-le-3ch-5S-64bit.wav", Ends::BadFormat},
        {"wav/scipy/test-8000Hz-le-4ch-9S-12bit.wav", Ends::BadFormat},
        {"wav/scipy/test-8000Hz-le-5ch-9S-5bit.wav", Ends::BadFormat},
    };
    for (const CorpusFile& f : files) {
        SCOPED_TRACE(f.path);
        const std::string path = kCorpus + "/" + f.path;
        int id = Load(path, f.ends);
        // Files that fail end with Load's checks of the log and the box.
        if (f.ends != Ends::Loads) continue;
        // A separate reader opens the same file to get its format, apart from the manager's copy.
        CSoundFile reader;
        ASSERT_TRUE(reader.WaveOpen(path.c_str()));
        ASSERT_TRUE(reader.WaveRead());
        WAVEFORMATEX format = reader.GetFormat();
        EXPECT_EQ(format.wFormatTag, f.tag);
        EXPECT_EQ(format.nChannels, f.channels);
        EXPECT_EQ(format.nSamplesPerSec, DWORD(f.rate));
        EXPECT_EQ(format.wBitsPerSample, f.bits);
        // The manager's buffer for the identifier must hold exactly the data chunk's bytes.
        EXPECT_EQ(BufferBytes(id), f.bytes);
        DWORD hz = 0;
        m_Manager.GetFrequency(id, &hz);
        EXPECT_EQ(hz, DWORD(f.rate));
        PlayThrough(id, f.bytes, format.nBlockAlign, f.rate);
    }
}

// vorbisfile's own count of a stream's frames, its channels and rate, read
// apart from the reader's decode loop.
struct StreamFacts {
    bool opens = false;
    int channels = 0;
    long rate = 0;
    ogg_int64_t frames = 0;
};

// Returns opens as false when vorbisfile cannot open the file. ov_info with -1 reads the current
// bitstream, ov_pcm_total with -1 counts frames across the whole stream, and ov_clear closes the
// file.
StreamFacts Facts(const std::string& path) {
    StreamFacts facts;
    OggVorbis_File vf;
    if (ov_fopen(path.c_str(), &vf) != 0) return facts;
    facts.opens = true;
    vorbis_info* info = ov_info(&vf, -1);
    facts.channels = info->channels;
    facts.rate = info->rate;
    facts.frames = ov_pcm_total(&vf, -1);
    ov_clear(&vf);
    return facts;
}

TEST_F(CorpusTest, OggVorbisFiles) {
    const CorpusFile files[] = {
        {"ogg/square.ogg", Ends::Loads},
        {"ogg/square-stereo.ogg", Ends::Loads},
        {"ogg/noise-stereo.ogg", Ends::Loads},
        {"ogg/long-short.ogg", Ends::Loads},
        {"ogg/split-packet.ogg", Ends::Loads},
        {"ogg/partial-granule-position.ogg", Ends::Loads},
        {"ogg/empty-page.ogg", Ends::Loads},
        {"ogg/large-pages.ogg", Ends::Loads},
        {"ogg/thingy.ogg", Ends::Loads},
        {"ogg/sketch008.ogg", Ends::Loads},
        // vorbisfile decodes no sample from these three (it yields end of stream
        // at once), and zero-length.ogg has none: a buffer of 0 bytes is refused.
        {"ogg/square-interleaved.ogg", Ends::InvalidArg},
        {"ogg/square-with-junk.ogg", Ends::InvalidArg},
        {"ogg/bad-continued-packet-flag.ogg", Ends::InvalidArg},
        {"ogg/zero-length.ogg", Ends::InvalidArg},
        {"ogg/6ch-moving-sine.ogg", Ends::BadFormat},
        {"ogg/6ch-moving-sine-floor0.ogg", Ends::BadFormat},
        {"ogg/sample-rate-max.ogg", Ends::BadFormat},
        {"ogg/floor1-x-array-overflow.ogg", Ends::OggOpen},
        {"ogg/derived-truncated-noise-stereo-3000B.ogg", Ends::OggOpen},
        {"ogg/derived-chained-square-mono4k-then-noise-stereo44k.ogg", Ends::OggRead},
        {"ogg/derived-truncated-thingy-200000B.ogg", Ends::Loads},
    };
    for (const CorpusFile& f : files) {
        SCOPED_TRACE(f.path);
        const std::string path = kCorpus + "/" + f.path;
        int id = Load(path, f.ends);
        // As with WAV, failures stop after Load's checks.
        if (f.ends != Ends::Loads) continue;
        StreamFacts facts = Facts(path);
        ASSERT_TRUE(facts.opens);
        // Expects 16-bit output, so 2 bytes per sample per channel. For example, one second of
        // stereo at 44100 Hz is 44100 frames times 2 channels times 2, giving 176400 bytes.
        const DWORD bytes = DWORD(facts.frames * facts.channels * 2);
        EXPECT_EQ(BufferBytes(id), bytes);
        DWORD hz = 0;
        m_Manager.GetFrequency(id, &hz);
        EXPECT_EQ(hz, DWORD(facts.rate));
        // The block align passed here is channels times 2, matching the 16-bit size used above.
        PlayThrough(id, bytes, facts.channels * 2, int(facts.rate));
    }
}

}  // namespace
