// The real entry point with the font manager failing at start-up: its log
// lines and box, then the program ends at once (sound and input are never
// set up, so their armed failures never show), without a frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <failpoint.h>

#include "WinMain.h"
#include "testing/msgbox.h"
#include "testing/run.h"

namespace {

struct Row {
    const char* label;
    const char* failPoint;
    int skip;  // calls of that name that succeed first
    std::vector<std::string> log;
    std::string box;
};

class FontStartUp : public ::testing::TestWithParam<Row> {};

TEST_P(FontStartUp, EndsTheProgram) {
    const Row& row = GetParam();
    testing_api::EnterScenarioFolder(row.label, HK_ASSET_DIR);
    FailPointArm(row.failPoint, E_OUTOFMEMORY, 1, row.skip);
    FailPointArm("DirectSoundCreate8", E_FAIL);
    FailPointArm("DirectInput8Create", E_FAIL);
    testing_api::RunResult result = testing_api::RunProgram(WinMain, [](const testing_api::Frame&) {});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.frames, 0);
    EXPECT_FALSE(result.stoppedBySafetyNet);

    std::string expected;
    for (const std::string& entry : row.log) expected += " - " + entry + "\n";
    std::string log = testing_api::ReadErrorLog();
    // Drop the time stamps ("hh:mm:ss") at the start of each entry.
    std::string stripped;
    for (size_t at = 0; at < log.size();) {
        size_t end = log.find('\n', at);
        end = end == std::string::npos ? log.size() : end + 1;
        std::string line = log.substr(at, end - at);
        stripped += line[0] == '\t' ? line : line.substr(8);
        at = end;
    }
    EXPECT_EQ(stripped, expected);
    ASSERT_EQ(testing_api::CapturedBoxes().size(), 1u);
    EXPECT_EQ(testing_api::CapturedBoxes()[0].captionCp932, "エラー");
    EXPECT_EQ(testing_api::CapturedBoxes()[0].textCp932, row.box);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FontStartUp,
    ::testing::Values(Row{"FontCreate", "D3DXCreateFontIndirectA", 0,
                          {"CFont::Create() : D3DXCreateFontIndirect()\n\t\tE_OUTOFMEMORY", "CFont::Init() : Create()"},
                          "フォントの作成に失敗しました"},
                      // The first sprite object is the DX sprite manager's, the second the font manager's.
                      Row{"FontSprite", "D3DXCreateSprite", 1,
                          {"CFont::Init() : D3DXCreateSprite()\n\t\tE_OUTOFMEMORY"},
                          "スプライトの初期化に失敗しました"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
