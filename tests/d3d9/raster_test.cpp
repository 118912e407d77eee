// Pixels the rasterizer must give exactly where Direct3D 9's rules fix them: fill rule,
// texel-to-pixel mapping, filtering, addressing, stage operations, blending, depth, culling.
#include <gtest/gtest.h>
#include <testing/device.h>

#include <cmath>

#include "device_fixture.h"

namespace {

// Every test runs once with the sprite path allowed and once with the general path only.
class RasterTest : public DeviceTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        testing_api::SetSpritePathEnabled(GetParam());
        ASSERT_EQ(D3D_OK, m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0));
        ASSERT_EQ(D3D_OK, m_Device->BeginScene());
    }
    void TearDown() override {
        m_Device->EndScene();
        DeviceTest::TearDown();
    }
    // Additive counting: every covering triangle adds 1 to red, green and blue.
    void CountCoverage() {
        m_Device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        m_Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        m_Device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        m_Device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        m_Device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        m_Device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    }
    void DrawFan(const SpriteVertex (&v)[4]) {
        m_Device->SetFVF(kSpriteFvf);
        EXPECT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof v[0]));
    }
    void UseTexture(IDirect3DTexture9* t, DWORD filter, DWORD address) {
        m_Device->SetTexture(0, t);
        m_Device->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
        m_Device->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
        m_Device->SetSamplerState(0, D3DSAMP_ADDRESSU, address);
        m_Device->SetSamplerState(0, D3DSAMP_ADDRESSV, address);
    }
};

SpriteVertex V(float x, float y, float u = 0, float v = 0, D3DCOLOR c = 0xFF010101) {
    return SpriteVertex{x, y, 0.0f, 1.0f, c, 0, u, v};
}

// The two triangles of a rotated quad cover each pixel at most once, and a grid of quads
// whose inner corners are moved about leaves no pixel of the whole uncovered or covered twice.
TEST_P(RasterTest, FillRuleSharedEdgesCoverEachPixelOnce) {
    CountCoverage();
    // 6 x 6 cells over pixels 4..51: outer edges at -0.5 offsets, inner corners jittered,
    // some of them exactly on pixel centres.
    const int n = 6;
    float gx[n + 1][n + 1], gy[n + 1][n + 1];
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            gx[j][i] = 3.5f + 8.0f * i;
            gy[j][i] = 3.5f + 8.0f * j;
            bool inner = i > 0 && i < n && j > 0 && j < n;
            if (inner) {
                gx[j][i] += (float)((i * 7 + j * 3) % 5) * 0.75f - 1.5f;  // includes whole-pixel offsets
                gy[j][i] += (float)((i * 2 + j * 5) % 7) * 0.375f - 1.0f;
            }
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            SpriteVertex q[4] = {V(gx[j][i], gy[j][i]), V(gx[j][i + 1], gy[j][i + 1]),
                                 V(gx[j + 1][i + 1], gy[j + 1][i + 1]), V(gx[j + 1][i], gy[j + 1][i])};
            DrawFan(q);
        }
    std::vector<uint32_t> px = Pixels();
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            bool inside = x >= 4 && x <= 51 && y >= 4 && y <= 51;
            ASSERT_EQ(inside ? 0xFF010101u : 0xFF000000u, px[(size_t)y * 64 + x]) << x << "," << y;
        }
}

// Edges through pixel centres: the left and top edges own them, the right and bottom do not.
TEST_P(RasterTest, FillRuleTopLeft) {
    CountCoverage();
    SpriteVertex q[4] = {V(2, 3), V(10, 3), V(10, 7), V(2, 7)};
    DrawFan(q);
    // A diagonal edge through centres: triangle (20,2) (30,2) (20,12), hypotenuse x + y = 32.
    SpriteVertex tri[3] = {V(20, 2), V(30, 2), V(20, 12)};
    m_Device->SetFVF(kSpriteFvf);
    ASSERT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof tri[0]));
    std::vector<uint32_t> px = Pixels();
    auto covered = [&](int x, int y) { return px[(size_t)y * 64 + x] == 0xFF010101u; };
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) EXPECT_EQ(x >= 2 && x <= 9 && y >= 3 && y <= 6, covered(x, y)) << x << "," << y;
    // The hypotenuse goes down to the left: a right edge, so centres on it stay out.
    EXPECT_TRUE(covered(20, 2));
    EXPECT_TRUE(covered(28, 2));
    EXPECT_FALSE(covered(30, 2));
    EXPECT_TRUE(covered(20, 11));
    EXPECT_FALSE(covered(20, 12));
    EXPECT_FALSE(covered(25, 7));  // on x + y = 32
    EXPECT_TRUE(covered(24, 7));
}

