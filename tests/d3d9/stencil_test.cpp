// The stencil test and its operations (one- and two-sided), clears of the stencil buffer,
// the scissor test for draws and clears, and COLORWRITEENABLE. Each test runs with the
// sprite path allowed and with the general path only: no path may skip them.
#include <gtest/gtest.h>
#include <testing/device.h>

#include "device_fixture.h"

namespace {

class StencilTest : public DeviceTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        testing_api::SetSpritePathEnabled(GetParam());
    }
    // The stencil byte and the 24-bit depth at a pixel.
    uint32_t Stencil(int x, int y) { return DepthStencil(x, y) & 0xFF; }
    uint32_t Depth(int x, int y) { return DepthStencil(x, y) >> 8; }
    uint32_t DepthStencil(int x, int y) {
        std::vector<uint32_t> values;
        int w = 0, h = 0;
        EXPECT_TRUE(testing_api::ReadDepthStencil(m_Device, &values, &w, &h));
        return values.empty() ? 0 : values[(size_t)y * w + x];
    }
    // A quad of one colour at depth z, clockwise on screen or (ccw) the other way round.
    void Quad(float x0, float y0, float x1, float y1, float z, D3DCOLOR color, bool ccw = false, float rhw = 1.0f) {
        SpriteVertex v[4] = {{x0, y0, z, 1, color, 0, 0, 0},
                             {x1, y0, z, rhw, color, 0, 0, 0},
                             {x1, y1, z, rhw, color, 0, 0, 0},
                             {x0, y1, z, 1, color, 0, 0, 0}};
        if (ccw) std::swap(v[1], v[3]);
        m_Device->SetFVF(kSpriteFvf);
        EXPECT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof v[0]));
    }
    void Stencil(DWORD func, DWORD fail, DWORD zfail, DWORD pass, DWORD ref) {
        m_Device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
        m_Device->SetRenderState(D3DRS_STENCILFUNC, func);
        m_Device->SetRenderState(D3DRS_STENCILFAIL, fail);
        m_Device->SetRenderState(D3DRS_STENCILZFAIL, zfail);
        m_Device->SetRenderState(D3DRS_STENCILPASS, pass);
        m_Device->SetRenderState(D3DRS_STENCILREF, ref);
    }
};

// A shape drawn into the stencil only (colour writes off), then a quad over everything
// drawn only where the stencil holds the shape.
TEST_P(StencilTest, MaskDrawsOnlyInsideTheShapeWrittenToTheStencil) {
    ASSERT_EQ(D3D_OK, m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000,
                                      1.0f, 0));
    ASSERT_EQ(D3D_OK, m_Device->BeginScene());
    m_Device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    Stencil(D3DCMP_ALWAYS, D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP, D3DSTENCILOP_REPLACE, 1);
    m_Device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    Quad(16, 16, 48, 32, 0.5f, 0xFFFFFFFF);
    EXPECT_EQ(0xFF000000u, Pixel(20, 20)) << "no colour written";
    m_Device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    Stencil(D3DCMP_EQUAL, D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP, 1);
    Quad(0, 0, 64, 64, 0.5f, 0xFFFF0000);
    ASSERT_EQ(D3D_OK, m_Device->EndScene());
    EXPECT_EQ(1u, Stencil(16, 16));
    EXPECT_EQ(1u, Stencil(47, 31));
    EXPECT_EQ(0u, Stencil(48, 31));
    EXPECT_EQ(0xFFFF0000u, Pixel(16, 16));
    EXPECT_EQ(0xFFFF0000u, Pixel(47, 31));
    EXPECT_EQ(0xFF000000u, Pixel(48, 31));
    EXPECT_EQ(0xFF000000u, Pixel(15, 16));
    EXPECT_EQ(0xFF000000u, Pixel(20, 32));
    EXPECT_EQ(0xFF000000u, Pixel(5, 60));
}

