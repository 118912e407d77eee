// The Direct3D object: creation, display mode, device creation and its failures.
#include <d3d9.h>
#include <gtest/gtest.h>
#include <testing/failpoints.h>

#include "device_fixture.h"

namespace {

// Each test gets a fresh Direct3D object, with fail points disarmed both before and after.
// TearDown expects the last Release to return 0, so a test that gives up the fixture's reference
// must set m_D3D to null.
class Direct3DTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Disarming first means a fail point left armed by an earlier test cannot make the
        // creation below return null.
        testing_api::DisarmFailPoints();
        m_D3D = Direct3DCreate9(2480);
        ASSERT_NE(nullptr, m_D3D);
    }
    void TearDown() override {
        if (m_D3D) {
            // A result of 0 shows the test left no extra reference behind, such as an unreleased
            // device that holds the object.
            EXPECT_EQ(0u, m_D3D->Release());
        }
        testing_api::DisarmFailPoints();
    }
    // This uses the default adapter, the HAL type and a null focus window; only the behaviour
    // flags and the present parameters vary between callers.
    HRESULT Create(DWORD behaviour, D3DPRESENT_PARAMETERS* pp, IDirect3DDevice9** device) {
        return m_D3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, behaviour, pp, device);
    }
    IDirect3D9* m_D3D = nullptr;
};

TEST_F(Direct3DTest, FailPointMakesCreationReturnNull) {
    // This test creates its own objects instead of using m_D3D, so the second object must drop to
    // 0 on its own Release; TearDown checks only m_D3D.
    testing_api::ArmFailPoint("Direct3DCreate9", E_FAIL, 1);
    EXPECT_EQ(nullptr, Direct3DCreate9(D3D_SDK_VERSION));
    IDirect3D9* again = Direct3DCreate9(D3D_SDK_VERSION);  // the point was armed once
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(0u, again->Release());
}

TEST_F(Direct3DTest, ReferenceCounting) {
    // SetUp leaves the count at 1, so AddRef gives 2 and Release gives 1. TearDown's Release can
    // then still reach 0.
    EXPECT_EQ(2u, m_D3D->AddRef());
    EXPECT_EQ(1u, m_D3D->Release());
}

TEST_F(Direct3DTest, DisplayModeOfTheDefaultAdapter) {
    D3DDISPLAYMODE mode{};
    ASSERT_EQ(D3D_OK, m_D3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode));
    EXPECT_EQ(D3DFMT_X8R8G8B8, mode.Format);
    EXPECT_GT(mode.Width, 0u);
    EXPECT_GT(mode.Height, 0u);
    // Adapter 1 and a null output pointer are both refused with D3DERR_INVALIDCALL.
    EXPECT_EQ(D3DERR_INVALIDCALL, m_D3D->GetAdapterDisplayMode(1, &mode));
    EXPECT_EQ(D3DERR_INVALIDCALL, m_D3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, nullptr));
}

// Each vertex-processing kind has its own fail point, so the hardware attempt can fail
// while the software one succeeds (the fall-back of the device wrapper).
TEST_F(Direct3DTest, CreateDeviceFailPointsByVertexProcessing) {
    // Each case pairs a fail point with a behaviour flag. A point named for one kind of vertex
    // processing must fail only that kind and leave the other kind's creation unaffected.
    struct Case {
        const char* point;
        HRESULT code;
        DWORD behaviour;
        bool fails;
    } cases[] = {
        {"CreateDevice.HARDWARE", D3DERR_NOTAVAILABLE, D3DCREATE_HARDWARE_VERTEXPROCESSING, true},
        {"CreateDevice.HARDWARE", D3DERR_NOTAVAILABLE, D3DCREATE_SOFTWARE_VERTEXPROCESSING, false},
        {"CreateDevice.SOFTWARE", D3DERR_OUTOFVIDEOMEMORY, D3DCREATE_SOFTWARE_VERTEXPROCESSING, true},
        {"CreateDevice.SOFTWARE", D3DERR_OUTOFVIDEOMEMORY, D3DCREATE_HARDWARE_VERTEXPROCESSING, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.point) + " behaviour " + std::to_string(c.behaviour));
        // This point is armed without a count and is disarmed at the end of each iteration, so
        // each case starts clean. If an ASSERT stops the loop early, TearDown still disarms it.
        testing_api::ArmFailPoint(c.point, c.code);
        D3DPRESENT_PARAMETERS pp = WindowedParams(32, 32);
        // The pointer starts non-null so that the failure branch proves CreateDevice writes null
        // on failure rather than leaving the pointer as it was.
        IDirect3DDevice9* device = reinterpret_cast<IDirect3DDevice9*>(0x1);
        HRESULT hr = Create(c.behaviour, &pp, &device);
        if (c.fails) {
            EXPECT_EQ(c.code, hr);
            EXPECT_EQ(nullptr, device);
        } else {
            ASSERT_EQ(D3D_OK, hr);
            ASSERT_NE(nullptr, device);
            device->Release();
        }
        testing_api::DisarmFailPoints();
    }
}