// A quad from x - 0.5 to x + w - 0.5 with texture coordinates 0..1 gives texel i to pixel
// x + i, with point and with linear filtering, under every address mode.
TEST_P(RasterTest, TexelsMapOneToOne) {
    for (DWORD filter : {D3DTEXF_POINT, D3DTEXF_LINEAR})
        for (DWORD address : {D3DTADDRESS_BORDER, D3DTADDRESS_CLAMP, D3DTADDRESS_WRAP}) {
            SCOPED_TRACE(testing::Message() << "filter " << filter << " address " << address);
            m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
            IDirect3DTexture9* t = MakeTexture(32, 16, [](UINT x, UINT y) { return 0xFF000000u | (x << 16) | (y << 8) | 0x55; });
            UseTexture(t, filter, address);
            DrawQuad(9.5f, 4.5f, 41.5f, 20.5f, 0, 0, 1, 1);
            std::vector<uint32_t> px = Pixels();
            for (int y = 3; y <= 21; ++y)
                for (int x = 8; x <= 43; ++x) {
                    bool inside = x >= 10 && x <= 41 && y >= 5 && y <= 20;
                    uint32_t expected = inside ? 0xFF000000u | ((x - 10) << 16) | ((y - 5) << 8) | 0x55 : 0xFF000000u;
                    ASSERT_EQ(expected, px[(size_t)y * 64 + x]) << x << "," << y;
                }
            m_Device->SetTexture(0, nullptr);
            t->Release();
        }
}

// Two texels (black, white) stretched over 8 pixels: point takes the texel under the
// centre; linear weighs the two nearest texel centres (edge texels clamped).
TEST_P(RasterTest, PointAndLinearMagnification) {
    IDirect3DTexture9* t = MakeTexture(2, 1, [](UINT x, UINT) { return x ? 0xFFFFFFFFu : 0xFF000000u; });
    struct Case {
        DWORD filter;
        int expected[8];
    } cases[] = {
        {D3DTEXF_POINT, {0, 0, 0, 0, 255, 255, 255, 255}},
        // u * 2 - 0.5 at the centres: -0.375 -0.125 0.125 0.375 0.625 0.875 1.125 1.375
        {D3DTEXF_LINEAR, {0, 0, 32, 96, 159, 223, 255, 255}},
    };
    for (const Case& c : cases) {
        UseTexture(t, c.filter, D3DTADDRESS_CLAMP);
        DrawQuad(-0.5f, -0.5f, 7.5f, 0.5f, 0, 0, 1, 1);
        for (int x = 0; x < 8; ++x) {
            int value = (int)(Pixel(x, 0) & 0xFF);
            EXPECT_NEAR(c.expected[x], value, 1) << "filter " << c.filter << " x " << x;
        }
    }
    m_Device->SetTexture(0, nullptr);
    t->Release();
}

// Minification uses the minification filter, magnification the magnification filter.
TEST_P(RasterTest, FilterChosenByScale) {
    IDirect3DTexture9* t = MakeTexture(16, 1, [](UINT x, UINT) { return x % 2 ? 0xFFFFFFFFu : 0xFF000000u; });
    UseTexture(t, D3DTEXF_POINT, D3DTADDRESS_CLAMP);
    m_Device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    DrawQuad(-0.5f, -0.5f, 3.5f, 0.5f, 0, 0, 1, 1);  // 16 texels on 4 pixels: point
    // Centres land on u * 16 = 4x + 2: even texels, black.
    for (int x = 0; x < 4; ++x) EXPECT_EQ(0xFF000000u, Pixel(x, 0)) << x;
    m_Device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    DrawQuad(-0.5f, 1.5f, 3.5f, 2.5f, 0, 0, 1, 1);  // now linear: a mix of two texels
    EXPECT_EQ(128u, Pixel(1, 2) & 0xFF);
    m_Device->SetTexture(0, nullptr);
    t->Release();
}

