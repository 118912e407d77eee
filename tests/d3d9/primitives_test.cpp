// Every primitive type as Direct3D 9 draws it: which pixels a line and a point cover, what
// a point sprite samples, the point size and its scale formula, the fill modes, flat shading
// of lines, the alpha test per compare function, depth bias, the four draw calls with each
// primitive type, and the documented refusals.
#include <gtest/gtest.h>
#include <testing/device.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "device_fixture.h"
#include "transform_fixture.h"

namespace {

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kBlack = 0xFF000000;

DWORD FloatBits(float f) {
    DWORD d;
    std::memcpy(&d, &f, 4);
    return d;
}

struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse;
};
constexpr DWORD kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

ScreenVertex At(float x, float y, D3DCOLOR c = kWhite, float z = 0.5f) { return ScreenVertex{x, y, z, 1.0f, c}; }

class PrimitivesTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        MakeDevice(16, 16);
        Start();
    }
    void TearDown() override {
        m_Device->EndScene();
        DeviceTest::TearDown();
    }
    void Start() {
        ASSERT_EQ(D3D_OK, m_Device->BeginScene());
        Clear();
    }
    void Clear() { m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1.0f, 0); }
    // The pixels that are not black, as rows of '#' and '.'.
    std::string Covered(int rows = -1) {
        std::vector<uint32_t> p = Pixels();
        std::string out;
        for (int y = 0; y < (rows < 0 ? m_Height : rows); ++y) {
            for (int x = 0; x < m_Width; ++x) out += (p[(size_t)y * m_Width + x] & 0xFFFFFF) ? '#' : '.';
            out += '\n';
        }
        return out;
    }
    // The same picture from a list of covered pixels.
    std::string Picture(std::initializer_list<std::pair<int, int>> pixels, int rows = -1) {
        std::string out;
        for (int y = 0; y < (rows < 0 ? m_Height : rows); ++y) {
            for (int x = 0; x < m_Width; ++x) {
                bool on = false;
                for (auto [px, py] : pixels) on |= px == x && py == y;
                out += on ? '#' : '.';
            }
            out += '\n';
        }
        return out;
    }
    void DrawUP(D3DPRIMITIVETYPE type, UINT count, const ScreenVertex* v) {
        ASSERT_EQ(D3D_OK, m_Device->SetFVF(kScreenFvf));
        ASSERT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(type, count, v, sizeof v[0]));
    }
    int CoveredCount() {
        int n = 0;
        for (uint32_t p : Pixels()) n += (p & 0xFFFFFF) != 0;
        return n;
    }
};

// ---- Lines: the diamond-exit rule ------------------------------------------------------

TEST_F(PrimitivesTest, LinesCoverThePixelsWhoseDiamondTheyLeave) {
    struct Case {
        const char* name;
        float x0, y0, x1, y1;
        std::vector<std::pair<int, int>> withoutLast;  // D3DRS_LASTPIXEL FALSE
        std::vector<std::pair<int, int>> lastAdds;     // and what TRUE adds
    };
    const Case cases[] = {
        {"horizontal between centres: the end's diamond is not left", 1, 1, 5, 1,
         {{1, 1}, {2, 1}, {3, 1}, {4, 1}}, {{5, 1}}},
        {"backwards: the start's pixel is drawn, the end's is not", 5, 1, 1, 1,
         {{5, 1}, {4, 1}, {3, 1}, {2, 1}}, {{1, 1}}},
        {"from a right corner to a right corner (excluded for x-major)", 1.5f, 1, 5.5f, 1,
         {{2, 1}, {3, 1}, {4, 1}, {5, 1}}, {}},
        {"vertical, y-major", 2, 1, 2, 5, {{2, 1}, {2, 2}, {2, 3}, {2, 4}}, {{2, 5}}},
        {"45 degrees is x-major", 1, 1, 5, 5, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}, {{5, 5}}},
        {"along the bottom corners of a row: that row, not the one below", 0.7f, 1.5f, 4.7f, 1.5f,
         {{1, 1}, {2, 1}, {3, 1}, {4, 1}}, {}},
        {"y-major through right corners: the pixels to the left", 1.5f, 0.7f, 1.5f, 4.7f,
         {{1, 1}, {1, 2}, {1, 3}, {1, 4}}, {}},
        {"shallow slope steps once", 0, 2, 8, 3,
         {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 3}, {6, 3}, {7, 3}}, {{8, 3}}},
        {"shorter than a pixel, inside one diamond: nothing (or the last pixel)", 3.1f, 3, 3.3f, 3, {}, {{3, 3}}},
    };
    for (const Case& c : cases) {
        for (BOOL last : {FALSE, TRUE}) {
            SCOPED_TRACE(std::string(c.name) + (last ? ", LASTPIXEL" : ""));
            Clear();
            m_Device->SetRenderState(D3DRS_LASTPIXEL, last);
            ScreenVertex v[2] = {At(c.x0, c.y0), At(c.x1, c.y1)};
            DrawUP(D3DPT_LINELIST, 1, v);
            std::string expected(Picture({}));
            std::vector<std::pair<int, int>> all = c.withoutLast;
            if (last) all.insert(all.end(), c.lastAdds.begin(), c.lastAdds.end());
            for (auto [x, y] : all) expected[(size_t)y * (m_Width + 1) + x] = '#';
            EXPECT_EQ(expected, Covered());
        }
    }
}

