// IDirect3DTexture9: creation, levels, locking, reference counts with binding.
#include <gtest/gtest.h>
#include <testing/failpoints.h>

#include "device_fixture.h"

namespace {

// Exercises textures made through the fixture's device `m_Device`: mip chain sizes, creation
// failures, locking of levels and rectangles, and reference counts while bound. Each test creates
// its textures itself and releases them, expecting a count of 0 when the last reference goes. The
// binding test releases the device itself and then calls `MakeDevice` again, so later fixture code
// finds a device.
class TextureTest : public DeviceTest {};

TEST_F(TextureTest, FullMipChainAndLevelDescriptions) {
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(D3D_OK, m_Device->CreateTexture(256, 32, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr));
    EXPECT_EQ(9u, t->GetLevelCount());  // 256 x 32 down to 1 x 1
    // Each level halves both sides and stops at 1: level 5 is 256 >> 5 = 8 by 32 >> 5 = 1, and
    // level 8 is 1 x 1.
    struct Level {
        UINT level, w, h;
    } levels[] = {{0, 256, 32}, {1, 128, 16}, {5, 8, 1}, {8, 1, 1}};
    for (const Level& l : levels) {
        D3DSURFACE_DESC desc{};
        ASSERT_EQ(D3D_OK, t->GetLevelDesc(l.level, &desc));
        EXPECT_EQ(l.w, desc.Width) << "level " << l.level;
        EXPECT_EQ(l.h, desc.Height) << "level " << l.level;
        EXPECT_EQ(D3DFMT_A8R8G8B8, desc.Format);
        EXPECT_EQ(D3DPOOL_MANAGED, desc.Pool);
        EXPECT_EQ(D3DRTYPE_SURFACE, desc.Type);
    }
    D3DSURFACE_DESC desc;
    // Nine levels means indices 0 to 8, so 9 is one past the last.
    EXPECT_EQ(D3DERR_INVALIDCALL, t->GetLevelDesc(9, &desc));
    EXPECT_EQ(0u, t->Release());
}

TEST_F(TextureTest, CreationRefusesWhatCannotBeSampled) {
    struct Case {
        UINT w, h, levels;
        DWORD usage;
        D3DFORMAT format;
    } bad[] = {
        {0, 16, 1, 0, D3DFMT_A8R8G8B8},       {16, 0, 1, 0, D3DFMT_A8R8G8B8},
        {16, 16, 6, 0, D3DFMT_A8R8G8B8},      {16, 16, 1, 0, D3DFMT_R5G6B5},
        {16, 16, 1, 0, D3DFMT_D24S8},         {16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8},
        {16384, 16, 1, 0, D3DFMT_A8R8G8B8},
    };
    for (const Case& c : bad) {
        // A non-null starting value shows that a refused creation writes nullptr rather than
        // leaving the pointer alone.
        IDirect3DTexture9* t = reinterpret_cast<IDirect3DTexture9*>(0x1);
        EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->CreateTexture(c.w, c.h, c.levels, c.usage, c.format, D3DPOOL_MANAGED,
                                                              &t, nullptr))
            << c.w << "x" << c.h << " levels " << c.levels << " format " << c.format;
        EXPECT_EQ(nullptr, t);
    }
    // The armed failpoint makes the following creation return E_OUTOFMEMORY; valid arguments show
    // the code comes from the failpoint, and `t` must still be cleared.
    testing_api::ArmFailPoint("CreateTexture", E_OUTOFMEMORY, 1);
    IDirect3DTexture9* t = nullptr;
    EXPECT_EQ(E_OUTOFMEMORY, m_Device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr));
    EXPECT_EQ(nullptr, t);
}

TEST_F(TextureTest, LockingWholeLevelsAndRectangles) {
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(D3D_OK, m_Device->CreateTexture(16, 8, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr));
    D3DLOCKED_RECT whole{};
    ASSERT_EQ(D3D_OK, t->LockRect(0, &whole, nullptr, 0));
    // 16 texels of 4 bytes each per row.
    EXPECT_EQ(64, whole.Pitch);
    EXPECT_EQ(D3DERR_INVALIDCALL, t->LockRect(0, &whole, nullptr, 0));  // already locked
    // Texel (5, 3): row 3 at 16 texels per row, plus column 5.
    static_cast<uint32_t*>(whole.pBits)[3 * 16 + 5] = 0x12345678;
    ASSERT_EQ(D3D_OK, t->UnlockRect(0));
    EXPECT_EQ(D3DERR_INVALIDCALL, t->UnlockRect(0));

    // Left 5 and top 3, so the rectangle starts on the texel written above.
    RECT r{5, 3, 7, 4};
    D3DLOCKED_RECT part{};
    ASSERT_EQ(D3D_OK, t->LockRect(0, &part, &r, D3DLOCK_READONLY));
    EXPECT_EQ(0x12345678u, *static_cast<uint32_t*>(part.pBits));  // the rectangle's top-left texel
    t->UnlockRect(0);

    // Right past the width of 16, an empty width, a negative left, and a bottom past the height of
    // 8.
    RECT outside[] = {{0, 0, 17, 1}, {2, 2, 2, 3}, {-1, 0, 1, 1}, {0, 0, 1, 9}};
    for (const RECT& o : outside) EXPECT_EQ(D3DERR_INVALIDCALL, t->LockRect(0, &part, &o, 0));
    D3DLOCKED_RECT small{};
    ASSERT_EQ(D3D_OK, t->LockRect(1, &small, nullptr, 0));
    // Level 1 is 8 x 4: 8 texels of 4 bytes.
    EXPECT_EQ(32, small.Pitch);
    t->UnlockRect(1);
    // Only levels 0 and 1 were made.
    EXPECT_EQ(D3DERR_INVALIDCALL, t->LockRect(2, &small, nullptr, 0));
    EXPECT_EQ(0u, t->Release());
}

// The device holds a reference on what is bound and gives it back when unbound;
// GetTexture hands out a reference of its own.
TEST_F(TextureTest, BindingCountsReferences) {
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(D3D_OK, m_Device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr));
    ASSERT_EQ(D3D_OK, m_Device->SetTexture(0, t));
    // 1 from creation plus 1 held by the device makes 2, and AddRef brings it to 3.
    EXPECT_EQ(3u, t->AddRef());
    EXPECT_EQ(2u, t->Release());
    IDirect3DBaseTexture9* bound = nullptr;
    ASSERT_EQ(D3D_OK, m_Device->GetTexture(0, &bound));
    EXPECT_EQ(static_cast<IDirect3DBaseTexture9*>(t), bound);
    // GetTexture added one (3); releasing it leaves 2.
    EXPECT_EQ(2u, bound->Release());
    ASSERT_EQ(D3D_OK, m_Device->SetTexture(0, nullptr));
    EXPECT_EQ(2u, t->AddRef());
    EXPECT_EQ(1u, t->Release());
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->SetTexture(8, t));
    // Bound when the device goes: the device's reference is given back.
    ASSERT_EQ(D3D_OK, m_Device->SetTexture(1, t));
    // Releasing the device also gives back its reference on stage 1, leaving `t` with one.
    EXPECT_EQ(0u, m_Device->Release());
    m_Device = nullptr;
    EXPECT_EQ(0u, t->Release());
    MakeDevice(64, 64);
}

}  // namespace
