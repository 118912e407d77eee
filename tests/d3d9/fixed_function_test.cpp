// Results of the fixed-function pipeline that Direct3D 9 documents and a program relies on:
// how normals are transformed, what lights add, flat shading's colour source, what an unbound
// texture stage passes on, which vertices indexed draws read, the viewport's depth range,
// the minification filter, and what the UP draws leave bound.
#include <gtest/gtest.h>
#include <testing/device.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "transform_fixture.h"

namespace {

constexpr D3DCOLOR kBlue = 0xFF0000FF;

// A quad at depth z (corners ±1) whose normals all point along nz.
void DrawQuadWithNormal(IDirect3DDevice9* device, float z, float nz) {
    LitVertex v[4] = {{-1, 1, z, 0, 0, nz, 0, 0}, {1, 1, z, 0, 0, nz, 1, 0}, {1, -1, z, 0, 0, nz, 1, 1},
                      {-1, -1, z, 0, 0, nz, 0, 1}};
    device->SetFVF(kLitFvf);
    EXPECT_EQ(D3D_OK, device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof v[0]));
}

// ---- Normals -----------------------------------------------------------------------------

TEST_F(TransformTest, NormalsGoThroughTheInverseTransposeOfTheWholeWorldViewMatrix) {
    struct Case {
        const char* name;
        D3DMATRIX world;
        float dx, dy, dz;  // light direction
        int expected;      // grey level of the lit quad (white material)
    };
    D3DMATRIX sheared = Identity();
    sheared._13 = 1.0f;  // z += x: the quad tilts; its normal becomes (1, 0, -1) / sqrt 2
    // Not affine: w = z. Its inverse's upper 3x3 is diag(1, 1, 0), which sends the normal
    // (0, 0, -1) to zero, though the upper 3x3 of the matrix itself is the identity.
    D3DMATRIX projective = Identity();
    projective._34 = 1.0f;
    projective._43 = 1.0f;
    projective._44 = 0.0f;
    // Singular: everything flattened onto z = 5. There is no inverse; the quad is still lit.
    D3DMATRIX flattened = Identity();
    flattened._33 = 0.0f;
    flattened._43 = 5.0f;
    const Case cases[] = {
        {"sheared, light along the tilted normal", sheared, -1, 0, 1, 255},
        {"not affine", projective, 0, 0, 1, 0},
        {"singular", flattened, 0, 0, 1, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlue, 1.0f, 0);
        m_Device->SetTransform(D3DTS_WORLD, &c.world);
        m_Device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
        SetMaterial(Rgba(1, 1, 1));
        SetLight(0, Directional(c.dx, c.dy, c.dz));
        DrawFacingQuad(5.0f);
        ExpectCentre(c.expected, c.expected, c.expected, 2);  // blue 0: the quad covers the centre
    }
}

// ---- Lights ------------------------------------------------------------------------------

TEST_F(TransformTest, LightAmbientIsAttenuatedAndSpotWeightedWhereverTheSurfaceFaces) {
    // Only the lights' ambient colour reaches the quad (material ambient white, no diffuse,
    // no global ambient). The corners (±1, ±1, 5) lie 15.79 degrees off the spot's axis.
    const double deg = 3.14159265358979 / 180.0, rho = 5.0 / std::sqrt(27.0);
    const double spot = (rho - std::cos(20 * deg)) / (std::cos(10 * deg) - std::cos(20 * deg));
    struct Case {
        const char* name;
        bool isSpot;
        float normalZ;  // -1 faces the light at the eye, +1 faces away
        double expected;
    };
    const Case cases[] = {
        {"point, attenuated by half, facing it", false, -1, 0.5},
        {"point, attenuated by half, facing away", false, 1, 0.5},
        {"spot between its cones, facing away", true, 1, 0.5 * spot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlue, 1.0f, 0);
        SetMaterial(Rgba(0, 0, 0), Rgba(1, 1, 1));
        D3DLIGHT9 l = Point(0, 0, 0, 2.0f, 0, 0);
        l.Diffuse = Rgba(0, 0, 0);
        l.Ambient = Rgba(1, 1, 1);
        if (c.isSpot) {
            l.Type = D3DLIGHT_SPOT;
            l.Direction = D3DVECTOR{0, 0, 1};
            l.Theta = (float)(20 * deg);
            l.Phi = (float)(40 * deg);
            l.Falloff = 1.0f;
        }
        SetLight(0, l);
        DrawQuadWithNormal(m_Device, 5.0f, c.normalZ);
        int v = Byte(c.expected);
        ExpectCentre(v, v, v);
    }
}