// A second stage that passes the colour on sends a draw to the per-pixel stage path: the
// line tests below run on both paths.
void PassThroughSecondStage(IDirect3DDevice9* device, bool on) {
    device->SetTextureStageState(1, D3DTSS_COLOROP, on ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE);
    device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
    device->SetTextureStageState(1, D3DTSS_ALPHAOP, on ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE);
    device->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
}

TEST_F(PrimitivesTest, LinesInterpolateColourAlongThemAndFlatShadingTakesTheFirstVertex) {
    for (bool staged : {false, true}) {
        SCOPED_TRACE(staged ? "stage path" : "one stage");
        PassThroughSecondStage(m_Device, staged);
        m_Device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
        Clear();
        m_Device->SetRenderState(D3DRS_LASTPIXEL, FALSE);
        ScreenVertex v[2] = {At(0, 4, 0xFFFF0000), At(8, 4, 0xFF0000FF)};
        DrawUP(D3DPT_LINELIST, 1, v);
        for (int x = 0; x < 8; ++x) {
            SCOPED_TRACE(x);
            uint32_t p = Pixel(x, 4);
            EXPECT_NEAR((int)((p >> 16) & 0xFF), std::lround(255.0 * (8 - x) / 8), 1);
            EXPECT_NEAR((int)(p & 0xFF), std::lround(255.0 * x / 8), 1);
        }
        // A strip, flat: each segment has the colour of its first vertex.
        Clear();
        m_Device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
        ScreenVertex strip[3] = {At(0, 6, 0xFFFF0000), At(6, 6, 0xFF00FF00), At(6, 12, 0xFF0000FF)};
        DrawUP(D3DPT_LINESTRIP, 2, strip);
        EXPECT_EQ(0x00FF0000u, Pixel(1, 6) & 0xFFFFFF);
        EXPECT_EQ(0x00FF0000u, Pixel(5, 6) & 0xFFFFFF);
        EXPECT_EQ(0x0000FF00u, Pixel(6, 7) & 0xFFFFFF);
        EXPECT_EQ(0x0000FF00u, Pixel(6, 11) & 0xFFFFFF);
    }
    PassThroughSecondStage(m_Device, false);
}

TEST_F(PrimitivesTest, LineColoursFollowPerspectiveWhenTheEndsDifferInDepth) {
    m_Device->SetRenderState(D3DRS_LASTPIXEL, FALSE);
    for (bool staged : {false, true}) {
        SCOPED_TRACE(staged ? "stage path" : "one stage");
        PassThroughSecondStage(m_Device, staged);
        Clear();
        // 1/w of 1 at the red end, 0.25 at the blue one: at screen fraction s the colour
        // fraction is s * 0.25 / ((1 - s) + s * 0.25).
        ScreenVertex v[2] = {At(0, 4, 0xFFFF0000), At(8, 4, 0xFF0000FF)};
        v[1].rhw = 0.25f;
        DrawUP(D3DPT_LINELIST, 1, v);
        for (int x = 0; x < 8; ++x) {
            SCOPED_TRACE(x);
            const double s = x / 8.0, t = s * 0.25 / ((1 - s) + s * 0.25);
            const uint32_t p = Pixel(x, 4);
            EXPECT_NEAR((int)((p >> 16) & 0xFF), std::lround(255.0 * (1 - t)), 1);
            EXPECT_NEAR((int)(p & 0xFF), std::lround(255.0 * t), 1);
        }
    }
    PassThroughSecondStage(m_Device, false);
}

