// Fog: table (pixel) fog from z or from eye depth, vertex fog from camera-space depth or
// range, the factor that pre-transformed vertices bring in their specular alpha, each of
// LINEAR, EXP and EXP2 at known depths, on every kind of primitive: triangles, points, point
// sprites, lines, and triangles drawn as edges or corners.
#include <d3d9.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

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

// What is drawn over pixel (8, 8): a quad, a point of size 4 (plain or a sprite), a line, a
// triangle's edge (wireframe fill) or corner (point fill).
enum class Shape { Quad, Point, Sprite, Line, Wireframe, PointFill };
constexpr Shape kShapes[] = {Shape::Quad, Shape::Point, Shape::Sprite, Shape::Line, Shape::Wireframe, Shape::PointFill};

std::string Name(Shape shape) {
    const char* names[] = {"quad", "point", "point sprite", "line", "wireframe triangle", "point-filled triangle"};
    return names[(int)shape];
}

class FogTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        MakeDevice(16, 16);
        Render(D3DRS_FOGENABLE, TRUE);
        Render(D3DRS_FOGCOLOR, kFog);
        Render(D3DRS_ZENABLE, D3DZB_FALSE);
        Render(D3DRS_POINTSIZE, FloatBits(4.0f));
    }
    void Render(D3DRENDERSTATETYPE state, DWORD value) { ASSERT_EQ(D3D_OK, m_Device->SetRenderState(state, value)); }
    void FogParameters(float start, float end, float density) {
        Render(D3DRS_FOGSTART, FloatBits(start));
        Render(D3DRS_FOGEND, FloatBits(end));
        Render(D3DRS_FOGDENSITY, FloatBits(density));
    }

    // Draws `shape` over pixel (8, 8) at depth z with 1/w rhw, pre-transformed.
    void DrawScreenShape(Shape shape, float z, float rhw, D3DCOLOR specular = 0) {
        auto at = [&](float x, float y) { return SpriteVertex{x, y, z, rhw, kObject, specular, 0, 0}; };
        const SpriteVertex quad[4] = {at(0, 0), at(16, 0), at(16, 16), at(0, 16)};
        const SpriteVertex point = at(8, 8);
        const SpriteVertex line[2] = {at(0, 0), at(16, 16)};
        // The edge (0, 0)-(16, 16) crosses (8, 8); (8, 8) is the first corner of the other.
        const SpriteVertex edges[3] = {at(0, 0), at(16, 16), at(0, 16)};
        const SpriteVertex corners[3] = {at(8, 8), at(14, 8), at(8, 14)};
        ASSERT_EQ(D3D_OK, m_Device->SetFVF(kSpriteFvf));
        ASSERT_EQ(D3D_OK, m_Device->BeginScene());
        ASSERT_EQ(D3D_OK, m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0));
        DrawShape(shape, quad, &point, line, edges, corners, sizeof(SpriteVertex));
        ASSERT_EQ(D3D_OK, m_Device->EndScene());
    }

    // The same shapes from untransformed vertices (the caller sets the camera and begins the scene).
    template <typename V>
    void DrawShape(Shape shape, const V* quad, const V* point, const V* line, const V* edges, const V* corners,
                   UINT stride) {
        switch (shape) {
            case Shape::Quad:
                ASSERT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, stride));
                break;
            case Shape::Point:
            case Shape::Sprite:
                Render(D3DRS_POINTSPRITEENABLE, shape == Shape::Sprite);
                ASSERT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, point, stride));
                Render(D3DRS_POINTSPRITEENABLE, FALSE);
                break;
            case Shape::Line: ASSERT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_LINELIST, 1, line, stride)); break;
            case Shape::Wireframe:
            case Shape::PointFill:
                Render(D3DRS_FILLMODE, shape == Shape::Wireframe ? D3DFILL_WIREFRAME : D3DFILL_POINT);
                ASSERT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1,
                                                            shape == Shape::Wireframe ? edges : corners, stride));
                Render(D3DRS_FILLMODE, D3DFILL_SOLID);
                break;
        }
    }

    // The colour a fog factor f gives: red * f + blue * (1 - f).
    void ExpectFogged(double f, const std::string& what) {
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
    for (Shape shape : kShapes)
        for (const Case& c : cases) {
            Render(D3DRS_FOGTABLEMODE, c.mode);
            DrawScreenShape(shape, c.z, 1.0f);
            ExpectFogged(c.f, "table fog from z, " + Name(shape) + " at z " + std::to_string(c.z));
        }
}