// Every D3DSTENCILOP once, on each of the three outcomes: the stencil test fails (FAIL),
// it passes but depth fails (ZFAIL), both pass (PASS, which also writes depth).
TEST_P(StencilTest, EveryOperationOnEveryOutcome) {
    enum Outcome { kFail, kZFail, kPass };
    struct Case {
        DWORD op;
        Outcome outcome;
        uint32_t before, ref, after;
    };
    const Case cases[] = {
        {D3DSTENCILOP_KEEP, kPass, 5, 9, 5},       {D3DSTENCILOP_ZERO, kFail, 5, 9, 0},
        {D3DSTENCILOP_REPLACE, kZFail, 5, 9, 9},   {D3DSTENCILOP_INCRSAT, kPass, 5, 0, 6},
        {D3DSTENCILOP_INCRSAT, kFail, 255, 0, 255}, {D3DSTENCILOP_DECRSAT, kZFail, 5, 0, 4},
        {D3DSTENCILOP_DECRSAT, kPass, 0, 0, 0},    {D3DSTENCILOP_INVERT, kFail, 0x0F, 0, 0xF0},
        {D3DSTENCILOP_INCR, kZFail, 255, 0, 0},    {D3DSTENCILOP_INCR, kPass, 7, 0, 8},
        {D3DSTENCILOP_DECR, kFail, 0, 0, 255},     {D3DSTENCILOP_DECR, kPass, 7, 0, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "op " << c.op << " outcome " << c.outcome << " from " << c.before);
        ASSERT_EQ(D3D_OK, m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL,
                                          0xFF000000, 0.5f, c.before));
        ASSERT_EQ(D3D_OK, m_Device->BeginScene());
        const DWORD keep = D3DSTENCILOP_KEEP;
        Stencil(c.outcome == kFail ? D3DCMP_NEVER : D3DCMP_ALWAYS, c.outcome == kFail ? c.op : keep,
                c.outcome == kZFail ? c.op : keep, c.outcome == kPass ? c.op : keep, c.ref);
        // In front of the cleared depth (0.5) when it is to pass, behind it otherwise.
        Quad(8, 8, 24, 24, c.outcome == kZFail ? 0.75f : 0.25f, 0xFF00FF00);
        ASSERT_EQ(D3D_OK, m_Device->EndScene());
        EXPECT_EQ(c.after, Stencil(12, 12));
        EXPECT_EQ(c.before, Stencil(30, 30)) << "outside the quad";
        const bool drawn = c.outcome == kPass;
        EXPECT_EQ(drawn ? 0xFF00FF00u : 0xFF000000u, Pixel(12, 12));
        EXPECT_NEAR(drawn ? 0.25 * 0xFFFFFF : 0.5 * 0xFFFFFF, (double)Depth(12, 12), 2.0);
    }
}

// The comparison is (ref & mask) FUNC (stencil & mask); writes go through the write mask.
TEST_P(StencilTest, ComparisonsMasksAndTheWriteMask) {
    struct Case {
        DWORD func;
        uint32_t ref, stored, mask;
        bool drawn;
    };
    const Case cases[] = {
        {D3DCMP_LESS, 3, 5, 0xFF, true},          {D3DCMP_LESS, 5, 5, 0xFF, false},
        {D3DCMP_LESSEQUAL, 5, 5, 0xFF, true},     {D3DCMP_GREATER, 3, 5, 0xFF, false},
        {D3DCMP_GREATEREQUAL, 6, 5, 0xFF, true},  {D3DCMP_EQUAL, 0x12, 0x32, 0x0F, true},
        {D3DCMP_EQUAL, 0x12, 0x32, 0xFF, false},  {D3DCMP_NOTEQUAL, 0x12, 0x32, 0x0F, false},
        {D3DCMP_NEVER, 0, 0, 0xFF, false},        {D3DCMP_ALWAYS, 0, 9, 0xFF, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "func " << c.func << " ref " << c.ref << " stored " << c.stored);
        ASSERT_EQ(D3D_OK, m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, c.stored));
        ASSERT_EQ(D3D_OK, m_Device->BeginScene());
        Stencil(c.func, D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP, c.ref);
        m_Device->SetRenderState(D3DRS_STENCILMASK, c.mask);
        Quad(0, 0, 8, 8, 0.5f, 0xFFFFFFFF);
        ASSERT_EQ(D3D_OK, m_Device->EndScene());
        EXPECT_EQ(c.drawn ? 0xFFFFFFFFu : 0xFF000000u, Pixel(3, 3));
    }
    ASSERT_EQ(D3D_OK, m_Device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0x0F));
    ASSERT_EQ(D3D_OK, m_Device->BeginScene());
    Stencil(D3DCMP_ALWAYS, D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP, D3DSTENCILOP_REPLACE, 0xAB);
    m_Device->SetRenderState(D3DRS_STENCILWRITEMASK, 0xF0);
    Quad(0, 0, 8, 8, 0.5f, 0xFFFFFFFF);
    ASSERT_EQ(D3D_OK, m_Device->EndScene());
    EXPECT_EQ(0xAFu, Stencil(3, 3));
}

