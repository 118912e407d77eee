// D3DX math: row vectors, left-handed, as the graphics managers rely on it.
#include <cmath>

#include <d3dx9math.h>
#include <gtest/gtest.h>

namespace {

// The default tolerance of ExpectMatrixNear and of the single-component checks below.
const float EPS = 1e-5f;

// With eps 0 the matrices must match exactly, as in the identity checks.
void ExpectMatrixNear(const D3DXMATRIX& expected, const D3DXMATRIX& actual, float eps = EPS) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(expected.m[i][j], actual.m[i][j], eps) << "at " << i << "," << j;
}

// TransformCoord treats v as a row vector with w = 1 and divides the result by its w.
D3DXVECTOR3 Transform(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &v, &m);
    return out;
}

// The 2D transform written out: scale about c, rotate about rc, move by t.
D3DXVECTOR2 ClosedForm2D(D3DXVECTOR2 p, D3DXVECTOR2 c, D3DXVECTOR2 s, D3DXVECTOR2 rc, float theta, D3DXVECTOR2 t) {
    // Scaling happens first about c, then q is turned by theta about rc, then t is added, matching
    // D3DXMatrixTransformation2D with no scaling rotation.
    D3DXVECTOR2 q(c.x + (p.x - c.x) * s.x, c.y + (p.y - c.y) * s.y);
    float a = q.x - rc.x, b = q.y - rc.y;
    D3DXVECTOR2 r(rc.x + a * std::cos(theta) - b * std::sin(theta), rc.y + a * std::sin(theta) + b * std::cos(theta));
    return D3DXVECTOR2(r.x + t.x, r.y + t.y);
}

struct Transform2DCase {
    D3DXVECTOR2 point, centre, scale, rotCentre;
    float theta;
    D3DXVECTOR2 translation;
};

TEST(D3DXMath, Transformation2DMatchesClosedForm) {
    // Second case: x = 64 + (-64 - 64) * 0.5 = 0, likewise y, then + (100, 100) gives (100, 100);
    // fourth case turns (42, 0) by -90 degrees to (0, -42), then moves it to (300, 158).
    const Transform2DCase cases[] = {
        {{128, 0}, {0, 0}, {1, 1}, {0, 0}, 0.0f, {10, 20}},
        {{-64, -64}, {64, 64}, {0.5f, 0.5f}, {0, 0}, 0.0f, {100, 100}},
        {{21, 31}, {10.5f, 15.5f}, {2, 3}, {5, -7}, 1.2f, {-3, 400}},
        {{42, 0}, {0, 0}, {1, 1}, {0, 0}, -1.5707963f, {300, 200}},
        {{7, 9}, {1, 2}, {-1, 0.25f}, {3, 4}, 3.0f, {0, 0}},
    };
    for (const auto& c : cases) {
        D3DXMATRIX m;
        D3DXMatrixTransformation2D(&m, &c.centre, 0.0f, &c.scale, &c.rotCentre, c.theta, &c.translation);
        D3DXVECTOR2 out;
        D3DXVec2TransformCoord(&out, &c.point, &m);
        D3DXVECTOR2 expected = ClosedForm2D(c.point, c.centre, c.scale, c.rotCentre, c.theta, c.translation);
        // The 1e-3 slack allows for coordinates in the hundreds and the sine and cosine of the
        // rotated cases.
        EXPECT_NEAR(expected.x, out.x, 1e-3f);
        EXPECT_NEAR(expected.y, out.y, 1e-3f);
    }
}

TEST(D3DXMath, Transformation2DNullArgumentsMeanNoChange) {
    D3DXMATRIX m, identity;
    // Null centre, scale, rotation centre and translation with zero angles must give the identity
    // exactly, as the tolerance 0 below demands.
    D3DXMatrixTransformation2D(&m, nullptr, 0.0f, nullptr, nullptr, 0.0f, nullptr);
    ExpectMatrixNear(*D3DXMatrixIdentity(&identity), m, 0.0f);
}

TEST(D3DXMath, Transformation2DScalingRotationTurnsTheScaleAxes) {
    // Scaling by (2, 1) along axes turned by 90 degrees stretches y, not x.
    D3DXMATRIX m;
    D3DXVECTOR2 scale(2, 1);
    D3DXMatrixTransformation2D(&m, nullptr, D3DX_PI / 2, &scale, nullptr, 0.0f, nullptr);
    D3DXVECTOR2 p(1, 1), out;
    D3DXVec2TransformCoord(&out, &p, &m);
    EXPECT_NEAR(1.0f, out.x, EPS);
    EXPECT_NEAR(2.0f, out.y, EPS);
}