// Coordinates -1..2 over 8 pixels on a 2 x 2 texture: texel index floor(u * 2) per
// column is -2 -1 -1 0 1 2 2 3; each address mode maps those its own way.
TEST_P(RasterTest, AddressModes) {
    const uint32_t texels[2] = {0xFF0000FFu, 0xFF00FF00u};
    const uint32_t border = 0xFFFF0000u;
    IDirect3DTexture9* t = MakeTexture(2, 2, [&](UINT x, UINT y) { return texels[x] | (y ? 0x00100000u : 0); });
    struct Case {
        DWORD mode;
        int column[8];  // -1 is the border colour
    } cases[] = {
        {D3DTADDRESS_WRAP, {0, 1, 1, 0, 1, 0, 0, 1}},
        {D3DTADDRESS_CLAMP, {0, 0, 0, 0, 1, 1, 1, 1}},
        {D3DTADDRESS_BORDER, {-1, -1, -1, 0, 1, -1, -1, -1}},
        {D3DTADDRESS_MIRROR, {1, 0, 0, 0, 1, 1, 1, 0}},
    };
    for (const Case& c : cases) {
        UseTexture(t, D3DTEXF_POINT, c.mode);
        m_Device->SetSamplerState(0, D3DSAMP_BORDERCOLOR, border);
        DrawQuad(-0.5f, -0.5f, 7.5f, 7.5f, -1, -1, 2, 2);
        std::vector<uint32_t> px = Pixels();
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                int i = c.column[x], j = c.column[y];
                uint32_t expected = (i < 0 || j < 0) ? border : (texels[i] | (j ? 0x00100000u : 0));
                ASSERT_EQ(expected, px[(size_t)y * 64 + x]) << "mode " << c.mode << " at " << x << "," << y;
            }
    }
    m_Device->SetTexture(0, nullptr);
    t->Release();
}

// Linear filtering at the edge of a bordered picture blends towards the border colour.
TEST_P(RasterTest, LinearFilteringMeetsTheBorder) {
    IDirect3DTexture9* t = MakeTexture(4, 4, [](UINT, UINT) { return 0xFFFFFFFFu; });
    UseTexture(t, D3DTEXF_LINEAR, D3DTADDRESS_BORDER);  // border colour 0: transparent black
    // One texel per pixel, shifted by 0.3: at pixel 0, u * 4 - 0.5 = -0.3, so the border
    // texel weighs 0.3 and the picture 0.7 (filter weights are not exact in Direct3D either).
    DrawQuad(-0.2f, -0.2f, 3.8f, 3.8f, 0, 0, 1, 1);
    EXPECT_EQ(0xFFFFFFFFu, Pixel(1, 1));
    EXPECT_EQ(0xFFFFFFFFu, Pixel(3, 2));
    EXPECT_NEAR(0.7 * 255, (double)(Pixel(1, 0) & 0xFF), 3.0);
    EXPECT_NEAR(0.7 * 255, (double)(Pixel(0, 1) & 0xFF), 3.0);
    EXPECT_NEAR(0.7 * 0.7 * 255, (double)(Pixel(0, 0) & 0xFF), 3.0);
    EXPECT_EQ(0xFF000000u, Pixel(4, 1));  // beyond the quad
    m_Device->SetTexture(0, nullptr);
    t->Release();
}

