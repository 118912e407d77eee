// Fog: table (pixel) fog from z or from eye depth, vertex fog from camera-space depth or
// range, the factor that pre-transformed vertices bring in their specular alpha, each of
// LINEAR, EXP and EXP2 at known depths.
#include <d3d9.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "device_fixture.h"

namespace {

DWORD FloatBits(float f) {
    DWORD d;
    std::memcpy(&d, &f, 4);
    return d;
}

constexpr D3DCOLOR kObject = 0xFFFF0000;  // red quads
constexpr D3DCOLOR kFog = 0x000000FF;     // in blue fog

double Linear(double d, double start, double end) { return std::clamp((end - d) / (end - start), 0.0, 1.0); }
double Exp(double d, double density) { return std::exp(-d * density); }
double Exp2(double d, double density) { return std::exp(-(d * density) * (d * density)); }

class FogTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        MakeDevice(16, 16);
        Render(D3DRS_FOGENABLE, TRUE);
        Render(D3DRS_FOGCOLOR, kFog);
        Render(D3DRS_ZENABLE, D3DZB_FALSE);
    }
    void Render(D3DRENDERSTATETYPE state, DWORD value) { ASSERT_EQ(D3D_OK, m_Device->SetRenderState(state, value)); }
    void FogParameters(float start, float end, float density) {
        Render(D3DRS_FOGSTART, FloatBits(start));
        Render(D3DRS_FOGEND, FloatBits(end));
        Render(D3DRS_FOGDENSITY, FloatBits(density));
    }

    // A pre-transformed quad over the target at depth z with 1/w rhw.
    void DrawScreenQuad(float z, float rhw, D3DCOLOR specular = 0) {
        SpriteVertex quad[4] = {{0, 0, z, rhw, kObject, specular, 0, 0},
                                {16, 0, z, rhw, kObject, specular, 0, 0},
                                {16, 16, z, rhw, kObject, specular, 0, 0},
                                {0, 16, z, rhw, kObject, specular, 0, 0}};
        ASSERT_EQ(D3D_OK, m_Device->SetFVF(kSpriteFvf));
        ASSERT_EQ(D3D_OK, m_Device->BeginScene());
        ASSERT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(SpriteVertex)));
        ASSERT_EQ(D3D_OK, m_Device->EndScene());
    }

    // The colour a fog factor f gives: red * f + blue * (1 - f).
    void ExpectFogged(double f, const char* what) {
        D3DCOLOR c = Pixel(8, 8);
        EXPECT_NEAR(255.0 * f, (double)((c >> 16) & 0xFF), 2.0) << what << " f " << f;
        EXPECT_NEAR(255.0 * (1.0 - f), (double)(c & 0xFF), 2.0) << what << " f " << f;
        EXPECT_EQ(0u, (c >> 8) & 0xFF) << what;
    }

    void PerspectiveCamera() {
        D3DMATRIX identity{}, projection{};
        for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
        const float zn = 1.0f, zf = 100.0f;
        projection.m[0][0] = projection.m[1][1] = 1.0f;
        projection.m[2][2] = zf / (zf - zn);
        projection.m[2][3] = 1.0f;
        projection.m[3][2] = -zn * zf / (zf - zn);
        ASSERT_EQ(D3D_OK, m_Device->SetTransform(D3DTS_WORLD, &identity));
        ASSERT_EQ(D3D_OK, m_Device->SetTransform(D3DTS_VIEW, &identity));
        ASSERT_EQ(D3D_OK, m_Device->SetTransform(D3DTS_PROJECTION, &projection));
    }
};

TEST_F(FogTest, TableFogFromDepthWithAnAffineProjection) {
    // The default projection is the identity (affine): table fog reads z, 0 .. 1.
    struct Case {
        D3DFOGMODE mode;
        float z;
        double f;
    };
    const Case cases[] = {
        {D3DFOG_LINEAR, 0.2f, Linear(0.2, 0.2, 0.8)},  {D3DFOG_LINEAR, 0.5f, Linear(0.5, 0.2, 0.8)},
        {D3DFOG_LINEAR, 0.65f, Linear(0.65, 0.2, 0.8)}, {D3DFOG_LINEAR, 0.95f, 0.0},
        {D3DFOG_LINEAR, 0.1f, 1.0},                      {D3DFOG_EXP, 0.25f, Exp(0.25, 2.0)},
        {D3DFOG_EXP, 0.75f, Exp(0.75, 2.0)},             {D3DFOG_EXP2, 0.25f, Exp2(0.25, 2.0)},
        {D3DFOG_EXP2, 0.6f, Exp2(0.6, 2.0)},
    };
    FogParameters(0.2f, 0.8f, 2.0f);
    for (const Case& c : cases) {
        Render(D3DRS_FOGTABLEMODE, c.mode);
        DrawScreenQuad(c.z, 1.0f);
        ExpectFogged(c.f, "table fog from z");
    }
}

