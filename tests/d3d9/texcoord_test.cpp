// Texture coordinates: each generation mode of D3DTSS_TEXCOORDINDEX, the texture
// transform (COUNTn, PROJECTED) and several coordinate sets, read back through an
// 8-texel strip whose texel i has blue 30 (i + 1).
#include <d3d9.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "device_fixture.h"

namespace {

struct Vertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v, w;
};
constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0);

D3DMATRIX Identity() {
    D3DMATRIX m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    return m;
}

class TexCoordTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        MakeDevice(16, 16);
        m_Strip = MakeTexture(8, 1, [](UINT x, UINT) { return 0xFF000000u | (30u * (x + 1)); });
        ASSERT_EQ(D3D_OK, m_Device->SetTexture(0, m_Strip));
        const D3DMATRIX identity = Identity();
        // Camera space is object space, and clip space too: screen x = 8 (1 + x).
        ASSERT_EQ(D3D_OK, m_Device->SetTransform(D3DTS_WORLD, &identity));
        ASSERT_EQ(D3D_OK, m_Device->SetTransform(D3DTS_VIEW, &identity));
        ASSERT_EQ(D3D_OK, m_Device->SetTransform(D3DTS_PROJECTION, &identity));
        ASSERT_EQ(D3D_OK, m_Device->SetRenderState(D3DRS_LIGHTING, FALSE));
        ASSERT_EQ(D3D_OK, m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE));
        ASSERT_EQ(D3D_OK, m_Device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE));
        ASSERT_EQ(D3D_OK, m_Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1));
    }
    void TearDown() override {
        if (m_Strip) m_Strip->Release();
        DeviceTest::TearDown();
    }

    // A quad over the whole target; `left` and `right` fill in the normal and coordinates
    // of its left and right corners.
    void DrawQuad3D(const Vertex& left, const Vertex& right) {
        Vertex quad[4] = {left, right, right, left};
        quad[0].x = quad[3].x = -1.0f;
        quad[1].x = quad[2].x = 1.0f;
        quad[0].y = quad[1].y = 1.0f;
        quad[2].y = quad[3].y = -1.0f;
        for (Vertex& v : quad) v.z = 0.5f;
        ASSERT_EQ(D3D_OK, m_Device->SetFVF(m_Fvf));
        ASSERT_EQ(D3D_OK, m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0));
        ASSERT_EQ(D3D_OK, m_Device->BeginScene());
        ASSERT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(Vertex)));
        ASSERT_EQ(D3D_OK, m_Device->EndScene());
    }

    // Along the middle row, the texel read at pixel x must be floor(8 u(t)), t = x / 16 the
    // position across the quad (pixels too near a texel edge are passed over).
    void ExpectTexels(const std::function<double(double)>& u, const std::string& what) {
        std::vector<uint32_t> pixels = Pixels();
        int checked = 0;
        for (int x = 0; x < 16; ++x) {
            double value = u(x / 16.0) * 8.0;
            double fraction = value - std::floor(value);
            if (fraction < 0.05 || fraction > 0.95 || value < 0 || value >= 8) continue;
            uint32_t expected = 30u * ((uint32_t)value + 1);
            EXPECT_EQ(expected, pixels[8 * 16 + x] & 0xFF) << what << " at x " << x << " (u " << u(x / 16.0) << ")";
            ++checked;
        }
        EXPECT_GE(checked, 8) << what;
    }

    void Transform(const D3DMATRIX& m, DWORD flags) {
        ASSERT_EQ(D3D_OK, m_Device->SetTransform(D3DTS_TEXTURE0, &m));
        ASSERT_EQ(D3D_OK, m_Device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, flags));
    }

    IDirect3DTexture9* m_Strip = nullptr;
    DWORD m_Fvf = kFvf;
};