TEST_F(TransformTest, LitAlphaIsTheDiffuseSourcesAlpha) {
    // Blended over black with the lit alpha, a white quad shows that alpha as its grey.
    struct Case {
        const char* name;
        bool vertexColour;
        DWORD diffuseSource;
        int expectedAlpha;
    };
    const Case cases[] = {
        {"vertex colour as the source", true, D3DMCS_COLOR1, 0x40},
        {"material as the source", true, D3DMCS_MATERIAL, 0x80},
        {"no vertex colour: the material", false, D3DMCS_COLOR1, 0x80},
    };
    struct Vertex {
        float x, y, z, nx, ny, nz;
        D3DCOLOR diffuse;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        SetMaterial(Rgba(1, 1, 1, 128 / 255.0f));
        SetLight(0, Directional(0, 0, 1));
        m_Device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, c.diffuseSource);
        m_Device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        m_Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        m_Device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        m_Device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        m_Device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        Vertex v[3] = {{-2, 2, 5, 0, 0, -1, 0x40FFFFFF}, {2, 2, 5, 0, 0, -1, 0x40FFFFFF}, {0, -2, 5, 0, 0, -1, 0x40FFFFFF}};
        if (c.vertexColour) {
            m_Device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE);
            ASSERT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof v[0]));
        } else {
            LitVertex lv[3] = {{-2, 2, 5, 0, 0, -1, 0, 0}, {2, 2, 5, 0, 0, -1, 0, 0}, {0, -2, 5, 0, 0, -1, 0, 0}};
            m_Device->SetFVF(kLitFvf);
            ASSERT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, lv, sizeof lv[0]));
        }
        ExpectCentre(c.expectedAlpha, c.expectedAlpha, c.expectedAlpha, 2);
    }
}

TEST_F(TransformTest, OnlyEnabledLightsLight) {
    SetMaterial(Rgba(0.25f, 0.25f, 0.25f));
    SetLight(0, Directional(0, 0, 1));
    SetLight(1, Directional(0, 0, 1));
    ASSERT_EQ(D3D_OK, m_Device->LightEnable(1, FALSE));
    DrawFacingQuad(5.0f);
    ExpectCentre(Byte(0.25), Byte(0.25), Byte(0.25));
}

TEST_F(TransformTest, ColorVertexOffLightsWithTheMaterialColours) {
    SetMaterial(Rgba(1, 1, 1));
    SetLight(0, Directional(0, 0, 1));
    m_Device->SetRenderState(D3DRS_COLORVERTEX, FALSE);
    struct Vertex {
        float x, y, z, nx, ny, nz;
        D3DCOLOR diffuse;
    } v[3] = {{-2, 2, 5, 0, 0, -1, 0xFF408000}, {2, 2, 5, 0, 0, -1, 0xFF408000}, {0, -2, 5, 0, 0, -1, 0xFF408000}};
    m_Device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE);
    ASSERT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof v[0]));
    ExpectCentre(0xFF, 0xFF, 0xFF);
}

// ---- Flat shading through the clip and the perspective path --------------------------

TEST_F(TransformTest, FlatShadingKeepsTheFirstOriginalCornersColour) {
    m_Device->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_Device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    m_Device->SetFVF(kColorFvf);
    struct Case {
        const char* name;
        ColorVertex v[3];
    };
    // Corners at different depths (perspective-drawn); in the last two one corner lies
    // before the near plane (z = 1), and in the last that is the first corner.
    const Case cases[] = {
        {"in front, depths differ", {{-2, 2, 3, 0xFFFF0000}, {2, 2, 6, 0xFF00FF00}, {0, -2, 4, 0xFF0000FF}}},
        {"second corner clipped", {{-2, 2, 3, 0xFFFF0000}, {0.5f, 0.5f, 0.5f, 0xFF00FF00}, {0, -2, 4, 0xFF0000FF}}},
        {"first corner clipped", {{-0.5f, 0.5f, 0.5f, 0xFFFF0000}, {2, 2, 3, 0xFF00FF00}, {-2, -2, 4, 0xFF0000FF}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        ASSERT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, c.v, sizeof c.v[0]));
        int covered = 0, red = 0;
        for (uint32_t p : Pixels()) {
            if ((p & 0xFFFFFF) == 0) continue;
            ++covered;
            red += (p & 0xFFFFFF) == 0xFF0000;
        }
        EXPECT_GT(covered, 500);
        EXPECT_EQ(covered, red);
    }
}

