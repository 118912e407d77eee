// The 3D path of the device: untransformed vertices through world x view x projection,
// per-vertex lighting, clipping, culling, depth and perspective-correct texturing,
// against values worked out from the documented formulas.
#include <gtest/gtest.h>
#include <testing/device.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "transform_fixture.h"

namespace {

// ---- Lighting ------------------------------------------------------------------------

TEST_F(TransformTest, DirectionalLightAmbientAndEmissive) {
    // diffuse = emissive + ambient x global ambient + diffuse x light x N.L
    struct Case {
        const char* name;
        float dx, dy, dz;  // light direction (not normalised)
        double nDotL;
    };
    const Case cases[] = {
        {"head on", 0, 0, 1, 1.0},
        {"60 degrees off", 0, std::sqrt(3.0f), 1, 0.5},
        {"from behind the quad", 0, 0, -1, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        m_Device->SetRenderState(D3DRS_AMBIENT, D3DCOLOR_XRGB(0x40, 0x40, 0x40));
        SetMaterial(Rgba(0.5f, 0.25f, 1.0f), Rgba(1.0f, 0.5f, 0.0f), {}, 0, Rgba(0.0f, 0.0f, 0.125f));
        SetLight(0, Directional(c.dx, c.dy, c.dz));
        DrawFacingQuad(5.0f);
        double ga = 0x40 / 255.0;
        ExpectCentre(Byte(1.0 * ga + 0.5 * c.nDotL), Byte(0.5 * ga + 0.25 * c.nDotL), Byte(0.125 + 1.0 * c.nDotL));
    }
}

TEST_F(TransformTest, LightingOffTakesTheVertexColour) {
    m_Device->SetRenderState(D3DRS_LIGHTING, FALSE);
    ColorVertex v[3] = {{-1, 1, 5, 0xFF204080}, {1, 1, 5, 0xFF204080}, {0, -1, 5, 0xFF204080}};
    m_Device->SetFVF(kColorFvf);
    ASSERT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof v[0]));
    ExpectCentre(0x20, 0x40, 0x80, 0);
}

TEST_F(TransformTest, VertexColourIsTheDiffuseMaterialByDefault) {
    SetMaterial(Rgba(1, 1, 1), Rgba(0, 0, 0));
    SetLight(0, Directional(0, 0, 1));
    struct Vertex {
        float x, y, z, nx, ny, nz;
        D3DCOLOR diffuse;
    } v[3] = {{-1, 1, 5, 0, 0, -1, 0xFF408000}, {1, 1, 5, 0, 0, -1, 0xFF408000}, {0, -1, 5, 0, 0, -1, 0xFF408000}};
    m_Device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE);
    ASSERT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof v[0]));
    ExpectCentre(0x40, 0x80, 0x00);
    // With the material as the source, the vertex colour is ignored.
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    m_Device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
    ASSERT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof v[0]));
    ExpectCentre(0xFF, 0xFF, 0xFF);
}

