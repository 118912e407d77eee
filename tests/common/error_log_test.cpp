/*
 * Tests the error log and the message box. ErrorLog writes "hh:mm:ss - " stamped entries to
 * ErrorLog.txt in the working folder: the first entry of a run replaces the file, later entries
 * append, text is cut at 511 bytes, and an unwritable working folder sends the log to the user's
 * state folder with one notice on standard error. MsgBox is checked through captured boxes, which
 * must leave the log alone. The ErrorLogTest fixture removes the log before each case; the
 * state-folder fixture builds a fresh folder and restores the working folder afterwards.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ErrorLog.h"
#include "testing/msgbox.h"

namespace {

// A relative name, so it resolves against the working folder, which some tests change.
const char* const kLog = "ErrorLog.txt";

// Binary mode returns the line ends exactly as written; a missing file gives an empty string.
std::string ReadLog() {
    std::ifstream in(kLog, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// Replaces any existing content, putting a previous run's log in place before the code under test
// runs.
void WriteLog(const std::string& content) { std::ofstream(kLog, std::ios::binary) << content; }

// "hh:mm:ss - " with a plausible time of day.
void ExpectTimePrefix(const std::string& line) {
    // 11 is the length of "hh:mm:ss - ", so substr(11) in the tests is the entry's own text.
    ASSERT_GE(line.size(), 11u) << line;
    for (int i : {0, 1, 3, 4, 6, 7}) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(line[i]))) << line;
    EXPECT_EQ(line[2], ':');
    EXPECT_EQ(line[5], ':');
    // Hours and minutes are range-checked; the seconds are checked as digits only.
    EXPECT_LE(std::stoi(line.substr(0, 2)), 23);
    EXPECT_LE(std::stoi(line.substr(3, 2)), 59);
    EXPECT_EQ(line.substr(8, 3), " - ");
}

class ErrorLogTest : public ::testing::Test {
protected:
    void SetUp() override { std::remove(kLog); }
};

// The first line is cut at its newline and the second keeps its final one, so each entry ends in
// exactly one '\n' and %s arguments are substituted.
TEST_F(ErrorLogTest, FirstEntryOfARunReplacesTheFileLaterOnesAppend) {
    WriteLog("12:00:00 - an entry of the previous run\n");
    ErrorLog("CD3D::Create() : SetViewport()");
    ErrorLog("CTextureManager::Create() : %s", "second");
    std::string log = ReadLog();
    // Nothing of the previous run may survive the first entry.
    ASSERT_EQ(log.find("previous run"), std::string::npos);
    size_t lineEnd = log.find('\n');
    ASSERT_NE(lineEnd, std::string::npos);
    std::string first = log.substr(0, lineEnd), second = log.substr(lineEnd + 1);
    ExpectTimePrefix(first);
    EXPECT_EQ(first.substr(11), "CD3D::Create() : SetViewport()");
    ExpectTimePrefix(second);
    EXPECT_EQ(second.substr(11), "CTextureManager::Create() : second\n");
}

// The text after the embedded "\n\t\t" carries no second stamp.
TEST_F(ErrorLogTest, MultiLineEntryCarriesTheTimeOnItsFirstLineOnly) {
    ErrorLog("CD3D::CreateDevice() : CreateDevice() T&L HAL\n\t\t%s", "D3DERR_NOTAVAILABLE");
    std::string log = ReadLog();
    ExpectTimePrefix(log);
    EXPECT_EQ(log.substr(11), "CD3D::CreateDevice() : CreateDevice() T&L HAL\n\t\tD3DERR_NOTAVAILABLE\n");
}

TEST_F(ErrorLogTest, TextIsCutAt511BytesEvenInsideADoubleByteCharacter) {
    // 300 double-byte characters (600 bytes): byte 511 is a lead byte.
    std::string text;
    for (int i = 0; i < 300; ++i) text += "\x83\x41";
    ErrorLog("%s", text.c_str());
    std::string log = ReadLog();
    ExpectTimePrefix(log);
    std::string entry = log.substr(11);
    // 511 text bytes plus the line end: the cut ignores character boundaries and leaves a lone
    // lead byte at index 510, just before '\n'.
    ASSERT_EQ(entry.size(), 512u) << "511 bytes and the line end";
    EXPECT_EQ(entry.substr(0, 511), text.substr(0, 511));
    EXPECT_EQ(entry[510], '\x83');
    EXPECT_EQ(entry[511], '\n');
}

// After a failed open, the next open replaces the file again as at a run's start, so text written
// in between is discarded.
TEST_F(ErrorLogTest, AFailedOpenLosesTheEntryAndTheNextOpenEmptiesTheFile) {
    ErrorLog("first");
    // The log cannot be opened while a folder stands in its place.
    std::remove(kLog);
    ASSERT_EQ(mkdir(kLog, 0755), 0);
    ErrorLog("lost");
    ASSERT_EQ(rmdir(kLog), 0);
    // Written between the failure and the next entry; the check below requires it gone.
    WriteLog("written meanwhile\n");
    ErrorLog("after");
    std::string log = ReadLog();
    ExpectTimePrefix(log);
    EXPECT_EQ(log.substr(11), "after\n") << "opened with \"w\" again";
}

TEST_F(ErrorLogTest, ARunWithoutFailuresLeavesTheFileAlone) {
    const std::string previous = "08:15:00 - CInput::Create() : old\n";
    WriteLog(previous);
    // Comparing the modification time to the nanosecond shows the file was not rewritten, even
    // with identical content.
    struct stat before {};
    ASSERT_EQ(stat(kLog, &before), 0);
    // Boxes alone (the game-over box) do not touch the log.
    testing_api::CaptureMessageBoxes();
    // Format arguments are filled in and the box is captured, not shown; no ErrorLog call happens.
    MsgBox("げーむおーばー", "スコア = %d\n%s", 12, "称号：ダメ人間");
    struct stat after {};
    ASSERT_EQ(stat(kLog, &after), 0);
    EXPECT_EQ(ReadLog(), previous);
    EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
}

// Where the working folder takes no file (an installation's data folder; /proc
// refuses new files even to root), the log goes to the user's state folder.
class ErrorLogStateFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Root = std::filesystem::current_path() / "state_case";
        std::filesystem::remove_all(m_Root);
        std::filesystem::create_directories(m_Root);
        m_Start = std::filesystem::current_path();
    }
    void TearDown() override { std::filesystem::current_path(m_Start); }

    // Writes two entries from /proc; returns what was said on standard error.
    std::string LogFromUnwritableFolder() {
        // Creating a file in /proc fails, which sends the log to the state folder.
        std::filesystem::current_path("/proc");
        ::testing::internal::CaptureStderr();
        ErrorLog("CD3D::Create() : SetViewport()");
        ErrorLog("second");
        std::string said = ::testing::internal::GetCapturedStderr();
        std::filesystem::current_path(m_Start);
        return said;
    }

    static void ExpectLogAt(const std::filesystem::path& path, const std::string& said) {
        std::ifstream in(path);
        ASSERT_TRUE(in.good()) << path;
        std::string first, second;
        std::getline(in, first);
        std::getline(in, second);
        ExpectTimePrefix(first);
        EXPECT_EQ(first.substr(11), "CD3D::Create() : SetViewport()");
        EXPECT_EQ(second.substr(11), "second");
        // The created state folder must carry owner-only permissions.
        EXPECT_EQ(std::filesystem::status(path.parent_path()).permissions(), std::filesystem::perms::owner_all);
        // Said once, with the whole path.
        EXPECT_EQ(said, "The working folder is not writable: ErrorLog.txt is written to " + path.string() + "\n");
    }

    std::filesystem::path m_Root, m_Start;
};

// An absolute XDG_STATE_HOME wins; HOME is not used and nothing is created under it.
TEST_F(ErrorLogStateFolderTest, GoesToXdgStateHome) {
    setenv("XDG_STATE_HOME", (m_Root / "state").c_str(), 1);
    setenv("HOME", (m_Root / "home").c_str(), 1);
    std::string said = LogFromUnwritableFolder();
    ExpectLogAt(m_Root / "state/hoshikudaki/ErrorLog.txt", said);
    EXPECT_FALSE(std::filesystem::exists(m_Root / "home"));
}

// A relative XDG_STATE_HOME is ignored and the log falls back to HOME's .local/state.
TEST_F(ErrorLogStateFolderTest, GoesToDotLocalStateWhenXdgStateHomeIsUnsetOrRelative) {
    setenv("XDG_STATE_HOME", "relative/state", 1);
    setenv("HOME", (m_Root / "home").c_str(), 1);
    std::string said = LogFromUnwritableFolder();
    ExpectLogAt(m_Root / "home/.local/state/hoshikudaki/ErrorLog.txt", said);
}

// The caption comes first and the format second; a percent sign inside a substituted argument, as
// in "100%d", appears literally and is not formatted again.
TEST(MsgBoxTest, FormatsWithTheCaptionFirstAndShowsPercentInArgumentsAsIs) {
    testing_api::CaptureMessageBoxes();
    EXPECT_EQ(MsgBox("エラー", "%s の読み込みに失敗しました", "pictures/100%d.png"), IDOK);
    EXPECT_EQ(MsgBox("エラー", "DirectInput の作成に失敗しました"), IDOK);
    const auto& boxes = testing_api::CapturedBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].captionCp932, "エラー");
    EXPECT_EQ(boxes[0].textCp932, "pictures/100%d.png の読み込みに失敗しました");
    // Boxes are plain OK boxes with no owner window.
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK));
    EXPECT_EQ(boxes[0].owner, nullptr);
    EXPECT_EQ(boxes[1].textCp932, "DirectInput の作成に失敗しました");
    EXPECT_FALSE(std::ifstream(kLog).good()) << "boxes write no log";
}

// A 700-byte text keeps only its first 511 bytes, the same limit as the log.
TEST(MsgBoxTest, TextIsCutAt511Bytes) {
    testing_api::CaptureMessageBoxes();
    std::string text(700, 'x');
    MsgBox("c", "%s", text.c_str());
    ASSERT_EQ(testing_api::CapturedBoxes().size(), 1u);
    EXPECT_EQ(testing_api::CapturedBoxes()[0].textCp932, std::string(511, 'x'));
}

}  // namespace