// ---- The viewport's depth range, the minification filter, texture coordinate sets -------

// A 64 x 64 device in a scene, black, culling nothing.
// A 64 x 64 device in a scene, black, culling nothing.
class ScreenDrawTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        ASSERT_EQ(D3D_OK, m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0));
        ASSERT_EQ(D3D_OK, m_Device->BeginScene());
    }
    void TearDown() override {
        m_Device->EndScene();
        DeviceTest::TearDown();
    }
};

// World, view and projection all identity: positions are clip-space positions with w 1.
class ClipSpaceTest : public ScreenDrawTest {
protected:
    void SetUp() override {
        ScreenDrawTest::SetUp();
        D3DMATRIX id = Identity();
        for (D3DTRANSFORMSTATETYPE t : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION}) m_Device->SetTransform(t, &id);
        m_Device->SetRenderState(D3DRS_LIGHTING, FALSE);
    }
};

TEST_F(ClipSpaceTest, ViewportDepthRangeReachesTheDepthBuffer) {
    struct Case {
        float minZ, maxZ, z;
        double expected;
    };
    const Case cases[] = {{0.0f, 1.0f, 0.2f, 0.2}, {0.5f, 1.0f, 0.2f, 0.6}, {0.25f, 0.75f, 0.2f, 0.35}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        D3DVIEWPORT9 vp{0, 0, (DWORD)m_Width, (DWORD)m_Height, c.minZ, c.maxZ};
        ASSERT_EQ(D3D_OK, m_Device->SetViewport(&vp));
        ASSERT_EQ(D3D_OK, m_Device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0));
        ColorVertex v[4] = {{-1, 1, c.z, ~0u}, {1, 1, c.z, ~0u}, {1, -1, c.z, ~0u}, {-1, -1, c.z, ~0u}};
        m_Device->SetFVF(kColorFvf);
        ASSERT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof v[0]));
        std::vector<uint32_t> depth;
        ASSERT_TRUE(testing_api::ReadDepthStencil(m_Device, &depth, nullptr, nullptr));
        EXPECT_NEAR((depth[(size_t)32 * m_Width + 32] >> 8) / 16777215.0, c.expected, 1e-5);
    }
}

TEST_F(ClipSpaceTest, ShrunkTexturesUseTheMinificationFilter) {
    // A one-texel checker of 64 x 64 on 8 x 8 pixels: every pixel centre falls halfway
    // between two texel columns, so linear filtering gives grey and point filtering
    // black or white.
    IDirect3DTexture9* checker =
        MakeTexture(64, 64, [](UINT x, UINT y) { return (x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u; });
    ASSERT_NE(nullptr, checker);
    m_Device->SetTexture(0, checker);
    struct Vertex {
        float x, y, z, u, v;
    } quad[4] = {{-1, 1, 0.5f, 0, 0}, {-0.75f, 1, 0.5f, 1, 0}, {-0.75f, 0.75f, 0.5f, 1, 1}, {-1, 0.75f, 0.5f, 0, 1}};
    m_Device->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
    struct Case {
        DWORD minFilter, magFilter;
        bool grey;
    };
    for (const Case& c : {Case{D3DTEXF_LINEAR, D3DTEXF_POINT, true}, Case{D3DTEXF_POINT, D3DTEXF_LINEAR, false}}) {
        SCOPED_TRACE(c.grey ? "linear minification" : "point minification");
        m_Device->SetSamplerState(0, D3DSAMP_MINFILTER, c.minFilter);
        m_Device->SetSamplerState(0, D3DSAMP_MAGFILTER, c.magFilter);
        ASSERT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof quad[0]));
        int g = (int)(Pixel(3, 3) & 0xFF);
        if (c.grey) EXPECT_NEAR(g, 128, 2);
        else EXPECT_TRUE(g == 0 || g == 255) << g;
    }
    m_Device->SetTexture(0, nullptr);
    checker->Release();
}

