// CDSoundManager: every failure line and box, the identifier rules, playing,
// the conversions of volume, pan, frequency and cone, and Ogg Vorbis sounds.
#include "manager_fixture.h"

#include <cmath>
#include <cstring>

#include "ogg_files.h"
#include "wav_files.h"

using namespace soundtest;
using namespace wavtest;

namespace {

// A 1 kHz sine with a peak of 16000, sampled at `rate`. At 48 kHz, 4800 frames make the 100 ms
// tone.wav, whose RMS is about 16000/√2 ≈ 11300.
std::vector<int16_t> Tone(int frames, int rate = 48000) {
    std::vector<int16_t> s(frames);
    for (int i = 0; i < frames; ++i) s[i] = int16_t(std::lround(16000 * std::sin(2 * M_PI * 1000.0 * i / rate)));
    return s;
}

// RMS of one channel of interleaved stereo output (0 left, 1 right) over frames [from, to). `to`
// is clipped to the captured frames, and an empty range gives 0 instead of dividing by zero.
double Rms(const std::vector<int16_t>& out, int channel, size_t from, size_t to) {
    double sum = 0;
    to = std::min(to, out.size() / 2);
    for (size_t i = from; i < to; ++i) sum += double(out[2 * i + channel]) * out[2 * i + channel];
    return to > from ? std::sqrt(sum / double(to - from)) : 0;
}

// Counts frames up to the last frame with a nonzero sample on either channel, dropping trailing
// silence. At 48 frames per ms, 70 ms of sound gives 3360.
size_t SoundingFrames(const std::vector<int16_t>& out) {
    size_t frames = out.size() / 2;
    while (frames > 0 && out[2 * frames - 1] == 0 && out[2 * frames - 2] == 0) --frames;
    return frames;
}

// The files every test may load.
class SoundManagerTest : public ManagerTest {
protected:
    // Writes every file fresh before each test, then clears reports so each test starts with an
    // empty log and no captured boxes.
    void SetUp() override {
        ManagerTest::SetUp();
        // 4800 frames of 16-bit mono is 9600 bytes, the buffer size the later tests expect.
        Bytes tone = Pcm16(Tone(4800));  // 100 ms at 48 kHz
        ASSERT_TRUE(WriteFile("tone.wav", SimpleWav(1, 48000, 16, tone)));
        // The same data under an upper-case name and extension.
        ASSERT_TRUE(WriteFile("TONE2.WAV", SimpleWav(1, 48000, 16, tone)));
        // 400 zero bytes of 16-bit stereo make 100 frames, and a two-channel source that Create3D
        // must refuse.
        ASSERT_TRUE(WriteFile("stereo.wav", SimpleWav(2, 22050, 16, Bytes(400, 0))));
        Bytes full = SimpleWav(1, 8000, 8, Bytes(100, 0x80));
        // Dropping the last 10 bytes leaves the header claiming data that is not there, so the
        // file opens but reading fails.
        ASSERT_TRUE(WriteFile("truncated.wav", Bytes(full.begin(), full.end() - 10)));
        // 24-bit samples, which buffer creation refuses with DSERR_BADFORMAT.
        ASSERT_TRUE(WriteFile("24bit.wav", SimpleWav(1, 8000, 24, Bytes(300, 0))));
        // A valid header with no data, so the buffer would have zero bytes.
        ASSERT_TRUE(WriteFile("empty.wav", SimpleWav(1, 8000, 16, {})));
        // WAV bytes under .ogg and .mp3 names: the first reaches the Ogg reader and fails to open,
        // the second is refused by its extension.
        ASSERT_TRUE(WriteFile("bad.ogg", full));
        ASSERT_TRUE(WriteFile("music.mp3", full));
        // A chained stream: the second link outgrows the size computed from the first.
        ASSERT_TRUE(oggtest::WriteOgg("chain.ogg", {oggtest::Sine(440, 8000, 800, 0.5)}, 8000));
        // Appends a stereo, 44100 Hz, one-second link after the mono, 8000 Hz, 800-frame first
        // link, so the second link decodes to far more bytes than the first predicts.
        ASSERT_TRUE(oggtest::WriteOgg("chain.ogg", {oggtest::Sine(440, 44100, 44100, 0.5),
                                                    oggtest::Sine(660, 44100, 44100, 0.5)}, 44100, true));
        ClearReports();
    }
};

// Each case compares the whole log and box list. The inner failure's line comes first, then
// Create's or Create3D's line with the file name, and every case ends with the same "failed to
// load" box.
TEST_F(SoundManagerTest, LoadFailuresWriteTheirLinesAndBoxes) {
    struct Case {
        const char* file;
        bool is3D;
        std::vector<std::string> log;
        std::vector<Box> boxes;
    } cases[] = {
        {"missing.wav", false,
         {"CDSoundManager::CreateSound() : WaveOpen()", "CDSoundManager::Create() : CreateSound()\n\t\tmissing.wav"},
         {{"エラー", "missing.wav の読み込みに失敗しました"}}},
        {"music.mp3", false,
         {"CDSoundManager::CreateSound()\n\t\tmusic.mp3 は対応していないファイル",
          "CDSoundManager::Create() : CreateSound()\n\t\tmusic.mp3"},
         {{"エラー", "music.mp3 は対応していないファイルです。"}, {"エラー", "music.mp3 の読み込みに失敗しました"}}},
        {"truncated.wav", false,
         {"CDSoundManager::CreateSound() : WaveRead()", "CDSoundManager::Create() : CreateSound()\n\t\ttruncated.wav"},
         {{"エラー", "truncated.wav の読み込みに失敗しました"}}},
        {"bad.ogg", false,
         {"CDSoundManager::CreateSound() : OggOpen()", "CDSoundManager::Create() : CreateSound()\n\t\tbad.ogg"},
         {{"エラー", "bad.ogg の読み込みに失敗しました"}}},
        {"chain.ogg", true,
         {"CDSoundManager::CreateSound() : OggRead()", "CDSoundManager::Create3D() : CreateSound()\n\t\tchain.ogg"},
         {{"エラー", "chain.ogg の読み込みに失敗しました"}}},
        {"stereo.wav", true,
         {"CDSoundManager::SetDSBufferDesc()\n\t\t3Dサウンドにマルチチャンネル音源は使用できない。nChannels = 2",
          "CDSoundManager::Create3D() : CreateSound()\n\t\tstereo.wav"},
         {{"エラー", "3Dサウンドにはマルチチャンネル音源は使用できません"},
          {"エラー", "stereo.wav の読み込みに失敗しました"}}},
        {"24bit.wav", false,
         {"CDSoundManager::CreateSound() : CreateSoundBuffer()\n\t\tDSERR_BADFORMAT",
          "CDSoundManager::Create() : CreateSound()\n\t\t24bit.wav"},
         {{"エラー", "24bit.wav の読み込みに失敗しました"}}},
        {"empty.wav", false,
         {"CDSoundManager::CreateSound() : CreateSoundBuffer()\n\t\tE_INVALIDARG",
          "CDSoundManager::Create() : CreateSound()\n\t\tempty.wav"},
         {{"エラー", "empty.wav の読み込みに失敗しました"}}},
    };
    // Reports are cleared per case so entries from earlier cases do not pile up.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ClearReports();
        CResourceID id;
        // chain.ogg is mono, so through Create3D it passes the channel check and fails later, in
        // OggRead.
        bool created = c.is3D ? m_Manager.Create3D(&id, c.file) : m_Manager.Create(&id, c.file);
        EXPECT_FALSE(created);
        // A failed load leaves the fresh holder at -1.
        EXPECT_EQ(id.Get(), -1);
        EXPECT_EQ(LogEntries(), c.log);
        EXPECT_EQ(Boxes(), c.boxes);
    }
}

