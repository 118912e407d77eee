// Render targets: drawing into textures and surfaces then reading or sampling them, the
// copies between surfaces (GetRenderTargetData, StretchRect, ColorFill, UpdateSurface,
// UpdateTexture, GetFrontBufferData), and the pool rules of Reset.
#include <gtest/gtest.h>
#include <testing/device.h>

#include <cstdlib>

#include "device_fixture.h"

namespace {

// Fixture for the render-target tests: helpers that make render targets and plain surfaces, copy a
// 32-bit surface to and from a row-major vector through LockRect, and set point sampling. The
// tests mix these with DeviceTest's m_Device, DrawQuad, Pixel and MakeTexture.
class RenderTargetTest : public DeviceTest {
protected:
    // Single-sampled, non-lockable render target; a failed create is only an EXPECT, so the test
    // goes on with a null pointer and fails at its first use.
    IDirect3DSurface9* Target(UINT w, UINT h, D3DFORMAT format = D3DFMT_A8R8G8B8) {
        IDirect3DSurface9* s = nullptr;
        EXPECT_EQ(D3D_OK, m_Device->CreateRenderTarget(w, h, format, D3DMULTISAMPLE_NONE, 0, FALSE, &s, nullptr));
        return s;
    }
    // Offscreen plain surface in the given pool. The pool decides which copies accept it: below,
    // SYSTEMMEM surfaces are GetRenderTargetData and GetFrontBufferData destinations, and DEFAULT
    // ones are what ColorFill and StretchRect take.
    IDirect3DSurface9* Plain(UINT w, UINT h, D3DPOOL pool, D3DFORMAT format = D3DFMT_A8R8G8B8) {
        IDirect3DSurface9* s = nullptr;
        EXPECT_EQ(D3D_OK, m_Device->CreateOffscreenPlainSurface(w, h, format, pool, &s, nullptr));
        return s;
    }
    // The pixels of a lockable surface (32-bit formats).
    static std::vector<uint32_t> Read(IDirect3DSurface9* s) {
        // The description gives Width and Height, so the loops cover the whole surface.
        D3DSURFACE_DESC d;
        s->GetDesc(&d);
        std::vector<uint32_t> out;
        D3DLOCKED_RECT locked;
        EXPECT_EQ(D3D_OK, s->LockRect(&locked, nullptr, D3DLOCK_READONLY));
        // With no bits from the lock, an empty vector comes back, so a size check such as the one
        // for 128 pixels fails rather than indexing.
        if (!locked.pBits) return out;
        // Each row starts at y * Pitch bytes, not y * Width * 4, because the lock may pad rows;
        // the result is row-major, so pixel (x, y) is out[y * Width + x].
        for (UINT y = 0; y < d.Height; ++y)
            for (UINT x = 0; x < d.Width; ++x)
                out.push_back(reinterpret_cast<const uint32_t*>(static_cast<const char*>(locked.pBits) +
                                                                y * locked.Pitch)[x]);
        s->UnlockRect();
        return out;
    }
    // Writes pixels back in the same row-major, pitch-aware layout that Read produces; pixels
    // needs at least Width * Height entries, and a failed lock returns from this helper only.
    static void Write(IDirect3DSurface9* s, const std::vector<uint32_t>& pixels) {
        D3DSURFACE_DESC d;
        s->GetDesc(&d);
        D3DLOCKED_RECT locked;
        ASSERT_EQ(D3D_OK, s->LockRect(&locked, nullptr, 0));
        for (UINT y = 0; y < d.Height; ++y)
            for (UINT x = 0; x < d.Width; ++x)
                reinterpret_cast<uint32_t*>(static_cast<char*>(locked.pBits) + y * locked.Pitch)[x] =
                    pixels[y * d.Width + x];
        s->UnlockRect();
    }
    // Point for both filters, so a 1:1 draw copies texels exactly instead of mixing neighbours.
    void SamplePoint() {
        m_Device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        m_Device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    }
};

// A scene drawn into a render-target texture, then that texture drawn 1:1 on the back
// buffer: the back buffer shows the scene; on one thread and on two, where the draws
// into the texture are queued and must be drawn before the draw that samples it.
class RenderToTextureTest : public RenderTargetTest, public ::testing::WithParamInterface<int> {
protected:
    // The raster thread count is set before the device is made; the 256 x 256 device matches the
    // texture, so the final quad maps one texel to one pixel.
    void SetUp() override {
        testing_api::SetRasterThreads(GetParam());
        RenderTargetTest::SetUp();
        MakeDevice(256, 256);
    }
    // The thread count is put back to 0 after the device is torn down, so later suites do not
    // inherit 1 or 2.
    void TearDown() override {
        RenderTargetTest::TearDown();
        testing_api::SetRasterThreads(0);
    }
};

TEST_P(RenderToTextureTest, SceneDrawnIntoATextureThenSampledOnAQuad) {
    IDirect3DTexture9* texture = nullptr;
    // One level, default pool, usable as a render target; X8 format, so the expected colours carry
    // a full alpha.
    ASSERT_EQ(D3D_OK, m_Device->CreateTexture(256, 256, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                              &texture, nullptr));
    IDirect3DSurface9* level = nullptr, *back = nullptr;
    ASSERT_EQ(D3D_OK, texture->GetSurfaceLevel(0, &level));
    ASSERT_EQ(D3D_OK, m_Device->GetRenderTarget(0, &back));
    // Two frames with different colours: the second frame's checks fail if any of the first scene
    // is still in the texture.
    for (int frame = 0; frame < 2; ++frame) {
        // Each frame the texture gets another scene: the second must not show the first.
        const D3DCOLOR left = frame ? 0xFF0000FF : 0xFF00FF00, right = frame ? 0xFFFFFF00 : 0xFFFF0000;
        ASSERT_EQ(D3D_OK, m_Device->BeginScene());
        // The target changes inside the scene; the clear fills the texture with the right colour,
        // and only the quad replaces part of it.
        ASSERT_EQ(D3D_OK, m_Device->SetRenderTarget(0, level));
        ASSERT_EQ(D3D_OK, m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, right, 1.0f, 0));
        // Unbound while drawing into the texture, so the quad takes only its diffuse colour and
        // the texture is never both source and target.
        m_Device->SetTexture(0, nullptr);
        // Integer edges 0..128: pixel centres 0.5..127.5 fall inside, so columns 0..127 are left
        // and 128 onwards right.
        DrawQuad(0, 0, 128, 256, 0, 0, 1, 1, left);
        ASSERT_EQ(D3D_OK, m_Device->SetRenderTarget(0, back));
        ASSERT_EQ(D3D_OK, m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0));
        m_Device->SetTexture(0, texture);
        SamplePoint();
        // Edges at -0.5 and 255.5 with coordinates 0..1 put texel i on pixel i; with two threads
        // the queued draws into the texture must land before this one samples it.
        DrawQuad(-0.5f, -0.5f, 255.5f, 255.5f, 0, 0, 1, 1);
        m_Device->SetTexture(0, nullptr);
        ASSERT_EQ(D3D_OK, m_Device->EndScene());
        // Columns 10 and 127 lie in the left part, 128 and 255 in the right, testing both sides of
        // the boundary at x = 128.
        EXPECT_EQ(left | 0xFF000000, Pixel(10, 10)) << frame;
        EXPECT_EQ(left | 0xFF000000, Pixel(127, 200)) << frame;
        EXPECT_EQ(right, Pixel(128, 5)) << frame;
        EXPECT_EQ(right, Pixel(255, 255)) << frame;
    }
    // Each Get call added a reference, so all three are released.
    back->Release();
    level->Release();
    texture->Release();
}