TEST_F(ClipSpaceTest, TexCoordIndexChoosesTheCoordinateSet) {
    // Two texels, red and green; set 0 points at red, set 1 at green.
    IDirect3DTexture9* texture = MakeTexture(2, 1, [](UINT x, UINT) { return x ? 0xFF00FF00u : 0xFFFF0000u; });
    ASSERT_NE(nullptr, texture);
    m_Device->SetTexture(0, texture);
    struct Vertex {
        float x, y, z, u0, v0, u1, v1;
    } tri[3] = {{-1, 1, 0.5f, 0.25f, 0.5f, 0.75f, 0.5f},
                {1, 1, 0.5f, 0.25f, 0.5f, 0.75f, 0.5f},
                {0, -1, 0.5f, 0.25f, 0.5f, 0.75f, 0.5f}};
    m_Device->SetFVF(D3DFVF_XYZ | D3DFVF_TEX2);
    for (DWORD index : {0u, 1u}) {
        m_Device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, index);
        ASSERT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof tri[0]));
        EXPECT_EQ(index ? 0xFF00FF00u : 0xFFFF0000u, Pixel(32, 20)) << "set " << index;
    }
    m_Device->SetTexture(0, nullptr);
    texture->Release();
}

// ---- Screen-space draws: unbound textures, flat strips and fans, indexed ranges --------

TEST_F(ScreenDrawTest, UnboundTextureStagePassesTheDiffuseColourAndAlphaOn) {
    // Default stage 0 (colour texture x diffuse, alpha the texture's) with nothing bound:
    // the vertex alpha 0x80 meets the alpha test against 0x80.
    struct Case {
        DWORD func;
        bool drawn;
    };
    const Case cases[] = {{D3DCMP_NEVER, false},        {D3DCMP_LESS, false},    {D3DCMP_EQUAL, true},
                          {D3DCMP_LESSEQUAL, true},     {D3DCMP_GREATER, false}, {D3DCMP_NOTEQUAL, false},
                          {D3DCMP_GREATEREQUAL, true},  {D3DCMP_ALWAYS, true}};
    m_Device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    m_Device->SetRenderState(D3DRS_ALPHAREF, 0x80);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.func);
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        m_Device->SetRenderState(D3DRS_ALPHAFUNC, c.func);
        DrawQuad(8, 8, 56, 56, 0, 0, 1, 1, 0x80204080);
        EXPECT_EQ(c.drawn ? 0xFF204080u : 0xFF000000u, Pixel(32, 32));
    }
    // A stage that selects the texture alone passes the diffuse colour on as well.
    m_Device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    m_Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_Device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    DrawQuad(8, 8, 56, 56, 0, 0, 1, 1, 0xFF102030);
    EXPECT_EQ(0xFF102030u, Pixel(32, 32));
}

TEST_F(ScreenDrawTest, FlatStripsAndFansTakeEachTrianglesDocumentedFirstVertex) {
    // Four corners of a square, four colours. A strip's triangle i takes vertex i's colour,
    // a fan's triangle i vertex i + 1's.
    const D3DCOLOR colours[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
    struct Case {
        const char* name;
        D3DPRIMITIVETYPE type;
        float corners[4][2];
        int samples[2][2];  // a pixel inside triangle 0 and one inside triangle 1
        int expected[2];    // the vertex whose colour each shows
    };
    const Case cases[] = {
        {"strip", D3DPT_TRIANGLESTRIP, {{8, 8}, {56, 8}, {8, 56}, {56, 56}}, {{20, 20}, {44, 44}}, {0, 1}},
        {"fan", D3DPT_TRIANGLEFAN, {{8, 8}, {56, 8}, {56, 56}, {8, 56}}, {{44, 20}, {20, 44}}, {1, 2}},
    };
    m_Device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    for (const Case& c : cases) {
        SpriteVertex v[4];
        for (int i = 0; i < 4; ++i) v[i] = {c.corners[i][0], c.corners[i][1], 0, 1, colours[i], 0, 0, 0};
        const uint16_t indices[4] = {0, 1, 2, 3};
        struct Source {
            const char* name;
            bool indexed;
        };
        for (Source s : {Source{"from memory", false}, Source{"indexed", true}}) {
            SCOPED_TRACE(std::string(c.name) + ", " + s.name);
            m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
            m_Device->SetFVF(kSpriteFvf);
            if (s.indexed)
                ASSERT_EQ(D3D_OK, m_Device->DrawIndexedPrimitiveUP(c.type, 0, 4, 2, indices, D3DFMT_INDEX16, v, sizeof v[0]));
            else
                ASSERT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(c.type, 2, v, sizeof v[0]));
            for (int t = 0; t < 2; ++t)
                EXPECT_EQ(colours[c.expected[t]], Pixel(c.samples[t][0], c.samples[t][1])) << "triangle " << t;
        }
    }
}