// Stage 0 colour and alpha operations on a texel 0x80FF8000 and diffuse 0xC0408020,
// read from an A8R8G8B8 back buffer with blending off.
TEST_P(RasterTest, StageOperations) {
    MakeDevice(16, 16, D3DFMT_A8R8G8B8);
    testing_api::SetSpritePathEnabled(GetParam());
    m_Device->BeginScene();
    IDirect3DTexture9* t = MakeTexture(1, 1, [](UINT, UINT) { return 0x80FF8000u; });
    struct Case {
        DWORD colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
        bool bind;
        uint32_t expected;
    } cases[] = {
        {D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, true, 0x80FF8000},
        {D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, true, 0xC0408020},
        // 255*64/255 = 64, 128*128/255 = 64.3, 0; alpha 128*192/255 = 96.4
        {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, true, 0x60404000},
        {D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, true, 0xFFFFFF20},
        {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT, true, 0x80404000},
        // Disabled: the diffuse colour passes untextured.
        {D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_DIFFUSE, true, 0xC0408020},
        // Complement: 255 - 255, 255 - 128, 255 - 0.
        {D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_DIFFUSE, D3DTOP_SELECTARG2, D3DTA_TEXTURE,
         D3DTA_DIFFUSE, true, 0xC0007FFF},
        // Nothing bound: a stage that reads the texture passes the diffuse colour and alpha on.
        {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, false, 0xC0408020},
        {D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, false, 0xC0408020},
        {D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_TFACTOR, false, 0xFF408020},
    };
    for (const Case& c : cases) {
        m_Device->SetTexture(0, c.bind ? t : nullptr);
        m_Device->SetTextureStageState(0, D3DTSS_COLOROP, c.colorOp);
        m_Device->SetTextureStageState(0, D3DTSS_COLORARG1, c.colorArg1);
        m_Device->SetTextureStageState(0, D3DTSS_COLORARG2, c.colorArg2);
        m_Device->SetTextureStageState(0, D3DTSS_ALPHAOP, c.alphaOp);
        m_Device->SetTextureStageState(0, D3DTSS_ALPHAARG1, c.alphaArg1);
        m_Device->SetTextureStageState(0, D3DTSS_ALPHAARG2, c.alphaArg2);
        DrawQuad(-0.5f, -0.5f, 3.5f, 3.5f, 0, 0, 1, 1, 0xC0408020);
        EXPECT_EQ(c.expected, Pixel(1, 1)) << "colour op " << c.colorOp << " alpha op " << c.alphaOp
                                           << " bound " << c.bind;
    }
    m_Device->SetTexture(0, nullptr);
    t->Release();
}

// Blend factor arithmetic, channel by channel: round(s * fs / 255) + round(d * fd / 255),
// with source 0x80C04020 (alpha 128) over the target 0x402080 (which has no alpha: 255).
TEST_P(RasterTest, BlendFactors) {
    struct Case {
        DWORD src, dest, op;
        uint32_t expected;
    } cases[] = {
        {D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0xC04020},
        {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, 0x803050},
        {D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_ADD, 0xA04090},
        {D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD, 0xFF60A0},
        {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, D3DBLENDOP_ADD, 0x300810},
        {D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0x300810},
        {D3DBLEND_INVDESTALPHA, D3DBLEND_DESTALPHA, D3DBLENDOP_ADD, 0x402080},
        {D3DBLEND_BOTHINVSRCALPHA, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0x803050},
        {D3DBLEND_BLENDFACTOR, D3DBLEND_INVBLENDFACTOR, D3DBLENDOP_ADD, 0xC02050},
        {D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT, 0x000060},
        {D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_SUBTRACT, 0x802000},
        {D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_MIN, 0x402020},
        {D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_MAX, 0xC04080},
    };
    m_Device->SetRenderState(D3DRS_BLENDFACTOR, 0x00FF0080);
    m_Device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    for (bool blending : {true, false})
        for (const Case& c : cases) {
            m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF402080, 1.0f, 0);
            m_Device->SetRenderState(D3DRS_ALPHABLENDENABLE, blending);
            m_Device->SetRenderState(D3DRS_SRCBLEND, c.src);
            m_Device->SetRenderState(D3DRS_DESTBLEND, c.dest);
            m_Device->SetRenderState(D3DRS_BLENDOP, c.op);
            DrawQuad(-0.5f, -0.5f, 3.5f, 3.5f, 0, 0, 1, 1, 0x80C04020);
            uint32_t expected = blending ? c.expected : 0xC04020u;
            EXPECT_EQ(0xFF000000u | expected, Pixel(2, 2))
                << "blending " << blending << " src " << c.src << " dest " << c.dest << " op " << c.op;
        }
}

