// Mipmapped sampling: the level chosen from the texel footprint (screen-aligned quads and
// a receding floor), MIPFILTER none/point/linear, MIPMAPLODBIAS, MAXMIPLEVEL, and every
// address mode on the stage path.
#include <d3d9.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "device_fixture.h"

namespace {

// Level k of the test textures is one solid colour.
constexpr D3DCOLOR kLevelColor[8] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00,
                                     0xFF00FFFF, 0xFFFF00FF, 0xFF808080, 0xFF000000};

DWORD FloatBits(float f) {
    DWORD d;
    std::memcpy(&d, &f, 4);
    return d;
}

int LevelOf(D3DCOLOR c) {
    for (int k = 0; k < 8; ++k)
        if ((c | 0xFF000000u) == kLevelColor[k]) return k;
    return -1;
}

class MipmapTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        // A 64x64 texture with its whole chain (7 levels), each level its own colour.
        ASSERT_EQ(D3D_OK, m_Device->CreateTexture(64, 64, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &m_Texture, nullptr));
        ASSERT_EQ(7u, m_Texture->GetLevelCount());
        for (UINT level = 0; level < 7; ++level) {
            D3DSURFACE_DESC desc;
            ASSERT_EQ(D3D_OK, m_Texture->GetLevelDesc(level, &desc));
            D3DLOCKED_RECT locked;
            ASSERT_EQ(D3D_OK, m_Texture->LockRect(level, &locked, nullptr, 0));
            for (UINT y = 0; y < desc.Height; ++y)
                for (UINT x = 0; x < desc.Width; ++x)
                    reinterpret_cast<uint32_t*>(static_cast<char*>(locked.pBits) + y * locked.Pitch)[x] =
                        kLevelColor[level];
            ASSERT_EQ(D3D_OK, m_Texture->UnlockRect(level));
        }
        ASSERT_EQ(D3D_OK, m_Device->SetTexture(0, m_Texture));
        Sampler(D3DSAMP_MINFILTER, D3DTEXF_POINT);
        Sampler(D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        Sampler(D3DSAMP_MIPFILTER, D3DTEXF_POINT);
    }
    void TearDown() override {
        if (m_Texture) m_Texture->Release();
        DeviceTest::TearDown();
    }
    void Sampler(D3DSAMPLERSTATETYPE type, DWORD value) { ASSERT_EQ(D3D_OK, m_Device->SetSamplerState(0, type, value)); }

    // The texture once over a square of `size` pixels at the top left; the colour at its middle.
    D3DCOLOR DrawSquare(float size) {
        EXPECT_EQ(D3D_OK, m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0));
        EXPECT_EQ(D3D_OK, m_Device->BeginScene());
        DrawQuad(-0.5f, -0.5f, size - 0.5f, size - 0.5f, 0, 0, 1, 1);
        EXPECT_EQ(D3D_OK, m_Device->EndScene());
        int middle = (int)(size / 2);
        return Pixel(middle, middle);
    }

    // A 4x4 texture with two levels (so that draws take the mipmapped stage path), level 0
    // holding texel(x, y), bound to stage 0 in place of the chain; the caller releases it.
    template <typename Texel>
    IDirect3DTexture9* BindSmallTexture(Texel texel) {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(D3D_OK, m_Device->CreateTexture(4, 4, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr));
        if (!texture) return nullptr;
        D3DLOCKED_RECT locked;
        EXPECT_EQ(D3D_OK, texture->LockRect(0, &locked, nullptr, 0));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                reinterpret_cast<uint32_t*>(static_cast<char*>(locked.pBits) + y * locked.Pitch)[x] = texel(x, y);
        EXPECT_EQ(D3D_OK, texture->UnlockRect(0));
        EXPECT_EQ(D3D_OK, m_Device->SetTexture(0, texture));
        return texture;
    }

    IDirect3DTexture9* m_Texture = nullptr;
};