TEST_F(PrimitivesTest, AStripDrawsEachJointOnceAndLastPixelOnlyAtItsEnd) {
    // Added over black, a pixel drawn twice would show 0x80 instead of 0x40.
    m_Device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    m_Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    m_Device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    const D3DCOLOR grey = 0xFF404040;
    ScreenVertex strip[4] = {At(1, 1, grey), At(5, 1, grey), At(5, 5, grey), At(9, 5, grey)};
    for (BOOL last : {TRUE, FALSE}) {
        SCOPED_TRACE(last ? "LASTPIXEL" : "no LASTPIXEL");
        Clear();
        m_Device->SetRenderState(D3DRS_LASTPIXEL, last);
        DrawUP(D3DPT_LINESTRIP, 3, strip);
        EXPECT_EQ(0x404040u, Pixel(5, 1) & 0xFFFFFF);  // the joints, once each
        EXPECT_EQ(0x404040u, Pixel(5, 5) & 0xFFFFFF);
        EXPECT_EQ(0x404040u, Pixel(1, 1) & 0xFFFFFF);
        EXPECT_EQ(last ? 0x404040u : 0u, Pixel(9, 5) & 0xFFFFFF);  // the strip's end
        EXPECT_EQ(4 + 4 + 4 + (last ? 1 : 0), CoveredCount());
    }
    // A list of the same segments: LASTPIXEL draws every line's end, the joints twice.
    Clear();
    m_Device->SetRenderState(D3DRS_LASTPIXEL, TRUE);
    ScreenVertex list[6] = {strip[0], strip[1], strip[1], strip[2], strip[2], strip[3]};
    DrawUP(D3DPT_LINELIST, 3, list);
    EXPECT_EQ(0x808080u, Pixel(5, 1) & 0xFFFFFF);
    EXPECT_EQ(0x404040u, Pixel(9, 5) & 0xFFFFFF);
}

TEST_F(PrimitivesTest, LineDepthIsInterpolatedAndTested) {
    m_Device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    m_Device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    m_Device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.5f, 0);
    // z from 0 at x = 0 to 1 at x = 10: only the pixels nearer than 0.5 are drawn.
    ScreenVertex v[2] = {At(0, 3, kWhite, 0.0f), At(10, 3, kWhite, 1.0f)};
    DrawUP(D3DPT_LINELIST, 1, v);
    EXPECT_NE(0u, Pixel(4, 3) & 0xFFFFFF);
    EXPECT_EQ(0u, Pixel(6, 3) & 0xFFFFFF);
}

// ---- Points --------------------------------------------------------------------------

struct SizedVertex {
    float x, y, z, rhw;
    float size;
    D3DCOLOR diffuse;
};
constexpr DWORD kSizedFvf = D3DFVF_XYZRHW | D3DFVF_PSIZE | D3DFVF_DIFFUSE;

TEST_F(PrimitivesTest, PointsAreSquaresOfTheirSizeUnderTheTriangleRules) {
    struct Case {
        const char* name;
        float x, y, size;  // size < 0: the vertex has none, D3DRS_POINTSIZE (2) is used
        float minSize, maxSize;
        int left, top, side;  // the square of pixels covered
    };
    const Case cases[] = {
        {"size 1 at a centre", 4, 4, 1, 1, 64, 4, 4, 1},
        {"size 1 between centres: the top-left pixel", 4.5f, 4.5f, 1, 1, 64, 4, 4, 1},
        {"size 2 at a centre", 4, 4, 2, 1, 64, 3, 3, 2},
        {"size 3 at a centre", 4, 4, 3, 1, 64, 3, 3, 3},
        {"size 3 between centres", 4.5f, 4.5f, 3, 1, 64, 3, 3, 3},
        {"the render state's size", 4, 4, -1, 1, 64, 3, 3, 2},
        {"clamped to POINTSIZE_MAX", 6, 6, 9, 1, 4, 4, 4, 4},
        {"raised to POINTSIZE_MIN", 6, 6, 1, 4, 64, 4, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        m_Device->SetRenderState(D3DRS_POINTSIZE, FloatBits(2.0f));
        m_Device->SetRenderState(D3DRS_POINTSIZE_MIN, FloatBits(c.minSize));
        m_Device->SetRenderState(D3DRS_POINTSIZE_MAX, FloatBits(c.maxSize));
        if (c.size < 0) {
            ScreenVertex v = At(c.x, c.y);
            DrawUP(D3DPT_POINTLIST, 1, &v);
        } else {
            SizedVertex v{c.x, c.y, 0.5f, 1.0f, c.size, kWhite};
            ASSERT_EQ(D3D_OK, m_Device->SetFVF(kSizedFvf));
            ASSERT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &v, sizeof v));
        }
        std::string expected = Picture({});
        for (int y = c.top; y < c.top + c.side; ++y)
            for (int x = c.left; x < c.left + c.side; ++x) expected[(size_t)y * (m_Width + 1) + x] = '#';
        EXPECT_EQ(expected, Covered());
    }
}

