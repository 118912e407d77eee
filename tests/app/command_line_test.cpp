// The executable's command line (--version, --help) and its data folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "DataFolder.h"

namespace {

namespace fs = std::filesystem;

// Rewinds first because the stream was just written by the call under test, then reads byte by
// byte to the end, so an untouched file gives an empty string.
std::string ReadAll(std::FILE* file) {
    std::rewind(file);
    std::string text;
    for (int c; (c = std::fgetc(file)) != EOF;) text += char(c);
    return text;
}

// One row of the table below, pairing the arguments with the exit status and both outputs they
// must produce.
struct CommandLineCase {
    std::vector<const char*> arguments;  // after the program's name
    int status;                          // -1: the game starts
    const char* outStart;                // what standard output starts with
    const char* errText;                 // what standard error says ("" = nothing)
};

TEST(CommandLineTest, AnswersVersionAndHelpAndRefusesTheRest) {
    // The expected version line is the program's name, HK_VERSION and a newline, checked as the
    // start of standard output.
    const std::string version = std::string("hoshikudaki ") + HK_VERSION + "\n";
    // The hint that must follow every complaint on standard error; the table holds only each
    // complaint's first line.
    const std::string refused = "Try 'hoshikudaki --help' for more information.\n";
    const CommandLineCase cases[] = {
        {{}, -1, "", ""},
        {{"--version"}, 0, version.c_str(), ""},
        {{"-V"}, 0, version.c_str(), ""},
        {{"--help"}, 0, "Usage: hoshikudaki [OPTION]\n", ""},
        {{"-h"}, 0, "Usage: hoshikudaki [OPTION]\n", ""},
        {{"--fullscreen"}, 2, "", "hoshikudaki: unexpected argument '--fullscreen'\n"},
        {{"--version", "extra"}, 2, "", "hoshikudaki: unexpected argument 'extra'\n"},
        {{"save.dat", "--help"}, 2, "", "hoshikudaki: unexpected argument 'save.dat'\n"},
    };
    // Each row gets its own temporary files, so one row's output cannot show up in the next row's
    // checks.
    for (const CommandLineCase& c : cases) {
        // argv[0] is the program's name, so the row's arguments start at index 1, as a real main
        // would receive them.
        std::vector<const char*> argv = {"hoshikudaki"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        ASSERT_TRUE(out && err);
        // The first argument labels each failure message, so a failing row can be told apart from
        // the others.
        const std::string label = argv.size() > 1 ? argv[1] : "(none)";
        EXPECT_EQ(AnswerCommandLine(int(argv.size()), argv.data(), out, err), c.status) << label;
        std::string said = ReadAll(out), complained = ReadAll(err);
        // Only a prefix is compared because the help text continues past its usage line; an empty
        // outStart checks nothing here.
        EXPECT_EQ(said.substr(0, std::string(c.outStart).size()), c.outStart) << label;
        // Any status but 0, including -1 where the game starts, must leave standard output empty.
        if (c.status != 0) {
            EXPECT_EQ(said, "") << label;
        }
        // An empty errText means standard error stays empty; otherwise the complaint must be
        // followed by the hint, as in "unexpected argument 'extra'" and then "Try 'hoshikudaki
        // --help'...".
        EXPECT_EQ(complained, c.errText[0] ? c.errText + refused : "") << label;
        std::fclose(out);
        std::fclose(err);
    }
}

// The help text must mention every control key, both options and the log file; the spaces around Z
// and 1 make them match as listed keys rather than letters inside other words.
TEST(CommandLineTest, HelpListsEveryKeyAndOption) {
    const char* argv[] = {"hoshikudaki", "--help"};
    std::FILE* out = std::tmpfile();
    ASSERT_EQ(AnswerCommandLine(2, argv, out, stderr), 0);
    std::string help = ReadAll(out);
    std::fclose(out);
    for (const char* item : {"Left, Right", "Space", "  Z ", "  1 ", "--help", "--version", "ErrorLog.txt"})
        EXPECT_NE(help.find(item), std::string::npos) << item;
}

// A folder tree laid out as an installation: bin/ and share/hoshikudaki/.
class DataFolderTest : public ::testing::Test {
protected:
    // Builds a fresh tree, removing whatever an earlier run left, and starts inside bin/ as if the
    // program had been launched from there.
    void SetUp() override {
        m_Start = fs::current_path();
        m_Root = m_Start / "installed";
        fs::remove_all(m_Root);
        fs::create_directories(m_Root / "bin");
        fs::create_directories(m_Root / "share/hoshikudaki/pictures");
        fs::current_path(m_Root / "bin");
    }
    // Restores the starting folder so later tests, and the next SetUp's removal, work from the
    // original working folder.
    void TearDown() override { fs::current_path(m_Start); }

    fs::path m_Start, m_Root;
};

TEST_F(DataFolderTest, FromTheProgramsFolderEntersTheInstalledDataFolder) {
    // The relative path is resolved from bin/, so success means the working folder is now the data
    // folder.
    EXPECT_TRUE(EnterInstalledDataFolder("../share/hoshikudaki"));
    EXPECT_EQ(fs::current_path(), m_Root / "share/hoshikudaki");
}

// A pictures folder beside the program takes precedence: the call returns false and the working
// folder stays bin/.
TEST_F(DataFolderTest, PicturesBesideTheProgramWin) {
    fs::create_directories(m_Root / "bin/pictures");
    EXPECT_FALSE(EnterInstalledDataFolder("../share/hoshikudaki"));
    EXPECT_EQ(fs::current_path(), m_Root / "bin");
}

// A data folder counts only when it holds pictures; without them the call fails and nothing
// changes.
TEST_F(DataFolderTest, ADataFolderWithoutPicturesIsNotEntered) {
    fs::remove_all(m_Root / "share/hoshikudaki/pictures");
    EXPECT_FALSE(EnterInstalledDataFolder("../share/hoshikudaki"));
    EXPECT_EQ(fs::current_path(), m_Root / "bin");
}

}  // namespace