TEST_F(TransformTest, PointLightAttenuationAndRange) {
    // The quad's corners (±1, ±1, 5) are all sqrt(27) from a light at the eye, and
    // N.L = 5 / sqrt(27) at each, so the quad is lit evenly.
    const double d = std::sqrt(27.0), nDotL = 5.0 / d;
    struct Case {
        const char* name;
        float a0, a1, a2, range;
        double atten;
    };
    const Case cases[] = {
        {"constant", 2.0f, 0, 0, 100, 0.5},
        {"linear", 0, 0.25f, 0, 100, 1.0 / (0.25 * d)},
        {"quadratic", 1.0f, 0, 0.05f, 100, 1.0 / (1.0 + 0.05 * 27.0)},
        {"beyond the range", 1.0f, 0, 0, 5.1f, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        SetMaterial(Rgba(1.0f, 0.5f, 0.25f));
        SetLight(0, Point(0, 0, 0, c.a0, c.a1, c.a2, c.range));
        DrawFacingQuad(5.0f);
        double k = nDotL * c.atten;
        ExpectCentre(Byte(1.0 * k), Byte(0.5 * k), Byte(0.25 * k));
    }
}

TEST_F(TransformTest, SpotLightConeAndFalloff) {
    // A spot at the eye shining along +z: the corners (±1, ±1, 5) are 15.79 degrees off its axis.
    const double rho = 5.0 / std::sqrt(27.0), nDotL = rho;
    const double deg = 3.14159265358979 / 180.0;
    struct Case {
        const char* name;
        float thetaDeg, phiDeg, falloff;
        double spot;
    };
    const Case cases[] = {
        {"inside the inner cone", 40, 60, 1, 1.0},
        {"outside the outer cone", 20, 30, 1, 0.0},
        {"between, falloff 1", 20, 40, 1, (rho - std::cos(20 * deg)) / (std::cos(10 * deg) - std::cos(20 * deg))},
        {"between, falloff 2", 20, 40, 2,
         std::pow((rho - std::cos(20 * deg)) / (std::cos(10 * deg) - std::cos(20 * deg)), 2.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        SetMaterial(Rgba(1, 1, 1));
        D3DLIGHT9 l = Point(0, 0, 0, 1, 0, 0);
        l.Type = D3DLIGHT_SPOT;
        l.Direction = D3DVECTOR{0, 0, 3};  // normalised by the device
        l.Theta = (float)(c.thetaDeg * deg);
        l.Phi = (float)(c.phiDeg * deg);
        l.Falloff = c.falloff;
        SetLight(0, l);
        DrawFacingQuad(5.0f);
        int v = Byte(nDotL * c.spot);
        ExpectCentre(v, v, v);
    }
}

TEST_F(TransformTest, SpecularOnlyWithSpecularEnable) {
    // Half vector with a local viewer at corner (1, 1, 5): norm(norm(-p) + L), L = (0, 0, -1).
    const double len = std::sqrt(27.0);
    double hx = -1 / len, hy = -1 / len, hz = -5 / len - 1;
    double hl = std::sqrt(hx * hx + hy * hy + hz * hz);
    double nDotH = -hz / hl;  // N = (0, 0, -1)
    double highlight = std::pow(nDotH, 10.0);

    SetMaterial(Rgba(0.25f, 0.25f, 0.25f), {}, Rgba(1.0f, 0.5f, 0.0f), 10.0f);
    D3DLIGHT9 l = Directional(0, 0, 1);
    l.Specular = Rgba(1, 1, 1);
    SetLight(0, l);
    DrawFacingQuad(5.0f);
    ExpectCentre(Byte(0.25), Byte(0.25), Byte(0.25));

    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    m_Device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    DrawFacingQuad(5.0f);
    // The rasterizer adds the specular colour to the diffuse one, saturating.
    ExpectCentre(std::min(255, Byte(0.25) + Byte(1.0 * highlight)), std::min(255, Byte(0.25) + Byte(0.5 * highlight)),
                 Byte(0.25), 2);
}

TEST_F(TransformTest, NormalsScaledByTheWorldAreNormalisedOnlyWhenAsked) {
    // A world scale of 0.5 doubles the normals' length (inverse transpose): N.L = 2.
    D3DMATRIX world = Identity();
    world._11 = world._22 = world._33 = 0.5f;
    m_Device->SetTransform(D3DTS_WORLD, &world);
    SetMaterial(Rgba(0.25f, 0.25f, 0.25f));
    SetLight(0, Directional(0, 0, 1));
    // Four vertices are lit one by one; ten, eight of them at once.
    for (bool fan : {false, true}) {
        SCOPED_TRACE(fan ? "fan of ten" : "quad");
        auto draw = [&] { fan ? DrawFacingFan(10.0f) : DrawFacingQuad(10.0f); };
        m_Device->SetRenderState(D3DRS_NORMALIZENORMALS, FALSE);
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        draw();
        ExpectCentre(Byte(0.5), Byte(0.5), Byte(0.5));
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        m_Device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
        draw();
        ExpectCentre(Byte(0.25), Byte(0.25), Byte(0.25));
    }
}

TEST_F(TransformTest, OnlyEightLightsAtOnceAnyIndexStored) {
    SetMaterial(Rgba(1.0f / 16, 1.0f / 16, 1.0f / 16));
    // Ten lights enabled, at indices far apart: the eight lowest light the quad.
    const DWORD indices[] = {3, 70, 1000, 5, 100000, 7, 9, 11, 4000000000u, 13};
    for (DWORD index : indices) SetLight(index, Directional(0, 0, 1));
    D3DLIGHT9 back;
    EXPECT_EQ(D3D_OK, m_Device->GetLight(4000000000u, &back));
    D3DCAPS9 caps;
    ASSERT_EQ(D3D_OK, m_Device->GetDeviceCaps(&caps));
    EXPECT_EQ(caps.MaxActiveLights, 8u);
    DrawFacingQuad(5.0f);
    ExpectCentre(Byte(8.0 / 16), Byte(8.0 / 16), Byte(8.0 / 16));
}

// ---- Geometry ----------------------------------------------------------------------

TEST_F(TransformTest, ProjectionPlacesTheQuadWhereTheMatrixSays) {
    m_Device->SetRenderState(D3DRS_LIGHTING, FALSE);
    ColorVertex v[4] = {{-1, 1, 4, 0xFFFFFFFF}, {1, 1, 4, 0xFFFFFFFF}, {1, -1, 4, 0xFFFFFFFF}, {-1, -1, 4, 0xFFFFFFFF}};
    m_Device->SetFVF(kColorFvf);
    ASSERT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof v[0]));
    float left, top, right, bottom;
    Project(-1, 1, 4, &left, &top);
    Project(1, -1, 4, &right, &bottom);
    // Pixel centres at integers: covered are the pixels with left <= x < right.
    int x0 = (int)std::ceil(left), x1 = (int)std::ceil(right), y0 = (int)std::ceil(top), y1 = (int)std::ceil(bottom);
    EXPECT_EQ(Pixel(x0, y0), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(x1 - 1, y1 - 1), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(x0 - 1, y0), 0xFF000000u);
    EXPECT_EQ(Pixel(x1, y1 - 1), 0xFF000000u);
    EXPECT_EQ(Pixel(x0, y0 - 1), 0xFF000000u);
    EXPECT_EQ(Pixel(x0, y1), 0xFF000000u);
}

TEST_F(TransformTest, CullModesByScreenWinding) {
    m_Device->SetRenderState(D3DRS_LIGHTING, FALSE);
    // Left: clockwise on screen; right: counter-clockwise.
    ColorVertex cw[3] = {{-3, 1, 5, 0xFFFF0000}, {-1, -1, 5, 0xFFFF0000}, {-3, -1, 5, 0xFFFF0000}};
    ColorVertex ccw[3] = {{1, 1, 5, 0xFF00FF00}, {1, -1, 5, 0xFF00FF00}, {3, -1, 5, 0xFF00FF00}};
    struct Case {
        DWORD mode;
        bool cwDrawn, ccwDrawn;
    };
    const Case cases[] = {{D3DCULL_CCW, true, false}, {D3DCULL_CW, false, true}, {D3DCULL_NONE, true, true}};
    float lx, rx, cy, unused;
    Project(-2.5f, 0, 5, &lx, &cy);
    Project(2.5f, -0.5f, 5, &rx, &unused);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        m_Device->SetRenderState(D3DRS_CULLMODE, c.mode);
        m_Device->SetFVF(kColorFvf);
        m_Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, cw, sizeof cw[0]);
        m_Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, ccw, sizeof ccw[0]);
        EXPECT_EQ(Pixel((int)lx, (int)(cy + 20)), c.cwDrawn ? 0xFFFF0000u : 0xFF000000u);
        EXPECT_EQ(Pixel((int)rx, (int)(cy + 20)), c.ccwDrawn ? 0xFF00FF00u : 0xFF000000u);
    }
}