// Runs the render-to-texture test with one raster thread and with two.
INSTANTIATE_TEST_SUITE_P(Threads, RenderToTextureTest, ::testing::Values(1, 2));

TEST_F(RenderTargetTest, SetRenderTargetResetsTheViewportAndScissorToTheTarget) {
    IDirect3DSurface9* small = Target(20, 10);
    // A viewport set first must be replaced by SetRenderTarget with the full 20 x 10 rectangle of
    // the new target.
    D3DVIEWPORT9 vp{2, 2, 30, 30, 0.0f, 1.0f};
    ASSERT_EQ(D3D_OK, m_Device->SetViewport(&vp));
    ASSERT_EQ(D3D_OK, m_Device->SetRenderTarget(0, small));
    ASSERT_EQ(D3D_OK, m_Device->GetViewport(&vp));
    EXPECT_EQ(0u, vp.X);
    EXPECT_EQ(0u, vp.Y);
    EXPECT_EQ(20u, vp.Width);
    EXPECT_EQ(10u, vp.Height);
    RECT scissor;
    ASSERT_EQ(D3D_OK, m_Device->GetScissorRect(&scissor));
    EXPECT_EQ(20, scissor.right);
    EXPECT_EQ(10, scissor.bottom);
    // A viewport beyond the new target is refused.
    D3DVIEWPORT9 wide{0, 0, 21, 10, 0.0f, 1.0f};
    // Width 21 is one past the 20-pixel target.
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->SetViewport(&wide));

    IDirect3DSurface9* got = nullptr;
    ASSERT_EQ(D3D_OK, m_Device->GetRenderTarget(0, &got));
    EXPECT_EQ(small, got);
    // GetRenderTarget added a reference, released here after the comparison.
    got->Release();
    small->Release();  // still bound: the device holds it
    // The Clear still succeeds after the test's last Release, so the device keeps its own
    // reference to the bound target.
    ASSERT_EQ(D3D_OK, m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0));
}