TEST_F(TransformTest, FlatStripsAndFansOfThe3DPathTakeTheDocumentedFirstVertex) {
    m_Device->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_Device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    m_Device->SetFVF(kColorFvf);
    // Corners of a square at depth 4; screen y grows downwards, so +y is the top.
    const D3DCOLOR c[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
    ColorVertex strip[4] = {{-1, 1, 4, c[0]}, {1, 1, 4, c[1]}, {-1, -1, 4, c[2]}, {1, -1, 4, c[3]}};
    ColorVertex fan[4] = {{-1, 1, 4, c[0]}, {1, 1, 4, c[1]}, {1, -1, 4, c[2]}, {-1, -1, 4, c[3]}};
    float ux, uy, lx, ly;  // inside the upper-left and the lower-right half of the square
    Project(-0.5f, 0.5f, 4, &ux, &uy);
    Project(0.5f, -0.5f, 4, &lx, &ly);
    ASSERT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof strip[0]));
    EXPECT_EQ(c[0], Pixel((int)ux, (int)uy));  // strip triangle 0: vertex 0
    EXPECT_EQ(c[1], Pixel((int)lx, (int)ly));  // strip triangle 1: vertex 1
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    Project(0.5f, 0.5f, 4, &ux, &uy);  // the fan's halves: upper right, lower left
    Project(-0.5f, -0.5f, 4, &lx, &ly);
    ASSERT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, fan, sizeof fan[0]));
    EXPECT_EQ(c[1], Pixel((int)ux, (int)uy));  // fan triangle 0: vertex 1
    EXPECT_EQ(c[2], Pixel((int)lx, (int)ly));  // fan triangle 1: vertex 2
}

TEST_F(ScreenDrawTest, IndexedDrawsReadTheVerticesTheirIndicesName) {
    // Eight vertices: a red quad on the left (0-3), a green one on the right (4-7).
    SpriteVertex v[8];
    const float xs[2][2] = {{4, 28}, {36, 60}};
    for (int q = 0; q < 2; ++q) {
        D3DCOLOR colour = q ? 0xFF00FF00 : 0xFFFF0000;
        float x0 = xs[q][0], x1 = xs[q][1];
        SpriteVertex quad[4] = {{x0, 8, 0, 1, colour, 0, 0, 0},
                                {x1, 8, 0, 1, colour, 0, 0, 0},
                                {x1, 56, 0, 1, colour, 0, 0, 0},
                                {x0, 56, 0, 1, colour, 0, 0, 0}};
        std::memcpy(&v[4 * q], quad, sizeof quad);
    }
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    ASSERT_EQ(D3D_OK, m_Device->CreateVertexBuffer(sizeof v, 0, kSpriteFvf, D3DPOOL_MANAGED, &vb, nullptr));
    ASSERT_EQ(D3D_OK, m_Device->CreateIndexBuffer(12 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr));
    void* p = nullptr;
    ASSERT_EQ(D3D_OK, vb->Lock(0, 0, &p, 0));
    std::memcpy(p, v, sizeof v);
    vb->Unlock();
    // Indices 4-7 (for base 0) and 2-5 (for base 2) both name vertices 4-7.
    const uint16_t indices[12] = {4, 5, 6, 4, 6, 7, 2, 3, 4, 2, 4, 5};
    ASSERT_EQ(D3D_OK, ib->Lock(0, 0, &p, 0));
    std::memcpy(p, indices, sizeof indices);
    ib->Unlock();
    m_Device->SetFVF(kSpriteFvf);
    m_Device->SetStreamSource(0, vb, 0, sizeof(SpriteVertex));
    m_Device->SetIndices(ib);
    struct Case {
        INT base;
        UINT minIndex, startIndex;
    };
    for (Case c : {Case{0, 4, 0}, Case{2, 2, 6}}) {
        SCOPED_TRACE(c.base);
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        ASSERT_EQ(D3D_OK, m_Device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, c.base, c.minIndex, 4, c.startIndex, 2));
        EXPECT_EQ(0xFF00FF00u, Pixel(48, 32));
        EXPECT_EQ(0xFF000000u, Pixel(16, 32));
    }
    m_Device->SetStreamSource(0, nullptr, 0, 0);
    m_Device->SetIndices(nullptr);
    vb->Release();
    ib->Release();
}