TEST_F(TexCoordTest, TransformOfTwoCoordinatesTakesTheTranslationFromTheThirdRow) {
    // (u, v) enters as (u, v, 1, 0): u' = u / 2 + 1/4.
    m_Fvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;  // two values (w is not read)
    D3DMATRIX m = Identity();
    m.m[0][0] = 0.5f;
    m.m[2][0] = 0.25f;
    m.m[3][0] = 100.0f;  // multiplies the 0 after the 1: no effect
    Transform(m, D3DTTFF_COUNT2);
    DrawQuad3D(Vertex{0, 0, 0, 0, 0, -1, 0, 0, 0}, Vertex{0, 0, 0, 0, 0, -1, 1, 0, 0});
    ExpectTexels([](double t) { return t / 2 + 0.25; }, "u / 2 + 1/4");
    // Transform flags off again: the coordinates as they are.
    Transform(m, D3DTTFF_DISABLE);
    DrawQuad3D(Vertex{0, 0, 0, 0, 0, -1, 0, 0, 0}, Vertex{0, 0, 0, 0, 0, -1, 1, 0, 0});
    ExpectTexels([](double t) { return t; }, "untransformed");
    // Three values enter as (u, v, w, 1): the translation comes from the fourth row.
    m_Fvf = kFvf;
    m.m[2][0] = 100.0f;  // times w = 0
    m.m[3][0] = 0.25f;
    Transform(m, D3DTTFF_COUNT2);
    DrawQuad3D(Vertex{0, 0, 0, 0, 0, -1, 0, 0, 0}, Vertex{0, 0, 0, 0, 0, -1, 1, 0, 0});
    ExpectTexels([](double t) { return t / 2 + 0.25; }, "three values");
}

TEST_F(TexCoordTest, ProjectedCoordinatesAreDividedPerPixel) {
    // (u q, v q, q) with q 1 on the left, 3 on the right: u = 3t / (1 + 2t), not linear.
    Transform(Identity(), D3DTTFF_COUNT3 | D3DTTFF_PROJECTED);
    DrawQuad3D(Vertex{0, 0, 0, 0, 0, -1, 0, 0, 1}, Vertex{0, 0, 0, 0, 0, -1, 3, 0, 3});
    ExpectTexels([](double t) { return 3 * t / (1 + 2 * t); }, "projected");

    // Pre-transformed vertices skip the matrix but are still divided.
    struct Pre {
        float x, y, z, rhw, u, v, q;
    };
    Pre quad[4] = {{0, 0, 0.5f, 1, 0, 0, 1}, {16, 0, 0.5f, 1, 3, 0, 3}, {16, 16, 0.5f, 1, 3, 0, 3}, {0, 16, 0.5f, 1, 0, 0, 1}};
    D3DMATRIX scale = Identity();
    scale.m[0][0] = 0.0f;  // would make u 0 if it were applied
    Transform(scale, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED);
    ASSERT_EQ(D3D_OK, m_Device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0)));
    ASSERT_EQ(D3D_OK, m_Device->BeginScene());
    ASSERT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(Pre)));
    ASSERT_EQ(D3D_OK, m_Device->EndScene());
    // Pixel centres at integer x: t = x / 16 along the quad from 0 to 16.
    ExpectTexels([](double t) { return 3 * t / (1 + 2 * t); }, "pre-transformed projected");
}

TEST_F(TexCoordTest, EachGenerationMode) {
    // u' = x / 2 + 1/2 of the generated (x, y, z, 1).
    D3DMATRIX half = Identity();
    half.m[0][0] = 0.5f;
    half.m[3][0] = 0.5f;
    const double a = 0.25;  // normals tilted by -a (left) and +a (right) about y
    // Without a local viewer the eye looks along +z from everywhere: E = (0, 0, -1).
    ASSERT_EQ(D3D_OK, m_Device->SetRenderState(D3DRS_LOCALVIEWER, FALSE));
    auto tilted = [](double angle) { return Vertex{0, 0, 0, (float)std::sin(angle), 0, (float)-std::cos(angle), 0, 0, 0}; };
    struct Case {
        DWORD index;
        bool transform;
        Vertex left, right;
        std::function<double(double)> u;
        const char* name;
    };
    // The reflection of the view direction (0, 0, 1) off a normal tilted by b has x = sin 2b.
    auto reflectionX = [a](double t) { return std::sin(2 * a) * (2 * t - 1); };
    const Case cases[] = {
        {D3DTSS_TCI_CAMERASPACEPOSITION, true, Vertex{}, Vertex{}, [](double t) { return t; }, "position"},
        {D3DTSS_TCI_CAMERASPACENORMAL, true, Vertex{0, 0, 0, -1, 0, 0, 0, 0, 0}, Vertex{0, 0, 0, 1, 0, 0, 0, 0, 0},
         [](double t) { return t; }, "normal"},
        {D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR, true, tilted(-a), tilted(a),
         [&](double t) { return reflectionX(t) / 2 + 0.5; }, "reflection"},
        // Sphere map: u = Rx / m + 1/2, m = 2 sqrt(Rx^2 + Ry^2 + (Rz - 1)^2), per vertex, then
        // interpolated.
        {D3DTSS_TCI_SPHEREMAP, false, tilted(-4 * a), tilted(4 * a),
         [&](double t) {
             auto u = [](double b) {
                 double rx = std::sin(2 * b), rz = -std::cos(2 * b);
                 return rx / (2 * std::sqrt(rx * rx + (rz - 1) * (rz - 1))) + 0.5;
             };
             return u(-4 * a) + (u(4 * a) - u(-4 * a)) * t;
         },
         "sphere map"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(D3D_OK, m_Device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, c.index));
        Transform(half, c.transform ? D3DTTFF_COUNT2 : D3DTTFF_DISABLE);
        DrawQuad3D(c.left, c.right);
        // Pixel x lies at t = x / 16 across the quad (x = -1 .. 1 on screen).
        ExpectTexels(c.u, c.name);
    }
}

