// Device loss and reset: forced loss as tests script it, failed presents and resets,
// and a fullscreen device whose window leaves the front.
#include <gtest/gtest.h>
#include <testing/device.h>
#include <testing/events.h>
#include <testing/failpoints.h>

#include "device_fixture.h"

namespace {

// Presents the whole back buffer, or resets to a windowed buffer on the offscreen handle, because
// WindowedParams is called with its default window.
class DeviceLossTest : public DeviceTest {
protected:
    HRESULT PresentNow() { return m_Device->Present(nullptr, nullptr, nullptr, nullptr); }
    HRESULT ResetTo(UINT w, UINT h) {
        D3DPRESENT_PARAMETERS pp = WindowedParams(w, h);
        return m_Device->Reset(&pp);
    }
};

// Present → lost; DEVICELOST for the scripted number of checks; then DEVICENOTRESET
// until a reset; after the reset the device presents again.
TEST_F(DeviceLossTest, ForcedLossFollowsItsScript) {
    // In this sequence only TestCooperativeLevel uses up the two lost answers: the presents and
    // the refused reset before them leave the count at two, and the third check already reports
    // DEVICENOTRESET.
    testing_api::ForceDeviceLost(2);
    EXPECT_EQ(D3D_OK, m_Device->TestCooperativeLevel());  // nothing happens before the present
    EXPECT_EQ(D3DERR_DEVICELOST, PresentNow());
    EXPECT_EQ(D3DERR_DEVICELOST, PresentNow());
    EXPECT_EQ(D3DERR_DEVICELOST, ResetTo(64, 64));  // cannot be reset yet
    EXPECT_EQ(D3DERR_DEVICELOST, m_Device->TestCooperativeLevel());
    EXPECT_EQ(D3DERR_DEVICELOST, m_Device->TestCooperativeLevel());
    EXPECT_EQ(D3DERR_DEVICENOTRESET, m_Device->TestCooperativeLevel());
    EXPECT_EQ(D3DERR_DEVICENOTRESET, m_Device->TestCooperativeLevel());
    EXPECT_EQ(D3DERR_DEVICELOST, PresentNow());
    // None of the three presents refused during the loss was counted.
    EXPECT_EQ(0, testing_api::GetPresentCount());
    EXPECT_EQ(D3D_OK, ResetTo(64, 64));
    EXPECT_EQ(D3D_OK, m_Device->TestCooperativeLevel());
    EXPECT_EQ(D3D_OK, PresentNow());
    EXPECT_EQ(1, testing_api::GetPresentCount());
}

TEST_F(DeviceLossTest, ForcedLossWithoutLostChecksNeedsAResetAtOnce) {
    // With a count of zero, the first check after the loss already reports DEVICENOTRESET, and a
    // reset to another size, 32x16, is accepted.
    testing_api::ForceDeviceLost(0);
    EXPECT_EQ(D3DERR_DEVICELOST, PresentNow());
    EXPECT_EQ(D3DERR_DEVICENOTRESET, m_Device->TestCooperativeLevel());
    EXPECT_EQ(D3D_OK, ResetTo(32, 16));
    EXPECT_EQ(D3D_OK, PresentNow());
}

// A failed present that is not a loss leaves the device usable.
TEST_F(DeviceLossTest, PresentFailPointIsNotALoss) {
    // Armed for one call, Present fails with the given code once, and the check and the present
    // after it succeed.
    testing_api::ArmFailPoint("Present", D3DERR_DRIVERINTERNALERROR, 1);
    EXPECT_EQ(D3DERR_DRIVERINTERNALERROR, PresentNow());
    EXPECT_EQ(D3D_OK, m_Device->TestCooperativeLevel());
    EXPECT_EQ(D3D_OK, PresentNow());
}

TEST_F(DeviceLossTest, ResetFailures) {
    struct Case {
        HRESULT code;
        HRESULT cooperativeAfter;
        HRESULT presentAfter;
    } cases[] = {
        // Refused as lost: nothing changes.
        {D3DERR_DEVICELOST, D3D_OK, D3D_OK},
        // Refused for another reason: the device needs a successful reset before presenting.
        {D3DERR_DRIVERINTERNALERROR, D3DERR_DEVICENOTRESET, D3DERR_DEVICELOST},
        {D3DERR_OUTOFVIDEOMEMORY, D3DERR_DEVICENOTRESET, D3DERR_DEVICELOST},
    };
    // Each case fails one reset with its code and checks the state that leaves. It then makes a
    // plain reset that must succeed, so the next case starts from a working device.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        testing_api::ArmFailPoint("Reset", c.code, 1);
        EXPECT_EQ(c.code, ResetTo(64, 64));
        EXPECT_EQ(c.cooperativeAfter, m_Device->TestCooperativeLevel());
        EXPECT_EQ(c.presentAfter, PresentNow());
        EXPECT_EQ(D3D_OK, ResetTo(64, 64));
        EXPECT_EQ(D3D_OK, PresentNow());
    }
}