TEST_F(TransformTest, DepthOrderOfCrossingTriangles) {
    m_Device->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Red leans from near on the left to far on the right, green the other way: each is in
    // front on its near side, whichever is drawn last.
    ColorVertex red[3] = {{-2, -2, 4, 0xFFFF0000}, {0, 2, 6, 0xFFFF0000}, {2, -2, 8, 0xFFFF0000}};
    ColorVertex green[3] = {{-2, -2, 8, 0xFF00FF00}, {0, 2, 6, 0xFF00FF00}, {2, -2, 4, 0xFF00FF00}};
    m_Device->SetFVF(kColorFvf);
    for (int order = 0; order < 2; ++order) {
        SCOPED_TRACE(order);
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        m_Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, order ? green : red, sizeof red[0]);
        m_Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, order ? red : green, sizeof red[0]);
        float lx, ly, rx, ry;
        Project(-1.0f, -1.0f, 5.0f, &lx, &ly);
        Project(1.0f, -1.0f, 5.0f, &rx, &ry);
        EXPECT_EQ(Pixel((int)lx, (int)ly), 0xFFFF0000u);
        EXPECT_EQ(Pixel((int)rx, (int)ry), 0xFF00FF00u);
    }
}

TEST_F(TransformTest, TriangleCrossingTheNearPlaneIsClipped) {
    m_Device->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // A floor at y = -1 from behind the eye (z = -5) to z = 20: what is in front is drawn
    // from the bottom edge up to the horizon; nothing above the horizon, no stray pixels.
    ColorVertex v[3] = {{-10, -1, -5, 0xFF0000FF}, {10, -1, -5, 0xFF0000FF}, {0, -1, 20, 0xFF0000FF}};
    m_Device->SetFVF(kColorFvf);
    ASSERT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof v[0]));
    float sx, horizon;
    Project(0, -1, 20, &sx, &horizon);  // the far apex
    EXPECT_EQ(Pixel(m_Width / 2, m_Height - 1), 0xFF0000FFu);
    EXPECT_EQ(Pixel(m_Width / 2, (int)horizon + 2), 0xFF0000FFu);
    std::vector<uint32_t> pixels = Pixels();
    for (int y = 0; y < (int)horizon - 1; ++y)
        for (int x = 0; x < m_Width; ++x) ASSERT_EQ(pixels[(size_t)y * m_Width + x], 0xFF000000u) << x << "," << y;
}