// States that send triangles to the per-pixel stage path (fog here) leave points, lines and
// the edges of wireframe triangles covering the same pixels.
TEST_F(PrimitivesTest, PointsLinesAndWireframeCoverTheSamePixelsWithFogOn) {
    const ScreenVertex line[2] = {At(1, 2), At(12, 9)};
    const ScreenVertex point = At(6, 12);
    const ScreenVertex triangle[3] = {At(2, 3), At(14, 3), At(2, 14)};
    // A textured point sprite: the device makes its corners' coordinates itself.
    IDirect3DTexture9* texture = MakeTexture(4, 4, [](UINT, UINT) { return 0xFFFFFFFFu; });
    ASSERT_NE(nullptr, texture);
    const SpriteVertex sprite{12, 12, 0.5f, 1, kWhite, 0, 0.6f, 0.3f};
    auto draw = [&] {
        Clear();
        m_Device->SetTexture(0, texture);
        m_Device->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
        m_Device->SetRenderState(D3DRS_POINTSIZE, FloatBits(4.0f));
        m_Device->SetFVF(kSpriteFvf);
        EXPECT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &sprite, sizeof sprite));
        m_Device->SetRenderState(D3DRS_POINTSPRITEENABLE, FALSE);
        m_Device->SetTexture(0, nullptr);
        DrawUP(D3DPT_LINELIST, 1, line);
        m_Device->SetRenderState(D3DRS_POINTSIZE, FloatBits(3.0f));
        DrawUP(D3DPT_POINTLIST, 1, &point);
        m_Device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
        DrawUP(D3DPT_TRIANGLELIST, 1, triangle);
        m_Device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
        return Covered();
    };
    const std::string withoutFog = draw();
    m_Device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    m_Device->SetRenderState(D3DRS_FOGCOLOR, 0xFF4080C0);
    m_Device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    EXPECT_EQ(withoutFog, draw());
    EXPECT_GT(CoveredCount(), 20);
    m_Device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(PrimitivesTest, PointSizeIsClampedToTheCapsMaximum) {
    m_Device->EndScene();
    MakeDevice(320, 320);
    Start();
    D3DCAPS9 caps;
    ASSERT_EQ(D3D_OK, m_Device->GetDeviceCaps(&caps));
    EXPECT_EQ(256.0f, caps.MaxPointSize);
    EXPECT_TRUE(caps.FVFCaps & D3DFVFCAPS_PSIZE);
    m_Device->SetRenderState(D3DRS_POINTSIZE_MAX, FloatBits(1000.0f));
    m_Device->SetRenderState(D3DRS_POINTSIZE, FloatBits(1000.0f));
    ScreenVertex v = At(160, 160);
    DrawUP(D3DPT_POINTLIST, 1, &v);
    EXPECT_EQ(256 * 256, CoveredCount());
}

