// Process start: the working folder a program runs in.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include <win32_host.h>

namespace {

namespace fs = std::filesystem;

TEST(ProcessStartTest, EntersTheExecutablesFolderOnlyWhenTheMarkerIsMissing) {
    const fs::path start = fs::current_path();
    const fs::path executableFolder = fs::canonical("/proc/self/exe").parent_path();
    const fs::path elsewhere = fs::temp_directory_path() / "hk_process_start_test";
    fs::remove_all(elsewhere);
    fs::create_directories(elsewhere / "pictures");

    // The marker is there: the program stays where it was started.
    fs::current_path(elsewhere);
    EXPECT_FALSE(host::EnterProgramFolderUnless("pictures"));
    EXPECT_EQ(fs::current_path(), elsewhere);

    // It is not: the program goes to its own folder.
    EXPECT_TRUE(host::EnterProgramFolderUnless("sounds"));
    EXPECT_EQ(fs::current_path(), executableFolder);

    fs::current_path(start);
    fs::remove_all(elsewhere);
}

}  // namespace