TEST_F(TransformTest, NearAndFarPlanesClipDepth) {
    m_Device->SetRenderState(D3DRS_LIGHTING, FALSE);
    ColorVertex nearQuad[4] = {{-1, 1, 0.5f, 0xFFFFFFFF}, {1, 1, 0.5f, 0xFFFFFFFF}, {1, -1, 0.5f, 0xFFFFFFFF},
                               {-1, -1, 0.5f, 0xFFFFFFFF}};
    ColorVertex farQuad[4] = {{-100, 100, 150, 0xFFFFFFFF}, {100, 100, 150, 0xFFFFFFFF}, {100, -100, 150, 0xFFFFFFFF},
                              {-100, -100, 150, 0xFFFFFFFF}};
    m_Device->SetFVF(kColorFvf);
    m_Device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, nearQuad, sizeof nearQuad[0]);
    m_Device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, farQuad, sizeof farQuad[0]);
    ExpectCentre(0, 0, 0, 0);
}

// ---- Texturing ---------------------------------------------------------------------

TEST_F(TransformTest, RecedingCheckerboardIsPerspectiveCorrect) {
    m_Device->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // A floor at y = -1 from z = 1 to z = 9 with v = (z - 1) / 8 and 8 rows of texels, each
    // its own grey: on screen row sy the floor is at z = yScale / (2 sy / H - 1).
    IDirect3DTexture9* tex = MakeTexture(1, 8, [](UINT, UINT y) { return 0xFF000000u | (y * 0x202020u + 0x101010u); });
    m_Device->SetTexture(0, tex);
    struct Vertex {
        float x, y, z;
        float u, v;
    } v[4] = {{-4, -1, 1, 0, 0}, {4, -1, 1, 1, 0}, {4, -1, 9, 1, 1}, {-4, -1, 9, 0, 1}};
    m_Device->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
    ASSERT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof v[0]));

    const double yScale = m_Projection._22;
    float unused, nearRow, farRow;
    Project(0, -1, 1, &unused, &nearRow);
    Project(0, -1, 9, &unused, &farRow);
    int differsFromAffine = 0, checked = 0;
    for (int sy = (int)farRow + 2; sy < (int)nearRow - 1 && sy < m_Height; ++sy) {
        // Screen row -> camera z of the floor: sy = (1 + yScale / z) * H / 2.
        double z = yScale / (2.0 * sy / m_Height - 1.0);
        double vTex = (z - 1.0) / 8.0 * 8.0;  // in texels
        double affine = (sy - nearRow) / (farRow - nearRow) * 8.0;
        // Rows whose sample lies close to a texel boundary are left out.
        if (std::fabs(vTex - std::round(vTex)) < 0.05) continue;
        uint32_t expected = 0xFF000000u | ((uint32_t)vTex * 0x202020u + 0x101010u);
        EXPECT_EQ(Pixel(m_Width / 2, sy), expected) << "row " << sy << " z " << z;
        ++checked;
        if ((int)vTex != (int)affine) ++differsFromAffine;
    }
    EXPECT_GT(checked, 50);
    EXPECT_GT(differsFromAffine, 20);  // the affine mapping would have given other rows
    tex->Release();
}

// ---- Buffers and indices ---------------------------------------------------------------