TEST_F(PrimitivesTest, PointSpritesSpanTheWholeTextureOtherwiseThePointTakesItsVertexCoordinates) {
    // A 4 x 4 texture whose texel (i, j) has red i * 64 + 1 and green j * 64 + 1.
    IDirect3DTexture9* texture = MakeTexture(4, 4, [](UINT x, UINT y) { return 0xFF000000u | (x * 64 + 1) << 16 | (y * 64 + 1) << 8; });
    ASSERT_NE(nullptr, texture);
    m_Device->SetTexture(0, texture);
    m_Device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    m_Device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    m_Device->SetRenderState(D3DRS_POINTSIZE, FloatBits(4.0f));
    for (BOOL sprite : {TRUE, FALSE}) {
        SCOPED_TRACE(sprite ? "sprite" : "plain point");
        Clear();
        m_Device->SetRenderState(D3DRS_POINTSPRITEENABLE, sprite);
        SpriteVertex v{8, 8, 0.5f, 1, kWhite, 0, 0.6f, 0.3f};  // the square covers pixels 6..9
        m_Device->SetFVF(kSpriteFvf);
        ASSERT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &v, sizeof v));
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) {
                // Sprite: pixel (6 + i, 6 + j) samples at ((i + 0.5) / 4, (j + 0.5) / 4), texel (i, j).
                // Plain: every pixel samples at (0.6, 0.3), texel (2, 1).
                int ti = sprite ? i : 2, tj = sprite ? j : 1;
                EXPECT_EQ((uint32_t)((ti * 64 + 1) << 16 | (tj * 64 + 1) << 8), Pixel(6 + i, 6 + j) & 0xFFFFFF)
                    << i << "," << j;
            }
        EXPECT_EQ(16, CoveredCount());
    }
    m_Device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(TransformTest, PointScaleFollowsTheDocumentedDistanceFormula) {
    // Ss = Vh * Si * sqrt(1 / (A + B * De + C * De^2)); Vh = 240 here.
    struct Case {
        const char* name;
        float a, b, c, size;
        float x, y, z;  // camera space
        int side;       // pixels across
    };
    const Case cases[] = {
        {"C alone: inverse distance", 0, 0, 1, 0.1f, 0, 0, 6, 4},          // 240 * 0.1 / 6 = 4
        {"A alone: no distance", 1, 0, 0, 0.025f, 0, 0, 30, 6},            // 240 * 0.025 = 6
        {"B alone: inverse square root", 0, 1, 0, 0.05f, 0, 0, 9, 4},      // 240 * 0.05 / 3 = 4
        {"distance from the eye, not depth", 0, 0, 1, 0.1f, 3, 0, 4, 5},   // De = 5: 4.8 -> 5 wide
        {"off: the size in pixels", -1, 0, 0, 3.0f, 0, 0, 10, 3},
    };
    ColorVertex v{};
    m_Device->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_Device->SetFVF(kColorFvf);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        m_Device->SetRenderState(D3DRS_POINTSCALEENABLE, c.a >= 0);
        m_Device->SetRenderState(D3DRS_POINTSCALE_A, FloatBits(std::max(c.a, 0.0f)));
        m_Device->SetRenderState(D3DRS_POINTSCALE_B, FloatBits(c.b));
        m_Device->SetRenderState(D3DRS_POINTSCALE_C, FloatBits(c.c));
        m_Device->SetRenderState(D3DRS_POINTSIZE, FloatBits(c.size));
        v = ColorVertex{c.x, c.y, c.z, 0xFFFFFFFF};
        ASSERT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &v, sizeof v));
        std::vector<uint32_t> p = Pixels();
        int covered = 0;
        for (uint32_t q : p) covered += (q & 0xFFFFFF) != 0;
        EXPECT_EQ(c.side * c.side, covered);
    }
}

// ---- Fill modes and shading -----------------------------------------------------------