TEST_P(RasterTest, DepthTestAndWritesAtTheirDefaults) {
    auto quadAt = [&](float z, D3DCOLOR color) {
        SpriteVertex q[4] = {{-0.5f, -0.5f, z, 1, color, 0, 0, 0}, {3.5f, -0.5f, z, 1, color, 0, 0, 0},
                             {3.5f, 3.5f, z, 1, color, 0, 0, 0}, {-0.5f, 3.5f, z, 1, color, 0, 0, 0}};
        DrawFan(q);
    };
    std::vector<uint32_t> depth;
    quadAt(0.0f, 0xFF00FF00);  // passes against the cleared 1.0 and writes 0
    ASSERT_TRUE(testing_api::ReadDepthStencil(m_Device, &depth, nullptr, nullptr));
    EXPECT_EQ(0u, depth[64 + 1] >> 8);
    EXPECT_EQ(0xFFFFFFu, depth[64 * 10] >> 8);
    quadAt(0.0f, 0xFF0000FF);  // equal depth passes LESSEQUAL
    EXPECT_EQ(0xFF0000FFu, Pixel(1, 1));
    quadAt(0.5f, 0xFFFF0000);  // farther: fails
    EXPECT_EQ(0xFF0000FFu, Pixel(1, 1));
    m_Device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    quadAt(0.5f, 0xFFFF0000);
    EXPECT_EQ(0xFFFF0000u, Pixel(1, 1));
    m_Device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    m_Device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    m_Device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    quadAt(0.25f, 0xFF00FF00);
    EXPECT_EQ(0xFF00FF00u, Pixel(1, 1));
    ASSERT_TRUE(testing_api::ReadDepthStencil(m_Device, &depth, nullptr, nullptr));
    EXPECT_EQ(0xFFFFFFu, depth[64 + 1] >> 8);  // not written
    m_Device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    quadAt(0.25f, 0xFF00FFFF);
    ASSERT_TRUE(testing_api::ReadDepthStencil(m_Device, &depth, nullptr, nullptr));
    EXPECT_NEAR(0.25 * 0xFFFFFF, (double)(depth[64 + 1] >> 8), 1.0);
}

TEST_P(RasterTest, CullingByWinding) {
    // Screen-clockwise (top-left, top-right, bottom-right) is kept by the default CCW culling.
    SpriteVertex clockwise[4] = {V(-0.5f, -0.5f, 0, 0, 0xFFFFFFFF), V(3.5f, -0.5f, 0, 0, 0xFFFFFFFF),
                                 V(3.5f, 3.5f, 0, 0, 0xFFFFFFFF), V(-0.5f, 3.5f, 0, 0, 0xFFFFFFFF)};
    SpriteVertex counter[4] = {clockwise[0], clockwise[3], clockwise[2], clockwise[1]};
    struct Case {
        DWORD cull;
        bool clockwiseDrawn, counterDrawn;
    } cases[] = {{D3DCULL_CCW, true, false}, {D3DCULL_CW, false, true}, {D3DCULL_NONE, true, true}};
    for (const Case& c : cases) {
        m_Device->SetRenderState(D3DRS_CULLMODE, c.cull);
        for (int which = 0; which < 2; ++which) {
            m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
            DrawFan(which == 0 ? clockwise : counter);
            bool expected = which == 0 ? c.clockwiseDrawn : c.counterDrawn;
            EXPECT_EQ(expected ? 0xFFFFFFFFu : 0xFF000000u, Pixel(1, 1)) << "cull " << c.cull << " case " << which;
        }
    }
}

TEST_P(RasterTest, GouraudAndTheViewport) {
    D3DVIEWPORT9 vp{0, 0, 32, 64, 0.0f, 1.0f};
    ASSERT_EQ(D3D_OK, m_Device->SetViewport(&vp));
    // Black on the left, white on the right, over pixel centres 0..63 (x + 0.5 = 64 * t).
    SpriteVertex q[4] = {V(-0.5f, -0.5f, 0, 0, 0xFF000000), V(63.5f, -0.5f, 0, 0, 0xFFFFFFFF),
                         V(63.5f, 3.5f, 0, 0, 0xFFFFFFFF), V(-0.5f, 3.5f, 0, 0, 0xFF000000)};
    DrawFan(q);
    std::vector<uint32_t> px = Pixels();
    for (int x = 0; x < 32; ++x) EXPECT_NEAR(255.0 * (x + 0.5) / 64.0, (double)(px[64 + x] & 0xFF), 1.0) << x;
    for (int x = 32; x < 64; ++x) EXPECT_EQ(0xFF000000u, px[64 + x]) << "outside the viewport at " << x;
}

