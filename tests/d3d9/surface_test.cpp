// Surfaces: the back buffer, render targets, depth-stencil and offscreen plain surfaces,
// texture levels; their descriptions, locks, formats and the refusals Direct3D documents.
#include <gtest/gtest.h>

#include <cstring>

#include "device_fixture.h"

namespace {

class SurfaceTest : public DeviceTest {
protected:
    // Hands back whatever the creation call left in s, which starts as null, so a failed creation
    // is recorded by the EXPECT but the test goes on; callers that dereference the result should
    // check it first.
    IDirect3DSurface9* Offscreen(UINT w, UINT h, D3DFORMAT format, D3DPOOL pool = D3DPOOL_DEFAULT) {
        IDirect3DSurface9* s = nullptr;
        EXPECT_EQ(D3D_OK, m_Device->CreateOffscreenPlainSurface(w, h, format, pool, &s, nullptr));
        return s;
    }
};

// The fixture's device has a 64x64 X8R8G8B8 back buffer, as the description checks below confirm.
TEST_F(SurfaceTest, BackBufferDescribesTheSwapChainAndLocksToWhatWasCleared) {
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(D3D_OK, m_Device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back));
    D3DSURFACE_DESC desc;
    ASSERT_EQ(D3D_OK, back->GetDesc(&desc));
    EXPECT_EQ(D3DFMT_X8R8G8B8, desc.Format);
    EXPECT_EQ(D3DRTYPE_SURFACE, desc.Type);
    EXPECT_EQ((DWORD)D3DUSAGE_RENDERTARGET, desc.Usage);
    EXPECT_EQ(D3DPOOL_DEFAULT, desc.Pool);
    EXPECT_EQ(64u, desc.Width);
    EXPECT_EQ(64u, desc.Height);

    D3DRECT r{10, 20, 30, 40};
    ASSERT_EQ(D3D_OK, m_Device->Clear(1, &r, D3DCLEAR_TARGET, 0xFF123456, 1.0f, 0));
    D3DLOCKED_RECT locked;
    RECT part{10, 20, 12, 22};
    // With a sub-rectangle, pBits points at pixel (10, 20), while Pitch still spans a full
    // 64-pixel row of 4 bytes each, which is 256.
    ASSERT_EQ(D3D_OK, back->LockRect(&locked, &part, D3DLOCK_READONLY));
    EXPECT_EQ(64 * 4, locked.Pitch);
    // The top byte is masked off because X8R8G8B8 leaves it undefined; only the colour channels
    // are compared.
    EXPECT_EQ(0x123456u, *static_cast<uint32_t*>(locked.pBits) & 0xFFFFFFu);
    // The pixel just left of the rectangle is still the clear colour of the fixture (black).
    EXPECT_EQ(0u, static_cast<uint32_t*>(locked.pBits)[-1] & 0xFFFFFFu);
    // A second lock is refused while the first is held, and a second unlock is refused once it is
    // released.
    EXPECT_EQ(D3DERR_INVALIDCALL, back->LockRect(&locked, nullptr, 0));  // locked already
    EXPECT_EQ(D3D_OK, back->UnlockRect());
    EXPECT_EQ(D3DERR_INVALIDCALL, back->UnlockRect());

    IDirect3DSurface9* again = nullptr;
    EXPECT_EQ(D3D_OK, m_Device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &again));
    // Each GetBackBuffer returns the same surface and adds a reference, so both pointers are
    // released.
    EXPECT_EQ(back, again);
    again->Release();
    back->Release();
}

TEST_F(SurfaceTest, GetBackBufferRefusesOtherChainsBuffersAndTypes) {
    // s starts as a non-null sentinel so the next check proves that a refused call writes null
    // into its out pointer.
    IDirect3DSurface9* s = reinterpret_cast<IDirect3DSurface9*>(1);
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->GetBackBuffer(1, 0, D3DBACKBUFFER_TYPE_MONO, &s));
    EXPECT_EQ(nullptr, s);
    // Chain 0 has only back buffer 0, and only the MONO type is accepted.
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->GetBackBuffer(0, 1, D3DBACKBUFFER_TYPE_MONO, &s));
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_LEFT, &s));
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, nullptr));
}

TEST_F(SurfaceTest, BackBufferWithoutTheLockableFlagCannotBeLocked) {
    // m_Device is nulled after release so it never holds a dead pointer if the creation below
    // fails.
    m_Device->Release();
    m_Device = nullptr;
    D3DPRESENT_PARAMETERS pp = WindowedParams(32, 32);
    // Flags of 0 leaves out the lockable-back-buffer flag, so the 32x32 back buffer must refuse
    // LockRect.
    pp.Flags = 0;
    ASSERT_EQ(D3D_OK, m_D3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                          D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &m_Device));
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(D3D_OK, m_Device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back));
    D3DLOCKED_RECT locked;
    EXPECT_EQ(D3DERR_INVALIDCALL, back->LockRect(&locked, nullptr, 0));
    back->Release();
}