TEST_F(TransformTest, IndexedDrawingFromBuffersMatchesDrawingFromMemory) {
    m_Device->SetRenderState(D3DRS_LIGHTING, FALSE);
    // Two quads; the buffer starts with two unused vertices that the base index skips.
    std::vector<ColorVertex> vertices = {{9, 9, 9, 0}, {9, 9, 9, 0},
                                         {-3, 1, 5, 0xFFFF0000}, {-1, 1, 5, 0xFFFF0000},
                                         {-1, -1, 5, 0xFF00FF00}, {-3, -1, 5, 0xFF00FF00},
                                         {1, 1, 5, 0xFF0000FF}, {3, 1, 5, 0xFF0000FF},
                                         {3, -1, 5, 0xFFFFFF00}, {1, -1, 5, 0xFFFFFF00}};
    const uint16_t indices16[] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    m_Device->SetFVF(kColorFvf);
    m_Device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 8, 4, indices16, D3DFMT_INDEX16, vertices.data() + 2,
                                     sizeof(ColorVertex));
    std::vector<uint32_t> reference = Pixels();
    float lx, ly, rx, ry;
    Project(-2, 0.5f, 5, &lx, &ly);
    Project(2, -0.5f, 5, &rx, &ry);
    EXPECT_NE(reference[(size_t)ly * m_Width + (size_t)lx], 0xFF000000u);
    EXPECT_NE(reference[(size_t)ry * m_Width + (size_t)rx], 0xFF000000u);

    for (D3DFORMAT format : {D3DFMT_INDEX16, D3DFMT_INDEX32}) {
        SCOPED_TRACE(format);
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        IDirect3DVertexBuffer9* vb = nullptr;
        IDirect3DIndexBuffer9* ib = nullptr;
        UINT vbBytes = (UINT)(vertices.size() * sizeof(ColorVertex));
        ASSERT_EQ(D3D_OK, m_Device->CreateVertexBuffer(vbBytes, D3DUSAGE_WRITEONLY, kColorFvf, D3DPOOL_MANAGED, &vb,
                                                       nullptr));
        UINT indexSize = format == D3DFMT_INDEX32 ? 4 : 2;
        // Two unused indices first: the draw starts at index 2.
        ASSERT_EQ(D3D_OK, m_Device->CreateIndexBuffer(14 * indexSize, 0, format, D3DPOOL_MANAGED, &ib, nullptr));
        void* p;
        ASSERT_EQ(D3D_OK, vb->Lock(0, 0, &p, 0));
        std::memcpy(p, vertices.data(), vbBytes);
        vb->Unlock();
        ASSERT_EQ(D3D_OK, ib->Lock(0, 0, &p, 0));
        for (int i = 0; i < 14; ++i) {
            uint32_t value = i < 2 ? 7 : indices16[i - 2];
            std::memcpy(static_cast<char*>(p) + i * indexSize, &value, indexSize);
        }
        ib->Unlock();
        m_Device->SetStreamSource(0, vb, 0, sizeof(ColorVertex));
        m_Device->SetIndices(ib);
        ASSERT_EQ(D3D_OK, m_Device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 2, 0, 8, 2, 4));
        EXPECT_EQ(Pixels(), reference);
        // Reads past either buffer are refused, not made.
        EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 2, 0, 9, 2, 4));
        EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 2, 0, 8, 3, 4));
        EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, -3, 0, 8, 2, 4));
        m_Device->SetStreamSource(0, nullptr, 0, 0);
        m_Device->SetIndices(nullptr);
        vb->Release();
        ib->Release();
    }
}