TEST_F(Direct3DTest, CreateDeviceRefusesBadArguments) {
    // Each change turns a valid start (windowed 32 x 32, hardware vertex processing, default
    // adapter) into exactly one wrong argument.
    struct Case {
        const char* what;
        void (*change)(D3DPRESENT_PARAMETERS*, DWORD*, UINT*);
        HRESULT expected;
    } cases[] = {
        {"no vertex processing", [](D3DPRESENT_PARAMETERS*, DWORD* b, UINT*) { *b = 0; }, D3DERR_INVALIDCALL},
        {"two kinds of vertex processing",
         [](D3DPRESENT_PARAMETERS*, DWORD* b, UINT*) {
             *b = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_SOFTWARE_VERTEXPROCESSING;
         },
         D3DERR_INVALIDCALL},
        {"second adapter", [](D3DPRESENT_PARAMETERS*, DWORD*, UINT* a) { *a = 1; }, D3DERR_INVALIDCALL},
        {"no window at all", [](D3DPRESENT_PARAMETERS* p, DWORD*, UINT*) { p->hDeviceWindow = nullptr; },
         D3DERR_INVALIDCALL},
        {"fullscreen without a size",
         [](D3DPRESENT_PARAMETERS* p, DWORD*, UINT*) {
             // With Windowed FALSE a zero width is refused. In windowed mode, size 0 is accepted,
             // as the size-zero tests below show.
             p->Windowed = FALSE;
             p->BackBufferWidth = 0;
         },
         D3DERR_INVALIDCALL},
        {"fullscreen with an unknown format",
         [](D3DPRESENT_PARAMETERS* p, DWORD*, UINT*) {
             // An unknown back-buffer format is refused only in fullscreen mode; in windowed mode
             // a format is chosen and written back.
             p->Windowed = FALSE;
             p->BackBufferFormat = D3DFMT_UNKNOWN;
         },
         D3DERR_INVALIDCALL},
        {"16-bit back buffer", [](D3DPRESENT_PARAMETERS* p, DWORD*, UINT*) { p->BackBufferFormat = D3DFMT_R5G6B5; },
         D3DERR_INVALIDCALL},
        {"colour format as depth format",
         [](D3DPRESENT_PARAMETERS* p, DWORD*, UINT*) { p->AutoDepthStencilFormat = D3DFMT_A8R8G8B8; },
         D3DERR_INVALIDCALL},
        {"multisampling", [](D3DPRESENT_PARAMETERS* p, DWORD*, UINT*) { p->MultiSampleType = D3DMULTISAMPLE_4_SAMPLES; },
         D3DERR_INVALIDCALL},
        {"four back buffers", [](D3DPRESENT_PARAMETERS* p, DWORD*, UINT*) { p->BackBufferCount = 4; },
         D3DERR_INVALIDCALL},
        {"no swap effect", [](D3DPRESENT_PARAMETERS* p, DWORD*, UINT*) { p->SwapEffect = (D3DSWAPEFFECT)0; },
         D3DERR_INVALIDCALL},
        {"absurd size", [](D3DPRESENT_PARAMETERS* p, DWORD*, UINT*) { p->BackBufferWidth = 100000; },
         D3DERR_INVALIDCALL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        D3DPRESENT_PARAMETERS pp = WindowedParams(32, 32);
        DWORD behaviour = D3DCREATE_HARDWARE_VERTEXPROCESSING;
        UINT adapter = D3DADAPTER_DEFAULT;
        // The change is applied after the defaults are set, so every case differs from the same
        // valid base in just one way.
        c.change(&pp, &behaviour, &adapter);
        IDirect3DDevice9* device = nullptr;
        EXPECT_EQ(c.expected, m_D3D->CreateDevice(adapter, D3DDEVTYPE_HAL, nullptr, behaviour, &pp, &device));
        EXPECT_EQ(nullptr, device);
    }
    IDirect3DDevice9* device = nullptr;
    // A null parameter block and a null out-pointer are also refused. They are checked outside the
    // table, because the table always passes real pointers.
    EXPECT_EQ(D3DERR_INVALIDCALL, Create(D3DCREATE_HARDWARE_VERTEXPROCESSING, nullptr, &device));
    D3DPRESENT_PARAMETERS pp = WindowedParams(32, 32);
    EXPECT_EQ(D3DERR_INVALIDCALL, Create(D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, nullptr));
}

// Size 0 in windowed mode takes the window's client area; a handle without a window
// has none, which gives 1 x 1. The chosen size and format are written back.
TEST_F(Direct3DTest, WindowedSizeZeroOfAnUnknownWindowIsOneByOne) {
    D3DPRESENT_PARAMETERS pp = WindowedParams(0, 0);
    pp.BackBufferFormat = D3DFMT_UNKNOWN;
    IDirect3DDevice9* device = nullptr;
    // pp is both input and output: the size and format that CreateDevice chooses are written back
    // into it and read below.
    ASSERT_EQ(D3D_OK, Create(D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device));
    EXPECT_EQ(1u, pp.BackBufferWidth);
    EXPECT_EQ(1u, pp.BackBufferHeight);
    EXPECT_EQ(D3DFMT_X8R8G8B8, pp.BackBufferFormat);
    D3DVIEWPORT9 vp{};
    // The default viewport follows the chosen back buffer, so it is 1 x 1 as well.
    ASSERT_EQ(D3D_OK, device->GetViewport(&vp));
    EXPECT_EQ(1u, vp.Width);
    EXPECT_EQ(1u, vp.Height);
    device->Release();
}

TEST_F(Direct3DTest, WindowedSizeZeroTakesTheClientArea) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "d3d9-client-size";
    RegisterClassExA(&wc);
    // The outer size of 333 x 222 includes the caption and borders, so the expected values come
    // from GetClientRect rather than from these numbers.
    HWND window = CreateWindowExA(0, "d3d9-client-size", "t", WS_OVERLAPPED | WS_CAPTION, 0, 0, 333, 222, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, window);
    RECT client{};
    ASSERT_TRUE(GetClientRect(window, &client));
    // A non-zero client area makes the comparison able to tell the window's size apart from the 1
    // x 1 fallback.
    ASSERT_GT(client.right, 0);

    D3DPRESENT_PARAMETERS pp = WindowedParams(0, 0, window);
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(D3D_OK, m_D3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                          D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device));
    EXPECT_EQ((UINT)(client.right - client.left), pp.BackBufferWidth);
    EXPECT_EQ((UINT)(client.bottom - client.top), pp.BackBufferHeight);
    device->Release();
    DestroyWindow(window);
}

// The device keeps the Direct3D object alive.
TEST_F(Direct3DTest, DeviceHoldsTheDirect3DObject) {
    D3DPRESENT_PARAMETERS pp = WindowedParams(16, 16);
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(D3D_OK, Create(D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device));
    EXPECT_EQ(1u, m_D3D->Release());  // the device's reference remains
    // Setting m_D3D to null stops TearDown from releasing a reference this test has already given
    // up.
    m_D3D = nullptr;
    // The device stays usable after the test's own reference to the Direct3D object is gone.
    EXPECT_EQ(D3D_OK, device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0));
    EXPECT_EQ(2u, device->AddRef());
    EXPECT_EQ(1u, device->Release());
    // Counted from 1, AddRef gives 2 and two Releases bring the count to 0, so the device is ended
    // here and not by TearDown.
    EXPECT_EQ(0u, device->Release());
}

}  // namespace
