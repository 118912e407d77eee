// Sound files kept from fuzzing (tests/sound/regress/): each is refused or
// read whole by the reader the manager would choose, with nothing left open
// or allocated (the suite runs under LeakSanitizer).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "CSoundFile.h"

namespace fs = std::filesystem;

namespace {

TEST(SoundRegressionInputs, EachIsRefusedOrReadWhole) {
    const fs::path dir = fs::path(HK_SOURCE_DIR) / "tests/sound/regress";
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string path = entry.path().string();
        const bool ogg = entry.path().extension() == ".ogg";
        SCOPED_TRACE(entry.path().filename().string());
        ++files;
        CSoundFile file;
        if (ogg) {
            if (file.OggOpen(path.c_str()) && file.OggRead()) {
                EXPECT_GE(file.GetSize(), 46u);
                EXPECT_LE(file.GetSampleSize(), file.GetSize() - 46);
            }
        } else if (file.WaveOpen(path.c_str()) && file.WaveRead()) {
            EXPECT_NE(nullptr, file.GetData());
        }
    }
    EXPECT_GT(files, 0);
}

}  // namespace