// Table fog is worked out per pixel: along a line from z 0.2 to z 0.8 (linear on screen)
// the factor falls with each pixel's depth.
TEST_F(FogTest, TableFogFollowsTheDepthOfEachPixelOfALine) {
    FogParameters(0.2f, 0.8f, 2.0f);
    Render(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    const SpriteVertex line[2] = {{0, 8, 0.2f, 1, kObject, 0, 0, 0}, {16, 8, 0.8f, 1, kObject, 0, 0, 0}};
    ASSERT_EQ(D3D_OK, m_Device->SetFVF(kSpriteFvf));
    ASSERT_EQ(D3D_OK, m_Device->BeginScene());
    ASSERT_EQ(D3D_OK, m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0));
    ASSERT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_LINELIST, 1, line, sizeof(SpriteVertex)));
    ASSERT_EQ(D3D_OK, m_Device->EndScene());
    for (int x = 0; x < 16; ++x) {
        const double z = 0.2 + 0.6 * x / 16.0, f = Linear(z, 0.2, 0.8);
        const D3DCOLOR c = Pixel(x, 8);
        EXPECT_NEAR(255.0 * f, (double)((c >> 16) & 0xFF), 2.0) << "x " << x;
        EXPECT_NEAR(255.0 * (1.0 - f), (double)(c & 0xFF), 2.0) << "x " << x;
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
    for (Shape shape : kShapes)
        for (const Case& c : cases) {
            Render(D3DRS_FOGTABLEMODE, c.mode);
            DrawScreenShape(shape, 0.5f, 1.0f / c.depth);
            ExpectFogged(c.f, "table fog from w, " + Name(shape) + " at depth " + std::to_string(c.depth));
        }
}