TEST_F(PrimitivesTest, FillModeDrawsTheCornersOrTheEdgesOfTheTrianglesCullingKeeps) {
    // A clockwise right triangle (2,2) (12,2) (2,12).
    ScreenVertex cw[3] = {At(2, 2), At(12, 2), At(2, 12)};
    ScreenVertex ccw[3] = {At(2, 2), At(2, 12), At(12, 2)};
    struct Case {
        const char* name;
        DWORD fill;
        const ScreenVertex* v;
        bool interior, edge, diagonal, corner;
    };
    // The diagonal's pixels lie exactly on it: a right edge, outside the solid triangle.
    const Case cases[] = {
        {"solid", D3DFILL_SOLID, cw, true, true, false, true},
        {"wireframe", D3DFILL_WIREFRAME, cw, false, true, true, true},
        {"points", D3DFILL_POINT, cw, false, false, false, true},
        {"wireframe, culled", D3DFILL_WIREFRAME, ccw, false, false, false, false},
        {"points, culled", D3DFILL_POINT, ccw, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        m_Device->SetRenderState(D3DRS_FILLMODE, c.fill);
        DrawUP(D3DPT_TRIANGLELIST, 1, c.v);
        EXPECT_EQ(c.interior, (Pixel(5, 5) & 0xFFFFFF) != 0);
        EXPECT_EQ(c.edge, (Pixel(6, 2) & 0xFFFFFF) != 0);   // on the top edge
        EXPECT_EQ(c.edge, (Pixel(2, 7) & 0xFFFFFF) != 0);   // on the left edge
        EXPECT_EQ(c.diagonal, (Pixel(7, 7) & 0xFFFFFF) != 0);
        EXPECT_EQ(c.corner, (Pixel(2, 2) & 0xFFFFFF) != 0);
    }
    // Point fill: exactly the three corners, one pixel each at the default size.
    Clear();
    m_Device->SetRenderState(D3DRS_FILLMODE, D3DFILL_POINT);
    DrawUP(D3DPT_TRIANGLELIST, 1, cw);
    EXPECT_EQ(Picture({{2, 2}, {12, 2}, {2, 12}}), Covered());
}

TEST_F(PrimitivesTest, WireframeOfAFlatStripTakesEachTrianglesFirstVertex) {
    m_Device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    m_Device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Triangle 0 (vertices 0, 1, 2: red) has the top and left edges; triangle 1 (1, 2, 3:
    // blue, its first vertex) the bottom and right ones.
    ScreenVertex strip[4] = {At(2, 2, 0xFFFF0000), At(2, 10, 0xFF0000FF), At(10, 2, 0xFF00FF00),
                             At(10, 10, 0xFFFFFF00)};
    DrawUP(D3DPT_TRIANGLESTRIP, 2, strip);
    EXPECT_EQ(0x00FF0000u, Pixel(5, 2) & 0xFFFFFF);  // top edge: triangle 0 only
    EXPECT_EQ(0x00FF0000u, Pixel(2, 5) & 0xFFFFFF);  // left edge: triangle 0 only
    EXPECT_EQ(0x000000FFu, Pixel(6, 10) & 0xFFFFFF);  // bottom edge: triangle 1 only
    EXPECT_EQ(0x000000FFu, Pixel(10, 6) & 0xFFFFFF);  // right edge: triangle 1 only
}

TEST_F(PrimitivesTest, AlphaTestPassesByEachCompareFunction) {
    struct Case {
        DWORD func;
        bool below, equal, above;  // alpha 0x7F, 0x80, 0x81 against the reference 0x80
    };
    const Case cases[] = {
        {D3DCMP_NEVER, false, false, false},     {D3DCMP_LESS, true, false, false},
        {D3DCMP_EQUAL, false, true, false},      {D3DCMP_LESSEQUAL, true, true, false},
        {D3DCMP_GREATER, false, false, true},    {D3DCMP_NOTEQUAL, true, false, true},
        {D3DCMP_GREATEREQUAL, false, true, true}, {D3DCMP_ALWAYS, true, true, true},
    };
    m_Device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    m_Device->SetRenderState(D3DRS_ALPHAREF, 0x80);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.func);
        Clear();
        m_Device->SetRenderState(D3DRS_ALPHAFUNC, c.func);
        const DWORD alphas[3] = {0x7F, 0x80, 0x81};
        for (int k = 0; k < 3; ++k) {
            float x = 1.0f + 5 * k;
            D3DCOLOR color = alphas[k] << 24 | 0xFFFFFF;
            ScreenVertex quad[4] = {At(x, 1, color), At(x + 4, 1, color), At(x + 4, 5, color), At(x, 5, color)};
            DrawUP(D3DPT_TRIANGLEFAN, 2, quad);
            // The same through a line and a point.
            ScreenVertex line[2] = {At(x, 8, color), At(x + 4, 8, color)};
            DrawUP(D3DPT_LINELIST, 1, line);
            ScreenVertex point = At(x + 1, 11, color);
            DrawUP(D3DPT_POINTLIST, 1, &point);
        }
        const bool pass[3] = {c.below, c.equal, c.above};
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(pass[k], (Pixel(2 + 5 * k, 3) & 0xFFFFFF) != 0);
            EXPECT_EQ(pass[k], (Pixel(2 + 5 * k, 8) & 0xFFFFFF) != 0);
            EXPECT_EQ(pass[k], (Pixel(2 + 5 * k, 11) & 0xFFFFFF) != 0);
        }
    }
}

TEST_F(PrimitivesTest, DepthBiasAddsTheConstantAndTheSlopeTimesItsScale) {
    D3DCAPS9 caps;
    ASSERT_EQ(D3D_OK, m_Device->GetDeviceCaps(&caps));
    EXPECT_TRUE(caps.RasterCaps & D3DPRASTERCAPS_DEPTHBIAS);
    EXPECT_TRUE(caps.RasterCaps & D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS);
    struct Case {
        const char* name;
        float bias, slopeScale;
        bool drawn[3];  // columns 2, 6 and 10
    };
    // The quad's z runs from 0.45 at x = 0 to 0.55 at x = 16 (slope 0.1 / 16 per pixel);
    // the depth buffer holds 0.5 and the test is LESS: without bias columns below 8 pass.
    const Case cases[] = {
        {"none", 0, 0, {true, true, false}},
        {"constant towards the eye", -0.04f, 0, {true, true, true}},
        {"constant away", 0.02f, 0, {true, false, false}},
        {"slope-scaled away: + 4 * 0.1 / 16", 0, 4, {true, false, false}},
        {"slope-scaled towards", 0, -4, {true, true, true}},
    };
    m_Device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    m_Device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 0.5f, 0);
        m_Device->SetRenderState(D3DRS_DEPTHBIAS, FloatBits(c.bias));
        m_Device->SetRenderState(D3DRS_SLOPESCALEDEPTHBIAS, FloatBits(c.slopeScale));
        ScreenVertex quad[4] = {At(0, 0, kWhite, 0.45f), At(16, 0, kWhite, 0.55f), At(16, 16, kWhite, 0.55f),
                                At(0, 16, kWhite, 0.45f)};
        DrawUP(D3DPT_TRIANGLEFAN, 2, quad);
        EXPECT_EQ(c.drawn[0], (Pixel(2, 8) & 0xFFFFFF) != 0);
        EXPECT_EQ(c.drawn[1], (Pixel(6, 8) & 0xFFFFFF) != 0);
        EXPECT_EQ(c.drawn[2], (Pixel(10, 8) & 0xFFFFFF) != 0);
    }
}