// Two-sided: clockwise triangles take the usual operations, counter-clockwise ones the CCW
// states; without the mode both take the usual ones.
TEST_P(StencilTest, TwoSidedStencilTakesTheCounterClockwiseStatesForBackFaces) {
    for (BOOL twoSided : {TRUE, FALSE}) {
        ASSERT_EQ(D3D_OK, m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 5));
        ASSERT_EQ(D3D_OK, m_Device->BeginScene());
        m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        m_Device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        Stencil(D3DCMP_ALWAYS, D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP, D3DSTENCILOP_INCR, 0);
        m_Device->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, twoSided);
        m_Device->SetRenderState(D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS);
        m_Device->SetRenderState(D3DRS_CCW_STENCILPASS, D3DSTENCILOP_DECR);
        Quad(0, 0, 16, 16, 0.5f, 0xFFFFFFFF, false);
        Quad(32, 0, 48, 16, 0.5f, 0xFFFFFFFF, true);
        // Both again with perspective (1/w differs across them): the other path, same rule.
        Quad(0, 32, 16, 48, 0.5f, 0xFFFFFFFF, false, 0.5f);
        Quad(32, 32, 48, 48, 0.5f, 0xFFFFFFFF, true, 0.5f);
        ASSERT_EQ(D3D_OK, m_Device->EndScene());
        EXPECT_EQ(6u, Stencil(8, 8)) << twoSided;
        EXPECT_EQ(twoSided ? 4u : 6u, Stencil(40, 8)) << twoSided;
        EXPECT_EQ(6u, Stencil(8, 40)) << twoSided;
        EXPECT_EQ(twoSided ? 4u : 6u, Stencil(40, 40)) << twoSided;
        EXPECT_EQ(5u, Stencil(20, 20));
    }
}

TEST_P(StencilTest, ClearOfTheStencilLeavesDepthAloneAndKeepsToItsRectangles) {
    ASSERT_EQ(D3D_OK, m_Device->Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 0.25f, 3));
    D3DRECT r{10, 10, 20, 20};
    ASSERT_EQ(D3D_OK, m_Device->Clear(1, &r, D3DCLEAR_STENCIL, 0, 1.0f, 0x17F));
    EXPECT_EQ(0x7Fu, Stencil(10, 10));
    EXPECT_EQ(0x7Fu, Stencil(19, 19));
    EXPECT_EQ(3u, Stencil(20, 19));
    EXPECT_NEAR(0.25 * 0xFFFFFF, (double)Depth(15, 15), 1.0);
    // Depth alone leaves the stencil.
    ASSERT_EQ(D3D_OK, m_Device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0));
    EXPECT_EQ(0x7Fu, Stencil(15, 15));
    EXPECT_EQ(0xFFFFFFu, Depth(15, 15));
}

// A depth surface without stencil bits: no stencil to clear, and the test does nothing.
TEST_P(StencilTest, DepthWithoutStencilBitsHasNoStencil) {
    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(D3D_OK, m_Device->CreateDepthStencilSurface(64, 64, D3DFMT_D24X8, D3DMULTISAMPLE_NONE, 0, FALSE, &depth,
                                                          nullptr));
    ASSERT_EQ(D3D_OK, m_Device->SetDepthStencilSurface(depth));
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0));
    ASSERT_EQ(D3D_OK, m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0));
    ASSERT_EQ(D3D_OK, m_Device->BeginScene());
    Stencil(D3DCMP_NEVER, D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP, 0);
    Quad(0, 0, 8, 8, 0.5f, 0xFFFFFFFF);
    ASSERT_EQ(D3D_OK, m_Device->EndScene());
    EXPECT_EQ(0xFFFFFFFFu, Pixel(3, 3));
    depth->Release();
}