// Each creation call's refusals, with the code its documentation gives.
TEST_F(SurfaceTest, CreationRefusalsReturnTheirDocumentedCodes) {
    IDirect3DSurface9* s = nullptr;
    IDirect3DTexture9* t = nullptr;
    struct Case {
        const char* what;
        HRESULT expected;
        HRESULT got;
    };
    // Every call runs while the array is built, in order, before any result is checked; all of
    // them share s and t, so the null checks afterwards show that no refused call wrote an object.
    const Case cases[] = {
        {"render target of a 16-bit format", D3DERR_NOTAVAILABLE,
         m_Device->CreateRenderTarget(16, 16, D3DFMT_R5G6B5, D3DMULTISAMPLE_NONE, 0, FALSE, &s, nullptr)},
        {"multisampled render target", D3DERR_NOTAVAILABLE,
         m_Device->CreateRenderTarget(16, 16, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_4_SAMPLES, 0, FALSE, &s, nullptr)},
        {"render target of no width", D3DERR_INVALIDCALL,
         m_Device->CreateRenderTarget(0, 16, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &s, nullptr)},
        {"render target without an out pointer", D3DERR_INVALIDCALL,
         m_Device->CreateRenderTarget(16, 16, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, nullptr, nullptr)},
        {"depth surface of a colour format", D3DERR_INVALIDCALL,
         m_Device->CreateDepthStencilSurface(16, 16, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &s, nullptr)},
        {"depth surface of a depth format not drawn", D3DERR_NOTAVAILABLE,
         m_Device->CreateDepthStencilSurface(16, 16, D3DFMT_D15S1, D3DMULTISAMPLE_NONE, 0, FALSE, &s, nullptr)},
        {"offscreen plain surface in the managed pool", D3DERR_INVALIDCALL,
         m_Device->CreateOffscreenPlainSurface(16, 16, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &s, nullptr)},
        {"offscreen plain surface of a depth format", D3DERR_INVALIDCALL,
         m_Device->CreateOffscreenPlainSurface(16, 16, D3DFMT_D24S8, D3DPOOL_SYSTEMMEM, &s, nullptr)},
        {"offscreen plain surface of a format not held", D3DERR_NOTAVAILABLE,
         m_Device->CreateOffscreenPlainSurface(16, 16, D3DFMT_R3G3B2, D3DPOOL_SYSTEMMEM, &s, nullptr)},
        {"render-target texture in the managed pool", D3DERR_INVALIDCALL,
         m_Device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, c.got) << c.what;
    EXPECT_EQ(nullptr, s);
    EXPECT_EQ(nullptr, t);
}

// A colour written to each format reads back in the format's documented bit layout.
TEST_F(SurfaceTest, FormatsHoldTheirDocumentedLayouts) {
    struct Case {
        D3DFORMAT format;
        D3DCOLOR color;
        uint32_t bits;  // the pixel's bytes, little-endian
        UINT bytes;
    };
    // For example, L8 from 0xFF0000FF: red and green are 0, and 0.0721 × 255 is about 18.4, which
    // is stored as 18. For A4R4G4B4, each byte keeps its top 4 bits: 0x80 gives 8, 0xFF gives F,
    // 0x80 gives 8 and 0x40 gives 4, so the result is 0x8F84.
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, 0x80FF8040, 0x80FF8040, 4},
        {D3DFMT_X8R8G8B8, 0x00FF8040, 0xFFFF8040, 4},
        // r 255 -> 31, g 128 -> 32 of 63, b 64 -> 8 of 31
        {D3DFMT_R5G6B5, 0x80FF8040, 0xF800 | 32 << 5 | 8, 2},
        // alpha 128 sets the top bit; r 31, g 128 -> 16 of 31, b 8
        {D3DFMT_A1R5G5B5, 0x80FF8040, 0x8000 | 31 << 10 | 16 << 5 | 8, 2},
        {D3DFMT_A1R5G5B5, 0x7FFF8040, 31 << 10 | 16 << 5 | 8, 2},
        // 4 bits each: a 128 -> 8, r 15, g 8, b 64 -> 4
        {D3DFMT_A4R4G4B4, 0x80FF8040, 0x8F84, 2},
        {D3DFMT_A8, 0x80FF8040, 0x80, 1},
        // luminance 0.2125 r + 0.7154 g + 0.0721 b
        {D3DFMT_L8, 0xFF0000FF, 18, 1},
    };
    for (const Case& c : cases) {
        // A 4x2 surface in the default pool; ColorFill with a null rectangle covers all of it.
        IDirect3DSurface9* s = Offscreen(4, 2, c.format);
        ASSERT_NE(nullptr, s);
        ASSERT_EQ(D3D_OK, m_Device->ColorFill(s, nullptr, c.color)) << c.format;
        D3DLOCKED_RECT locked;
        // The last pixel, (3, 1), is read so that the check relies on the fill reaching the second
        // row.
        RECT one{3, 1, 4, 2};
        ASSERT_EQ(D3D_OK, s->LockRect(&locked, &one, D3DLOCK_READONLY));
        uint32_t bits = 0;
        // Only the format's bytes are copied into a zeroed word, so 1- and 2-byte pixels compare
        // against small values.
        std::memcpy(&bits, locked.pBits, c.bytes);
        EXPECT_EQ(c.bits, bits) << "format " << c.format;
        // Pitch may be padded but never shorter than a 4-pixel row.
        EXPECT_GE(locked.Pitch, (INT)(4 * c.bytes));
        s->UnlockRect();
        s->Release();
    }
}