// An indexed draw over a long range of vertices that names few of them (one subset of a
// mesh) draws what those vertices give, whatever the draw before it left behind: a strip's
// last index, a fan's centre, the range's first and last vertex and a run shared out over
// threads. Each draw is compared with the same triangles drawn from memory without indices.
TEST_F(TransformTest, IndexedDrawsOfFewVerticesOfALongRangeDrawWhatTheirVerticesGive) {
    constexpr UINT kRange = 3000;
    const UINT named[6] = {0, 1499, 17, 2999, 1500, 2998};  // in the order the primitives read them
    struct Case {
        D3DPRIMITIVETYPE type;
        UINT primitives;
        std::vector<uint16_t> indices;  // positions in `named`
    };
    const Case cases[] = {{D3DPT_TRIANGLELIST, 2, {0, 1, 2, 3, 4, 5}},
                          {D3DPT_TRIANGLESTRIP, 4, {0, 1, 2, 3, 4, 5}},
                          {D3DPT_TRIANGLEFAN, 4, {0, 1, 2, 3, 4, 5}}};
    // The named vertices zigzag across the screen; every other vertex lies elsewhere.
    std::vector<ColorVertex> vertices(kRange, ColorVertex{0, -3, 5, 0xFFFFFFFF});
    const float corner[6][2] = {{-3, 2}, {-2, -2}, {-1, 2}, {0, -2}, {1, 2}, {3, -2}};
    for (int k = 0; k < 6; ++k)
        vertices[named[k]] = ColorVertex{corner[k][0], corner[k][1], 5, 0xFF000000u | (0x2A * (k + 1)) << 8 | 0x40};
    // What the draw before leaves: other positions and colours at every place.
    std::vector<ColorVertex> other(kRange, ColorVertex{0, 0, 5, 0xFFFF0000});
    std::vector<uint16_t> everyVertex(kRange);
    for (UINT i = 0; i < kRange; ++i) everyVertex[i] = (uint16_t)i;
    for (int threads : {1, 3}) {
        testing_api::SetRasterThreads(threads);
        m_Device->EndScene();
        MakeDevice(320, 240);
        Begin();
        m_Device->SetRenderState(D3DRS_LIGHTING, FALSE);
        m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        m_Device->SetFVF(kColorFvf);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "threads " << threads << ", type " << c.type);
            std::vector<ColorVertex> expanded;
            std::vector<uint16_t> indices;
            for (uint16_t k : c.indices) expanded.push_back(vertices[named[k]]), indices.push_back((uint16_t)named[k]);
            m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
            ASSERT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(c.type, c.primitives, expanded.data(), sizeof(ColorVertex)));
            const std::vector<uint32_t> reference = Pixels();

            ASSERT_EQ(D3D_OK, m_Device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, kRange, kRange / 3,
                                                               everyVertex.data(), D3DFMT_INDEX16, other.data(),
                                                               sizeof(ColorVertex)));
            m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
            ASSERT_EQ(D3D_OK, m_Device->DrawIndexedPrimitiveUP(c.type, 0, kRange, c.primitives, indices.data(),
                                                               D3DFMT_INDEX16, vertices.data(), sizeof(ColorVertex)));
            EXPECT_EQ(reference, Pixels());
        }
    }
    testing_api::SetRasterThreads(0);
}

TEST_F(TransformTest, DrawPrimitiveFromAVertexBufferWithStartVertex) {
    m_Device->SetRenderState(D3DRS_LIGHTING, FALSE);
    ColorVertex v[5] = {{0, 0, 0, 0}, {-1, 1, 5, 0xFF808080}, {1, 1, 5, 0xFF808080}, {1, -1, 5, 0xFF808080},
                        {-1, -1, 5, 0xFF808080}};
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(D3D_OK, m_Device->CreateVertexBuffer(sizeof v, 0, kColorFvf, D3DPOOL_DEFAULT, &vb, nullptr));
    void* p;
    ASSERT_EQ(D3D_OK, vb->Lock(0, sizeof v, &p, 0));
    std::memcpy(p, v, sizeof v);
    vb->Unlock();
    D3DVERTEXBUFFER_DESC desc;
    ASSERT_EQ(D3D_OK, vb->GetDesc(&desc));
    EXPECT_EQ(desc.Size, sizeof v);
    EXPECT_EQ(desc.FVF, kColorFvf);
    m_Device->SetFVF(kColorFvf);
    m_Device->SetStreamSource(0, vb, 0, sizeof(ColorVertex));
    ASSERT_EQ(D3D_OK, m_Device->DrawPrimitive(D3DPT_TRIANGLEFAN, 1, 2));
    ExpectCentre(0x80, 0x80, 0x80, 0);
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->DrawPrimitive(D3DPT_TRIANGLEFAN, 2, 2));  // one vertex short
    EXPECT_EQ(D3DERR_INVALIDCALL, vb->Lock(sizeof v, 1, &p, 0));
    m_Device->SetStreamSource(0, nullptr, 0, 0);
    vb->Release();
}

