/*
 * Creates the device that every test in this suite draws on, and reads its render target back as
 * 32-bit pixels. SetUp clears the testing layer's fail points and state, creates the Direct3D
 * object and then a 64x64 device. MakeDevice can later replace that device with another size,
 * format or depth setting, and it records the size that Pixels checks against. TearDown expects
 * the device and then the Direct3D object to reach a reference count of zero, so a test that keeps
 * a reference fails there. It then clears the testing state again for the next test.
 */
#include "device_fixture.h"

#include <testing/device.h>
#include <testing/failpoints.h>

D3DPRESENT_PARAMETERS WindowedParams(UINT width, UINT height, HWND window) {
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = width;
    pp.BackBufferHeight = height;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = window;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return pp;
}

void DeviceTest::SetUp() {
    testing_api::DisarmFailPoints();
    testing_api::ResetDeviceTestState();
    m_D3D = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(nullptr, m_D3D);
    MakeDevice(64, 64);
}

void DeviceTest::TearDown() {
    if (m_Device) {
        EXPECT_EQ(0u, m_Device->Release());
    }
    if (m_D3D) {
        EXPECT_EQ(0u, m_D3D->Release());
    }
    testing_api::DisarmFailPoints();
    testing_api::ResetDeviceTestState();
}

void DeviceTest::MakeDevice(UINT width, UINT height, D3DFORMAT format, BOOL autoDepth) {
    // The old device is released without checking its reference count, unlike in TearDown.
    if (m_Device) m_Device->Release();
    m_Device = nullptr;
    D3DPRESENT_PARAMETERS pp = WindowedParams(width, height);
    pp.BackBufferFormat = format;
    pp.EnableAutoDepthStencil = autoDepth;
    ASSERT_EQ(D3D_OK, m_D3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                          D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &m_Device));
    // The size is recorded only after creation succeeded: a failed ASSERT_EQ returns early and
    // leaves m_Device null.
    m_Width = (int)width;
    m_Height = (int)height;
}

std::vector<uint32_t> DeviceTest::Pixels() {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    EXPECT_TRUE(testing_api::ReadRenderTarget(m_Device, &pixels, &w, &h));
    EXPECT_EQ(m_Width, w);
    EXPECT_EQ(m_Height, h);
    return pixels;
}

// This is a row-major index into a full read-back: on a 64-wide target, pixel (3, 2) is at 2 * 64
// + 3 = 131.
uint32_t DeviceTest::Pixel(int x, int y) { return Pixels()[(size_t)y * m_Width + x]; }

void DeviceTest::DrawQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                          D3DCOLOR color) {
    SpriteVertex quad[4] = {{x0, y0, 0, 1, color, 0, u0, v0},
                            {x1, y0, 0, 1, color, 0, u1, v0},
                            {x1, y1, 0, 1, color, 0, u1, v1},
                            {x0, y1, 0, 1, color, 0, u0, v1}};
    EXPECT_EQ(D3D_OK, m_Device->SetFVF(kSpriteFvf));
    EXPECT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(SpriteVertex)));
}