TEST_F(RenderTargetTest, BindingRefusalsReturnTheirDocumentedCodes) {
    IDirect3DSurface9* target = Target(8, 8);
    IDirect3DSurface9* plain = Plain(8, 8, D3DPOOL_DEFAULT);
    IDirect3DSurface9* out = nullptr;
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->SetRenderTarget(1, target));      // one target at a time
    // Slot 0 can never be left empty.
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->SetRenderTarget(0, nullptr));     // never none
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->SetRenderTarget(0, plain));       // not a render target
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->SetDepthStencilSurface(target));  // not a depth surface
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->GetRenderTarget(1, &out));

    // Removing the depth surface is allowed; afterwards depth operations have nothing to work on.
    ASSERT_EQ(D3D_OK, m_Device->SetDepthStencilSurface(nullptr));
    // A non-null sentinel, so the next check proves GetDepthStencilSurface wrote null on NOTFOUND.
    out = reinterpret_cast<IDirect3DSurface9*>(1);
    EXPECT_EQ(D3DERR_NOTFOUND, m_Device->GetDepthStencilSurface(&out));
    EXPECT_EQ(nullptr, out);
    // A depth clear with no depth surface bound is refused.
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0));
    plain->Release();
    target->Release();
}

// A depth surface smaller than the render target: draws and depth clears are refused.
TEST_F(RenderTargetTest, TargetLargerThanTheDepthSurfaceIsRefused) {
    IDirect3DSurface9* depth = nullptr;
    // 32 x 64 depth: narrower than the back buffer still bound as target, so the draw and depth
    // clear are refused.
    ASSERT_EQ(D3D_OK, m_Device->CreateDepthStencilSurface(32, 64, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, FALSE, &depth,
                                                          nullptr));
    ASSERT_EQ(D3D_OK, m_Device->SetDepthStencilSurface(depth));
    ASSERT_EQ(D3D_OK, m_Device->BeginScene());
    SpriteVertex quad[4] = {{0, 0, 0, 1, 0xFFFFFFFF, 0, 0, 0},
                            {8, 0, 0, 1, 0xFFFFFFFF, 0, 0, 0},
                            {8, 8, 0, 1, 0xFFFFFFFF, 0, 0, 0},
                            {0, 8, 0, 1, 0xFFFFFFFF, 0, 0, 0}};
    m_Device->SetFVF(kSpriteFvf);
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof quad[0]));
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0));
    // A target that fits the depth surface draws with it.
    IDirect3DSurface9* target = Target(32, 32);
    ASSERT_EQ(D3D_OK, m_Device->SetRenderTarget(0, target));
    EXPECT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof quad[0]));
    ASSERT_EQ(D3D_OK, m_Device->EndScene());
    target->Release();
    depth->Release();
}