TEST_F(DeviceLossTest, ResetRefusesBadParametersAndKeepsTheDevice) {
    D3DPRESENT_PARAMETERS pp = WindowedParams(64, 64);
    pp.BackBufferFormat = D3DFMT_R5G6B5;
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->Reset(&pp));
    // A null parameter block is refused as well; neither refusal loses or resizes the device.
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->Reset(nullptr));
    EXPECT_EQ(D3D_OK, m_Device->TestCooperativeLevel());
    // Pixels also checks the read-back width and height against the recorded 64x64, so this shows
    // the back buffer kept its size.
    EXPECT_EQ(64u * 64u, Pixels().size());
}

// A real window under SDL's dummy driver, as the game has one.
class FullscreenLossTest : public DeviceLossTest {
protected:
    // Registers a class, opens a shown window and reports focus on it to the testing layer, then
    // drains the message queue before any test makes a device on that window.
    void SetUp() override {
        DeviceLossTest::SetUp();
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "d3d9-loss";
        RegisterClassExA(&wc);
        m_Window = CreateWindowExA(0, "d3d9-loss", "loss", WS_OVERLAPPED | WS_CAPTION, 0, 0, 200, 150, nullptr,
                                   nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, m_Window);
        ShowWindow(m_Window, SW_SHOW);
        testing_api::FocusGained(m_Window);
        Pump();
    }
    // The window goes before the base TearDown, which still expects the device to be released to
    // zero.
    void TearDown() override {
        if (m_Window) DestroyWindow(m_Window);
        Pump();
        DeviceLossTest::TearDown();
    }
    // Dispatches every queued message of this thread without waiting for more.
    void Pump() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }
    D3DPRESENT_PARAMETERS Params(bool windowed) {
        D3DPRESENT_PARAMETERS pp = WindowedParams(80, 60, m_Window);
        pp.Windowed = windowed ? TRUE : FALSE;
        return pp;
    }
    // Replaces the fixture's device with an 80x60 one on the real window; the size is stored by
    // hand so that Pixels compares against 80x60.
    void MakeWindowDevice(bool windowed) {
        m_Device->Release();
        m_Device = nullptr;
        D3DPRESENT_PARAMETERS pp = Params(windowed);
        ASSERT_EQ(D3D_OK, m_D3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_Window,
                                              D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &m_Device));
        m_Width = 80;
        m_Height = 60;
    }
    HWND m_Window = nullptr;
};

TEST_F(FullscreenLossTest, FocusLossLosesAFullscreenDeviceUntilItIsBack) {
    MakeWindowDevice(false);
    ASSERT_EQ(D3D_OK, PresentNow());
    // Losing focus loses the fullscreen device at once: the next present and the next check both
    // report it.
    testing_api::FocusLost(m_Window);
    Pump();
    EXPECT_EQ(D3DERR_DEVICELOST, PresentNow());
    EXPECT_EQ(D3DERR_DEVICELOST, m_Device->TestCooperativeLevel());
    D3DPRESENT_PARAMETERS pp = Params(false);
    // While focus is away, even a reset is refused as lost.
    EXPECT_EQ(D3DERR_DEVICELOST, m_Device->Reset(&pp));
    // Once focus is back, the device stays unusable until a reset, and presents keep failing as
    // lost.
    testing_api::FocusGained(m_Window);
    Pump();
    EXPECT_EQ(D3DERR_DEVICENOTRESET, m_Device->TestCooperativeLevel());
    EXPECT_EQ(D3DERR_DEVICELOST, PresentNow());
    ASSERT_EQ(D3D_OK, m_Device->Reset(&pp));
    EXPECT_EQ(D3D_OK, m_Device->TestCooperativeLevel());
    EXPECT_EQ(D3D_OK, PresentNow());
}

TEST_F(FullscreenLossTest, MinimisingLosesAFullscreenDevice) {
    MakeWindowDevice(false);
    // Minimising loses the device without any present; restoring only moves it on to
    // DEVICENOTRESET.
    testing_api::Minimize(m_Window);
    Pump();
    EXPECT_EQ(D3DERR_DEVICELOST, m_Device->TestCooperativeLevel());
    EXPECT_EQ(D3DERR_DEVICELOST, PresentNow());
    testing_api::Restore(m_Window);
    Pump();
    EXPECT_EQ(D3DERR_DEVICENOTRESET, m_Device->TestCooperativeLevel());
    D3DPRESENT_PARAMETERS pp = Params(false);
    EXPECT_EQ(D3D_OK, m_Device->Reset(&pp));
    EXPECT_EQ(D3D_OK, PresentNow());
}

TEST_F(FullscreenLossTest, AWindowedDeviceIgnoresFocus) {
    MakeWindowDevice(true);
    testing_api::FocusLost(m_Window);
    Pump();
    // A windowed device keeps working while its window is in the background.
    EXPECT_EQ(D3D_OK, m_Device->TestCooperativeLevel());
    EXPECT_EQ(D3D_OK, PresentNow());
    // Going fullscreen by a reset while in the background: lost at the next present.
    D3DPRESENT_PARAMETERS pp = Params(false);
    ASSERT_EQ(D3D_OK, m_Device->Reset(&pp));
    EXPECT_EQ(D3DERR_DEVICELOST, PresentNow());
}

}  // namespace
