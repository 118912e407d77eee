// A sound manager on a DirectSound object whose mixer the test pulls, with the
// error log and the message boxes read back as the program wrote them (CP932).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <cctype>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "CDSoundManager.h"
#include "testing/audio.h"
#include "testing/failpoints.h"
#include "testing/msgbox.h"

namespace soundtest {

using Box = std::pair<std::string, std::string>;  // caption, text

// Entries of "ErrorLog.txt" without their "hh:mm:ss - " stamps.
inline std::vector<std::string> LogEntries() {
    std::ifstream in("ErrorLog.txt", std::ios::binary);
    std::vector<std::string> entries;
    if (!in) return entries;
    auto digits = [](const std::string& s, size_t at) { return std::isdigit((unsigned char)s[at]) && std::isdigit((unsigned char)s[at + 1]); };
    std::string line;
    while (std::getline(in, line)) {
        bool stamped = line.size() >= 11 && digits(line, 0) && line[2] == ':' && digits(line, 3) && line[5] == ':' &&
                       digits(line, 6) && line.compare(8, 3, " - ") == 0;
        if (stamped)
            entries.push_back(line.substr(11));
        else if (!entries.empty())
            entries.back() += "\n" + line;
        else
            entries.push_back("(no time stamp) " + line);
    }
    return entries;
}

inline std::vector<Box> Boxes() {
    std::vector<Box> boxes;
    for (const auto& box : testing_api::CapturedBoxes()) boxes.emplace_back(box.captionCp932, box.textCp932);
    return boxes;
}

inline HWND DummyWindow() { return reinterpret_cast<HWND>(0x1000); }

class ManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::remove("ErrorLog.txt");
        testing_api::UseManualAudio(true);
        testing_api::CaptureMessageBoxes();
        testing_api::ClearCapturedBoxes();
        ASSERT_TRUE(m_Manager.Init(DummyWindow()));
    }
    void TearDown() override {
        testing_api::DisarmFailPoints();
        testing_api::ClearCapturedBoxes();
        testing_api::TakeAudioCapture();
    }
    // Forgets what was logged and shown so far.
    void ClearReports() {
        std::remove("ErrorLog.txt");
        testing_api::ClearCapturedBoxes();
    }
    static std::vector<int16_t> Record(DWORD ms) {
        testing_api::StartAudioCapture();
        testing_api::PullAudio(ms);
        return testing_api::TakeAudioCapture();
    }
    // The size of a sound's buffer in bytes.
    DWORD BufferBytes(int id) {
        CSoundData* sound = m_Manager.GetSound(id);
        if (!sound) return 0;
        void *p1 = nullptr, *p2 = nullptr;
        DWORD n1 = 0, n2 = 0;
        if (FAILED(sound->pBuffer->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER))) return 0;
        sound->pBuffer->Unlock(p1, n1, p2, n2);
        return n1 + n2;
    }
    CDSoundManager m_Manager;
};

}  // namespace soundtest
