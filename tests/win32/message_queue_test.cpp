/*
 * Checks the emulated message queue against the Win32 rules the program depends on. Each case gets
 * a new hidden recording window, an empty queue and an empty record. It then posts messages and
 * reads them back with PeekMessageA or DrainQueue. SetUp drains before it clears, so anything
 * queued while the window is created never reaches a test. TearDown destroys the window and drains
 * again, so the next case starts with nothing waiting.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "recording_window.h"

namespace {

class QueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        hwnd = MakeRecordingWindow();
        ASSERT_NE(hwnd, nullptr);
        DrainQueue();
        ReceivedMessages().clear();
    }
    void TearDown() override {
        DestroyWindow(hwnd);
        DrainQueue();
    }
    HWND hwnd = nullptr;
};

TEST_F(QueueTest, PostedMessagesComeBackInOrderAndQuitOnlyWhenNothingElseWaits) {
    PostMessageA(hwnd, WM_NULL, 1, 0);
    // WM_QUIT is posted between the two WM_NULLs, yet the next peeks return both WM_NULLs first.
    // The quit comes last, with a null hwnd and wParam 7.
    PostQuitMessage(7);
    PostMessageA(hwnd, WM_NULL, 2, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 1u);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 2u);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_EQ(msg.wParam, 7u);
    // A message with no window is dispatched to no procedure, so DispatchMessageA returns 0.
    EXPECT_EQ(DispatchMessageA(&msg), 0) << "WM_QUIT reaches no window";
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "the quit message is retrieved once";
}

TEST_F(QueueTest, NoRemoveLeavesTheMessageAndFiltersSelect) {
    PostMessageA(hwnd, WM_NULL, 0, 0);
    PostMessageA(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(3, 4));
    MSG msg;
    // PM_NOREMOVE leaves WM_NULL at the head. The type-filtered peek must therefore skip over it,
    // and the window-filtered peek afterwards still finds it.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_NULL));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_MOUSEMOVE));
    ASSERT_TRUE(PeekMessageA(&msg, hwnd, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_NULL));
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(QueueTest, DispatchCallsTheClassProcedureAndPostingToNoWindowFails) {
    PostMessageA(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(10, 20));
    EXPECT_EQ(DrainQueue(), 1);
    ASSERT_EQ(ReceivedMessages().size(), 1u);
    EXPECT_EQ(ReceivedMessages()[0].lParam, MAKELPARAM(10, 20));
    // Posting to a handle that names no created window fails and queues nothing.
    EXPECT_FALSE(PostMessageA(reinterpret_cast<HWND>(0x7777), WM_NULL, 0, 0));
    // A zero-filled MSG has a null hwnd, so dispatching it reaches no procedure. A null MSG
    // pointer makes PeekMessageA fail.
    MSG null{};
    EXPECT_EQ(DispatchMessageA(&null), 0);
    EXPECT_FALSE(PeekMessageA(nullptr, nullptr, 0, 0, PM_REMOVE));
}

}  // namespace