TEST_F(RenderTargetTest, GetRenderTargetDataCopiesTheTargetIntoSystemMemory) {
    IDirect3DSurface9* target = Target(16, 8);
    ASSERT_EQ(D3D_OK, m_Device->SetRenderTarget(0, target));
    // Alpha 0x80 survives because the target is A8R8G8B8 and this is a clear, not a blend.
    ASSERT_EQ(D3D_OK, m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80102030, 1.0f, 0));
    // D3DRECT right and bottom are exclusive: {4, 2, 6, 3} covers only (4,2) and (5,2), so (5,3)
    // keeps the first colour.
    D3DRECT r{4, 2, 6, 3};
    ASSERT_EQ(D3D_OK, m_Device->Clear(1, &r, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0));
    ASSERT_EQ(D3D_OK, m_Device->BeginScene());
    // Integer edges 10..12 by 4..6 cover centres 10..11 by 4..5; (12,6) stays the background.
    DrawQuad(10, 4, 12, 6, 0, 0, 1, 1, 0xFF00FF00);
    ASSERT_EQ(D3D_OK, m_Device->EndScene());

    IDirect3DSurface9* copy = Plain(16, 8, D3DPOOL_SYSTEMMEM);
    ASSERT_EQ(D3D_OK, m_Device->GetRenderTargetData(target, copy));
    std::vector<uint32_t> pixels = Read(copy);
    // 16 * 8 = 128 pixels.
    ASSERT_EQ(128u, pixels.size());
    EXPECT_EQ(0x80102030u, pixels[0]);
    EXPECT_EQ(0xFFFFFFFFu, pixels[2 * 16 + 4]);
    EXPECT_EQ(0xFFFFFFFFu, pixels[2 * 16 + 5]);
    EXPECT_EQ(0x80102030u, pixels[3 * 16 + 5]);
    EXPECT_EQ(0xFF00FF00u, pixels[4 * 16 + 10]);
    EXPECT_EQ(0xFF00FF00u, pixels[5 * 16 + 11]);
    EXPECT_EQ(0x80102030u, pixels[6 * 16 + 12]);

    // Each surface breaks one rule of the copy: same size, system-memory pool, same format; the
    // last call fails because copy is not a render target.
    IDirect3DSurface9* wrongSize = Plain(8, 8, D3DPOOL_SYSTEMMEM);
    IDirect3DSurface9* wrongPool = Plain(16, 8, D3DPOOL_DEFAULT);
    IDirect3DSurface9* wrongFormat = Plain(16, 8, D3DPOOL_SYSTEMMEM, D3DFMT_X8R8G8B8);
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->GetRenderTargetData(target, wrongSize));
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->GetRenderTargetData(target, wrongPool));
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->GetRenderTargetData(target, wrongFormat));
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->GetRenderTargetData(copy, copy));  // not a render target
    for (IDirect3DSurface9* s : {wrongSize, wrongPool, wrongFormat, copy, target}) s->Release();
}