TEST_F(SurfaceTest, LockRectRefusesRectanglesOutsideAndSurfacesThatCannotBeLocked) {
    IDirect3DSurface9* plain = Offscreen(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM);
    D3DLOCKED_RECT locked;
    // The refused rectangles, in order: a negative left edge, a right edge past the width of 8,
    // zero width, and left greater than right.
    const RECT bad[] = {{-1, 0, 4, 4}, {0, 0, 9, 4}, {4, 4, 4, 6}, {5, 0, 3, 2}};
    for (const RECT& r : bad) EXPECT_EQ(D3DERR_INVALIDCALL, plain->LockRect(&locked, &r, 0));
    EXPECT_EQ(D3DERR_INVALIDCALL, plain->LockRect(nullptr, nullptr, 0));
    plain->Release();

    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(D3D_OK, m_Device->CreateDepthStencilSurface(8, 8, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, FALSE, &depth,
                                                          nullptr));
    // Depth-stencil and non-lockable render-target surfaces refuse any lock.
    EXPECT_EQ(D3DERR_INVALIDCALL, depth->LockRect(&locked, nullptr, 0));
    depth->Release();

    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(D3D_OK,
              m_Device->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr));
    EXPECT_EQ(D3DERR_INVALIDCALL, target->LockRect(&locked, nullptr, 0));
    target->Release();
}

TEST_F(SurfaceTest, TextureLevelsAreSurfacesOfTheirTexture) {
    IDirect3DTexture9* texture = nullptr;
    // A level count of 0 asks for the full chain: 16x8, 8x4, 4x2, 2x1 and 1x1, which is five
    // levels, so index 5 below is out of range.
    ASSERT_EQ(D3D_OK, m_Device->CreateTexture(16, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr));
    IDirect3DSurface9* level1 = nullptr;
    ASSERT_EQ(D3D_OK, texture->GetSurfaceLevel(1, &level1));
    D3DSURFACE_DESC desc, levelDesc;
    ASSERT_EQ(D3D_OK, level1->GetDesc(&desc));
    ASSERT_EQ(D3D_OK, texture->GetLevelDesc(1, &levelDesc));
    EXPECT_EQ(8u, desc.Width);
    EXPECT_EQ(4u, desc.Height);
    // The surface's own description and the texture's level description must match byte for byte.
    EXPECT_EQ(0, std::memcmp(&desc, &levelDesc, sizeof desc));

    IDirect3DTexture9* container = nullptr;
    // GetContainer returns the texture with an added reference, which is released at once.
    ASSERT_EQ(D3D_OK, level1->GetContainer(ComInterfaceId<IDirect3DTexture9>::value, (void**)&container));
    EXPECT_EQ(texture, container);
    container->Release();

    // What the surface's lock writes is the texture's level.
    D3DLOCKED_RECT locked;
    ASSERT_EQ(D3D_OK, level1->LockRect(&locked, nullptr, 0));
    // Index 5 falls in the first row of the 8-pixel-wide level; the texture's read-only lock of
    // level 1 must see the same word.
    static_cast<uint32_t*>(locked.pBits)[5] = 0xCAFEBABE;
    ASSERT_EQ(D3D_OK, level1->UnlockRect());
    ASSERT_EQ(D3D_OK, texture->LockRect(1, &locked, nullptr, D3DLOCK_READONLY));
    EXPECT_EQ(0xCAFEBABEu, static_cast<uint32_t*>(locked.pBits)[5]);
    texture->UnlockRect(1);

    IDirect3DSurface9* none = nullptr;
    EXPECT_EQ(D3DERR_INVALIDCALL, texture->GetSurfaceLevel(5, &none));
    // The surface keeps its texture alive.
    texture->Release();
    EXPECT_EQ(D3D_OK, level1->GetDesc(&desc));
    level1->Release();
}

TEST_F(SurfaceTest, StandAloneSurfacesNameTheDeviceAsTheirContainer) {
    IDirect3DSurface9* s = Offscreen(4, 4, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM);
    IDirect3DDevice9* device = nullptr;
    // A stand-alone surface reports the device that made it, with an added reference; asking it
    // for a texture container gives E_NOINTERFACE.
    ASSERT_EQ(D3D_OK, s->GetContainer(ComInterfaceId<IDirect3DDevice9>::value, (void**)&device));
    EXPECT_EQ(m_Device, device);
    device->Release();
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(E_NOINTERFACE, s->GetContainer(ComInterfaceId<IDirect3DTexture9>::value, (void**)&texture));
    s->Release();
}

}  // namespace
