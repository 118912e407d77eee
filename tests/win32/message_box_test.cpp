#include <gtest/gtest.h>

#include <windows.h>

#include "testing/msgbox.h"

namespace {

// Literals of this program are compiled to code page 932; u8 ones stay UTF-8.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

TEST(MessageBoxTest, CaptureRecordsRawAndConvertedTextAndAnswersOk) {
    testing_api::CaptureMessageBoxes();
    testing_api::ClearCapturedBoxes();
    int seenInside = 0;
    testing_api::OnMessageBox([&](const testing_api::CapturedBox&) { ++seenInside; });
    EXPECT_EQ(MessageBoxA(nullptr, "\x83\x47\x83\x89\x81\x5b 100%", "\x83\x47\x83\x89\x81\x5b", MB_OK), IDOK);
    testing_api::OnMessageBox(nullptr);
    testing_api::StopCapturingMessageBoxes();
    ASSERT_EQ(testing_api::CapturedBoxes().size(), 1u);
    const auto& box = testing_api::CapturedBoxes()[0];
    EXPECT_EQ(box.captionCp932, "\x83\x47\x83\x89\x81\x5b");
    EXPECT_EQ(box.captionUtf8, U8(u8"エラー"));
    EXPECT_EQ(box.textUtf8, U8(u8"エラー 100%"));
    EXPECT_EQ(box.type, static_cast<UINT>(MB_OK));
    EXPECT_EQ(seenInside, 1);
}

TEST(MessageBoxTest, WithoutADisplayTheBoxGoesToStandardErrorAndIsAnsweredOk) {
    // The test runs on SDL's dummy video driver.
    ::testing::internal::CaptureStderr();
    int answer = MessageBoxA(nullptr, "\x83\x7a\x83\x56", "\x83\x47\x83\x89\x81\x5b", MB_OK);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(err, U8(u8"エラー: ホシ\n"));
}

}  // namespace