// Failures after the identifier was taken: the holder ends at -1 and no record stays.
TEST_F(SoundManagerTest, FailuresAfterTheIdentifierWasTakenLeaveNothingBehind) {
    // dsound.h defines DSERR_OUTOFMEMORY as E_OUTOFMEMORY, which is why that case's line names the
    // generic code.
    struct Case {
        const char* point;
        HRESULT code;
        bool is3D;
        std::vector<std::string> log;
    } cases[] = {
        {"QueryInterface.Buffer8", E_NOINTERFACE, false,
         {"CDSoundManager::CreateSound() : QueryInterface() DirectSoundBuffer8\n\t\tE_NOINTERFACE",
          "CDSoundManager::Create() : CreateSound()\n\t\ttone.wav"}},
        {"QueryInterface.3DBuffer", E_NOINTERFACE, true,
         {"CDSoundManager::CreateSound() : QueryInterface() DirectSound3DBuffer8\n\t\tE_NOINTERFACE",
          "CDSoundManager::Create3D() : CreateSound()\n\t\ttone.wav"}},
        {"Lock.DSound", DSERR_BUFFERLOST, false,
         {"CDSoundManager::CreateSound() : CopyMem()", "CDSoundManager::Create() : CreateSound()\n\t\ttone.wav"}},
        {"Unlock.DSound", DSERR_INVALIDCALL, true,
         {"CDSoundManager::CopyMem() : Unlock\n\t\tDSERR_INVALIDCALL", "CDSoundManager::CreateSound() : CopyMem()",
          "CDSoundManager::Create3D() : CreateSound()\n\t\ttone.wav"}},
        {"CreateSoundBuffer", DSERR_OUTOFMEMORY, false,
         {"CDSoundManager::CreateSound() : CreateSoundBuffer()\n\t\tE_OUTOFMEMORY",
          "CDSoundManager::Create() : CreateSound()\n\t\ttone.wav"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        ClearReports();
        // Arms the named DirectSound call to fail with the case's code. Every case still ends with
        // the same single load-failure box.
        testing_api::ArmFailPoint(c.point, c.code, 1);
        CResourceID id;
        EXPECT_FALSE(c.is3D ? m_Manager.Create3D(&id, "tone.wav") : m_Manager.Create(&id, "tone.wav"));
        EXPECT_EQ(id.Get(), -1);
        // Slot 0 was the one taken, and it must be empty again.
        EXPECT_EQ(m_Manager.GetSound(0), nullptr);
        // No voice may be left playing from a half-built sound.
        EXPECT_EQ(testing_api::PlayingVoiceCount(), 0);
        EXPECT_EQ(LogEntries(), c.log);
        EXPECT_EQ(Boxes(), (std::vector<Box>{{"エラー", "tone.wav の読み込みに失敗しました"}}));
    }
    // The slot emptied by the failures is the one the next sound takes.
    CResourceID id;
    // Slot 0 is free again after all five failures.
    EXPECT_TRUE(m_Manager.Create(&id, "tone.wav"));
    EXPECT_EQ(id.Get(), 0);
}

// The source takes slot 0, so a duplicate would take slot 1. Duplicate failures write one log line
// and show no box.
TEST_F(SoundManagerTest, DuplicateFailuresReleaseTheNewIdentifier) {
    CResourceID source;
    ASSERT_TRUE(m_Manager.Create(&source, "tone.wav"));
    struct Case {
        const char* point;  // null: no fail point
        HRESULT code;
        bool is3D;
        std::string log;
    } cases[] = {
        {"DuplicateSoundBuffer", DSERR_OUTOFMEMORY, false,
         "CDSoundManager::Duplicate() : DuplicateSoundBuffer()\n\t\tE_OUTOFMEMORY"},
        {"QueryInterface.Buffer8", E_NOINTERFACE, false,
         "CDSoundManager::Duplicate() : QueryInterface() DirectSoundBuffer8\n\t\tE_NOINTERFACE"},
        // A duplicate of a 2D sound has no 3D interface to give.
        {nullptr, 0, true, "CDSoundManager::Duplicate() : QueryInterface() DirectSound3DBuffer8\n\t\tE_NOINTERFACE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log);
        ClearReports();
        // The 3D case arms nothing: the source, made by Create, simply has no 3D interface.
        if (c.point) testing_api::ArmFailPoint(c.point, c.code, 1);
        CResourceID id;
        EXPECT_FALSE(m_Manager.Duplicate(&id, source.Get(), c.is3D));
        EXPECT_EQ(id.Get(), -1);
        // Slot 1 must stay empty after each failure.
        EXPECT_EQ(m_Manager.GetSound(1), nullptr);
        EXPECT_EQ(LogEntries(), std::vector<std::string>{c.log});
        EXPECT_TRUE(Boxes().empty());
    }
}

// Play and GetStatus failures return false and write one log line each, but show no box.
TEST_F(SoundManagerTest, PlayAndStatusFailuresAreLoggedOnly) {
    CResourceID id;
    ASSERT_TRUE(m_Manager.Create(&id, "tone.wav"));
    testing_api::ArmFailPoint("Play.DSound", DSERR_BUFFERLOST, 1);
    EXPECT_FALSE(m_Manager.Play(id.Get(), false));
    testing_api::ArmFailPoint("GetStatus.DSound", DSERR_INVALIDCALL, 1);
    // IsPlaying takes the holder itself rather than its number.
    EXPECT_FALSE(m_Manager.IsPlaying(id, false));
    EXPECT_EQ(LogEntries(), (std::vector<std::string>{"CDSoundManager::Play() : Play()\n\t\tDSERR_BUFFERLOST",
                                                      "CDSoundManager::IsPlaying() : GetStatus()\n\t\tDSERR_INVALIDCALL"}));
    EXPECT_TRUE(Boxes().empty());
}

// SetPan(id, int) is the 2D pan and SetPan(id, x, y, z) the 3D position. Each refusal logs the
// setter's name with "not a 2D sound" or "not a 3D sound".
TEST_F(SoundManagerTest, SettersRefuseTheWrongKindOfSound) {
    CResourceID flat, spatial;
    ASSERT_TRUE(m_Manager.Create(&flat, "tone.wav"));
    ASSERT_TRUE(m_Manager.Create3D(&spatial, "tone.wav"));
    const int f = flat.Get();
    EXPECT_FALSE(m_Manager.SetPan(spatial.Get(), 50));
    EXPECT_FALSE(m_Manager.SetPan(f, 1.0f, 2.0f, 3.0f));
    EXPECT_FALSE(m_Manager.SetVelocity(f, 1.0f, 0.0f, 0.0f));
    EXPECT_FALSE(m_Manager.SetMinDistance(f, 2.0f));
    EXPECT_FALSE(m_Manager.SetMaxDistance(f, 2.0f));
    EXPECT_FALSE(m_Manager.SetConeAngle(f, 10, 20));
    EXPECT_FALSE(m_Manager.SetConeDirection(f, 0.0f, 0.0f, 1.0f));
    EXPECT_FALSE(m_Manager.SetConeOutsideVolume(f, -100));
    EXPECT_EQ(LogEntries(), (std::vector<std::string>{
                                 "CDSoundManager::SetPan()\n\t\t2Dサウンドではない",
                                 "CDSoundManager::SetPan()\n\t\t3Dサウンドではない",
                                 "CDSoundManager::SetVelocity()\n\t\t3Dサウンドではない",
                                 "CDSoundManager::SetMinDistance()\n\t\t3Dサウンドではない",
                                 "CDSoundManager::SetMaxDistance()\n\t\t3Dサウンドではない",
                                 "CDSoundManager::SetConeAngle()\n\t\t3Dサウンドではない",
                                 "CDSoundManager::SetConeDirection()\n\t\t3Dサウンドではない",
                                 "CDSoundManager::SetConeOutsideVolume()\n\t\t3Dサウンドではない",
                             }));
    // An identifier that names nothing: false, silently.
    ClearReports();
    // Identifier 7 names nothing, and -1 is an empty holder's value; these refusals write no line.
    EXPECT_FALSE(m_Manager.SetPan(7, 1.0f, 2.0f, 3.0f));
    EXPECT_FALSE(m_Manager.SetVolume(7, 50));
    EXPECT_FALSE(m_Manager.Play(-1, false));
    EXPECT_FALSE(m_Manager.Stop(7));
    EXPECT_TRUE(LogEntries().empty());
}

TEST_F(SoundManagerTest, ConversionsOfVolumePanFrequencyAndCone) {
    CResourceID id, spatial;
    ASSERT_TRUE(m_Manager.Create(&id, "tone.wav"));
    ASSERT_TRUE(m_Manager.Create3D(&spatial, "tone.wav"));
    IDirectSoundBuffer8* buffer = m_Manager.GetSound(id.Get())->pBuffer;

    struct IntCase {
        int in;
        LONG out;
    };
    // The expected values fit 2000·log10(v/100) in hundredths of a decibel, clamped. 50 gives
    // 2000·log10(0.5) ≈ -602, 10 gives -2000 and 1 gives -4000; 0 or less gives -10000 and 100 or
    // more gives 0.
    for (IntCase c : {IntCase{0, -10000}, {-5, -10000}, {100, 0}, {250, 0}, {50, -602}, {10, -2000}, {1, -4000}}) {
        // Starts at 1, a value no case expects, so a getter that writes nothing fails the check.
        LONG volume = 1;
        EXPECT_TRUE(m_Manager.SetVolume(id.Get(), c.in));
        buffer->GetVolume(&volume);
        EXPECT_EQ(volume, c.out) << "volume " << c.in;
    }
    // Pan lowers the far side by the same rule applied to 100-|p|, signed by direction. 90 gives
    // 2000·log10(100/10) = 2000, 50 gives 602, -50 gives -602, and ±100 or beyond gives ±10000.
    for (IntCase c : {IntCase{50, 602}, {-50, -602}, {0, 0}, {-100, -10000}, {100, 10000}, {250, 10000}, {90, 2000}}) {
        LONG pan = 1;
        EXPECT_TRUE(m_Manager.SetPan(id.Get(), c.in));
        buffer->GetPan(&pan);
        EXPECT_EQ(pan, c.out) << "pan " << c.in;
    }
    // 0 restores the file's own 48000 Hz. Other values are clamped to 100..100000, so 50 and -3
    // give 100 and 150000 gives 100000.
    for (IntCase c : {IntCase{0, 48000}, {50, 100}, {22050, 22050}, {150000, 100000}, {-3, 100}}) {
        DWORD hz = 1;
        EXPECT_TRUE(m_Manager.SetFrequency(id.Get(), c.in));
        EXPECT_TRUE(m_Manager.GetFrequency(id.Get(), &hz));
        EXPECT_EQ(hz, DWORD(c.out)) << "frequency " << c.in;
    }
    // The cone and distance setters work only on the 3D sound.
    IDirectSound3DBuffer8* b3 = m_Manager.GetSound(spatial.Get())->p3DBuffer;
    ASSERT_NE(b3, nullptr);
    // Angles are clamped to 0..360: -10 becomes 0 for inside and 400 becomes 360 for outside.
    EXPECT_TRUE(m_Manager.SetConeAngle(spatial.Get(), -10, 400));
    DWORD inside = 1, outside = 1;
    b3->GetConeAngles(&inside, &outside);
    EXPECT_EQ(inside, 0u);
    EXPECT_EQ(outside, 360u);
    EXPECT_TRUE(m_Manager.SetConeOutsideVolume(spatial.Get(), -700));
    LONG outsideVolume = 0;
    b3->GetConeOutsideVolume(&outsideVolume);
    EXPECT_EQ(outsideVolume, -700);
    EXPECT_TRUE(m_Manager.SetMinDistance(spatial.Get(), 3.0f));
    EXPECT_TRUE(m_Manager.SetMaxDistance(spatial.Get(), 30.0f));
    D3DVALUE minimum = 0, maximum = 0;
    b3->GetMinDistance(&minimum);
    b3->GetMaxDistance(&maximum);
    EXPECT_EQ(minimum, 3.0f);
    EXPECT_EQ(maximum, 30.0f);
}

// The 2D sound has no 3D interface and the 3D one has one. 9600 bytes is 4800 frames of 16-bit
// mono, so the capitalised name loaded the whole tone.
TEST_F(SoundManagerTest, SoundsAre2DOr3DAndNamesMatchInAnyCase) {
    CResourceID flat, spatial, capitals;
    ASSERT_TRUE(m_Manager.Create(&flat, "tone.wav"));
    ASSERT_TRUE(m_Manager.Create3D(&spatial, "tone.wav"));
    ASSERT_TRUE(m_Manager.Create(&capitals, "TONE2.WAV"));
    EXPECT_EQ(m_Manager.GetSound(flat.Get())->p3DBuffer, nullptr);
    EXPECT_NE(m_Manager.GetSound(spatial.Get())->p3DBuffer, nullptr);
    EXPECT_EQ(BufferBytes(capitals.Get()), 9600u);
    EXPECT_TRUE(LogEntries().empty());
    EXPECT_TRUE(Boxes().empty());
}

// A failed Create on a holder that already has a sound leaves the old sound in place and looping.
// The first 50 ms (2400 frames) must carry the tone above 5000 RMS, against about 11300 expected.
TEST_F(SoundManagerTest, FailedReplacementKeepsTheOldSoundPlaying) {
    CResourceID id;
    ASSERT_TRUE(m_Manager.Create(&id, "tone.wav"));
    ASSERT_TRUE(m_Manager.Play(id.Get(), true));
    EXPECT_FALSE(m_Manager.Create(&id, "missing.wav"));
    EXPECT_EQ(id.Get(), 0);
    EXPECT_TRUE(m_Manager.IsPlaying(id, true));
    EXPECT_GT(Rms(Record(50), 0, 0, 2400), 5000);
    // A successful replacement stops the old sound and takes the lowest slot: its own.
    ASSERT_TRUE(m_Manager.Create(&id, "stereo.wav"));
    EXPECT_EQ(id.Get(), 0);
    // The new sound is not playing and no voice is left from the old one; 400 bytes is
    // stereo.wav's data.
    EXPECT_FALSE(m_Manager.IsPlaying(id, false));
    EXPECT_EQ(testing_api::PlayingVoiceCount(), 0);
    EXPECT_EQ(BufferBytes(0), 400u);
}

// Release empties both the holder and the slot, and releasing an empty holder returns false.
// Duplicate and Create both fill the lowest free slot: first 2, then 5 once 0..4 are full.
TEST_F(SoundManagerTest, IdentifiersAreReusedLowestFirst) {
    CResourceID ids[5];
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(m_Manager.Create(&ids[i], "tone.wav"));
        EXPECT_EQ(ids[i].Get(), i);
    }
    EXPECT_TRUE(m_Manager.Release(&ids[2]));
    EXPECT_EQ(ids[2].Get(), -1);
    EXPECT_FALSE(m_Manager.Release(&ids[2]));
    CResourceID next;
    ASSERT_TRUE(m_Manager.Duplicate(&next, ids[0].Get(), false));
    EXPECT_EQ(next.Get(), 2);
    CResourceID after;
    ASSERT_TRUE(m_Manager.Create(&after, "tone.wav"));
    EXPECT_EQ(after.Get(), 5);
}

// Duplicate returns true without creating anything when the holder already holds the source, or
// when both are -1. A source that names nothing gives false and leaves the holder unchanged.
TEST_F(SoundManagerTest, DuplicateOfTheHeldSourceOrOfNothing) {
    CResourceID source;
    ASSERT_TRUE(m_Manager.Create(&source, "tone.wav"));
    CResourceID same(source.Get());
    EXPECT_TRUE(m_Manager.Duplicate(&same, source.Get(), false));
    EXPECT_EQ(m_Manager.GetSound(1), nullptr);  // nothing created
    CResourceID none, alsoNone;
    EXPECT_TRUE(m_Manager.Duplicate(&none, alsoNone.Get(), false));  // -1 and -1
    EXPECT_EQ(none.Get(), -1);
    CResourceID holder;
    ASSERT_TRUE(m_Manager.Duplicate(&holder, source.Get(), false));
    EXPECT_EQ(holder.Get(), 1);
    EXPECT_FALSE(m_Manager.Duplicate(&holder, 9, false));  // names nothing: holder untouched
    EXPECT_EQ(holder.Get(), 1);
    EXPECT_NE(m_Manager.GetSound(1), nullptr);
    // A duplicate of a 3D sound made without 3D has no 3D interface.
    CResourceID spatial, flatCopy, spatialCopy;
    ASSERT_TRUE(m_Manager.Create3D(&spatial, "tone.wav"));
    // A 3D source may be duplicated as 2D or 3D; only the 3D duplicate gets the 3D interface.
    ASSERT_TRUE(m_Manager.Duplicate(&flatCopy, spatial.Get(), false));
    ASSERT_TRUE(m_Manager.Duplicate(&spatialCopy, spatial.Get(), true));
    EXPECT_EQ(m_Manager.GetSound(flatCopy.Get())->p3DBuffer, nullptr);
    EXPECT_NE(m_Manager.GetSound(spatialCopy.Get())->p3DBuffer, nullptr);
    EXPECT_TRUE(LogEntries().empty());
}

// Traces the 100 ms tone. Pulling 30 ms before Pause leaves 70 ms (3360 frames) when Play resumes,
// within 2 frames. Once the sound has finished, Play starts again at 0 and all 4800 frames sound.
TEST_F(SoundManagerTest, PlayGoesOnFromThePositionAndAFinishedSoundStartsOver) {
    CResourceID id;
    ASSERT_TRUE(m_Manager.Create(&id, "tone.wav"));  // 100 ms
    ASSERT_TRUE(m_Manager.Play(id.Get(), false));
    EXPECT_TRUE(m_Manager.IsPlaying(id, false));
    // The second argument asks about looping play, so a one-shot play answers true only when it is
    // false.
    EXPECT_FALSE(m_Manager.IsPlaying(id, true));
    Record(30);
    EXPECT_TRUE(m_Manager.Pause(id.Get()));
    EXPECT_FALSE(m_Manager.IsPlaying(id, false));
    ASSERT_TRUE(m_Manager.Play(id.Get(), false));
    auto out = Record(200);
    EXPECT_NEAR(double(SoundingFrames(out)), 70 * 48, 2);  // the remaining 70 ms
    EXPECT_FALSE(m_Manager.IsPlaying(id, false));
    ASSERT_TRUE(m_Manager.Play(id.Get(), false));  // finished: from the start
    out = Record(200);
    EXPECT_NEAR(double(SoundingFrames(out)), 100 * 48, 2);

    // Looping outlasts the 250 ms pull, two and a half tone lengths, and answers true to both
    // queries. Stop then rewinds the play position to 0.
    ASSERT_TRUE(m_Manager.Play(id.Get(), true));
    Record(250);
    EXPECT_TRUE(m_Manager.IsPlaying(id, true));
    EXPECT_TRUE(m_Manager.IsPlaying(id, false));
    EXPECT_TRUE(m_Manager.Stop(id.Get()));
    DWORD position = 1;
    m_Manager.GetSound(id.Get())->pBuffer->GetCurrentPosition(&position, nullptr);
    EXPECT_EQ(position, 0u);
    EXPECT_FALSE(m_Manager.IsPlaying(id, true));
}

// Slot 1 is released between two live sounds, so StopAll must step over the empty slot and still
// stop both voices.
TEST_F(SoundManagerTest, StopAllSkipsEmptySlots) {
    CResourceID a, b, c;
    ASSERT_TRUE(m_Manager.Create(&a, "tone.wav"));
    ASSERT_TRUE(m_Manager.Create(&b, "tone.wav"));
    ASSERT_TRUE(m_Manager.Create(&c, "tone.wav"));
    ASSERT_TRUE(m_Manager.Release(&b));
    m_Manager.Play(a.Get(), true);
    m_Manager.Play(c.Get(), true);
    EXPECT_EQ(testing_api::PlayingVoiceCount(), 2);
    EXPECT_TRUE(m_Manager.StopAll());
    EXPECT_EQ(testing_api::PlayingVoiceCount(), 0);
}

// Ogg Vorbis sounds: the buffer holds the decoded samples only, so the first
// frame is sound (no header click) and left stays left.
TEST_F(SoundManagerTest, OggSoundsPlayTheirSamplesWithChannelsTheRightWayRound) {
    // The left channel is a 1 kHz sine at 0.5 and the right is silence, each 24000 frames (500
    // ms).
    const int rate = 48000;
    ASSERT_TRUE(oggtest::WriteOgg("left.ogg", {oggtest::Sine(1000, rate, rate / 2, 0.5),
                                               std::vector<float>(rate / 2, 0.0f)}, rate));
    CResourceID id;
    ASSERT_TRUE(m_Manager.Create(&id, "left.ogg"));
    // The buffer holds only decoded samples: 24000 frames × 2 channels × 2 bytes = 96000 bytes.
    EXPECT_EQ(BufferBytes(id.Get()), DWORD(rate / 2 * 4));
    ASSERT_TRUE(m_Manager.Play(id.Get(), false));
    auto out = Record(600);
    // The window 2400..21600 skips 50 ms at each end of the 500 ms sound. A sine at 0.5 has RMS
    // 0.5·32767/√2 ≈ 11585.
    double left = Rms(out, 0, 2400, 21600);
    double right = Rms(out, 1, 2400, 21600);
    EXPECT_NEAR(left, 0.5 * 32767 / std::sqrt(2.0), 500);
    EXPECT_LT(right, left / 50);
    // The 600 ms pull outlasts the sound, so the sounding frames must come to 24000, within 2.
    EXPECT_NEAR(double(SoundingFrames(out)), rate / 2, 2);
    // The first frame is the sine's quiet start, not header bytes ("RIFF" would be 18770, 17990).
    EXPECT_LT(std::abs(out[0]), 1500);
    EXPECT_LT(std::abs(out[1]), 1500);

    ASSERT_TRUE(oggtest::WriteOgg("mono.ogg", {oggtest::Sine(1000, 22050, 22050, 0.5)}, 22050));
    CResourceID mono;
    ASSERT_TRUE(m_Manager.Create3D(&mono, "mono.ogg"));  // mono may be 3D
    // 22050 mono frames × 2 bytes = 44100.
    EXPECT_EQ(BufferBytes(mono.Get()), 44100u);
    EXPECT_TRUE(LogEntries().empty());
}

// With no fixture here, this test sets up manual audio and box capture itself. Each case builds
// its own manager, so Init runs from scratch with one fail point armed.
TEST(SoundManagerInitTest, StartUpFailuresShowTheirBoxes) {
    struct Case {
        const char* point;
        HRESULT code;
        const char* box;
        std::vector<std::string> log;
    } cases[] = {
        {"DirectSoundCreate8", DSERR_NODRIVER, "DirectSound の作成に失敗しました", {}},
        {"SetCooperativeLevel.DSound", DSERR_ALLOCATED, "DirectSound の協調レベルの設定に失敗しました", {}},
        {"CreateSoundBuffer.Primary", DSERR_OUTOFMEMORY, "DirectSoundBuffer の作成に失敗しました", {}},
        {"QueryInterface.Listener", E_NOINTERFACE, "リスナーの作成に失敗しました",
         {"CDSoundManager::Init()\n\tE_NOINTERFACE"}},
    };
    testing_api::UseManualAudio(true);
    testing_api::CaptureMessageBoxes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        std::remove("ErrorLog.txt");
        testing_api::ClearCapturedBoxes();
        testing_api::ArmFailPoint(c.point, c.code, 1);
        {
            // The manager is destroyed at the end of this block, before the boxes and log are
            // read.
            CDSoundManager manager;
            EXPECT_FALSE(manager.Init(DummyWindow()));
        }
        EXPECT_EQ(Boxes(), (std::vector<Box>{{"エラー", c.box}}));
        EXPECT_EQ(LogEntries(), c.log);
        std::FILE* log = std::fopen("ErrorLog.txt", "rb");
        // Where no line is expected, ErrorLog.txt must not exist at all, not merely be empty.
        EXPECT_EQ(log != nullptr, !c.log.empty());  // the first three write no line at all
        if (log) std::fclose(log);
    }
    // No TearDown runs for this test, so the fail points are disarmed by hand.
    testing_api::DisarmFailPoints();
}

}  // namespace