TEST_F(ScreenDrawTest, DrawsFromMemoryLeaveStreamZeroAndTheIndicesUnset) {
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    ASSERT_EQ(D3D_OK, m_Device->CreateVertexBuffer(4 * sizeof(SpriteVertex), 0, kSpriteFvf, D3DPOOL_MANAGED, &vb, nullptr));
    ASSERT_EQ(D3D_OK, m_Device->CreateIndexBuffer(6 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr));
    auto bind = [&] {
        m_Device->SetStreamSource(0, vb, 0, sizeof(SpriteVertex));
        m_Device->SetIndices(ib);
    };
    auto bound = [&](bool* stream, bool* indices) {
        IDirect3DVertexBuffer9* s = nullptr;
        IDirect3DIndexBuffer9* i = nullptr;
        UINT offset, stride;
        EXPECT_EQ(D3D_OK, m_Device->GetStreamSource(0, &s, &offset, &stride));
        EXPECT_EQ(D3D_OK, m_Device->GetIndices(&i));
        *stream = s != nullptr;
        *indices = i != nullptr;
        if (s) s->Release();
        if (i) i->Release();
    };
    m_Device->SetFVF(kSpriteFvf);
    bool stream, indices;

    bind();
    DrawQuad(8, 8, 56, 56, 0, 0, 1, 1);
    bound(&stream, &indices);
    EXPECT_FALSE(stream);
    EXPECT_TRUE(indices);
    // Nothing is left to draw from.
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2));

    bind();
    SpriteVertex v[3] = {{8, 8, 0, 1, ~0u, 0, 0, 0}, {56, 8, 0, 1, ~0u, 0, 0, 0}, {8, 56, 0, 1, ~0u, 0, 0, 0}};
    const uint16_t list[3] = {0, 1, 2};
    ASSERT_EQ(D3D_OK, m_Device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, list, D3DFMT_INDEX16, v, sizeof v[0]));
    bound(&stream, &indices);
    EXPECT_FALSE(stream);
    EXPECT_FALSE(indices);
    vb->Release();
    ib->Release();
}

// ---- Reference counting and interfaces -------------------------------------------------

TEST_F(DeviceTest, ObjectsAnswerQueryInterfaceForWhatTheyImplement) {
    IDirect3DTexture9* texture = MakeTexture(2, 2, [](UINT, UINT) { return 0xFFFFFFFFu; });
    ASSERT_NE(nullptr, texture);
    struct Case {
        const char* name;
        IUnknown* object;
        GUID iid;
        bool answers;
    };
    const Case cases[] = {
        {"device as IUnknown", m_Device, ComInterfaceId<IUnknown>::value, true},
        {"device as itself", m_Device, ComInterfaceId<IDirect3DDevice9>::value, true},
        {"device as a texture", m_Device, ComInterfaceId<IDirect3DTexture9>::value, false},
        {"texture as its base", texture, ComInterfaceId<IDirect3DBaseTexture9>::value, true},
        {"texture as a vertex buffer", texture, ComInterfaceId<IDirect3DVertexBuffer9>::value, false},
        {"Direct3D object as itself", m_D3D, ComInterfaceId<IDirect3D9>::value, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ULONG held = c.object->AddRef() - 1;
        c.object->Release();
        void* out = reinterpret_cast<void*>(uintptr_t{1});
        HRESULT hr = c.object->QueryInterface(c.iid, &out);
        if (!c.answers) {
            EXPECT_EQ(E_NOINTERFACE, hr);
            EXPECT_EQ(nullptr, out);
            continue;
        }
        ASSERT_EQ(S_OK, hr);
        EXPECT_EQ(static_cast<void*>(c.object), out);
        // The answer holds a reference of its own.
        EXPECT_EQ(held, static_cast<IUnknown*>(out)->Release());
    }
    EXPECT_EQ(E_POINTER, m_Device->QueryInterface(ComInterfaceId<IUnknown>::value, nullptr));
    EXPECT_EQ(0u, texture->Release());
}

}  // namespace
