// CD3D: creation with its failure rows, the present parameters, the frame
// calls, and device loss and reset with the managers' notices in order.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <testing/clock.h>
#include <testing/device.h>
#include <testing/failpoints.h>
#include <testing/msgbox.h>

#include "graphics_env.h"

namespace {

class D3DTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_api::DisarmFailPoints();
        testing_api::UseVirtualClock(1000);
        testing_api::CaptureMessageBoxes();
        testing_api::ClearCapturedBoxes();
        testing_api::ResetDeviceTestState();
        gfx_test::ClearErrorLog();
    }
    void TearDown() override { testing_api::DisarmFailPoints(); }

    static std::vector<std::string> BoxTexts() {
        std::vector<std::string> texts;
        for (const auto& box : testing_api::CapturedBoxes()) {
            EXPECT_EQ("エラー", box.captionCp932);
            texts.push_back(box.textCp932);
        }
        return texts;
    }

    // Presents a frame; true when the device took it.
    static bool PresentFrame(CD3D& d3d) {
        d3d.Clear(0xFF0000FF);
        if (!d3d.BeginScene()) return false;
        d3d.Present();
        return !d3d.IsLost();
    }
};

struct ArmedPoint {
    const char* name;
    HRESULT code;
};

struct CreateCase {
    const char* name;
    std::vector<ArmedPoint> armed;
    bool result;
    std::string log;
    std::vector<std::string> boxes;
};

TEST_F(D3DTest, CreationFailureRows) {
    const CreateCase cases[] = {
        {"Direct3DCreate9 returns null", {{"Direct3DCreate9", E_FAIL}}, false,
         "CD3D::Create() : Direct3DCreate9()\n", {"Direct3D の作成に失敗しました"}},
        {"hardware vertex processing refused", {{"CreateDevice.HARDWARE", D3DERR_NOTAVAILABLE}}, true,
         "CD3D::CreateDevice() : CreateDevice() T&L HAL\n\t\tD3DERR_NOTAVAILABLE\n", {}},
        {"software vertex processing refused too",
         {{"CreateDevice.HARDWARE", D3DERR_NOTAVAILABLE}, {"CreateDevice.SOFTWARE", D3DERR_INVALIDCALL}}, false,
         "CD3D::CreateDevice() : CreateDevice() T&L HAL\n\t\tD3DERR_NOTAVAILABLE\n"
         "CD3D::CreateDevice() : CreateDevice() HAL\n\t\tD3DERR_INVALIDCALL\n"
         "CD3D::Create() : CreateDevice()\n",
         {"Direct3D デバイスの作成に失敗しました"}},
        {"viewport cannot be set", {{"SetViewport", E_FAIL}}, false, "CD3D::Create() : SetViewport()\n",
         {"ビューポートの設定に失敗しました"}},
        {"everything works", {}, true, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        for (const auto& point : c.armed) testing_api::ArmFailPoint(point.name, point.code);
        CD3D d3d;
        EXPECT_EQ(c.result, d3d.Create(gfx_test::TestWindow(), 64, 48, nullptr, true));
        testing_api::DisarmFailPoints();
        EXPECT_EQ(c.log, gfx_test::ReadErrorLog());
        EXPECT_EQ(c.boxes, BoxTexts());
        if (c.result) {
            ASSERT_NE(nullptr, d3d.GetDevice());
            EXPECT_TRUE(PresentFrame(d3d));
        }
    }
}

TEST_F(D3DTest, PresentParameterTemplates) {
    CD3D d3d;
    d3d.SetVSync(false);
    D3DFORMAT depth = D3DFMT_D16;
    ASSERT_TRUE(d3d.Create(gfx_test::TestWindow(), 64, 48, &depth, true));
    D3DDISPLAYMODE mode{};
    d3d.GetDirect3D()->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode);

    D3DPRESENT_PARAMETERS pp{};
    d3d.GetPresentParameters(&pp);
    EXPECT_EQ(64u, pp.BackBufferWidth);
    EXPECT_EQ(48u, pp.BackBufferHeight);
    EXPECT_EQ(mode.Format, pp.BackBufferFormat);
    EXPECT_EQ(1u, pp.BackBufferCount);
    EXPECT_EQ(D3DMULTISAMPLE_NONE, pp.MultiSampleType);
    EXPECT_EQ(D3DSWAPEFFECT_DISCARD, pp.SwapEffect);
    EXPECT_EQ(gfx_test::TestWindow(), pp.hDeviceWindow);
    EXPECT_EQ(TRUE, pp.Windowed);
    EXPECT_EQ(TRUE, pp.EnableAutoDepthStencil);
    EXPECT_EQ(D3DFMT_D16, pp.AutoDepthStencilFormat);
    EXPECT_EQ(DWORD(D3DPRESENTFLAG_LOCKABLE_BACKBUFFER), pp.Flags);
    EXPECT_EQ(0u, pp.FullScreen_RefreshRateInHz);
    EXPECT_EQ(UINT(D3DPRESENT_INTERVAL_IMMEDIATE), pp.PresentationInterval);

    // The size goes into the templates only; the mode copies a template whole.
    d3d.SetBackBufferSize(32, 16);
    d3d.GetPresentParameters(&pp);
    EXPECT_EQ(64u, pp.BackBufferWidth);
    d3d.SetWindowMode(false);
    d3d.GetPresentParameters(&pp);
    EXPECT_EQ(32u, pp.BackBufferWidth);
    EXPECT_EQ(16u, pp.BackBufferHeight);
    EXPECT_EQ(FALSE, pp.Windowed);
    EXPECT_EQ(D3DFMT_X8R8G8B8, pp.BackBufferFormat);
    EXPECT_EQ(D3DFMT_D16, pp.AutoDepthStencilFormat);
    d3d.SetWindowMode(true);
    d3d.GetPresentParameters(&pp);
    EXPECT_EQ(TRUE, pp.Windowed);
    EXPECT_EQ(32u, pp.BackBufferWidth);

    // Size and mode take effect with the reset.
    int resets = testing_api::GetResetInfo().count;
    ASSERT_TRUE(d3d.Reset());
    EXPECT_EQ(resets + 1, testing_api::GetResetInfo().count);
    EXPECT_EQ(32, testing_api::GetResetInfo().width);
    EXPECT_EQ(16, testing_api::GetResetInfo().height);
}