// StretchRect between sizes: point repeats texels, linear weighs the two nearest texel
// centres (clamped at the rectangle's edges).
TEST_F(RenderTargetTest, StretchRectScalesWithPointAndLinearFilters) {
    IDirect3DSurface9* source = Plain(2, 2, D3DPOOL_DEFAULT);
    // Left column black, right column white via RECT {1, 0, 2, 2}.
    ASSERT_EQ(D3D_OK, m_Device->ColorFill(source, nullptr, 0xFF000000));
    RECT right{1, 0, 2, 2};
    ASSERT_EQ(D3D_OK, m_Device->ColorFill(source, &right, 0xFFFFFFFF));
    IDirect3DSurface9* target = Target(4, 2);

    // 2 to 4 across, 2 to 2 down: point repeats each source column twice.
    ASSERT_EQ(D3D_OK, m_Device->StretchRect(source, nullptr, target, nullptr, D3DTEXF_POINT));
    IDirect3DSurface9* copy = Plain(4, 2, D3DPOOL_SYSTEMMEM);
    ASSERT_EQ(D3D_OK, m_Device->GetRenderTargetData(target, copy));
    std::vector<uint32_t> point = Read(copy);
    const uint32_t pointRow[4] = {0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(pointRow[x], point[x]) << x;

    ASSERT_EQ(D3D_OK, m_Device->StretchRect(source, nullptr, target, nullptr, D3DTEXF_LINEAR));
    ASSERT_EQ(D3D_OK, m_Device->GetRenderTargetData(target, copy));
    std::vector<uint32_t> linear = Read(copy);
    // Destination centres fall at source 0.25, 0.75, 1.25, 1.75: weights 0, 1/4, 3/4, 1 of white.
    const int expected[4] = {0, 64, 191, 255};
    // Tolerance 1 absorbs rounding, e.g. 0.25 * 255 = 63.75 against 64.
    for (int x = 0; x < 4; ++x) {
        EXPECT_NEAR(expected[x], (int)(linear[x] & 0xFF), 1) << x;
        EXPECT_EQ(linear[x], linear[4 + x]) << "rows alike";
    }

    // A part of the source onto a part of the target, shrunk.
    IDirect3DSurface9* big = Target(8, 8);
    // All blue; the 2 x 2 corner is shrunk into the single pixel (2,1) of target, so (1,1) keeps
    // the linear result.
    ASSERT_EQ(D3D_OK, m_Device->ColorFill(big, nullptr, 0xFF0000FF));
    RECT from{0, 0, 2, 2}, to{2, 1, 3, 2};
    ASSERT_EQ(D3D_OK, m_Device->StretchRect(big, &from, target, &to, D3DTEXF_POINT));
    ASSERT_EQ(D3D_OK, m_Device->GetRenderTargetData(target, copy));
    EXPECT_EQ(0xFF0000FFu, Read(copy)[1 * 4 + 2]);
    EXPECT_NE(0xFF0000FFu, Read(copy)[1 * 4 + 1]);
    for (IDirect3DSurface9* s : {big, copy, target, source}) s->Release();
}

TEST_F(RenderTargetTest, StretchRectConvertsBetweenColourFormats) {
    // Source red is the 5-bit maximum, which must widen to 0xFF in the X8R8G8B8 target, read with
    // alpha 0xFF.
    IDirect3DSurface9* source = Plain(2, 2, D3DPOOL_DEFAULT, D3DFMT_R5G6B5);
    ASSERT_EQ(D3D_OK, m_Device->ColorFill(source, nullptr, 0xFFFF0000));
    IDirect3DSurface9* target = Target(2, 2, D3DFMT_X8R8G8B8);
    ASSERT_EQ(D3D_OK, m_Device->StretchRect(source, nullptr, target, nullptr, D3DTEXF_NONE));
    // Same format as the target, which GetRenderTargetData requires; index 3 is pixel (1,1).
    IDirect3DSurface9* copy = Plain(2, 2, D3DPOOL_SYSTEMMEM, D3DFMT_X8R8G8B8);
    ASSERT_EQ(D3D_OK, m_Device->GetRenderTargetData(target, copy));
    EXPECT_EQ(0xFFFF0000u, Read(copy)[3]);
    for (IDirect3DSurface9* s : {copy, target, source}) s->Release();
}

TEST_F(RenderTargetTest, StretchRectRefusalsReturnInvalidCall) {
    IDirect3DSurface9* target = Target(8, 8);
    IDirect3DSurface9* target2 = Target(8, 8);
    IDirect3DSurface9* system = Plain(8, 8, D3DPOOL_SYSTEMMEM);
    IDirect3DSurface9* plain = Plain(8, 8, D3DPOOL_DEFAULT);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3D_OK, m_Device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr));
    IDirect3DSurface9* level = nullptr;
    // Top level of a default-pool texture made without D3DUSAGE_RENDERTARGET.
    texture->GetSurfaceLevel(0, &level);
    IDirect3DSurface9* depth = nullptr;
    m_Device->GetDepthStencilSurface(&depth);
    // overlap shares columns 2..3 with left; outside reaches x = 9 on an 8-wide surface; half into
    // a whole 8 x 8 plain surface is a 4 x 4 to 8 x 8 stretch.
    RECT left{0, 0, 4, 8}, overlap{2, 0, 6, 8}, half{0, 0, 4, 4}, outside{0, 0, 9, 8};
    struct Case {
        const char* what;
        HRESULT got;
    };
    // Every call runs while the array is built, in order, before any result is checked; each
    // carries a label for the failure message.
    const Case cases[] = {
        {"source in system memory", m_Device->StretchRect(system, nullptr, target, nullptr, D3DTEXF_NONE)},
        {"into a texture that is not a render target", m_Device->StretchRect(target, nullptr, level, nullptr, D3DTEXF_NONE)},
        {"stretched into an offscreen plain surface", m_Device->StretchRect(plain, &half, plain, nullptr, D3DTEXF_NONE)},
        {"from a render target into an offscreen plain surface", m_Device->StretchRect(target, nullptr, plain, nullptr, D3DTEXF_NONE)},
        {"overlapping rectangles of one surface", m_Device->StretchRect(target, &left, target, &overlap, D3DTEXF_NONE)},
        {"a rectangle outside the source", m_Device->StretchRect(target, &outside, target2, nullptr, D3DTEXF_NONE)},
        {"an anisotropic filter", m_Device->StretchRect(target, nullptr, target2, nullptr, D3DTEXF_ANISOTROPIC)},
        {"depth surfaces", m_Device->StretchRect(depth, nullptr, depth, nullptr, D3DTEXF_NONE)},
        {"null surfaces", m_Device->StretchRect(nullptr, nullptr, target, nullptr, D3DTEXF_NONE)},
    };
    for (const Case& c : cases) EXPECT_EQ(D3DERR_INVALIDCALL, c.got) << c.what;
    // Plain to plain and non-overlapping parts of one surface are allowed.
    RECT rightHalf{4, 0, 8, 8};
    // Columns 0..3 and 4..7 of one surface do not overlap, so the copy is accepted.
    EXPECT_EQ(D3D_OK, m_Device->StretchRect(target, &left, target, &rightHalf, D3DTEXF_NONE));
    // depth and level were obtained through Get calls, which added references.
    for (IUnknown* u : std::initializer_list<IUnknown*>{depth, level, texture, plain, system, target2, target}) u->Release();
}