// The scissor rectangle bounds draws and clears while its test is on, and only then.
TEST_P(StencilTest, ScissorBoundsDrawsAndClears) {
    ASSERT_EQ(D3D_OK, m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0));
    RECT scissor{10, 12, 30, 40};
    ASSERT_EQ(D3D_OK, m_Device->SetScissorRect(&scissor));
    ASSERT_EQ(D3D_OK, m_Device->BeginScene());
    Quad(0, 0, 64, 64, 0.5f, 0xFF0000FF);  // test off: everywhere
    m_Device->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
    Quad(0, 0, 64, 64, 0.5f, 0xFFFF0000);
    Quad(0, 0, 64, 64, 0.5f, 0xFF00FF00, false, 0.5f);  // the perspective path too
    ASSERT_EQ(D3D_OK, m_Device->EndScene());
    EXPECT_EQ(0xFF00FF00u, Pixel(10, 12));
    EXPECT_EQ(0xFF00FF00u, Pixel(29, 39));
    EXPECT_EQ(0xFF0000FFu, Pixel(30, 39));
    EXPECT_EQ(0xFF0000FFu, Pixel(29, 40));
    EXPECT_EQ(0xFF0000FFu, Pixel(9, 12));
    EXPECT_EQ(0xFF0000FFu, Pixel(10, 11));

    ASSERT_EQ(D3D_OK, m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0));
    EXPECT_EQ(0xFFFFFFFFu, Pixel(20, 20));
    EXPECT_EQ(0xFF0000FFu, Pixel(5, 5));
    D3DRECT part{0, 0, 15, 15};  // cut to the scissor rectangle: 10..14 x 12..14
    ASSERT_EQ(D3D_OK, m_Device->Clear(1, &part, D3DCLEAR_TARGET, 0xFF123456, 1.0f, 0));
    EXPECT_EQ(0xFF123456u, Pixel(14, 14));
    EXPECT_EQ(0xFF0000FFu, Pixel(9, 14));
    EXPECT_EQ(0xFFFFFFFFu, Pixel(15, 14));
    // A scissor rectangle outside the target draws nothing.
    RECT away{100, 100, 120, 120};
    ASSERT_EQ(D3D_OK, m_Device->SetScissorRect(&away));
    ASSERT_EQ(D3D_OK, m_Device->BeginScene());
    Quad(0, 0, 64, 64, 0.5f, 0xFF00FFFF);
    ASSERT_EQ(D3D_OK, m_Device->EndScene());
    EXPECT_EQ(0xFF123456u, Pixel(14, 14));
    m_Device->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
    ASSERT_EQ(D3D_OK, m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0));
    EXPECT_EQ(0xFF000000u, Pixel(5, 5));
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->SetScissorRect(nullptr));
}

// COLORWRITEENABLE keeps the channels whose bits are clear, on an A8R8G8B8 target.
TEST_P(StencilTest, ColorWriteEnableWritesOnlyTheChosenChannels) {
    MakeDevice(64, 64, D3DFMT_A8R8G8B8);
    struct Case {
        DWORD mask;
        uint32_t expected;
    };
    const Case cases[] = {
        {0xF, 0x80FF8040},
        {0x0, 0x11223344},
        {D3DCOLORWRITEENABLE_RED, 0x11FF3344},
        {D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_ALPHA, 0x80228044},
        {D3DCOLORWRITEENABLE_BLUE, 0x11223340},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(D3D_OK, m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x11223344, 1.0f, 0));
        ASSERT_EQ(D3D_OK, m_Device->BeginScene());
        m_Device->SetRenderState(D3DRS_COLORWRITEENABLE, c.mask);
        Quad(0, 0, 8, 8, 0.5f, 0x80FF8040);
        ASSERT_EQ(D3D_OK, m_Device->EndScene());
        EXPECT_EQ(c.expected, Pixel(2, 2)) << "mask " << c.mask;
    }
}

TEST_P(StencilTest, CapsSayWhatTheDeviceDoes) {
    D3DCAPS9 caps;
    ASSERT_EQ(D3D_OK, m_Device->GetDeviceCaps(&caps));
    EXPECT_EQ(0x1FFu, caps.StencilCaps);
    EXPECT_TRUE(caps.RasterCaps & D3DPRASTERCAPS_SCISSORTEST);
    EXPECT_TRUE(caps.PrimitiveMiscCaps & D3DPMISCCAPS_COLORWRITEENABLE);
    EXPECT_EQ(1u, caps.NumSimultaneousRTs);
}

INSTANTIATE_TEST_SUITE_P(Paths, StencilTest, ::testing::Bool());

}  // namespace