TEST_F(D3DTest, DefaultsVerticalSyncAndDepthFormat) {
    CD3D d3d;
    EXPECT_TRUE(d3d.IsVSync());
    EXPECT_TRUE(d3d.IsDeviceReset());
    EXPECT_FALSE(d3d.IsLost());
    EXPECT_EQ(nullptr, d3d.GetDevice());
    EXPECT_FALSE(d3d.Reset());  // no device yet: refused, no crash
    ASSERT_TRUE(d3d.Create(gfx_test::TestWindow(), 64, 48, nullptr, true));
    D3DPRESENT_PARAMETERS pp{};
    d3d.GetPresentParameters(&pp);
    EXPECT_EQ(UINT(D3DPRESENT_INTERVAL_ONE), pp.PresentationInterval);
    EXPECT_EQ(D3DFMT_D24S8, pp.AutoDepthStencilFormat);
    // Changed after creation, the flag has no effect any more.
    d3d.SetVSync(false);
    d3d.SetWindowMode(true);
    d3d.GetPresentParameters(&pp);
    EXPECT_EQ(UINT(D3DPRESENT_INTERVAL_ONE), pp.PresentationInterval);
}

TEST_F(D3DTest, ClearFillsTargetAndDepthAndPresentShowsIt) {
    CD3D d3d;
    ASSERT_TRUE(d3d.Create(gfx_test::TestWindow(), 64, 48, nullptr, true));
    d3d.Clear(0xFF0000FF);
    std::vector<uint32_t> depth;
    int w = 0, h = 0;
    ASSERT_TRUE(testing_api::ReadDepthStencil(d3d.GetDevice(), &depth, &w, &h));
    ASSERT_EQ(64 * 48, w * h);
    for (uint32_t v : depth) ASSERT_EQ(0xFFFFFF00u, v);
    ASSERT_TRUE(d3d.BeginScene());
    int presents = testing_api::GetPresentCount();
    d3d.Present();
    EXPECT_EQ(presents + 1, testing_api::GetPresentCount());
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(testing_api::ReadBackBuffer(&pixels, &w, &h));
    ASSERT_EQ(64, w);
    ASSERT_EQ(48, h);
    for (uint32_t p : pixels) ASSERT_EQ(0x0000FFu, p & 0xFFFFFF);
}

TEST_F(D3DTest, PassThroughsReportTheDeviceResult) {
    CD3D d3d;
    ASSERT_TRUE(d3d.Create(gfx_test::TestWindow(), 64, 48, nullptr, true));
    EXPECT_TRUE(d3d.SetRenderState(D3DRS_ZWRITEENABLE, FALSE));
    DWORD value = 1;
    d3d.GetDevice()->GetRenderState(D3DRS_ZWRITEENABLE, &value);
    EXPECT_EQ(DWORD(FALSE), value);
    EXPECT_TRUE(d3d.SetTexture(nullptr));
    D3DMATERIAL9 material{};
    material.Diffuse = {1, 0.5f, 0.25f, 1};
    EXPECT_TRUE(d3d.SetMaterial(&material));
    D3DMATERIAL9 read{};
    d3d.GetDevice()->GetMaterial(&read);
    EXPECT_EQ(0.5f, read.Diffuse.g);
}