// ---- Every primitive type through every draw call --------------------------------------

TEST_F(PrimitivesTest, EveryDrawCallDrawsEachPrimitiveTypeAlike) {
    // Eight vertices in a zigzag; every type draws them (or a subset) the same way whichever
    // call reads them. Indexed draws read them in reverse through reversed indices.
    ScreenVertex v[8];
    for (int i = 0; i < 8; ++i) v[i] = At(1.5f + 1.7f * i, i % 2 ? 12.5f : 2.5f, 0xFF000000u | (0x20 * (i + 1)) << 16 | 0x80);
    ScreenVertex reversed[8];
    uint16_t indices[8];
    for (int i = 0; i < 8; ++i) reversed[i] = v[7 - i], indices[i] = (uint16_t)(7 - i);
    struct Type {
        D3DPRIMITIVETYPE type;
        UINT count;
    };
    const Type types[] = {{D3DPT_POINTLIST, 8}, {D3DPT_LINELIST, 4}, {D3DPT_LINESTRIP, 7},
                          {D3DPT_TRIANGLELIST, 2}, {D3DPT_TRIANGLESTRIP, 6}, {D3DPT_TRIANGLEFAN, 6}};
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    ASSERT_EQ(D3D_OK, m_Device->CreateVertexBuffer(sizeof v * 2, 0, kScreenFvf, D3DPOOL_MANAGED, &vb, nullptr));
    ASSERT_EQ(D3D_OK, m_Device->CreateIndexBuffer(sizeof indices * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr));
    void* data;
    ASSERT_EQ(D3D_OK, vb->Lock(0, 0, &data, 0));
    std::memcpy(data, v, sizeof v);  // vertices 0..7: in order; 8..15: reversed
    std::memcpy(static_cast<char*>(data) + sizeof v, reversed, sizeof reversed);
    vb->Unlock();
    ASSERT_EQ(D3D_OK, ib->Lock(0, 0, &data, 0));
    std::memcpy(static_cast<char*>(data) + sizeof indices, indices, sizeof indices);  // from index 8
    ib->Unlock();
    m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    m_Device->SetRenderState(D3DRS_POINTSIZE, FloatBits(2.0f));
    m_Device->SetFVF(kScreenFvf);
    for (const Type& t : types) {
        SCOPED_TRACE(t.type);
        Clear();
        ASSERT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(t.type, t.count, v, sizeof v[0]));
        const std::vector<uint32_t> reference = Pixels();
        EXPECT_NE(0, CoveredCount());

        Clear();
        m_Device->SetStreamSource(0, vb, 0, sizeof v[0]);
        ASSERT_EQ(D3D_OK, m_Device->DrawPrimitive(t.type, 0, t.count));
        EXPECT_EQ(reference, Pixels()) << "DrawPrimitive";

        Clear();
        m_Device->SetStreamSource(0, vb, 0, sizeof v[0]);
        m_Device->SetIndices(ib);
        ASSERT_EQ(D3D_OK, m_Device->DrawIndexedPrimitive(t.type, 8, 0, 8, 8, t.count));
        EXPECT_EQ(reference, Pixels()) << "DrawIndexedPrimitive";

        Clear();
        ASSERT_EQ(D3D_OK, m_Device->DrawIndexedPrimitiveUP(t.type, 0, 8, t.count, indices, D3DFMT_INDEX16, reversed,
                                                           sizeof reversed[0]));
        EXPECT_EQ(reference, Pixels()) << "DrawIndexedPrimitiveUP";
    }
    m_Device->SetStreamSource(0, nullptr, 0, 0);
    m_Device->SetIndices(nullptr);
    vb->Release();
    ib->Release();
}