TEST_F(FogTest, TableFogFromEyeDepthWithAPerspectiveProjection) {
    // A projection whose fourth column is not (0, 0, 0, 1): the depth is 1 / rhw.
    PerspectiveCamera();
    FogParameters(5.0f, 25.0f, 0.1f);
    struct Case {
        D3DFOGMODE mode;
        float depth;
        double f;
    };
    const Case cases[] = {
        {D3DFOG_LINEAR, 10.0f, Linear(10, 5, 25)},
        {D3DFOG_LINEAR, 20.0f, Linear(20, 5, 25)},
        {D3DFOG_EXP, 10.0f, Exp(10, 0.1)},
        {D3DFOG_EXP2, 10.0f, Exp2(10, 0.1)},
    };
    for (const Case& c : cases) {
        Render(D3DRS_FOGTABLEMODE, c.mode);
        DrawScreenQuad(0.5f, 1.0f / c.depth);
        ExpectFogged(c.f, "table fog from w");
    }
}

TEST_F(FogTest, VertexFogFromCameraDepthOrRange) {
    PerspectiveCamera();
    Render(D3DRS_LIGHTING, FALSE);
    Render(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
    FogParameters(5.0f, 25.0f, 0.1f);
    // A square facing the camera at depth 10, corners (+-10, +-10): camera-space z is 10 at
    // every corner, the range sqrt(300).
    struct V {
        float x, y, z;
        D3DCOLOR diffuse;
    };
    const V quad[4] = {{-10, 10, 10, kObject}, {10, 10, 10, kObject}, {10, -10, 10, kObject}, {-10, -10, 10, kObject}};
    const double range = std::sqrt(300.0);
    struct Case {
        D3DFOGMODE mode;
        BOOL rangeFog;
        double f;
    };
    const Case cases[] = {
        {D3DFOG_LINEAR, FALSE, Linear(10, 5, 25)}, {D3DFOG_LINEAR, TRUE, Linear(range, 5, 25)},
        {D3DFOG_EXP, FALSE, Exp(10, 0.1)},         {D3DFOG_EXP2, FALSE, Exp2(10, 0.1)},
        {D3DFOG_EXP2, TRUE, Exp2(range, 0.1)},
    };
    ASSERT_EQ(D3D_OK, m_Device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE));
    Render(D3DRS_CULLMODE, D3DCULL_NONE);
    for (const Case& c : cases) {
        Render(D3DRS_FOGVERTEXMODE, c.mode);
        Render(D3DRS_RANGEFOGENABLE, c.rangeFog);
        ASSERT_EQ(D3D_OK, m_Device->BeginScene());
        ASSERT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(V)));
        ASSERT_EQ(D3D_OK, m_Device->EndScene());
        ExpectFogged(c.f, c.rangeFog ? "vertex range fog" : "vertex fog");
    }
    // Table fog, when set too, takes precedence over vertex fog (here from eye depth 10).
    Render(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    Render(D3DRS_RANGEFOGENABLE, FALSE);
    Render(D3DRS_FOGTABLEMODE, D3DFOG_EXP);
    ASSERT_EQ(D3D_OK, m_Device->BeginScene());
    ASSERT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(V)));
    ASSERT_EQ(D3D_OK, m_Device->EndScene());
    ExpectFogged(Exp(10, 0.1), "table over vertex fog");
}

TEST_F(FogTest, PretransformedVerticesBringTheFactorInSpecularAlpha) {
    Render(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
    for (DWORD vertexMode : {(DWORD)D3DFOG_NONE, (DWORD)D3DFOG_LINEAR}) {  // no vertex fog for XYZRHW
        Render(D3DRS_FOGVERTEXMODE, vertexMode);
        for (DWORD alpha : {0x00u, 0x40u, 0xC0u, 0xFFu}) {
            DrawScreenQuad(0.5f, 1.0f, alpha << 24);
            ExpectFogged(alpha / 255.0, "specular alpha");
        }
    }
}

TEST_F(FogTest, FogOffLeavesColoursAlone) {
    Render(D3DRS_FOGENABLE, FALSE);
    Render(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    FogParameters(0.0f, 0.1f, 1.0f);
    DrawScreenQuad(0.9f, 1.0f);
    EXPECT_EQ(kObject, Pixel(8, 8) | 0xFF000000u);
}

}  // namespace