// Device loss: (lost checks before "not reset", presents that fail on their own, reset result) and the expected trace.
TEST_F(D3DTest, LostDeviceSleepsUntilItCanBeResetThenDrawsAgain) {
    CD3D d3d;
    ASSERT_TRUE(d3d.Create(gfx_test::TestWindow(), 64, 48, nullptr, true));
    d3d.SetDeviceReset(false);
    EXPECT_TRUE(d3d.CheckDevice());
    EXPECT_EQ(1000u, testing_api::Now());  // not lost: no sleep

    testing_api::ForceDeviceLost(3);
    EXPECT_FALSE(PresentFrame(d3d));
    EXPECT_TRUE(d3d.IsLost());
    int resets = testing_api::GetResetInfo().count;
    for (int check = 1; check <= 3; ++check) {
        EXPECT_FALSE(d3d.CheckDevice()) << "check " << check;
        EXPECT_EQ(1000u + 100u * check, testing_api::Now());
        EXPECT_TRUE(d3d.IsLost());
    }
    EXPECT_EQ(resets, testing_api::GetResetInfo().count);
    EXPECT_FALSE(d3d.IsDeviceReset());
    // Direct3D now answers "not reset": the reset runs and the frame can be drawn.
    EXPECT_TRUE(d3d.CheckDevice());
    EXPECT_EQ(1400u, testing_api::Now());
    EXPECT_FALSE(d3d.IsLost());
    EXPECT_TRUE(d3d.IsDeviceReset());
    EXPECT_EQ(resets + 1, testing_api::GetResetInfo().count);
    DWORD address = 0;
    d3d.GetDevice()->GetSamplerState(0, D3DSAMP_ADDRESSU, &address);
    EXPECT_EQ(DWORD(D3DTADDRESS_BORDER), address);
    d3d.GetDevice()->GetSamplerState(0, D3DSAMP_ADDRESSV, &address);
    EXPECT_EQ(DWORD(D3DTADDRESS_BORDER), address);
    EXPECT_TRUE(PresentFrame(d3d));
    EXPECT_EQ("", gfx_test::ReadErrorLog());
    EXPECT_TRUE(testing_api::CapturedBoxes().empty());
}

TEST_F(D3DTest, FailedPresentWithAUsableDeviceCostsOneCheck) {
    CD3D d3d;
    ASSERT_TRUE(d3d.Create(gfx_test::TestWindow(), 64, 48, nullptr, true));
    testing_api::ArmFailPoint("Present", E_FAIL, 1);
    EXPECT_FALSE(PresentFrame(d3d));
    EXPECT_TRUE(d3d.IsLost());
    int resets = testing_api::GetResetInfo().count;
    EXPECT_TRUE(d3d.CheckDevice());
    EXPECT_EQ(1100u, testing_api::Now());
    EXPECT_FALSE(d3d.IsLost());
    EXPECT_EQ(resets, testing_api::GetResetInfo().count);
    EXPECT_TRUE(PresentFrame(d3d));
}

struct ResetFailureCase {
    const char* name;
    const char* point;
    HRESULT code;
    bool checkResult;   // what the first CheckDevice answers
    bool resetOnRetry;  // whether the next check has to reset the device again
};