TEST_F(MipmapTest, LevelFollowsTheFootprintBiasAndLargestLevel) {
    // A square of S pixels takes 64 / S texels a pixel: level of detail log2(64 / S).
    struct Case {
        float size;
        DWORD mipFilter;
        float bias;
        DWORD maxLevel;
        int level;
    };
    const Case cases[] = {
        {64, D3DTEXF_POINT, 0, 0, 0},   // one texel a pixel: magnified, level 0
        {48, D3DTEXF_POINT, 0, 0, 0},   // lod 0.42 rounds to 0
        {40, D3DTEXF_POINT, 0, 0, 1},   // lod 0.68 rounds to 1
        {32, D3DTEXF_POINT, 0, 0, 1},
        {16, D3DTEXF_POINT, 0, 0, 2},
        {8, D3DTEXF_POINT, 0, 0, 3},
        {4, D3DTEXF_POINT, 0, 0, 4},
        {2, D3DTEXF_POINT, 0, 0, 5},
        {8, D3DTEXF_NONE, 0, 0, 0},     // no mipmapping: always the largest level
        {32, D3DTEXF_POINT, 1, 0, 2},   // the bias adds to the level of detail
        {16, D3DTEXF_POINT, -1, 0, 1},
        {32, D3DTEXF_POINT, 0, 2, 2},   // MAXMIPLEVEL: level 2 is the largest used
        {64, D3DTEXF_POINT, 0, 3, 3},
        {8, D3DTEXF_POINT, 0, 2, 3},    // and smaller ones still follow the footprint
        {8, D3DTEXF_LINEAR, 0, 0, 3},   // a whole level of detail: that level alone
    };
    for (const Case& c : cases) {
        Sampler(D3DSAMP_MIPFILTER, c.mipFilter);
        Sampler(D3DSAMP_MIPMAPLODBIAS, FloatBits(c.bias));
        Sampler(D3DSAMP_MAXMIPLEVEL, c.maxLevel);
        EXPECT_EQ(c.level, LevelOf(DrawSquare(c.size)))
            << "size " << c.size << " filter " << c.mipFilter << " bias " << c.bias << " max " << c.maxLevel;
    }
}

TEST_F(MipmapTest, LinearMipFilterBlendsTheTwoNearestLevels) {
    Sampler(D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    // lod 1.5: half level 1 (green), half level 2 (blue).
    D3DCOLOR c = DrawSquare(64.0f / std::pow(2.0f, 1.5f));
    EXPECT_NEAR(0, (int)((c >> 16) & 0xFF), 1);
    EXPECT_NEAR(128, (int)((c >> 8) & 0xFF), 2);
    EXPECT_NEAR(128, (int)(c & 0xFF), 2);
    // lod 1.25: three quarters level 1.
    c = DrawSquare(64.0f / std::pow(2.0f, 1.25f));
    EXPECT_NEAR(191, (int)((c >> 8) & 0xFF), 3);
    EXPECT_NEAR(64, (int)(c & 0xFF), 3);
}

TEST_F(MipmapTest, RecedingFloorStepsDownTheChainRowByRow) {
    // The camera at the origin looks along +z at a floor at y = -1; 90 degrees of view on
    // 64 rows puts row r (below the horizon at row 32) at depth z = 32 / (r - 32). The
    // texture repeats every 4 units along x and z, so a row step crosses z^2 / 2 texels and
    // the level of detail is 2 log2(z) - 1.
    D3DMATRIX identity{}, projection{};
    for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
    const float zn = 0.1f, zf = 1000.0f;
    projection.m[0][0] = 1.0f;
    projection.m[1][1] = 1.0f;
    projection.m[2][2] = zf / (zf - zn);
    projection.m[2][3] = 1.0f;
    projection.m[3][2] = -zn * zf / (zf - zn);
    ASSERT_EQ(D3D_OK, m_Device->SetTransform(D3DTS_WORLD, &identity));
    ASSERT_EQ(D3D_OK, m_Device->SetTransform(D3DTS_VIEW, &identity));
    ASSERT_EQ(D3D_OK, m_Device->SetTransform(D3DTS_PROJECTION, &projection));
    ASSERT_EQ(D3D_OK, m_Device->SetRenderState(D3DRS_LIGHTING, FALSE));
    ASSERT_EQ(D3D_OK, m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE));
    struct FloorVertex {
        float x, y, z, u, v;
    };
    auto corner = [](float x, float z) { return FloorVertex{x, -1.0f, z, x / 4.0f, z / 4.0f}; };
    FloorVertex floor[4] = {corner(-200, 0.5f), corner(200, 0.5f), corner(200, 500), corner(-200, 500)};
    ASSERT_EQ(D3D_OK, m_Device->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1));
    ASSERT_EQ(D3D_OK, m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFF, 1.0f, 0));
    ASSERT_EQ(D3D_OK, m_Device->BeginScene());
    ASSERT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, floor, sizeof(FloorVertex)));
    ASSERT_EQ(D3D_OK, m_Device->EndScene());
    struct Row {
        int row, level;
    };
    // Rows chosen away from the rounding points: z 1.33 (magnified), 2, 4, 8 and 16
    // (beyond the last level, 6).
    const Row rows[] = {{56, 0}, {48, 1}, {40, 3}, {36, 5}, {34, 6}};
    std::vector<uint32_t> pixels = Pixels();
    int previous = -1;
    for (const Row& r : rows) {
        int level = LevelOf(pixels[(size_t)r.row * 64 + 32]);
        EXPECT_EQ(r.level, level) << "row " << r.row;
        EXPECT_GE(level, previous) << "farther rows never take larger levels";
        previous = level;
    }
    // Every row below the horizon, top to bottom, takes the same or a larger level than the next.
    for (int row = 34; row < 63; ++row)
        EXPECT_GE(LevelOf(pixels[(size_t)row * 64 + 32]), LevelOf(pixels[(size_t)(row + 1) * 64 + 32])) << row;
}

