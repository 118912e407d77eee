// The camera and the light manager as they show on screen: geometry drawn through the
// device's 3D path after CCamera::SetTransform and CLightManager::Apply.
#include <gtest/gtest.h>
#include <testing/device.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "device_fixture.h"

namespace {

struct Vertex {
    float x, y, z, nx, ny, nz;
};
constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_NORMAL;

class Scene3DTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        g_D3D.m_Camera.Init();
        g_D3D.m_Camera.SetTransform();
        D3DMATERIAL9 white{{1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0};
        Device()->SetMaterial(&white);
    }
    void TearDown() override {
        for (CResourceID& id : m_Lights) g_D3D.m_LightManager.Release(&id);
        // Back to the size the other tests expect.
        g_D3D.SetBackBufferSize(800, 600);
        g_D3D.SetWindowMode(true);
        g_D3D.Reset();
    }
    // A square of n x n cells facing the camera at depth z, corners (±half, ±half),
    // wound clockwise on screen; the fine grid lets per-vertex light show a spot's shape.
    void DrawGrid(float z, float half, int n, bool lit) {
        Device()->SetRenderState(D3DRS_LIGHTING, lit);
        std::vector<Vertex> v;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                float x0 = -half + 2 * half * i / n, x1 = -half + 2 * half * (i + 1) / n;
                float y0 = half - 2 * half * j / n, y1 = half - 2 * half * (j + 1) / n;
                Vertex a{x0, y0, z, 0, 0, -1}, b{x1, y0, z, 0, 0, -1}, c{x1, y1, z, 0, 0, -1}, d{x0, y1, z, 0, 0, -1};
                v.insert(v.end(), {a, b, c, a, c, d});
            }
        g_D3D.Clear(0xFF000000);
        ASSERT_EQ(D3D_OK, Device()->BeginScene());
        Device()->SetFVF(kFvf);
        EXPECT_EQ(D3D_OK, Device()->DrawPrimitiveUP(D3DPT_TRIANGLELIST, (UINT)v.size() / 3, v.data(), sizeof(Vertex)));
        Device()->EndScene();
        ASSERT_TRUE(testing_api::ReadRenderTarget(Device(), &m_Pixels, &m_Width, &m_Height));
    }
    uint32_t At(int x, int y) const { return m_Pixels[(size_t)y * m_Width + x]; }
    // Lit pixels (not black) along the middle row and the middle column.
    int RowRun() const {
        int n = 0;
        for (int x = 0; x < m_Width; ++x) n += (At(x, m_Height / 2) & 0xFFFFFF) != 0;
        return n;
    }
    int ColumnRun() const {
        int n = 0;
        for (int y = 0; y < m_Height; ++y) n += (At(m_Width / 2, y) & 0xFFFFFF) != 0;
        return n;
    }
    int Red(int x, int y) const { return (At(x, y) >> 16) & 0xFF; }
    int CreateLight(D3DLIGHTTYPE type) {
        m_Lights.emplace_back();
        EXPECT_TRUE(g_D3D.m_LightManager.Create(&m_Lights.back(), type));
        return m_Lights.back().Get();
    }

    std::vector<uint32_t> m_Pixels;
    int m_Width = 0, m_Height = 0;
    std::vector<CResourceID> m_Lights;
};

TEST_F(Scene3DTest, ProjectionKeepsSquaresSquareAtEveryBackBufferSize) {
    // A 2 x 2 square 10 units ahead: 2 / 10 x 1 / tan(fov / 2) of the height, 144.9 pixels at 600.
    DrawGrid(10.0f, 1.0f, 1, false);
    EXPECT_NEAR(RowRun(), 145, 1);
    EXPECT_NEAR(ColumnRun(), 145, 1);
    // A narrow back buffer: the camera takes its aspect from the new size at Init.
    g_D3D.SetBackBufferSize(400, 600);
    g_D3D.SetWindowMode(true);
    ASSERT_TRUE(g_D3D.Reset());
    g_D3D.m_Camera.Init();
    g_D3D.m_Camera.SetTransform();
    DrawGrid(10.0f, 1.0f, 1, false);
    ASSERT_EQ(m_Width, 400);
    EXPECT_NEAR(RowRun(), 145, 1);
    EXPECT_NEAR(ColumnRun(), 145, 1);
}

