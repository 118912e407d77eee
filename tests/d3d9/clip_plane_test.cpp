// User clip planes: SetClipPlane's world-space planes, enabled by D3DRS_CLIPPLANEENABLE,
// cut triangles in the homogeneous clipper; what is left is drawn as before.
#include <gtest/gtest.h>

#include "transform_fixture.h"

namespace {

class ClipPlaneTest : public TransformTest {
protected:
    // A flat quad filling the view at depth 10 (y within ±10 and x within ±13.3 reach the edges).
    void DrawWall(D3DCOLOR color = 0xFFFFFFFF) {
        ColorVertex v[4] = {{-20, 10, 10, color}, {20, 10, 10, color}, {20, -10, 10, color}, {-20, -10, 10, color}};
        m_Device->SetRenderState(D3DRS_LIGHTING, FALSE);
        m_Device->SetFVF(kColorFvf);
        ASSERT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof v[0]));
    }
    bool Lit(int x, int y) { return (Pixel(x, y) & 0xFFFFFF) != 0; }
};

// The plane x - 2 >= 0 (world space) keeps the part of the wall right of x = 2, which the
// projection puts at the screen column (1 + 2 * m11 / 10) * 160.
TEST_F(ClipPlaneTest, PlaneCutsTheTriangleWhereItsDistanceIsNegative) {
    const float plane[4] = {1.0f, 0.0f, 0.0f, -2.0f};
    ASSERT_EQ(D3D_OK, m_Device->SetClipPlane(0, plane));
    m_Device->SetRenderState(D3DRS_CLIPPLANEENABLE, D3DCLIPPLANE0);
    DrawWall();
    float sx, sy;
    Project(2.0f, 0.0f, 10.0f, &sx, &sy);
    const int edge = (int)std::ceil(sx);
    EXPECT_FALSE(Lit(edge - 2, 120));
    EXPECT_TRUE(Lit(edge + 1, 120));
    EXPECT_FALSE(Lit(5, 5));
    EXPECT_TRUE(Lit(315, 235));
}

// Planes move with the camera: they are in world space, not in view space.
TEST_F(ClipPlaneTest, PlanesAreInWorldSpace) {
    D3DMATRIX view = Identity();
    view._41 = -3.0f;  // the camera moved to x = 3: world x = 3 is the centre of the screen
    m_Device->SetTransform(D3DTS_VIEW, &view);
    const float plane[4] = {-1.0f, 0.0f, 0.0f, 3.0f};  // keeps world x <= 3
    ASSERT_EQ(D3D_OK, m_Device->SetClipPlane(2, plane));
    m_Device->SetRenderState(D3DRS_CLIPPLANEENABLE, D3DCLIPPLANE2);
    ColorVertex v[4] = {{-7, 10, 10, 0xFFFFFFFF}, {13, 10, 10, 0xFFFFFFFF}, {13, -10, 10, 0xFFFFFFFF},
                        {-7, -10, 10, 0xFFFFFFFF}};
    m_Device->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_Device->SetFVF(kColorFvf);
    ASSERT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof v[0]));
    EXPECT_TRUE(Lit(150, 120));
    EXPECT_FALSE(Lit(170, 120));
}

// Only enabled planes cut; several together keep what is inside all of them.
TEST_F(ClipPlaneTest, OnlyEnabledPlanesCutAndTogetherTheyIntersect) {
    const float right[4] = {1, 0, 0, 0};   // x >= 0
    const float below[4] = {0, -1, 0, 0};  // y <= 0
    const float none[4] = {0, 0, 0, -1};   // nothing is inside
    m_Device->SetClipPlane(0, right);
    m_Device->SetClipPlane(1, below);
    m_Device->SetClipPlane(5, none);
    struct Case {
        DWORD enabled;
        bool topLeft, topRight, bottomRight;
    };
    const Case cases[] = {
        {0, true, true, true},
        {D3DCLIPPLANE5 << 1, true, true, true},  // bit 6: beyond the planes there are
        {D3DCLIPPLANE0, false, true, true},
        {D3DCLIPPLANE0 | D3DCLIPPLANE1, false, false, true},
        {D3DCLIPPLANE5, false, false, false},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(D3D_OK, m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0));
        m_Device->SetRenderState(D3DRS_CLIPPLANEENABLE, c.enabled);
        DrawWall();
        EXPECT_EQ(c.topLeft, Lit(40, 40)) << c.enabled;
        EXPECT_EQ(c.topRight, Lit(280, 40)) << c.enabled;
        EXPECT_EQ(c.bottomRight, Lit(280, 200)) << c.enabled;
    }
}

// The colours at the cut are interpolated as at any clip: a gradient stays continuous.
TEST_F(ClipPlaneTest, ColoursAcrossTheCutAreInterpolated) {
    ColorVertex v[4] = {{-10, 10, 10, 0xFF000000}, {10, 10, 10, 0xFFFF0000}, {10, -10, 10, 0xFFFF0000},
                        {-10, -10, 10, 0xFF000000}};
    m_Device->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_Device->SetFVF(kColorFvf);
    ASSERT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof v[0]));
    const uint32_t uncut = Pixel(250, 120);
    ASSERT_EQ(D3D_OK, m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0));
    const float plane[4] = {1, 0, 0, 0};
    m_Device->SetClipPlane(0, plane);
    m_Device->SetRenderState(D3DRS_CLIPPLANEENABLE, D3DCLIPPLANE0);
    ASSERT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof v[0]));
    EXPECT_NEAR((int)((uncut >> 16) & 0xFF), (int)((Pixel(250, 120) >> 16) & 0xFF), 1);
    EXPECT_FALSE(Lit(100, 120));
}

TEST_F(ClipPlaneTest, SetAndGetClipPlaneCheckTheIndex) {
    const float plane[4] = {1, 2, 3, 4};
    float got[4] = {};
    ASSERT_EQ(D3D_OK, m_Device->SetClipPlane(5, plane));
    ASSERT_EQ(D3D_OK, m_Device->GetClipPlane(5, got));
    EXPECT_EQ(3.0f, got[2]);
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->SetClipPlane(6, plane));
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->GetClipPlane(6, got));
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->SetClipPlane(0, nullptr));
    D3DCAPS9 caps;
    m_Device->GetDeviceCaps(&caps);
    EXPECT_EQ(6u, caps.MaxUserClipPlanes);
}

}  // namespace