// A strip takes every other triangle in reverse so that all keep their winding: the quad
// as a strip and as a list covers what the fan covers, each pixel once.
TEST_P(RasterTest, StripsAndListsCoverLikeTheFan) {
    CountCoverage();
    const float x0 = 2.25f, y0 = 1.75f, x1 = 30.5f, y1 = 20.25f;
    SpriteVertex fan[4] = {V(x0, y0), V(x1, y0), V(x1, y1), V(x0, y1)};
    DrawFan(fan);
    std::vector<uint32_t> once = Pixels();
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    SpriteVertex strip[4] = {V(x0, y0), V(x1, y0), V(x0, y1), V(x1, y1)};
    m_Device->SetFVF(kSpriteFvf);
    ASSERT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof strip[0]));
    EXPECT_EQ(once, Pixels());
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    SpriteVertex list[6] = {fan[0], fan[1], fan[2], fan[0], fan[2], fan[3]};
    ASSERT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, list, sizeof list[0]));
    EXPECT_EQ(once, Pixels());
    int covered = 0;
    for (uint32_t p : once) covered += p == 0xFF010101u;
    EXPECT_EQ(28 * 19, covered);  // centres 3..30 by 2..20
}

// With the alpha test on, pixels whose alpha fails it leave colour and depth alone.
TEST_P(RasterTest, AlphaTestRejectsPixels) {
    IDirect3DTexture9* t = MakeTexture(2, 1, [](UINT x, UINT) { return x ? 0x80FF0000u : 0x7F00FF00u; });
    UseTexture(t, D3DTEXF_POINT, D3DTADDRESS_CLAMP);
    m_Device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    m_Device->SetRenderState(D3DRS_ALPHAREF, 0x80);
    m_Device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    DrawQuad(-0.5f, -0.5f, 3.5f, 0.5f, 0, 0, 1, 1);
    EXPECT_EQ(0xFF000000u, Pixel(0, 0));  // alpha 0x7F fails
    EXPECT_EQ(0xFFFF0000u, Pixel(3, 0));  // alpha 0x80 passes
    std::vector<uint32_t> depth;
    ASSERT_TRUE(testing_api::ReadDepthStencil(m_Device, &depth, nullptr, nullptr));
    EXPECT_EQ(0xFFFFFFu, depth[0] >> 8);
    EXPECT_EQ(0u, depth[3] >> 8);
    m_Device->SetTexture(0, nullptr);
    t->Release();
}

// The viewport only clips: a quad drawn through two halves of the screen gives the
// pixels it gives when drawn whole.
TEST_P(RasterTest, ViewportOnlyClips) {
    IDirect3DTexture9* t = MakeTexture(16, 16, [](UINT x, UINT y) { return 0x80000000u | (x * 15 << 16) | (y * 15 << 8) | 0x33; });
    UseTexture(t, D3DTEXF_LINEAR, D3DTADDRESS_BORDER);
    m_Device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    m_Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    m_Device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    m_Device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    // A rotated, scaled quad with coordinates that are not whole pixels.
    SpriteVertex q[4] = {{10.3f, 3.7f, 0, 1, 0xFFFFC080, 0, 0.03f, 0.1f}, {55.1f, 17.2f, 0, 1, 0xFFFFC080, 0, 0.97f, 0.1f},
                         {41.6f, 60.9f, 0, 1, 0xFFFFC080, 0, 0.97f, 0.9f}, {-3.2f, 47.4f, 0, 1, 0xFFFFC080, 0, 0.03f, 0.9f}};
    DrawFan(q);
    std::vector<uint32_t> whole = Pixels();
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    for (DWORD y : {0u, 29u}) {
        D3DVIEWPORT9 half{0, y, 64, y ? 35u : 29u, 0.0f, 1.0f};
        ASSERT_EQ(D3D_OK, m_Device->SetViewport(&half));
        DrawFan(q);
    }
    EXPECT_EQ(whole, Pixels());
    m_Device->SetTexture(0, nullptr);
    t->Release();
}

INSTANTIATE_TEST_SUITE_P(BothPaths, RasterTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "SpritePathAllowed" : "GeneralPathOnly";
                         });

}  // namespace
