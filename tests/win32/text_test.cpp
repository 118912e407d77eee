#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <string>
#include <thread>

#include <ansi_file.h>
#include <win32_host.h>

namespace {

// Literals of this program are compiled to code page 932; u8 ones stay UTF-8.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

std::string Convert(const char* cp932, size_t outSize = 256) {
    std::string out(outSize, '\x7F');
    host::Cp932ToUtf8(cp932, out.data(), outSize);
    return std::string(out.c_str());
}

TEST(Cp932Test, ConvertsTheProgramsTexts) {
    struct Case {
        const char* cp932;
        std::string utf8;
    } cases[] = {
        {"\x83\x7a\x83\x56\x83\x4e\x83\x5f\x83\x4c", U8(u8"ホシクダキ")},
        {"\x83\x47\x83\x89\x81\x5b", U8(u8"エラー")},
        {"\xb7\xc0", U8(u8"ｷﾀ")},                        // half-width katakana: one byte each
        {"\x81\x40", U8(u8"\u3000")},                    // ideographic space
        {"\x81\x69\x81\x47\x81\x4c\x84\x44\x81\x4d)", U8(u8"（；´Д｀)")},
        {"abc %s\n", "abc %s\n"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Convert(c.cp932), c.utf8) << c.utf8;
}

TEST(Cp932Test, InvalidBytesBecomeReplacementCharacters) {
    EXPECT_EQ(Convert("a\xa0z"), "a\xEF\xBF\xBDz");
    // A lead byte cut off at the end of the text.
    EXPECT_EQ(Convert("ab\x83"), "ab\xEF\xBF\xBD");
}

TEST(Cp932Test, CutsAtWholeCharactersAndAlwaysTerminates) {
    // Each katakana is three UTF-8 bytes: 8 bytes of room hold two of them.
    EXPECT_EQ(Convert("\x83\x7a\x83\x56\x83\x4e", 8), U8(u8"ホシ"));
    EXPECT_EQ(Convert("abc", 1), "");
    host::Cp932ToUtf8("abc", nullptr, 0);  // no room: nothing written, no crash
}

TEST(OpenFileAnsiTest, ReadsRegularFilesOnlyAndNeverWaits) {
    char dir[] = "/tmp/hk_open_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    const std::string regular = std::string(dir) + "/file.wav", fifo = std::string(dir) + "/fifo.wav";
    std::FILE* f = std::fopen(regular.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    std::fputs("RIFF", f);
    std::fclose(f);
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));

    struct Case {
        std::string path;
        bool opens;
    };
    for (const Case& c : {Case{regular, true}, Case{fifo, false}, Case{dir, false}, Case{"/dev/zero", false}}) {
        SCOPED_TRACE(c.path);
        std::atomic<bool> done{false};
        std::FILE* file = nullptr;
        std::thread opening([&] {
            file = OpenFileAnsi(c.path.c_str(), "rb");
            done = true;
        });
        for (int i = 0; i < 500 && !done; ++i) usleep(10000);
        if (!done) {
            // Waiting on the FIFO: its other end lets the open go on, and the test fails.
            int writer = open(fifo.c_str(), O_WRONLY);
            opening.join();
            if (writer >= 0) close(writer);
            ADD_FAILURE() << "the open waited";
        } else {
            opening.join();
        }
        EXPECT_EQ(c.opens, file != nullptr);
        if (file) {
            char head[4];
            EXPECT_EQ(4u, std::fread(head, 1, 4, file));
            std::fclose(file);
        }
    }
    unlink(fifo.c_str());
    unlink(regular.c_str());
    rmdir(dir);
}

}  // namespace