TEST_F(RenderTargetTest, ColorFillFillsRectanglesOfDefaultPoolSurfacesOnly) {
    IDirect3DSurface9* target = Target(4, 4);
    ASSERT_EQ(D3D_OK, m_Device->ColorFill(target, nullptr, 0xFF112233));
    RECT r{1, 1, 3, 2};
    // {1, 1, 3, 2} covers only (1,1) and (2,1); (3,1) and (1,2) keep the first fill.
    ASSERT_EQ(D3D_OK, m_Device->ColorFill(target, &r, 0xFF445566));
    IDirect3DSurface9* copy = Plain(4, 4, D3DPOOL_SYSTEMMEM);
    ASSERT_EQ(D3D_OK, m_Device->GetRenderTargetData(target, copy));
    std::vector<uint32_t> px = Read(copy);
    EXPECT_EQ(0xFF112233u, px[0]);
    EXPECT_EQ(0xFF445566u, px[1 * 4 + 1]);
    EXPECT_EQ(0xFF445566u, px[1 * 4 + 2]);
    EXPECT_EQ(0xFF112233u, px[1 * 4 + 3]);
    EXPECT_EQ(0xFF112233u, px[2 * 4 + 1]);
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->ColorFill(copy, nullptr, 0));  // system memory
    // right = 5 is past the 4-pixel width.
    RECT outside{2, 2, 5, 3};
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->ColorFill(target, &outside, 0));
    IDirect3DSurface9* depth = nullptr;
    m_Device->GetDepthStencilSurface(&depth);
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->ColorFill(depth, nullptr, 0));
    for (IDirect3DSurface9* s : {depth, copy, target}) s->Release();
}