TEST_F(D3DTest, ResetFailures) {
    const ResetFailureCase cases[] = {
        // Refused as lost: the flag stays and the next check tries again.
        {"reset refused with D3DERR_DEVICELOST", "Reset", D3DERR_DEVICELOST, false, true},
        // Another error does not stop the reset: managers rebuilt, flag cleared; the next present fails again.
        {"reset failing with another error", "Reset", E_FAIL, true, true},
        // The device itself was reset: the next check finds it usable and only clears the flag.
        {"viewport failing after the reset", "SetViewport", E_FAIL, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        CD3D d3d;
        ASSERT_TRUE(d3d.Create(gfx_test::TestWindow(), 64, 48, nullptr, true));
        d3d.SetDeviceReset(false);
        testing_api::ForceDeviceLost(0);
        EXPECT_FALSE(PresentFrame(d3d));
        ASSERT_TRUE(d3d.IsLost());
        testing_api::ArmFailPoint(c.point, c.code, 1);
        EXPECT_EQ(c.checkResult, d3d.CheckDevice());
        EXPECT_EQ(!c.checkResult, d3d.IsLost());
        EXPECT_EQ(c.checkResult, d3d.IsDeviceReset());
        if (c.checkResult) {
            // The device itself still needs its reset: the next present fails and sets the flag again.
            EXPECT_FALSE(PresentFrame(d3d));
            EXPECT_TRUE(d3d.IsLost());
        }
        d3d.SetDeviceReset(false);
        int resets = testing_api::GetResetInfo().count;
        EXPECT_TRUE(d3d.CheckDevice());
        EXPECT_FALSE(d3d.IsLost());
        EXPECT_EQ(c.resetOnRetry, d3d.IsDeviceReset());
        EXPECT_EQ(resets + (c.resetOnRetry ? 1 : 0), testing_api::GetResetInfo().count);
        EXPECT_TRUE(PresentFrame(d3d));
        EXPECT_EQ("", gfx_test::ReadErrorLog());
    }
}

struct InitCase {
    const char* name;
    int skip;  // D3DXCreateSprite calls that succeed before the failing one
    bool result;
    std::vector<std::string> boxes;
};

// Init: the DX sprite manager first, then the font; a failure ends Init before the sampler states.
TEST_F(D3DTest, InitStopsAtTheFirstManagerThatFails) {
    ASSERT_TRUE(gfx_test::CreateGlobalDevice());  // the managers make their objects on g_D3D's device
    const InitCase cases[] = {
        {"DX sprite manager fails", 0, false, {"DXスプライトの初期化に失敗しました"}},
        {"font fails", 1, false, {"スプライトの初期化に失敗しました"}},
        {"both work", 2, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        CD3D d3d;
        ASSERT_TRUE(d3d.Create(gfx_test::TestWindow(), 64, 48, nullptr, true));
        testing_api::ArmFailPoint("D3DXCreateSprite", E_OUTOFMEMORY, 1, c.skip);
        EXPECT_EQ(c.result, d3d.Init());
        testing_api::DisarmFailPoints();
        EXPECT_EQ(c.boxes, BoxTexts());
        DWORD address = 0;
        d3d.GetDevice()->GetSamplerState(0, D3DSAMP_ADDRESSU, &address);
        EXPECT_EQ(DWORD(c.result ? D3DTADDRESS_BORDER : D3DTADDRESS_WRAP), address);
    }
}

// The managers hear of a reset in order: font, DX sprites, (device reset),
// lights, font, DX sprites. Their sprite objects are made to fail so that
// each notice shows itself with a box; the light shows whether it was set again.
TEST_F(D3DTest, ResetNotifiesTheManagersInOrder) {
    ASSERT_TRUE(gfx_test::CreateGlobalDevice());
    IDirect3DDevice9* device = g_D3D.GetDevice();
    CResourceID light;
    ASSERT_TRUE(g_D3D.m_LightManager.Create(&light, D3DLIGHT_POINT));
    ASSERT_TRUE(g_D3D.m_LightManager.SetEnable(light.Get(), true));
    ASSERT_TRUE(g_D3D.m_LightManager.SetRange(light.Get(), 42.0f));  // stored, not yet on the device

    struct Seen {
        std::string text;
        int resets;
        float range;
    };
    std::vector<Seen> seen;
    testing_api::OnMessageBox([&](const testing_api::CapturedBox& box) {
        D3DLIGHT9 l{};
        device->GetLight(light.Get(), &l);
        seen.push_back({box.textCp932, testing_api::GetResetInfo().count, l.Range});
    });
    int resets = testing_api::GetResetInfo().count;
    testing_api::ArmFailPoint("OnLostDevice.Sprite", E_FAIL);
    testing_api::ArmFailPoint("OnResetDevice.Sprite", E_FAIL);
    EXPECT_TRUE(g_D3D.Reset());
    testing_api::DisarmFailPoints();
    testing_api::OnMessageBox(nullptr);

    ASSERT_EQ(4u, seen.size());
    EXPECT_EQ("スプライト・デバイスの消失に失敗しました", seen[0].text);
    EXPECT_EQ("DXスプライト・デバイスの消失に失敗しました", seen[1].text);
    EXPECT_EQ("スプライト・デバイスの復元に失敗しました", seen[2].text);
    EXPECT_EQ("DXスプライト・デバイスの復元に失敗しました", seen[3].text);
    EXPECT_EQ(resets, seen[1].resets);      // lost notices before the device's reset
    EXPECT_EQ(resets + 1, seen[2].resets);  // reset notices after it
    EXPECT_NE(42.0f, seen[1].range);
    EXPECT_EQ(42.0f, seen[2].range);  // the lights were set again before the font heard
    EXPECT_FALSE(g_D3D.IsLost());
    g_D3D.m_LightManager.Release(&light);
}

}  // namespace