TEST(D3DXMath, TransformCoordDividesByW) {
    // The 0.5 sits in row three, column four, so w = x*0 + y*0 + z*0.5 + 1; for z = 2 this gives 2
    // and every coordinate is halved.
    D3DXMATRIX m(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0.5f, 0, 0, 0, 1);
    D3DXVECTOR3 out = Transform(D3DXVECTOR3(4, 6, 2), m);  // w = 2
    EXPECT_NEAR(2.0f, out.x, EPS);
    EXPECT_NEAR(3.0f, out.y, EPS);
    EXPECT_NEAR(1.0f, out.z, EPS);
}

TEST(D3DXMath, TransformNormalIgnoresTranslation) {
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, 5, 6, 7);
    D3DXVECTOR3 v(1, 2, 3), out;
    // TransformNormal uses w = 0, so the translation row drops out; TransformCoord with w = 1 adds
    // it, (1,2,3) + (5,6,7) = (6,8,10).
    D3DXVec3TransformNormal(&out, &v, &m);
    EXPECT_EQ(v, out);
    EXPECT_EQ(D3DXVECTOR3(6, 8, 10), Transform(v, m));
}

TEST(D3DXMath, MultiplyAppliesTheLeftMatrixFirst) {
    D3DXMATRIX scale, move, product;
    D3DXMatrixScaling(&scale, 2, 3, 4);
    D3DXMatrixTranslation(&move, 1, 1, 1);
    // With row vectors the product scale*move scales first: (1,1,1) -> (2,3,4) -> (3,4,5);
    // move*scale gives (2,2,2) -> (4,6,8).
    D3DXMatrixMultiply(&product, &scale, &move);
    EXPECT_EQ(D3DXVECTOR3(3, 4, 5), Transform(D3DXVECTOR3(1, 1, 1), product));
    D3DXMatrixMultiply(&product, &move, &scale);
    EXPECT_EQ(D3DXVECTOR3(4, 6, 8), Transform(D3DXVECTOR3(1, 1, 1), product));
    // The output may be one of the inputs.
    D3DXMatrixMultiply(&scale, &scale, &move);
    EXPECT_EQ(D3DXVECTOR3(3, 4, 5), Transform(D3DXVECTOR3(1, 1, 1), scale));
}

TEST(D3DXMath, InverseUndoesTheMatrixAndRefusesSingularOnes) {
    D3DXMATRIX rotation, move, m, inverse, product, identity;
    D3DXMatrixRotationYawPitchRoll(&rotation, 0.3f, -1.1f, 2.0f);
    D3DXMatrixTranslation(&move, 4, -5, 6);
    // Rotation and translation both have determinant 1, so the product does too, which the det
    // check relies on.
    m = rotation * move;
    float det = 0.0f;
    ASSERT_NE(nullptr, D3DXMatrixInverse(&inverse, &det, &m));
    EXPECT_NEAR(1.0f, det, 1e-4f);
    D3DXMatrixMultiply(&product, &m, &inverse);
    ExpectMatrixNear(*D3DXMatrixIdentity(&identity), product, 1e-4f);

    D3DXMATRIX singular, untouched;
    // Scaling y by zero makes the determinant zero; the inverse must return nullptr, write 0 to
    // det and leave the output matrix as it was.
    D3DXMatrixScaling(&singular, 1, 0, 1);
    D3DXMatrixIdentity(&untouched);
    EXPECT_EQ(nullptr, D3DXMatrixInverse(&untouched, &det, &singular));
    EXPECT_EQ(0.0f, det);
    ExpectMatrixNear(identity, untouched, 0.0f);
}

struct RotationCase {
    float yaw, pitch, roll;
    D3DXVECTOR3 in, expected;
};

TEST(D3DXMath, YawPitchRollTurnsRollThenPitchThenYaw) {
    // q is a quarter turn; in the left-handed frame yaw turns x to -z, pitch turns y to z and roll
    // turns x to y.
    const float q = D3DX_PI / 2;
    const RotationCase cases[] = {
        {q, 0, 0, {1, 0, 0}, {0, 0, -1}},   // yaw about y
        {0, q, 0, {0, 1, 0}, {0, 0, 1}},    // pitch about x
        {0, 0, q, {1, 0, 0}, {0, 1, 0}},    // roll about z
        {q, 0, q, {1, 0, 0}, {0, 1, 0}},    // roll first: x -> y, which yaw keeps
        {q, q, 0, {0, 1, 0}, {1, 0, 0}},    // pitch then yaw: y -> z -> x
    };
    for (const auto& c : cases) {
        D3DXMATRIX m;
        D3DXMatrixRotationYawPitchRoll(&m, c.yaw, c.pitch, c.roll);
        D3DXVECTOR3 out = Transform(c.in, m);
        EXPECT_NEAR(c.expected.x, out.x, EPS);
        EXPECT_NEAR(c.expected.y, out.y, EPS);
        EXPECT_NEAR(c.expected.z, out.z, EPS);
    }
}

