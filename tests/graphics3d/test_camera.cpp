// CCamera: defaults, the matrices it builds and sets on the device, and
// setters that take effect only at the next SetTransform.
#include <gtest/gtest.h>

#include <cmath>

#include "device_fixture.h"

namespace {

// A relative bound: ExpectMatrix scales it by the size of each expected entry, never below 1.
const float TOLERANCE = 1e-5f;

// Checks all sixteen entries, each within tolerance times max(1, |expected|), so entries near
// 1000/999.9 and entries near zero both get a fair bound.
void ExpectMatrix(const D3DMATRIX& actual, const float (&expected)[4][4], float tolerance = TOLERANCE) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.m[r][c], expected[r][c], tolerance * std::max(1.0f, std::fabs(expected[r][c])))
                << "row " << r + 1 << " column " << c + 1;
}

// The left-handed perspective projection for a vertical field of view.
void Perspective(double fov, double aspect, double zn, double zf, float (&out)[4][4]) {
    // For fov π/4, tan(π/8) = 0.41421 and yScale = 2.41421; with aspect 800/600 the x scale is
    // 2.41421 / 1.3333 = 1.81066.
    const double yScale = 1.0 / std::tan(fov / 2.0);
    for (auto& row : out)
        for (float& v : row) v = 0.0f;
    out[0][0] = static_cast<float>(yScale / aspect);
    out[1][1] = static_cast<float>(yScale);
    // Maps view depth zn to 0 and zf to 1 after the divide by w: with zn 0.1 and zf 1000, _33 =
    // 1000/999.9 and _43 = -0.1 × 1000/999.9.
    out[2][2] = static_cast<float>(zf / (zf - zn));
    // Copies view z into w, which gives the perspective divide.
    out[2][3] = 1.0f;
    out[3][2] = static_cast<float>(-zn * zf / (zf - zn));
}

const float IDENTITY[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

// Each test gets a fresh CCamera on a device that DeviceTest has just reset, so no earlier
// transform is left to be read back.
class CameraTest : public DeviceTest {
protected:
    // Reads what the device holds, to tell a matrix the camera only computed from one it actually
    // set.
    D3DMATRIX DeviceTransform(D3DTRANSFORMSTATETYPE type) {
        D3DMATRIX m{};
        EXPECT_EQ(Device()->GetTransform(type, &m), D3D_OK);
        return m;
    }
    CCamera m_Camera;
};

TEST_F(CameraTest, DefaultsAt800x600GiveIdentityViewAndTheDefaultProjection) {
    EXPECT_TRUE(m_Camera.Init());
    m_Camera.SetTransform();
    ExpectMatrix(*m_Camera.GetView(), IDENTITY);
    const D3DXMATRIX& p = *m_Camera.GetProjection();
    // 1 / (aspect x tan(fov / 2)) and 1 / tan(fov / 2), aspect 800 / 600.
    EXPECT_NEAR(p._11, 1.8106601f, TOLERANCE);
    EXPECT_NEAR(p._22, 2.4142137f, TOLERANCE);
    EXPECT_NEAR(p._33, 1000.0f / 999.9f, TOLERANCE);
    EXPECT_EQ(p._34, 1.0f);
    EXPECT_NEAR(p._43, -0.1f * 1000.0f / 999.9f, TOLERANCE);
    EXPECT_EQ(p._44, 0.0f);
    float expected[4][4];
    Perspective(0.7853982, 800.0 / 600.0, 0.1, 1000.0, expected);
    ExpectMatrix(p, expected);
    // Both matrices were given to the device.
    ExpectMatrix(DeviceTransform(D3DTS_VIEW), IDENTITY);
    ExpectMatrix(DeviceTransform(D3DTS_PROJECTION), expected);
}

// SetFov takes an int and the expected projection uses it directly as radians, so 45 means 45
// radians, not degrees.
TEST_F(CameraTest, FieldOfViewIsTakenAsRadiansUnconverted) {
    const int angles[] = {1, 45};
    for (int angle : angles) {
        SCOPED_TRACE(angle);
        m_Camera.Init();
        m_Camera.SetFov(angle);
        m_Camera.SetTransform();
        float expected[4][4];
        Perspective(static_cast<double>(angle), 800.0 / 600.0, 0.1, 1000.0, expected);
        ExpectMatrix(*m_Camera.GetProjection(), expected, 1e-4f);
    }
    // 1 radian: 1 / tan(0.5) on the y diagonal.
    EXPECT_NEAR(m_Camera.GetProjection()->_22, 1.0 / std::tan(22.5), 1e-4);
}

TEST_F(CameraTest, SettersTakeEffectOnlyAtTheNextSetTransform) {
    m_Camera.Init();
    m_Camera.SetTransform();
    m_Camera.SetEye(0.0f, 0.0f, -5.0f);
    m_Camera.SetAspect(2.0f);
    m_Camera.SetNearFar(1.0f, 11.0f);
    // Nothing rebuilt yet, on the camera or on the device.
    ExpectMatrix(*m_Camera.GetView(), IDENTITY);
    ExpectMatrix(DeviceTransform(D3DTS_VIEW), IDENTITY);

    m_Camera.SetTransform();
    // The eye at z = -5 keeps the default axes, so the view is identity rotation with +5
    // translation: the world origin lands 5 units ahead.
    const float view[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 5, 1}};
    ExpectMatrix(*m_Camera.GetView(), view);
    float projection[4][4];
    // Aspect 2, near 1, far 11: _11 = 2.41421/2, _33 = 11/10 = 1.1 and _43 = -1 × 1.1.
    Perspective(0.7853982, 2.0, 1.0, 11.0, projection);
    ExpectMatrix(*m_Camera.GetProjection(), projection);
    ExpectMatrix(DeviceTransform(D3DTS_PROJECTION), projection);
}

TEST_F(CameraTest, LookAtAndUpVectorTurnTheView) {
    m_Camera.Init();
    // Looking along +x with y up: x of the world becomes depth.
    m_Camera.SetLookAt(1.0f, 0.0f, 0.0f);
    m_Camera.SetUp(0.0f, 1.0f, 0.0f);
    m_Camera.SetTransform();
    // The columns are the camera axes: right = up × forward = (0,1,0) × (1,0,0) = (0,0,-1) in the
    // first column and forward (1,0,0) in the third, so world z points to screen left.
    const float view[4][4] = {{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 0, 1}};
    ExpectMatrix(*m_Camera.GetView(), view);
}

TEST_F(CameraTest, InitLeavesTheDeviceAlone) {
    // A uniform scale of 2 that no camera would compute, so any write by Init would show.
    const D3DMATRIX marker = {{{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1}}};
    ASSERT_EQ(Device()->SetTransform(D3DTS_VIEW, &marker), D3D_OK);
    m_Camera.Init();
    const float expected[4][4] = {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 1}};
    ExpectMatrix(DeviceTransform(D3DTS_VIEW), expected);
}

}  // namespace
