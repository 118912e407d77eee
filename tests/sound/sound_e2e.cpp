// The program through its real entry point, one scenario per process: the
// DirectSound start-up rows end it, and the game's shots are heard.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <string>
#include <vector>

#include <dsound.h>
#include <failpoint.h>

#include "WinMain.h"
#include "testing/audio.h"
#include "testing/events.h"
#include "testing/msgbox.h"
#include "testing/run.h"

using namespace testing_api;

namespace {

// Builds a folder name from the suite and test names and replaces every '/' with '_' so the name
// stays one path component. Parameterized names contain slashes, so a row here yields a name like
// "StartUp_SoundStartUpFailure.ReportsAndEnds_Listener".
void EnterFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    EnterScenarioFolder(name.c_str(), HK_ASSET_DIR);
}

// Splits the error log into entries. A line opens an entry when it has ':' at indexes 2 and 5 and
// " - " at 8 to 10. Those 11 characters are dropped, so "12:34:56 - X" gives "X". Any other line
// is a continuation and is appended to the previous entry after a "\n". Lines before the first
// header line are dropped.
std::vector<std::string> LogEntries() {
    std::string log = ReadErrorLog();
    std::vector<std::string> entries;
    size_t at = 0;
    while (at < log.size()) {
        size_t next = log.find('\n', at);
        std::string line = log.substr(at, next == std::string::npos ? std::string::npos : next - at);
        // When no newline remains, the last line is taken to the end and the loop stops, so a log
        // without a trailing newline still yields its last line.
        at = next == std::string::npos ? log.size() : next + 1;
        if (line.size() >= 11 && line[2] == ':' && line[5] == ':' && line.compare(8, 3, " - ") == 0)
            entries.push_back(line.substr(11));
        else if (!entries.empty())
            entries.back() += "\n" + line;
    }
    return entries;
}

// One start-up failure: label names the test instance, point is the armed fail point and code is
// the HRESULT it returns. log holds the expected entries (empty means no log file) and box holds
// the expected message text.
struct StartUpRow {
    const char* label;
    const char* point;
    HRESULT code;
    std::vector<std::string> log;
    const char* box;
};

class SoundStartUpFailure : public ::testing::TestWithParam<StartUpRow> {};

TEST_P(SoundStartUpFailure, ReportsAndEnds) {
    const StartUpRow& row = GetParam();
    EnterFolder();
    // Armed before RunProgram so the failure is hit during start-up, before the first frame.
    FailPointArm(row.point, row.code, -1);
    // Closing at frame 2 only limits the run if start-up wrongly carries on; each row expects the
    // program to end before any frame.
    RunResult result = RunProgram(WinMain, [](const Frame& frame) {
        if (frame.index == 2) RequestClose();
    });
    EXPECT_EQ(result.exitCode, 0);
    // Zero frames with exit code 0: start-up reports the error, shows the box and ends normally
    // instead of crashing.
    EXPECT_EQ(result.frames, 0);
    EXPECT_EQ(LogEntries(), row.log);
    // The log file exists exactly when entries are expected, so in the first three rows the
    // failure shows only the box.
    EXPECT_EQ(ErrorLogExists(), !row.log.empty());
    ASSERT_EQ(CapturedBoxes().size(), 1u);
    EXPECT_EQ(CapturedBoxes()[0].captionCp932, "エラー");
    EXPECT_EQ(CapturedBoxes()[0].textCp932, row.box);
}

// Only the Listener row expects a log entry; its text carries the failing method and the HRESULT
// name on a tab-indented continuation line.
const StartUpRow kRows[] = {
    {"DirectSoundCreate8", "DirectSoundCreate8", DSERR_NODRIVER, {}, "DirectSound の作成に失敗しました"},
    {"CooperativeLevel", "SetCooperativeLevel.DSound", DSERR_ALLOCATED, {},
     "DirectSound の協調レベルの設定に失敗しました"},
    {"PrimaryBuffer", "CreateSoundBuffer.Primary", DSERR_OUTOFMEMORY, {}, "DirectSoundBuffer の作成に失敗しました"},
    {"Listener", "QueryInterface.Listener", E_NOINTERFACE, {"CDSoundManager::Init()\n\tE_NOINTERFACE"},
     "リスナーの作成に失敗しました"},
};

// Naming each instance by its label gives every row its own test name, and through EnterFolder its
// own scenario folder.
INSTANTIATE_TEST_SUITE_P(StartUp, SoundStartUpFailure, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<StartUpRow>& info) { return info.param.label; });

// Holding Space fires the machine gun every 0.3 s: each shot is heard, and
// all five sounds (Meteo.wav too) loaded without a report.
TEST(GameSound, MachineGunShotsAreHeard) {
    EnterFolder();
    std::vector<int16_t> audio;
    RunResult result = RunProgram(WinMain, [&](const Frame& frame) {
        // Capture starts at frame 2, after start-up, so only sound from the game itself is
        // measured.
        if (frame.index == 2) StartAudioCapture();
        if (frame.index == 3) KeyDown(SDL_SCANCODE_SPACE);
        if (frame.index == 3 + 90) {  // about 1.5 s of fire
            KeyUp(SDL_SCANCODE_SPACE);
            audio = TakeAudioCapture();
            RequestClose();
        }
    });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_FALSE(ErrorLogExists());
    EXPECT_TRUE(CapturedBoxes().empty());

    // Loudness per 50 ms window: several separate bursts, silence between some.
    const size_t window = size_t(AudioRate()) / 20;
    std::vector<double> levels;
    // The capture is interleaved stereo, so audio.size()/2 is the frame count and only the left
    // channel (even indexes) is measured. A partial window at the end is dropped.
    for (size_t at = 0; at + window <= audio.size() / 2; at += window) {
        double sum = 0;
        for (size_t i = at; i < at + window; ++i) sum += double(audio[2 * i]) * audio[2 * i];
        levels.push_back(std::sqrt(sum / double(window)));
    }
    // At least 20 windows means at least one second of audio was captured.
    ASSERT_GE(levels.size(), 20u);
    int loud = 0, bursts = 0;
    bool inBurst = false;
    for (double level : levels) {
        // A burst is counted on each change from quiet to loud, with loud meaning an RMS above
        // 500. Levels 600, 700, 100, 800 give bursts 2 and loud 3.
        bool isLoud = level > 500;
        loud += isLoud;
        if (isLoud && !inBurst) ++bursts;
        inBurst = isLoud;
    }
    EXPECT_GE(bursts, 3) << "separate shots heard";
    // Fewer loud windows than windows proves at least one quiet gap, so the fire is not one
    // continuous sound.
    EXPECT_LT(loud, int(levels.size())) << "quiet between shots";
}

}  // namespace