TEST_F(TexCoordTest, WrapRenderStateTakesTheShorterWayRound) {
    // u runs from 0.8 on the left to 0.2 on the right. Without D3DRS_WRAP0 it falls
    // through the middle of the strip; with D3DWRAP_U it rises through 1 (0.8 .. 1.2).
    for (DWORD wrap : {0ul, (unsigned long)D3DWRAP_U}) {
        ASSERT_EQ(D3D_OK, m_Device->SetRenderState(D3DRS_WRAP0, wrap));
        DrawQuad3D(Vertex{0, 0, 0, 0, 0, -1, 0.8f, 0, 0}, Vertex{0, 0, 0, 0, 0, -1, 0.2f, 0, 0});
        if (wrap)
            ExpectTexels([](double t) { double u = 0.8 + 0.4 * t; return u - std::floor(u); }, "wrapped");
        else
            ExpectTexels([](double t) { return 0.8 - 0.6 * t; }, "not wrapped");
    }
    // WRAP1 names set 1: stage 0 reading set 0 is not affected.
    ASSERT_EQ(D3D_OK, m_Device->SetRenderState(D3DRS_WRAP0, 0));
    ASSERT_EQ(D3D_OK, m_Device->SetRenderState(D3DRS_WRAP1, D3DWRAP_U));
    DrawQuad3D(Vertex{0, 0, 0, 0, 0, -1, 0.8f, 0, 0}, Vertex{0, 0, 0, 0, 0, -1, 0.2f, 0, 0});
    ExpectTexels([](double t) { return 0.8 - 0.6 * t; }, "another set's wrap");
}

TEST_F(TexCoordTest, EachStageReadsTheSetItNames) {
    // Two sets: set 0 runs 0 .. 1 left to right, set 1 runs 1 .. 0. Stage 0 passes its texel
    // to TEMP; stage 1 samples the same strip through set 1 into CURRENT; stage 2 selects
    // TEMP or CURRENT as the case says.
    struct TwoSets {
        float x, y, z, rhw;
        float u0, v0, u1, v1;
    };
    TwoSets quad[4] = {{0, 0, 0.5f, 1, 0, 0, 1, 0},
                       {16, 0, 0.5f, 1, 1, 0, 0, 0},
                       {16, 16, 0.5f, 1, 1, 0, 0, 0},
                       {0, 16, 0.5f, 1, 0, 0, 1, 0}};
    ASSERT_EQ(D3D_OK, m_Device->SetTexture(1, m_Strip));
    ASSERT_EQ(D3D_OK, m_Device->SetTextureStageState(0, D3DTSS_RESULTARG, D3DTA_TEMP));
    ASSERT_EQ(D3D_OK, m_Device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1));
    ASSERT_EQ(D3D_OK, m_Device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE));
    ASSERT_EQ(D3D_OK, m_Device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1));
    ASSERT_EQ(D3D_OK, m_Device->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_SELECTARG1));
    ASSERT_EQ(D3D_OK, m_Device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX2));
    for (DWORD pick : {(DWORD)D3DTA_TEMP, (DWORD)D3DTA_CURRENT}) {
        ASSERT_EQ(D3D_OK, m_Device->SetTextureStageState(2, D3DTSS_COLORARG1, pick));
        ASSERT_EQ(D3D_OK, m_Device->BeginScene());
        ASSERT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(TwoSets)));
        ASSERT_EQ(D3D_OK, m_Device->EndScene());
        if (pick == D3DTA_TEMP) ExpectTexels([](double t) { return t; }, "set 0 (stage 0)");
        else ExpectTexels([](double t) { return 1 - t; }, "set 1 (stage 1)");
    }
}

}  // namespace