// The texel index an address mode gives for index i of a texture n wide; -1: the border.
int Addressed(DWORD mode, int i, int n) {
    switch (mode) {
        case D3DTADDRESS_WRAP: return ((i % n) + n) % n;
        case D3DTADDRESS_MIRROR: {
            int m = ((i % (2 * n)) + 2 * n) % (2 * n);
            return m < n ? m : 2 * n - 1 - m;
        }
        case D3DTADDRESS_CLAMP: return i < 0 ? 0 : (i >= n ? n - 1 : i);
        case D3DTADDRESS_BORDER: return i < 0 || i >= n ? -1 : i;
        case D3DTADDRESS_MIRRORONCE: {
            int m = i < 0 ? -i - 1 : i;
            return m >= n ? n - 1 : m;
        }
    }
    return -2;
}

TEST_F(MipmapTest, EveryAddressModeOnUAndV) {
    // A 4x4 texture with two levels (so that the draw takes the mipmapped stage path):
    // texel (x, y) of level 0 has blue 16 (x + 1) and green 16 (y + 1).
    IDirect3DTexture9* texture = BindSmallTexture(
        [](int x, int y) { return 0xFF000000u | (uint32_t)(16 * (y + 1)) << 8 | (uint32_t)(16 * (x + 1)); });
    ASSERT_NE(nullptr, texture);
    const D3DCOLOR border = 0xFFAA0000;
    Sampler(D3DSAMP_BORDERCOLOR, border);
    const DWORD modes[] = {D3DTADDRESS_WRAP, D3DTADDRESS_MIRROR, D3DTADDRESS_CLAMP, D3DTADDRESS_BORDER,
                           D3DTADDRESS_MIRRORONCE};
    for (DWORD mode : modes) {
        for (bool alongU : {true, false}) {
            Sampler(D3DSAMP_ADDRESSU, alongU ? mode : (DWORD)D3DTADDRESS_CLAMP);
            Sampler(D3DSAMP_ADDRESSV, alongU ? (DWORD)D3DTADDRESS_CLAMP : mode);
            // 12 pixels span three widths of the texture (-1 .. 2): pixel p reads texel p - 4.
            ASSERT_EQ(D3D_OK, m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0));
            ASSERT_EQ(D3D_OK, m_Device->BeginScene());
            if (alongU)
                DrawQuad(-0.5f, -0.5f, 11.5f, 3.5f, -1, 0, 2, 1);
            else
                DrawQuad(-0.5f, -0.5f, 3.5f, 11.5f, 0, -1, 1, 2);
            ASSERT_EQ(D3D_OK, m_Device->EndScene());
            std::vector<uint32_t> pixels = Pixels();
            for (int p = 0; p < 12; ++p) {
                int t = Addressed(mode, p - 4, 4);
                D3DCOLOR expected;
                if (t < 0) expected = border;
                else if (alongU) expected = 0xFF000000u | 16u << 8 | (uint32_t)(16 * (t + 1));  // row 0
                else expected = 0xFF000000u | (uint32_t)(16 * (t + 1)) << 8 | 16u;               // column 0
                D3DCOLOR got = alongU ? pixels[(size_t)p] : pixels[(size_t)p * 64];
                EXPECT_EQ(expected | 0xFF000000u, got) << "mode " << mode << (alongU ? " u" : " v") << " pixel " << p;
            }
        }
    }
    texture->Release();
}

}  // namespace