TEST(D3DXMath, CameraDefaultsGiveIdentityViewAndTheDocumentedProjection) {
    // The up vector (0,1,1) is not parallel to the view direction and is made perpendicular to it,
    // which leaves (0,1,0) and hence the identity view.
    D3DXVECTOR3 eye(0, 0, 0), at(0, 0, 1), up(0, 1, 1);
    D3DXMATRIX view, identity;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    ExpectMatrixNear(*D3DXMatrixIdentity(&identity), view);

    // aspect is computed in double and narrowed to float; 4/3 with a 45 degree field gives _22 =
    // 1/tan(22.5 degrees) ≈ 2.4142 and _11 = _22 / aspect ≈ 1.8107.
    float fov = D3DX_PI / 4, aspect = 800 * 1.0 / 600, zn = 0.1f, zf = 1000.0f;
    D3DXMATRIX proj;
    D3DXMatrixPerspectiveFovLH(&proj, fov, aspect, zn, zf);
    EXPECT_NEAR(1.0f / (aspect * std::tan(fov / 2)), proj._11, EPS);
    EXPECT_NEAR(1.8106601f, proj._11, 1e-4f);
    EXPECT_NEAR(2.4142137f, proj._22, 1e-4f);
    EXPECT_NEAR(zf / (zf - zn), proj._33, EPS);
    EXPECT_EQ(1.0f, proj._34);
    EXPECT_NEAR(-zn * zf / (zf - zn), proj._43, EPS);
    EXPECT_EQ(0.0f, proj._44);
}

TEST(D3DXMath, LookAtMovesTheEyeToTheOrigin) {
    D3DXVECTOR3 eye(3, 4, -10), at(3, 4, 0), up(0, 1, 0);
    D3DXMATRIX view;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    // The eye looks along +z, so the view only subtracts the eye: (3,5,2) - (3,4,-10) = (0,1,12).
    D3DXVECTOR3 seen = Transform(D3DXVECTOR3(3, 5, 2), view);
    EXPECT_NEAR(0.0f, seen.x, EPS);
    EXPECT_NEAR(1.0f, seen.y, EPS);
    EXPECT_NEAR(12.0f, seen.z, EPS);
}

TEST(D3DXMath, NormalizeGivesUnitLengthAndKeepsZero) {
    D3DXVECTOR3 v(3, 0, 4), out;
    // Length 5, so (3,0,4) becomes (0.6, 0, 0.8).
    D3DXVec3Normalize(&out, &v);
    EXPECT_NEAR(0.6f, out.x, EPS);
    EXPECT_NEAR(0.8f, out.z, EPS);
    D3DXVECTOR3 zero(0, 0, 0);
    // A zero vector has no direction; the result must be zero rather than the outcome of dividing
    // by length zero.
    D3DXVec3Normalize(&out, &zero);
    EXPECT_EQ(zero, out);
}

struct ColorCase {
    D3DXCOLOR color;
    D3DCOLOR expected;
};

TEST(D3DXMath, ColorToDwordClampsScalesAndRounds) {
    // First case: red 1.5 clamps to 255, green 0.5 * 255 + 0.5 = 128 = 0x80, blue -0.2 clamps to
    // 0; last case: blue 0.25 * 255 + 0.5 = 64.25 -> 0x40, alpha 0.75 * 255 + 0.5 = 191.75 ->
    // 0xBF.
    const ColorCase cases[] = {
        {{1.5f, 0.5f, -0.2f, 1.0f}, 0xFFFF8000},
        {{0.0f, 0.0f, 0.0f, 0.0f}, 0x00000000},
        {{1.0f, 1.0f, 1.0f, 1.0f}, 0xFFFFFFFF},
        {{0.001f, 0.002f, 0.998f, 0.5f}, 0x80000100 | 0xFE},  // 0.255+0.5 -> 0; 0.51+0.5 -> 1; 254.49+0.5 -> 254
        {{100.0f, -100.0f, 0.25f, 0.75f}, 0xBFFF0040},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, static_cast<D3DCOLOR>(c.color)) << std::hex << c.expected;
}

TEST(D3DXMath, ColorFromDwordDividesEachChannelBy255) {
    D3DXCOLOR c(0x80FF0040u);
    EXPECT_FLOAT_EQ(128.0f / 255.0f, c.a);
    EXPECT_FLOAT_EQ(1.0f, c.r);
    EXPECT_FLOAT_EQ(0.0f, c.g);
    EXPECT_FLOAT_EQ(64.0f / 255.0f, c.b);
    // And back without loss for every channel value.
    for (DWORD v = 0; v < 256; ++v) {
        // Alpha rises, red falls and green rises with v while blue is v XOR 0x5A, so all four
        // channels run through every value from 0 to 255 with different values in one colour.
        DWORD argb = v << 24 | (255 - v) << 16 | v << 8 | (v ^ 0x5A);
        EXPECT_EQ(argb, static_cast<D3DCOLOR>(D3DXCOLOR(argb)));
    }
}

}  // namespace