// UpdateSurface and UpdateTexture move system-memory pixels into the default pool, where
// they are then drawn from.
TEST_F(RenderTargetTest, UpdateSurfaceAndUpdateTextureFillDefaultPoolTextures) {
    // Managed texture with red x * 60 and blue y * 60.
    IDirect3DTexture9* system = MakeTexture(4, 4, [](UINT x, UINT y) { return 0xFF000000u | (x * 60) << 16 | y * 60; });
    IDirect3DTexture9* staging = nullptr;
    ASSERT_EQ(D3D_OK, m_Device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &staging, nullptr));
    IDirect3DTexture9* gpu = nullptr;
    ASSERT_EQ(D3D_OK, m_Device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &gpu, nullptr));
    // Managed textures are not what UpdateTexture copies from.
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->UpdateTexture(system, gpu));

    IDirect3DSurface9* from = nullptr, *to = nullptr;
    staging->GetSurfaceLevel(0, &from);
    gpu->GetSurfaceLevel(0, &to);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(D3D_OK, from->LockRect(&locked, nullptr, 0));
    // Texel values 0..15 in buffer order, so the low byte of a pixel shows which staging texel it
    // came from.
    for (int i = 0; i < 16; ++i) static_cast<uint32_t*>(locked.pBits)[i] = 0xFF000000u | (uint32_t)i;
    from->UnlockRect();
    RECT part{1, 1, 3, 2};
    POINT at{0, 3};
    // part is texels (1,1) and (2,1), values 5 and 6, placed at (0,3) and (1,3).
    ASSERT_EQ(D3D_OK, m_Device->UpdateSurface(from, &part, to, &at));
    POINT beyond{3, 3};
    // At x = 3 the second texel would land at x = 4, outside the 4-wide destination.
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->UpdateSurface(from, &part, to, &beyond));
    // Default pool to system memory is the wrong direction.
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->UpdateSurface(to, nullptr, from, nullptr));  // pools reversed

    // Draw the default-pool texture 1:1: row 3 starts with texels 5 and 6 of the staging one.
    ASSERT_EQ(D3D_OK, m_Device->BeginScene());
    m_Device->SetTexture(0, gpu);
    SamplePoint();
    DrawQuad(-0.5f, -0.5f, 3.5f, 3.5f, 0, 0, 1, 1);
    ASSERT_EQ(D3D_OK, m_Device->EndScene());
    EXPECT_EQ(0xFF000005u, Pixel(0, 3));
    EXPECT_EQ(0xFF000006u, Pixel(1, 3));

    // The whole staging level replaces the texture, overwriting the UpdateSurface result: (3,3)
    // becomes texel 15 and (1,0) texel 1.
    ASSERT_EQ(D3D_OK, m_Device->UpdateTexture(staging, gpu));
    ASSERT_EQ(D3D_OK, m_Device->BeginScene());
    DrawQuad(-0.5f, -0.5f, 3.5f, 3.5f, 0, 0, 1, 1);
    ASSERT_EQ(D3D_OK, m_Device->EndScene());
    EXPECT_EQ(0xFF00000Fu, Pixel(3, 3));
    EXPECT_EQ(0xFF000001u, Pixel(1, 0));
    m_Device->SetTexture(0, nullptr);
    for (IUnknown* u : std::initializer_list<IUnknown*>{from, to, gpu, staging, system}) u->Release();
}

TEST_F(RenderTargetTest, UpdateTextureMatchesLevelsBySize) {
    IDirect3DTexture9* source = nullptr, *small = nullptr, *big = nullptr;
    // Level count 0 asks for full chains: 8, 4, 2, 1 for the source and 4, 2, 1 for small.
    ASSERT_EQ(D3D_OK, m_Device->CreateTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &source, nullptr));
    ASSERT_EQ(D3D_OK, m_Device->CreateTexture(4, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &small, nullptr));
    ASSERT_EQ(D3D_OK, m_Device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &big, nullptr));
    D3DLOCKED_RECT locked;
    // First texel of level 1, the 4 x 4 level.
    ASSERT_EQ(D3D_OK, source->LockRect(1, &locked, nullptr, 0));
    static_cast<uint32_t*>(locked.pBits)[0] = 0x01020304;
    source->UnlockRect(1);
    // The 4 x 4 destination takes the source's second level onwards.
    ASSERT_EQ(D3D_OK, m_Device->UpdateTexture(source, small));
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->UpdateTexture(source, big));  // no source level that large
    // Read back by drawing it 1:1.
    m_Device->SetTexture(0, small);
    SamplePoint();
    ASSERT_EQ(D3D_OK, m_Device->BeginScene());
    DrawQuad(-0.5f, -0.5f, 3.5f, 3.5f, 0, 0, 1, 1);
    ASSERT_EQ(D3D_OK, m_Device->EndScene());
    // Only the colour channels are compared.
    EXPECT_EQ(0x020304u, Pixel(0, 0) & 0xFFFFFF);
    m_Device->SetTexture(0, nullptr);
    for (IUnknown* u : std::initializer_list<IUnknown*>{big, small, source}) u->Release();
}

TEST_F(RenderTargetTest, GetFrontBufferDataCopiesThePresentedFrame) {
    IDirect3DSurface9* shot = Plain(64, 64, D3DPOOL_SYSTEMMEM);
    ASSERT_EQ(D3D_OK, m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF405060, 1.0f, 0));
    // The presented frame holds 0xFF405060; the white clear after it must not reach the front
    // buffer.
    ASSERT_EQ(D3D_OK, m_Device->Present(nullptr, nullptr, nullptr, nullptr));
    // Drawn after the present: not on the front buffer.
    ASSERT_EQ(D3D_OK, m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0));
    ASSERT_EQ(D3D_OK, m_Device->GetFrontBufferData(0, shot));
    std::vector<uint32_t> px = Read(shot);
    EXPECT_EQ(0xFF405060u, px[0]);
    EXPECT_EQ(0xFF405060u, px[64 * 64 - 1]);
    // A smaller surface, an X8R8G8B8 surface and swap chain 1 are each refused.
    IDirect3DSurface9* small = Plain(32, 32, D3DPOOL_SYSTEMMEM);
    IDirect3DSurface9* x8 = Plain(64, 64, D3DPOOL_SYSTEMMEM, D3DFMT_X8R8G8B8);
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->GetFrontBufferData(0, small));
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->GetFrontBufferData(0, x8));
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->GetFrontBufferData(1, shot));
    for (IDirect3DSurface9* s : {x8, small, shot}) s->Release();
}