namespace {

TEST_F(MipmapTest, BilinearWeightsUnderEachAddressingOfBothAxes) {
    // A 4x4 texture with two levels (the mipmapped stage path), magnified four times over a
    // 16x16 square: pixel p samples at texel position (p + 0.5) / 4 - 0.5, so its weights
    // step in eighths and its left/top texel is addressed outside the texture at the edges.
    auto texel = [](int x, int y) {
        return 0xFF000000u | (uint32_t)((x * 61 + y * 29) % 256) << 16 | (uint32_t)(y * 80) << 8 | (uint32_t)(x * 80);
    };
    IDirect3DTexture9* texture = BindSmallTexture(texel);
    ASSERT_NE(nullptr, texture);
    Sampler(D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    Sampler(D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    const D3DCOLOR border = 0xFF20E040;
    Sampler(D3DSAMP_BORDERCOLOR, border);
    struct Case {
        DWORD u, v;
    };
    const Case cases[] = {
        {D3DTADDRESS_WRAP, D3DTADDRESS_WRAP},    {D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP},
        {D3DTADDRESS_MIRROR, D3DTADDRESS_BORDER}, {D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP},
        {D3DTADDRESS_MIRRORONCE, D3DTADDRESS_MIRROR},
    };
    for (const Case& c : cases) {
        Sampler(D3DSAMP_ADDRESSU, c.u);
        Sampler(D3DSAMP_ADDRESSV, c.v);
        ASSERT_EQ(D3D_OK, m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0));
        ASSERT_EQ(D3D_OK, m_Device->BeginScene());
        DrawQuad(-0.5f, -0.5f, 15.5f, 15.5f, 0, 0, 1, 1);
        ASSERT_EQ(D3D_OK, m_Device->EndScene());
        std::vector<uint32_t> pixels = Pixels();
        for (int py = 0; py < 16; ++py)
            for (int px = 0; px < 16; ++px) {
                const double x = (px + 0.5) / 4 - 0.5, y = (py + 0.5) / 4 - 0.5;
                const int i = (int)std::floor(x), j = (int)std::floor(y);
                const double fx = x - i, fy = y - j;
                auto at = [&](int ti, int tj) {
                    int ai = Addressed(c.u, ti, 4), aj = Addressed(c.v, tj, 4);
                    return ai < 0 || aj < 0 ? border : texel(ai, aj);
                };
                const uint32_t t00 = at(i, j), t10 = at(i + 1, j), t01 = at(i, j + 1), t11 = at(i + 1, j + 1);
                const uint32_t got = pixels[(size_t)py * 64 + px];
                for (int shift = 0; shift < 24; shift += 8) {
                    auto ch = [shift](uint32_t t) { return (double)((t >> shift) & 0xFF); };
                    double expected = (ch(t00) * (1 - fx) + ch(t10) * fx) * (1 - fy) + (ch(t01) * (1 - fx) + ch(t11) * fx) * fy;
                    EXPECT_NEAR(expected, (double)((got >> shift) & 0xFF), 1.0)
                        << "modes " << c.u << "/" << c.v << " pixel " << px << "," << py << " channel " << shift;
                }
            }
    }
    texture->Release();
}

TEST_F(MipmapTest, MagnificationAndMinificationFiltersEachApplyOnTheirSide) {
    // A 4x4 texture with two levels (the mipmapped stage path). Over 16 pixels it is
    // magnified (pixel 5 samples at texel 0.875); over 3 pixels minified by lod 0.42, which
    // the point mip filter rounds to level 0 (pixel 0 samples at texel 0.167). The nearest
    // sample is the texel whose centre is nearest; the bilinear one mixes texels 0 and 1 of
    // both axes.
    auto texel = [](int x, int y) { return 0xFF000040u | (uint32_t)(x * 60) << 16 | (uint32_t)(y * 60) << 8; };
    IDirect3DTexture9* texture = BindSmallTexture(texel);
    ASSERT_NE(nullptr, texture);
    struct Case {
        float size;
        int pixel;
        DWORD magFilter, minFilter;
        bool linear;  // the filter that should apply is the bilinear one
    };
    const Case cases[] = {
        {16, 5, D3DTEXF_POINT, D3DTEXF_LINEAR, false},
        {16, 5, D3DTEXF_LINEAR, D3DTEXF_POINT, true},
        {3, 0, D3DTEXF_POINT, D3DTEXF_LINEAR, true},
        {3, 0, D3DTEXF_LINEAR, D3DTEXF_POINT, false},
    };
    for (const Case& c : cases) {
        Sampler(D3DSAMP_MAGFILTER, c.magFilter);
        Sampler(D3DSAMP_MINFILTER, c.minFilter);
        ASSERT_EQ(D3D_OK, m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0));
        ASSERT_EQ(D3D_OK, m_Device->BeginScene());
        DrawQuad(-0.5f, -0.5f, c.size - 0.5f, c.size - 0.5f, 0, 0, 1, 1);
        ASSERT_EQ(D3D_OK, m_Device->EndScene());
        const uint32_t got = Pixel(c.pixel, c.pixel);
        const double f = (c.pixel + 0.5) * 4 / c.size - 0.5;  // the texel position on both axes
        for (int shift = 0; shift < 24; shift += 8) {
            auto ch = [shift](uint32_t t) { return (double)((t >> shift) & 0xFF); };
            const double bilinear = (ch(texel(0, 0)) * (1 - f) + ch(texel(1, 0)) * f) * (1 - f) +
                                    (ch(texel(0, 1)) * (1 - f) + ch(texel(1, 1)) * f) * f;
            const int nearest = (int)std::floor(f + 0.5);
            EXPECT_NEAR(c.linear ? bilinear : ch(texel(nearest, nearest)), (double)((got >> shift) & 0xFF), 1.0)
                << "size " << c.size << " mag " << c.magFilter << " min " << c.minFilter << " channel " << shift;
        }
    }
    texture->Release();
}

}  // namespace