TEST_F(TransformTest, ResetUnbindsStreamsAndForgetsLights) {
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(D3D_OK, m_Device->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vb, nullptr));
    m_Device->SetStreamSource(0, vb, 0, 16);
    SetLight(3, Directional(0, 0, 1));
    m_Device->EndScene();
    D3DPRESENT_PARAMETERS params = WindowedParams(m_Width, m_Height);
    ASSERT_EQ(D3D_OK, m_Device->Reset(&params));
    IDirect3DVertexBuffer9* bound = vb;
    UINT offset = 1, stride = 1;
    ASSERT_EQ(D3D_OK, m_Device->GetStreamSource(0, &bound, &offset, &stride));
    EXPECT_EQ(bound, nullptr);
    D3DLIGHT9 light;
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->GetLight(3, &light));
    EXPECT_EQ(0u, vb->Release());  // the device held no reference past the reset
    ASSERT_EQ(D3D_OK, m_Device->BeginScene());
}

}  // namespace

namespace {

// The vectorised perspective spans give exactly the pixels of the plain ones, for every
// set-up they take: random lit, textured triangles at random depths drawn both ways.
class PerspectiveSpanTest : public TransformTest {
protected:
    void TearDown() override {
        testing_api::SetSpritePathEnabled(true);
        TransformTest::TearDown();
    }
};

TEST_F(PerspectiveSpanTest, FastSpansMatchThePlainOnes) {
    struct Case {
        const char* name;
        DWORD address, filter, alphaOp, depthFunc, shade;
        BOOL specular, textured;
    };
    const Case cases[] = {
        {"wrap linear", D3DTADDRESS_WRAP, D3DTEXF_LINEAR, D3DTOP_SELECTARG1, D3DCMP_LESSEQUAL, D3DSHADE_GOURAUD, TRUE, TRUE},
        {"wrap point", D3DTADDRESS_WRAP, D3DTEXF_POINT, D3DTOP_MODULATE, D3DCMP_LESS, D3DSHADE_GOURAUD, FALSE, TRUE},
        {"border linear", D3DTADDRESS_BORDER, D3DTEXF_LINEAR, D3DTOP_MODULATE, D3DCMP_LESSEQUAL, D3DSHADE_FLAT, TRUE, TRUE},
        {"clamp point", D3DTADDRESS_CLAMP, D3DTEXF_POINT, D3DTOP_SELECTARG1, D3DCMP_ALWAYS, D3DSHADE_GOURAUD, TRUE, TRUE},
        {"untextured", D3DTADDRESS_WRAP, D3DTEXF_LINEAR, D3DTOP_SELECTARG1, D3DCMP_LESSEQUAL, D3DSHADE_GOURAUD, TRUE, FALSE},
    };
    IDirect3DTexture9* texture = MakeTexture(64, 32, [](UINT x, UINT y) {
        return (uint32_t)((x * 37 + y * 11) & 0xFF) << 24 | (x * 4) << 16 | (y * 8) << 8 | ((x ^ y) * 5 & 0xFF);
    });
    std::srand(7);
    auto frand = [](float lo, float hi) { return lo + (hi - lo) * (float)std::rand() / RAND_MAX; };
    std::vector<LitVertex> v;
    for (int i = 0; i < 300; ++i) {
        float cx = frand(-6, 6), cy = frand(-4, 4), cz = frand(2, 30);
        for (int k = 0; k < 3; ++k) {
            float nx = frand(-1, 1), ny = frand(-1, 1);
            v.push_back(LitVertex{cx + frand(-3, 3), cy + frand(-3, 3), cz + frand(-4, 4), nx, ny, -1,
                                  frand(-2, 3), frand(-2, 3)});
        }
    }
    D3DLIGHT9 l = Directional(0.3f, -0.4f, 1);
    l.Specular = Rgba(1, 1, 1);
    l.Ambient = Rgba(0.2f, 0.2f, 0.2f);
    SetLight(0, l);
    SetMaterial(Rgba(0.9f, 0.8f, 0.7f, 0.6f), Rgba(1, 1, 1), Rgba(0.7f, 0.7f, 0.7f), 8.0f);
    m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    m_Device->SetFVF(kLitFvf);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Device->SetTexture(0, c.textured ? texture : nullptr);
        m_Device->SetSamplerState(0, D3DSAMP_ADDRESSU, c.address);
        m_Device->SetSamplerState(0, D3DSAMP_ADDRESSV, c.address);
        m_Device->SetSamplerState(0, D3DSAMP_BORDERCOLOR, 0xFF30C060);
        m_Device->SetSamplerState(0, D3DSAMP_MINFILTER, c.filter);
        m_Device->SetSamplerState(0, D3DSAMP_MAGFILTER, c.filter);
        m_Device->SetTextureStageState(0, D3DTSS_ALPHAOP, c.alphaOp);
        m_Device->SetRenderState(D3DRS_ZFUNC, c.depthFunc);
        m_Device->SetRenderState(D3DRS_SHADEMODE, c.shade);
        m_Device->SetRenderState(D3DRS_SPECULARENABLE, c.specular);
        // The plain spans, then the vectorised ones of every width the processor has.
        const int widths[] = {0, 512, 256};
        std::vector<uint32_t> frames[3], depths[3];
        for (int i = 0; i < 3; ++i) {
            testing_api::SetSpritePathEnabled(i > 0);
            testing_api::LimitSpanVectors(widths[i]);
            m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
            ASSERT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, (UINT)v.size() / 3, v.data(), sizeof v[0]));
            frames[i] = Pixels();
            int w, h;
            ASSERT_TRUE(testing_api::ReadDepthStencil(m_Device, &depths[i], &w, &h));
        }
        testing_api::LimitSpanVectors(512);
        for (int i = 1; i < 3; ++i) {
            SCOPED_TRACE(widths[i]);
            ASSERT_EQ(frames[0], frames[i]);
            ASSERT_EQ(depths[0], depths[i]);
        }
        // The scene covers much of the target: the comparison is not of empty frames.
        int covered = 0;
        for (uint32_t p : frames[0]) covered += p != 0xFF000000u;
        EXPECT_GT(covered, m_Width * m_Height / 3);
    }
    m_Device->SetTexture(0, nullptr);
    texture->Release();
}

}  // namespace