// Without a surface that could take the front buffer when the frame was presented, the
// frame is read from the back buffer as long as nothing was drawn there since.
TEST_F(RenderTargetTest, GetFrontBufferDataWithASurfaceMadeAfterThePresent) {
    ASSERT_EQ(D3D_OK, m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0));
    ASSERT_EQ(D3D_OK, m_Device->Present(nullptr, nullptr, nullptr, nullptr));
    // Made after the Present, and nothing was drawn since, so the back buffer still holds the
    // presented frame.
    IDirect3DSurface9* shot = Plain(64, 64, D3DPOOL_SYSTEMMEM);
    ASSERT_EQ(D3D_OK, m_Device->GetFrontBufferData(0, shot));
    EXPECT_EQ(0xFF102030u, Read(shot)[100]);
    shot->Release();
    ASSERT_EQ(D3D_OK, m_Device->Present(nullptr, nullptr, nullptr, nullptr));
    // Drawing after the second Present means the back buffer no longer holds the frame, so a
    // surface made now is refused.
    ASSERT_EQ(D3D_OK, m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0));
    shot = Plain(64, 64, D3DPOOL_SYSTEMMEM);
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->GetFrontBufferData(0, shot));
    shot->Release();
}

// Reset succeeds only once the default pool is empty and the back buffer is no longer held;
// managed resources survive it, and the targets are the new back buffer and depth surface.
TEST_F(RenderTargetTest, ResetFollowsThePoolRules) {
    IDirect3DTexture9* managed = MakeTexture(2, 2, [](UINT, UINT) { return 0xFF00FF00u; });
    IDirect3DSurface9* target = Target(8, 8);
    IDirect3DTexture9* rtTexture = nullptr;
    ASSERT_EQ(D3D_OK, m_Device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                              &rtTexture, nullptr));
    IDirect3DSurface9* system = Plain(8, 8, D3DPOOL_SYSTEMMEM);
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(D3D_OK, m_Device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back));
    ASSERT_EQ(D3D_OK, m_Device->SetRenderTarget(0, target));

    D3DPRESENT_PARAMETERS pp = WindowedParams(32, 32);
    // Refused while the default-pool target and render-target texture exist and the back buffer is
    // held.
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->Reset(&pp));
    target->Release();  // bound until the reset unbinds it; the texture is still there
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->Reset(&pp));
    rtTexture->Release();
    // With both default-pool resources gone, only the held back-buffer reference blocks the Reset.
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->Reset(&pp));  // the back buffer is held
    back->Release();
    ASSERT_EQ(D3D_OK, m_Device->Reset(&pp));
    // Pixel and Pixels read the fixture's size, so it must follow the new 32 x 32 back buffer.
    m_Width = m_Height = 32;

    IDirect3DSurface9* now = nullptr;
    ASSERT_EQ(D3D_OK, m_Device->GetRenderTarget(0, &now));
    D3DSURFACE_DESC desc;
    now->GetDesc(&desc);
    EXPECT_EQ(32u, desc.Width);
    now->Release();
    // The managed texture and the system-memory surface are still usable.
    D3DLOCKED_RECT locked;
    // Texel 3 of the 2 x 2 managed texture is (1,1), still green after the Reset.
    ASSERT_EQ(D3D_OK, managed->LockRect(0, &locked, nullptr, D3DLOCK_READONLY));
    EXPECT_EQ(0xFF00FF00u, static_cast<uint32_t*>(locked.pBits)[3]);
    managed->UnlockRect(0);
    EXPECT_EQ(D3D_OK, system->LockRect(&locked, nullptr, 0));
    system->UnlockRect();
    system->Release();
    managed->Release();
}

}  // namespace