TEST_F(PrimitivesTest, RefusalsOfEveryPrimitiveType) {
    ScreenVertex v[8] = {};
    m_Device->SetFVF(kScreenFvf);
    for (D3DPRIMITIVETYPE type : {D3DPT_POINTLIST, D3DPT_LINELIST, D3DPT_LINESTRIP, D3DPT_TRIANGLELIST,
                                  D3DPT_TRIANGLESTRIP, D3DPT_TRIANGLEFAN}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->DrawPrimitiveUP(type, 0, v, sizeof v[0]));
        EXPECT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(type, 1, v, sizeof v[0]));
    }
    for (int bad : {0, 7, 100}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->DrawPrimitiveUP((D3DPRIMITIVETYPE)bad, 1, v, sizeof v[0]));
    }
    // A buffer of four vertices: two lines fit, a strip of four lines does not.
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(D3D_OK, m_Device->CreateVertexBuffer(4 * sizeof v[0], 0, 0, D3DPOOL_MANAGED, &vb, nullptr));
    m_Device->SetStreamSource(0, vb, 0, sizeof v[0]);
    EXPECT_EQ(D3D_OK, m_Device->DrawPrimitive(D3DPT_LINELIST, 0, 2));
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->DrawPrimitive(D3DPT_LINESTRIP, 0, 4));
    EXPECT_EQ(D3D_OK, m_Device->DrawPrimitive(D3DPT_POINTLIST, 0, 4));
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->DrawPrimitive(D3DPT_POINTLIST, 1, 4));
    m_Device->SetStreamSource(0, nullptr, 0, 0);
    vb->Release();
}

TEST_F(TransformTest, LinesAndPointsOfTheVertexStageAreClippedAndProjected) {
    m_Device->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_Device->SetFVF(kColorFvf);
    // A line from behind the camera to z = 10: what is in front of the near plane is drawn,
    // ending at the centre of the screen where it goes into the distance.
    ColorVertex line[2] = {{0, 0, 10, 0xFFFFFFFF}, {2, 0, -5, 0xFFFFFFFF}};
    ASSERT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_LINELIST, 1, line, sizeof line[0]));
    float sx, sy;
    Project(0, 0, 10, &sx, &sy);
    EXPECT_NE(0u, Pixel((int)sx + 1, (int)sy) & 0xFFFFFF);
    Project(1, 0, 2.5f, &sx, &sy);  // halfway along, further out on screen
    EXPECT_NE(0u, Pixel((int)std::lround(sx), (int)std::lround(sy)) & 0xFFFFFF);
    // A point behind the camera is not drawn at all.
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ColorVertex behind{0, 0, -5, 0xFFFFFFFF};
    m_Device->SetRenderState(D3DRS_POINTSIZE, FloatBits(8.0f));
    ASSERT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &behind, sizeof behind));
    int covered = 0;
    for (uint32_t q : Pixels()) covered += (q & 0xFFFFFF) != 0;
    EXPECT_EQ(0, covered);
}

// Lines, points and wireframe shared out in bands of rows over helper threads give the
// pixels one thread gives: each band draws exactly its rows of every line and square, on
// the one-stage paths and (with fog) on the stage path.
TEST_F(PrimitivesTest, BandsOfThreadsDrawTheSamePixelsAsOneThread) {
    auto frame = [this](int threads, bool fog) {
        testing_api::SetRasterThreads(threads);
        m_Device->EndScene();
        MakeDevice(256, 256);
        Start();
        m_Device->SetRenderState(D3DRS_FOGENABLE, fog);
        m_Device->SetRenderState(D3DRS_FOGCOLOR, 0xFF2060A0);
        m_Device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
        std::srand(7);
        auto r = [](float lo, float hi) { return lo + (hi - lo) * (float)std::rand() / RAND_MAX; };
        m_Device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        m_Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        m_Device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        std::vector<ScreenVertex> v(600);
        for (ScreenVertex& x : v) x = At(r(-20, 276), r(-20, 276), 0x80000000u | (std::rand() & 0xFFFFFF), r(0, 1));
        DrawUP(D3DPT_LINELIST, 300, v.data());
        DrawUP(D3DPT_LINESTRIP, 599, v.data());
        m_Device->SetRenderState(D3DRS_POINTSIZE, FloatBits(9.0f));
        DrawUP(D3DPT_POINTLIST, 600, v.data());
        m_Device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
        DrawUP(D3DPT_TRIANGLELIST, 200, v.data());
        m_Device->EndScene();
        std::vector<uint32_t> pixels = Pixels();
        m_Device->BeginScene();
        return pixels;
    };
    const std::vector<uint32_t> one = frame(1, false), fogged = frame(1, true);
    EXPECT_EQ(one, frame(4, false));
    EXPECT_EQ(fogged, frame(4, true));
    EXPECT_NE(one, fogged);
    testing_api::SetRasterThreads(0);
}

}  // namespace
