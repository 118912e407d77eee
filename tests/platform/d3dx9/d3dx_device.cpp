/*
 * Gives each drawing test a fresh device with a 64×64 windowed back buffer and takes it down
 * again. SetUp clears the fail points and the device test state before creating the device, and
 * TearDown clears them again after, so one test's armed failures never reach the next. TearDown
 * expects both Release calls to return 0, so a test must drop every reference it made first.
 * Pixels reads the render target back row by row.
 */
#include "d3dx_device.h"

#include <testing/device.h>
#include <testing/failpoints.h>

void D3DXDeviceTest::SetUp() {
    testing_api::DisarmFailPoints();
    testing_api::ResetDeviceTestState();
    m_D3D = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(nullptr, m_D3D);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = kSize;
    pp.BackBufferHeight = kSize;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = reinterpret_cast<HWND>(uintptr_t{0x5EED});  // no window: the device draws in memory
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    ASSERT_EQ(D3D_OK, m_D3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                          D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &m_Device));
}

void D3DXDeviceTest::TearDown() {
    if (m_Device) {
        EXPECT_EQ(0u, m_Device->Release());
    }
    if (m_D3D) {
        EXPECT_EQ(0u, m_D3D->Release());
    }
    testing_api::DisarmFailPoints();
    testing_api::ResetDeviceTestState();
}

std::vector<uint32_t> D3DXDeviceTest::Pixels() {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    EXPECT_TRUE(testing_api::ReadRenderTarget(m_Device, &pixels, &w, &h));
    EXPECT_EQ(kSize, w);
    EXPECT_EQ(kSize, h);
    // The resize keeps exactly kSize × kSize entries even if the read fails, so Pixel's index
    // stays in range.
    pixels.resize(static_cast<size_t>(kSize) * kSize);
    return pixels;
}