TEST_F(Scene3DTest, FieldOfViewIsInRadians) {
    g_D3D.m_Camera.SetFov(1);  // one radian: the square is 2 / 10 / tan(0.5) x 300 = 109.8 pixels high
    g_D3D.m_Camera.SetTransform();
    DrawGrid(10.0f, 1.0f, 1, false);
    EXPECT_NEAR(ColumnRun(), 110, 1);
    EXPECT_NEAR(RowRun(), 110, 1);
}

TEST_F(Scene3DTest, SpotAnglesShapeThePool) {
    // A spot at the eye along +z over a wall 10 units away: a vertex r from the centre is
    // atan(r / 10) off the axis; cones of 30 and 60 degrees have half-angles 15 and 30.
    const int id = CreateLight(D3DLIGHT_SPOT);
    g_D3D.m_LightManager.SetDirection(id, 0, 0, 7);
    g_D3D.m_LightManager.SetAmbient(id, 0, 0, 0, 1);
    struct Case {
        float inner, outer;
        int centre, at4, at54;  // red at the centre, 4 and 5.4 units to the right
    };
    // (60, 30): the inner angle is lowered to the outer: a pool of radius 2.68.
    // (30, 60): the manager's falloff is 0, so the light is whole out to the outer cone
    // (radius 5.77) and only N.L dims it: cos 21.8 = 0.93 at 4 units; at 5.4, between the
    // vertices at 5 (0.894) and 5.5 (0.876).
    const Case cases[] = {{60, 30, 255, 0, 0}, {30, 60, 255, 237, 224}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inner);
        g_D3D.m_LightManager.SetSpotAngle(id, c.inner, c.outer);
        g_D3D.m_LightManager.Apply(id);
        DrawGrid(10.0f, 10.0f, 40, true);
        // 1 unit at depth 10 is 300 x 2.414 / 10 = 72.4 pixels.
        EXPECT_NEAR(Red(400, 300), c.centre, 2);
        EXPECT_NEAR(Red(400 + 290, 300), c.at4, 3);
        EXPECT_NEAR(Red(400 + 391, 300), c.at54, 3);
    }
}

TEST_F(Scene3DTest, RangeIsCappedNotRefusedAndANegativeRangeReachesNothing) {
    // A point light far behind the eye: only a range near the cap reaches the wall.
    const int id = CreateLight(D3DLIGHT_POINT);
    g_D3D.m_LightManager.SetPosition(id, 0, 0, -1e6f);
    g_D3D.m_LightManager.SetAmbient(id, 0, 0, 0, 1);
    g_D3D.m_LightManager.SetRange(id, FLT_MAX);
    g_D3D.m_LightManager.Apply(id);
    DrawGrid(10.0f, 1.0f, 1, true);
    EXPECT_EQ(Red(400, 300), 255);
    g_D3D.m_LightManager.SetRange(id, -5.0f);
    g_D3D.m_LightManager.Apply(id);
    DrawGrid(10.0f, 1.0f, 1, true);
    EXPECT_EQ(Red(400, 300), 0);
}

TEST_F(Scene3DTest, LightsComeBackAfterAResetExceptReleasedOnes) {
    const int red = CreateLight(D3DLIGHT_DIRECTIONAL);
    const int green = CreateLight(D3DLIGHT_DIRECTIONAL);
    ASSERT_EQ(red, 0);
    ASSERT_EQ(green, 1);
    for (int id : {red, green}) {
        g_D3D.m_LightManager.SetDirection(id, 0, 0, 1);
        g_D3D.m_LightManager.SetAmbient(id, 0, 0, 0, 1);
    }
    g_D3D.m_LightManager.SetDiffuse(red, 1, 0, 0, 1);
    g_D3D.m_LightManager.SetDiffuse(green, 0, 1, 0, 1);
    g_D3D.m_LightManager.Apply(red);
    g_D3D.m_LightManager.Apply(green);
    DrawGrid(10.0f, 1.0f, 1, true);
    EXPECT_EQ(At(400, 300) & 0xFFFFFF, 0xFFFF00u);
    // Released: still on the device until the reset, which applies only the live records.
    g_D3D.m_LightManager.Release(&m_Lights[0]);
    DrawGrid(10.0f, 1.0f, 1, true);
    EXPECT_EQ(At(400, 300) & 0xFFFFFF, 0xFFFF00u);
    ASSERT_TRUE(g_D3D.Reset());
    g_D3D.m_Camera.SetTransform();  // the reset dropped the transforms
    D3DMATERIAL9 white{{1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0};
    Device()->SetMaterial(&white);
    DrawGrid(10.0f, 1.0f, 1, true);
    EXPECT_EQ(At(400, 300) & 0xFFFFFF, 0x00FF00u);
}

}  // namespace