namespace {

// Hostile input never crashes the 3D path nor writes outside the buffers (the sanitized
// test build checks the latter): vertices and matrices with NaN, infinities, huge and
// tiny values, drawn through every clip plane.
TEST_F(TransformTest, HostileGeometryIsDrawnSafely) {
    const float specials[] = {0.0f, -0.0f, 1e-30f, -1e-30f, 1e30f, -1e30f, 3.0e38f, NAN, INFINITY, -INFINITY,
                              1.0f, -1.0f, 0.5f, 100.0f, -100.0f, 1e6f, -1e6f};
    const int n = sizeof specials / sizeof specials[0];
    std::srand(3);
    auto pick = [&]() { return std::rand() % 3 ? (float)(std::rand() % 2001 - 1000) / 100.0f : specials[std::rand() % n]; };
    IDirect3DTexture9* texture = MakeTexture(16, 16, [](UINT x, UINT y) { return 0xFF000000u | x << 16 | y << 8; });
    m_Device->SetTexture(0, texture);
    m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    D3DLIGHT9 point = Point(pick(), pick(), pick(), 0, 0, 0, pick());
    SetLight(0, point);
    SetLight(1, Directional(pick(), pick(), pick()));
    SetMaterial(Rgba(1, 1, 1), Rgba(1, 1, 1), Rgba(1, 1, 1), 5.0f);
    m_Device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    m_Device->SetFVF(kLitFvf);
    for (int round = 0; round < 200; ++round) {
        D3DMATRIX world = Identity();
        if (round % 4 == 3)
            for (int i = 0; i < 16; ++i) world.m[i / 4][i % 4] = pick();
        m_Device->SetTransform(D3DTS_WORLD, &world);
        std::vector<LitVertex> v(30);
        for (LitVertex& x : v) x = LitVertex{pick(), pick(), pick() + 5.0f, pick(), pick(), pick(), pick(), pick()};
        EXPECT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 10, v.data(), sizeof v[0]));
        EXPECT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 28, v.data(), sizeof v[0]));
    }
    // Still drawing after all of it: a plain quad comes out as it should.
    D3DMATRIX id = Identity();
    m_Device->SetTransform(D3DTS_WORLD, &id);
    m_Device->SetTexture(0, nullptr);
    m_Device->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    ColorVertex q[4] = {{-1, 1, 4, 0xFF00FF00}, {1, 1, 4, 0xFF00FF00}, {1, -1, 4, 0xFF00FF00}, {-1, -1, 4, 0xFF00FF00}};
    m_Device->SetFVF(kColorFvf);
    m_Device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, q, sizeof q[0]);
    ExpectCentre(0, 255, 0, 0);
    texture->Release();
}

}  // namespace