TEST_F(FogTest, VertexFogFromCameraDepthOrRange) {
    PerspectiveCamera();
    Render(D3DRS_LIGHTING, FALSE);
    Render(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
    FogParameters(5.0f, 25.0f, 0.1f);
    // Everything at camera-space depth 10: a square with corners (+-10, +-10) over the
    // target, a point at its centre, a line along its diagonal, a triangle with that
    // diagonal for an edge, and one with a corner at the centre. The range is sqrt(300) at
    // the square's corners, 10 at its centre.
    struct V {
        float x, y, z;
        D3DCOLOR diffuse;
    };
    const V quad[4] = {{-10, 10, 10, kObject}, {10, 10, 10, kObject}, {10, -10, 10, kObject}, {-10, -10, 10, kObject}};
    const V point{0, 0, 10, kObject};
    const V line[2] = {quad[0], quad[2]};
    const V edges[3] = {quad[0], quad[2], quad[3]};
    const V corners[3] = {point, {6, 0, 10, kObject}, {0, -6, 10, kObject}};
    struct Case {
        D3DFOGMODE mode;
        BOOL rangeFog;
        double (*f)(double depth);
    };
    const Case cases[] = {
        {D3DFOG_LINEAR, FALSE, [](double d) { return Linear(d, 5, 25); }},
        {D3DFOG_LINEAR, TRUE, [](double d) { return Linear(d, 5, 25); }},
        {D3DFOG_EXP, FALSE, [](double d) { return Exp(d, 0.1); }},
        {D3DFOG_EXP, TRUE, [](double d) { return Exp(d, 0.1); }},
        {D3DFOG_EXP2, FALSE, [](double d) { return Exp2(d, 0.1); }},
        {D3DFOG_EXP2, TRUE, [](double d) { return Exp2(d, 0.1); }},
    };
    ASSERT_EQ(D3D_OK, m_Device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE));
    Render(D3DRS_CULLMODE, D3DCULL_NONE);
    for (Shape shape : kShapes)
        for (const Case& c : cases) {
            Render(D3DRS_FOGVERTEXMODE, c.mode);
            Render(D3DRS_RANGEFOGENABLE, c.rangeFog);
            ASSERT_EQ(D3D_OK, m_Device->BeginScene());
            ASSERT_EQ(D3D_OK, m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0));
            DrawShape(shape, quad, &point, line, edges, corners, sizeof(V));
            ASSERT_EQ(D3D_OK, m_Device->EndScene());
            const bool atCentre = shape == Shape::Point || shape == Shape::Sprite || shape == Shape::PointFill;
            const double range = atCentre ? 10.0 : std::sqrt(300.0);
            ExpectFogged(c.f(c.rangeFog ? range : 10.0),
                         (c.rangeFog ? "vertex range fog, " : "vertex fog, ") + Name(shape) + " mode " +
                             std::to_string(c.mode));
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

// A line cut by a clip plane starts where the plane cuts it, with the texture coordinates
// and fog factor of that point, interpolated from there in perspective like the rest.
TEST_F(FogTest, ALineCutByAClipPlaneTakesTheCutPointsCoordinatesAndFog) {
    PerspectiveCamera();
    Render(D3DRS_LIGHTING, FALSE);
    Render(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
    Render(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    FogParameters(5.0f, 15.0f, 0.1f);
    // Texel i of a 4 x 1 texture has red 0x3F + 0x40 * i; the stage shows the texture alone.
    auto red = [](int i) { return 0x3F + 0x40 * i; };
    IDirect3DTexture9* texture = MakeTexture(4, 1, [&](UINT x, UINT) { return 0xFF000000u | (DWORD)red((int)x) << 16; });
    ASSERT_EQ(D3D_OK, m_Device->SetTexture(0, texture));
    m_Device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    m_Device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    m_Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_Device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    // From (-10, 0, 5) (u 0, fog factor 1) to (10, 0, 15) (u 1, factor 0); the plane x = 0
    // keeps the half from (0, 0, 10), where u is 0.5 and the factor 0.5.
    struct V {
        float x, y, z;
        D3DCOLOR diffuse;
        float u, v;
    };
    const V line[2] = {{-10, 0, 5, kObject, 0, 0.5f}, {10, 0, 15, kObject, 1, 0.5f}};
    const float plane[4] = {1, 0, 0, 0};
    ASSERT_EQ(D3D_OK, m_Device->SetClipPlane(0, plane));
    Render(D3DRS_CLIPPLANEENABLE, D3DCLIPPLANE0);
    ASSERT_EQ(D3D_OK, m_Device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1));
    ASSERT_EQ(D3D_OK, m_Device->BeginScene());
    ASSERT_EQ(D3D_OK, m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0));
    ASSERT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_LINELIST, 1, line, sizeof(V)));
    ASSERT_EQ(D3D_OK, m_Device->EndScene());
    // On screen the cut point is at x = 8 (w 10), the end at x = 8 + 16 / 3 (w 15); at screen
    // fraction s from the cut the values are at t = (s / 15) / ((1 - s) / 10 + s / 15).
    for (int x = 9; x <= 12; ++x) {
        const double s = (x - 8) / (16.0 / 3.0), t = (s / 15) / ((1 - s) / 10 + s / 15);
        const double u = 0.5 + 0.5 * t, f = 0.5 * (1 - t);
        const D3DCOLOR c = Pixel(x, 8);
        EXPECT_NEAR(red((int)(u * 4)) * f, (double)((c >> 16) & 0xFF), 2.0) << "x " << x;
        EXPECT_NEAR(255.0 * (1 - f), (double)(c & 0xFF), 2.0) << "x " << x;
    }
    EXPECT_EQ(0xFF00FF00u, Pixel(7, 8) | 0xFF000000u);  // left of the plane: nothing
    m_Device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(FogTest, PretransformedVerticesBringTheFactorInSpecularAlpha) {
    Render(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
    for (DWORD vertexMode : {(DWORD)D3DFOG_NONE, (DWORD)D3DFOG_LINEAR}) {  // no vertex fog for XYZRHW
        Render(D3DRS_FOGVERTEXMODE, vertexMode);
        for (Shape shape : kShapes)
            for (DWORD alpha : {0x00u, 0x40u, 0xC0u, 0xFFu}) {
                DrawScreenShape(shape, 0.5f, 1.0f, alpha << 24);
                ExpectFogged(alpha / 255.0, "specular alpha, " + Name(shape));
            }
    }
}

TEST_F(FogTest, FogOffLeavesColoursAlone) {
    Render(D3DRS_FOGENABLE, FALSE);
    Render(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    FogParameters(0.0f, 0.1f, 1.0f);
    for (Shape shape : kShapes) {
        DrawScreenShape(shape, 0.9f, 1.0f);
        EXPECT_EQ(kObject, Pixel(8, 8) | 0xFF000000u) << Name(shape);
    }
}

}  // namespace
