// The D3DX math library against values worked out by hand from the documented
// formulas: one table of cases per family.
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <d3dx9math.h>
#include <gtest/gtest.h>

namespace {

// As a float, π leaves results that should be 0 at about 1e-7, which is well within kEps.
constexpr float kPi = 3.14159265358979f;
constexpr float kEps = 1e-5f;

void ExpectVec3(const D3DXVECTOR3& expected, const D3DXVECTOR3& actual, float eps = kEps) {
    EXPECT_NEAR(expected.x, actual.x, eps);
    EXPECT_NEAR(expected.y, actual.y, eps);
    EXPECT_NEAR(expected.z, actual.z, eps);
}

void ExpectVec4(const D3DXVECTOR4& expected, const D3DXVECTOR4& actual, float eps = kEps) {
    EXPECT_NEAR(expected.x, actual.x, eps);
    EXPECT_NEAR(expected.y, actual.y, eps);
    EXPECT_NEAR(expected.z, actual.z, eps);
    EXPECT_NEAR(expected.w, actual.w, eps);
}

// All 16 entries are compared, and a failure names its row and column.
void ExpectMatrix(const D3DXMATRIX& expected, const D3DXMATRIX& actual, float eps = kEps) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(expected.m[i][j], actual.m[i][j], eps) << "at " << i << "," << j;
}

// The same rotation: q and -q are equal.
void ExpectRotation(const D3DXQUATERNION& expected, const D3DXQUATERNION& actual, float eps = kEps) {
    // A negative dot means actual points the other way in 4D. Flipping it compares the rotation
    // rather than the sign.
    float sign = D3DXQuaternionDot(&expected, &actual) < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(expected.x, sign * actual.x, eps);
    EXPECT_NEAR(expected.y, sign * actual.y, eps);
    EXPECT_NEAR(expected.z, sign * actual.z, eps);
    EXPECT_NEAR(expected.w, sign * actual.w, eps);
}

// TransformCoord divides by the resulting w, so projection cases are compared after the
// perspective division.
D3DXVECTOR3 Apply(const D3DXMATRIX& m, const D3DXVECTOR3& v) {
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &v, &m);
    return out;
}

// The half angle goes into sin and cos, so a quarter turn is (0, 0, sin 45°, cos 45°).
D3DXQUATERNION AboutZ(float angle) {
    return D3DXQUATERNION(0, 0, std::sin(angle / 2), std::cos(angle / 2));
}

// ---- Vectors -------------------------------------------------------------------------

struct Vec3Case {
    const char* name;
    // Gets the output pointer and must return that same pointer, as each D3DX function here
    // returns its output.
    std::function<D3DXVECTOR3*(D3DXVECTOR3*)> call;
    D3DXVECTOR3 expected;
};

TEST(D3DXMathVectors, ThreeComponentFunctionsMatchTheFormulas) {
    const D3DXVECTOR3 a(1, 2, 3), b(5, 6, 7), zero(0, 0, 0), x(1, 0, 0), y(0, 1, 0);
    // p0, p1 and p3 are all the origin and p2 is (1, 0, 0), so only p2 feeds the Catmull-Rom sum.
    const D3DXVECTOR3 p0(0, 0, 0), p1(0, 0, 0), p2(1, 0, 0), p3(0, 0, 0);
    // t1 and v2 are Hermite's first tangent and end point. With its weights at 0.5, 0.125 × 8 +
    // 0.5 × 4 = 3.
    const D3DXVECTOR3 t1(8, 0, 0), v2(4, 0, 0);
    // BaryCentric is v1 + f(v2 − v1) + g(v3 − v1), so 0.25 (4,0,0) + 0.5 (0,8,0) = (1,4,0). n345
    // has length 5 and normalises to (0.6, 0.8, 0).
    const D3DXVECTOR3 c2(4, 0, 0), c3(0, 8, 0), n345(3, 4, 0), mixed(9, -1, 3);
    D3DXMATRIX translate;
    // TransformCoord adds this translation (10, 20, 30); TransformNormal ignores it.
    D3DXMatrixTranslation(&translate, 10, 20, 30);
    // Lerp at 0.25 gives (1,2,3) + 0.25 × (4,4,4) = (2,3,4). Minimize and Maximize work axis by
    // axis: min(2, −1) = −1 and max(1, 9) = 9.
    const Vec3Case cases[] = {
        {"Add", [&](D3DXVECTOR3* o) { return D3DXVec3Add(o, &a, &b); }, {6, 8, 10}},
        {"Subtract", [&](D3DXVECTOR3* o) { return D3DXVec3Subtract(o, &a, &b); }, {-4, -4, -4}},
        {"Scale", [&](D3DXVECTOR3* o) { return D3DXVec3Scale(o, &a, -2); }, {-2, -4, -6}},
        {"Lerp quarter", [&](D3DXVECTOR3* o) { return D3DXVec3Lerp(o, &a, &b, 0.25f); }, {2, 3, 4}},
        {"Minimize", [&](D3DXVECTOR3* o) { return D3DXVec3Minimize(o, &a, &mixed); }, {1, -1, 3}},
        {"Maximize", [&](D3DXVECTOR3* o) { return D3DXVec3Maximize(o, &a, &mixed); }, {9, 2, 3}},
        {"Cross x y", [&](D3DXVECTOR3* o) { return D3DXVec3Cross(o, &x, &y); }, {0, 0, 1}},
        {"Cross y x", [&](D3DXVECTOR3* o) { return D3DXVec3Cross(o, &y, &x); }, {0, 0, -1}},
        {"Normalize 3-4-5", [&](D3DXVECTOR3* o) { return D3DXVec3Normalize(o, &n345); }, {0.6f, 0.8f, 0}},
        {"Normalize zero", [&](D3DXVECTOR3* o) { return D3DXVec3Normalize(o, &zero); }, {0, 0, 0}},
        // Weights at s = 0.5: v1 0.5, t1 0.125, v2 0.5, t2 -0.125.
        {"Hermite half", [&](D3DXVECTOR3* o) { return D3DXVec3Hermite(o, &zero, &t1, &v2, &zero, 0.5f); }, {3, 0, 0}},
        {"Hermite end", [&](D3DXVECTOR3* o) { return D3DXVec3Hermite(o, &zero, &t1, &v2, &zero, 1.0f); }, {4, 0, 0}},
        // 0.5 (2v1 + (v2-v0)s + (2v0-5v1+4v2-v3)s² + (-v0+3v1-3v2+v3)s³) = 0.5 (0.5 + 1 - 0.375).
        {"CatmullRom half", [&](D3DXVECTOR3* o) { return D3DXVec3CatmullRom(o, &p0, &p1, &p2, &p3, 0.5f); },
         {0.5625f, 0, 0}},
        {"BaryCentric", [&](D3DXVECTOR3* o) { return D3DXVec3BaryCentric(o, &zero, &c2, &c3, 0.25f, 0.5f); },
         {1, 4, 0}},
        {"TransformCoord", [&](D3DXVECTOR3* o) { return D3DXVec3TransformCoord(o, &a, &translate); }, {11, 22, 33}},
        {"TransformNormal", [&](D3DXVECTOR3* o) { return D3DXVec3TransformNormal(o, &a, &translate); }, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 99 in every component exposes any one the call leaves unwritten; normalising zero must
        // still write its zeros.
        D3DXVECTOR3 out(99, 99, 99);
        EXPECT_EQ(&out, c.call(&out));
        ExpectVec3(c.expected, out);
    }
}

TEST(D3DXMathVectors, ScalarsAndTheOtherSizes) {
    D3DXVECTOR2 a2(3, 4), b2(1, 2), x2(1, 0), y2(0, 1), out2;
    EXPECT_FLOAT_EQ(5.0f, D3DXVec2Length(&a2));
    EXPECT_FLOAT_EQ(25.0f, D3DXVec2LengthSq(&a2));
    EXPECT_FLOAT_EQ(11.0f, D3DXVec2Dot(&a2, &b2));
    // CCW is the z of the 2D cross product, 1·1 − 0·0 = 1, and swapping the arguments negates it.
    EXPECT_FLOAT_EQ(1.0f, D3DXVec2CCW(&x2, &y2));
    EXPECT_FLOAT_EQ(-1.0f, D3DXVec2CCW(&y2, &x2));
    D3DXVec2Normalize(&out2, &a2);
    EXPECT_FLOAT_EQ(0.6f, out2.x);
    // f = 1 and g = 0 give the second argument exactly, y2.
    D3DXVec2BaryCentric(&out2, &x2, &y2, &a2, 1.0f, 0.0f);
    EXPECT_EQ(y2, out2);

    D3DXVECTOR3 a3(1, 2, 2);
    EXPECT_FLOAT_EQ(3.0f, D3DXVec3Length(&a3));
    EXPECT_FLOAT_EQ(9.0f, D3DXVec3LengthSq(&a3));

    D3DXVECTOR4 a4(1, 1, 1, 1), ex(1, 0, 0, 0), ey(0, 1, 0, 0), ez(0, 0, 1, 0), out4;
    // (1,1,1,1) has length √4 = 2.
    EXPECT_FLOAT_EQ(2.0f, D3DXVec4Length(&a4));
    EXPECT_FLOAT_EQ(4.0f, D3DXVec4Dot(&a4, &a4));
    // Its dot with u is det(u, ex, ey, ez) = -u.w.
    D3DXVec4Cross(&out4, &ex, &ey, &ez);
    ExpectVec4(D3DXVECTOR4(0, 0, 0, -1), out4);
    D3DXVECTOR4 v1(1, 2, 3, 4), v2(0, 1, 0, 2), v3(5, 0, 1, 1);
    D3DXVec4Cross(&out4, &v1, &v2, &v3);
    // v1, v2 and v3 are not orthogonal to each other, yet the result is orthogonal to all three.
    EXPECT_NEAR(0.0f, D3DXVec4Dot(&out4, &v1), kEps);
    EXPECT_NEAR(0.0f, D3DXVec4Dot(&out4, &v2), kEps);
    EXPECT_NEAR(0.0f, D3DXVec4Dot(&out4, &v3), kEps);
    D3DXVec4Normalize(&out4, &a4);
    ExpectVec4(D3DXVECTOR4(0.5f, 0.5f, 0.5f, 0.5f), out4);
}

TEST(D3DXMathVectors, TransformsKeepOrDropWAsDocumented) {
    D3DXMATRIX projection;
    // With a π/2 field of view, aspect 1, near 1 and far 10, _33 = 10/9 and _43 = −10/9, and w is
    // taken from z.
    D3DXMatrixPerspectiveFovLH(&projection, kPi / 2, 1.0f, 1.0f, 10.0f);
    D3DXVECTOR3 p(0, 0, 5), out;
    // z' = 5 · 10/9 - 10/9 = 40/9 and w' = 5, so z = 8/9 after the division.
    D3DXVec3TransformCoord(&out, &p, &projection);
    EXPECT_NEAR(8.0f / 9.0f, out.z, kEps);
    D3DXVECTOR4 full;
    D3DXVec3Transform(&full, &p, &projection);
    // Vec3Transform keeps w = 5 and does not divide.
    ExpectVec4(D3DXVECTOR4(0, 0, 40.0f / 9.0f, 5), full);

    D3DXMATRIX translate;
    D3DXMatrixTranslation(&translate, 10, 20, 30);
    D3DXVECTOR2 p2(1, 2), out2;
    D3DXVec2TransformCoord(&out2, &p2, &translate);
    // Exact equality is fine here, because the translation adds whole numbers.
    EXPECT_EQ(D3DXVECTOR2(11, 22), out2);
    D3DXVec2TransformNormal(&out2, &p2, &translate);
    EXPECT_EQ(D3DXVECTOR2(1, 2), out2);
    // With w = 0 the translation row drops out, so the point comes back unchanged.
    D3DXVECTOR4 h(1, 2, 3, 0);
    D3DXVec4Transform(&full, &h, &translate);
    ExpectVec4(D3DXVECTOR4(1, 2, 3, 0), full);
}

TEST(D3DXMathVectors, ArrayFormsWalkTheirStrides) {
    // Each vector is followed by a float tag, making each element 16 bytes. Passing sizeof(Padded)
    // as both strides makes the function step over the tags.
    struct Padded {
        D3DXVECTOR3 v;
        float tag;
    };
    Padded in[3] = {{{1, 0, 0}, 7}, {{0, 1, 0}, 8}, {{0, 0, 1}, 9}};
    Padded out[3] = {};
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, 1, 2, 3);
    EXPECT_EQ(&out[0].v,
              D3DXVec3TransformCoordArray(&out[0].v, sizeof(Padded), &in[0].v, sizeof(Padded), &m, 3));
    // Each unit vector is moved by (1,2,3), so (1,0,0) becomes (2,2,3).
    ExpectVec3(D3DXVECTOR3(2, 2, 3), out[0].v);
    ExpectVec3(D3DXVECTOR3(1, 3, 3), out[1].v);
    ExpectVec3(D3DXVECTOR3(1, 2, 4), out[2].v);
    for (const Padded& o : out) EXPECT_EQ(0.0f, o.tag);  // only the vectors are written
    D3DXVec3TransformNormalArray(&out[0].v, sizeof(Padded), &in[0].v, sizeof(Padded), &m, 3);
    // Normals ignore the translation, so (0,0,1) stays put.
    ExpectVec3(D3DXVECTOR3(0, 0, 1), out[2].v);
}

// The array form works four vectors at a time: it must give the one-vector
// form's results to the bit, where w is divided by and where it is 1 or 0.
TEST(D3DXMathVectors, TransformCoordArrayEqualsTheSingleFormExactly) {
    D3DXMATRIX perspective, affine, flat;
    // PerspectiveFovLH takes w from z, so in this matrix too every point whose z is 0 reaches w =
    // 0.
    D3DXMatrixPerspectiveFovLH(&perspective, 0.9f, 1.3f, 0.5f, 50.0f);
    D3DXMatrixRotationYawPitchRoll(&affine, 0.3f, 0.2f, 0.1f);
    affine._41 = 5;
    flat = perspective;
    flat._34 = 0;
    flat._44 = 0;  // w = 0 for every point: the sums are kept undivided
    std::vector<D3DXVECTOR3> in;
    // 23 points is not a multiple of four, which leaves three after five groups of four. Every
    // fifth point (i % 5 == 0) has z = 0.
    for (int i = 0; i < 23; ++i)
        in.emplace_back(std::sin(i * 1.7f) * 9, std::cos(i * 0.3f) * 7, i % 5 == 0 ? 0.0f : std::sin(i * 0.9f) * 20);
    for (const D3DXMATRIX* m : {&perspective, &affine, &flat}) {
        std::vector<D3DXVECTOR3> array(in.size()), inPlace = in;
        D3DXVec3TransformCoordArray(array.data(), sizeof(D3DXVECTOR3), in.data(), sizeof(D3DXVECTOR3), m,
                                    static_cast<UINT>(in.size()));
        // Here output and input are the same buffer, so no group's results may overwrite inputs
        // that are still to be read.
        D3DXVec3TransformCoordArray(inPlace.data(), sizeof(D3DXVECTOR3), inPlace.data(), sizeof(D3DXVECTOR3), m,
                                    static_cast<UINT>(in.size()));
        for (size_t i = 0; i < in.size(); ++i) {
            D3DXVECTOR3 one;
            D3DXVec3TransformCoord(&one, &in[i], m);
            // memcmp compares bits, so even a difference in the last place fails.
            EXPECT_EQ(0, std::memcmp(&one, &array[i], sizeof(one))) << i;
            EXPECT_EQ(0, std::memcmp(&one, &inPlace[i], sizeof(one))) << i;
        }
    }
}

TEST(D3DXMathVectors, ProjectMapsToTheViewportAndUnprojectReturns) {
    // Viewport at x 10, y 20, 100 wide, 50 high, depth 0 to 1. Screen x = 10 + (1 + x) × 50 and y
    // = 20 + (1 − y) × 25, so (0,0) lands at (60, 45) and (1,1) at (110, 20).
    D3DVIEWPORT9 viewport{10, 20, 100, 50, 0.0f, 1.0f};
    struct {
        D3DXVECTOR3 in, out;
    } cases[] = {
        {{0, 0, 0.5f}, {60, 45, 0.5f}},
        {{1, 1, 0}, {110, 20, 0}},
        {{-1, -1, 1}, {10, 70, 1}},
    };
    for (const auto& c : cases) {
        D3DXVECTOR3 projected, back;
        // Null matrices are taken as identity, so the input is treated as already in clip space.
        D3DXVec3Project(&projected, &c.in, &viewport, nullptr, nullptr, nullptr);
        ExpectVec3(c.out, projected);
        ASSERT_NE(nullptr, D3DXVec3Unproject(&back, &projected, &viewport, nullptr, nullptr, nullptr));
        ExpectVec3(c.in, back);
    }
    // Through a camera: the eye looks down +z from z = -5; a point at the origin lands mid-screen.
    D3DXMATRIX view, projection, world;
    D3DXVECTOR3 eye(0, 0, -5), at(0, 0, 0), up(0, 1, 0), origin(0, 0, 0), out;
    // The origin lies on the line of sight, so it projects to the viewport's centre, (60, 45).
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, kPi / 2, 2.0f, 1.0f, 100.0f);
    D3DXMatrixTranslation(&world, 0, 0, 0);
    D3DXVec3Project(&out, &origin, &viewport, &projection, &view, &world);
    EXPECT_NEAR(60.0f, out.x, 1e-4f);
    EXPECT_NEAR(45.0f, out.y, 1e-4f);
    D3DXMATRIX singular;
    std::memset(&singular, 0, sizeof(singular));
    // An all-zero projection cannot be inverted, so Unproject returns null.
    EXPECT_EQ(nullptr, D3DXVec3Unproject(&out, &origin, &viewport, &singular, nullptr, nullptr));
}

// ---- Matrices ------------------------------------------------------------------------

struct PointCase {
    const char* name;
    D3DXMATRIX matrix;
    D3DXVECTOR3 in, out;
};

// Checks that the function returns its output pointer and hands back a copy, so table entries can
// be built inline.
D3DXMATRIX Make(const std::function<D3DXMATRIX*(D3DXMATRIX*)>& f) {
    D3DXMATRIX m;
    EXPECT_EQ(&m, f(&m));
    return m;
}

TEST(D3DXMathMatrices, RotationsAndProjectionsSendPointsWhereWorkedOut) {
    D3DXVECTOR3 diagonal(1, 1, 1), yAxis(0, 2, 0), eyeL(0, 0, -5), eyeR(0, 0, 5), at(0, 0, 0), up(0, 1, 0);
    // Matrices apply to row vectors, so RotationY(π/2) sends x to −z. A 120° turn about (1,1,1)
    // cycles x to y, and an axis of length 2 gives the same result as a unit one. OrthoLH 4 wide
    // and 2 high with near 1 and far 3 halves x and maps z from 1..3 onto 0..1. The perspective
    // forms divide by depth, so (3,3,3) lands at (1,1) with depth 1. The RH forms put −z in front.
    // LookAt from z = −5 moves points 5 further along z.
    const PointCase cases[] = {
        {"RotationY(pi/2) x", Make([](D3DXMATRIX* m) { return D3DXMatrixRotationY(m, kPi / 2); }), {1, 0, 0}, {0, 0, -1}},
        {"RotationY(pi/2) z", Make([](D3DXMATRIX* m) { return D3DXMatrixRotationY(m, kPi / 2); }), {0, 0, 1}, {1, 0, 0}},
        {"RotationX(pi/2) y", Make([](D3DXMATRIX* m) { return D3DXMatrixRotationX(m, kPi / 2); }), {0, 1, 0}, {0, 0, 1}},
        {"RotationZ(pi/2) x", Make([](D3DXMATRIX* m) { return D3DXMatrixRotationZ(m, kPi / 2); }), {1, 0, 0}, {0, 1, 0}},
        {"RotationAxis (1,1,1) 120°", Make([&](D3DXMATRIX* m) { return D3DXMatrixRotationAxis(m, &diagonal, 2 * kPi / 3); }),
         {1, 0, 0}, {0, 1, 0}},
        {"RotationAxis unnormalised y", Make([&](D3DXMATRIX* m) { return D3DXMatrixRotationAxis(m, &yAxis, kPi / 2); }),
         {1, 0, 0}, {0, 0, -1}},
        {"YawPitchRoll yaw", Make([](D3DXMATRIX* m) { return D3DXMatrixRotationYawPitchRoll(m, kPi / 2, 0, 0); }),
         {1, 0, 0}, {0, 0, -1}},
        // Roll first (x to y), then pitch (y to z).
        {"YawPitchRoll order", Make([](D3DXMATRIX* m) { return D3DXMatrixRotationYawPitchRoll(m, 0, kPi / 2, kPi / 2); }),
         {1, 0, 0}, {0, 0, 1}},
        {"OrthoOffCenterLH top-left", Make([](D3DXMATRIX* m) { return D3DXMatrixOrthoOffCenterLH(m, 0, 800, 600, 0, 0, 1); }),
         {0, 0, 0}, {-1, 1, 0}},
        {"OrthoOffCenterLH bottom-right far",
         Make([](D3DXMATRIX* m) { return D3DXMatrixOrthoOffCenterLH(m, 0, 800, 600, 0, 0, 1); }), {800, 600, 1}, {1, -1, 1}},
        {"OrthoOffCenterRH far", Make([](D3DXMATRIX* m) { return D3DXMatrixOrthoOffCenterRH(m, -2, 2, -1, 1, 1, 3); }),
         {2, 1, -3}, {1, 1, 1}},
        {"OrthoLH near corner", Make([](D3DXMATRIX* m) { return D3DXMatrixOrthoLH(m, 4, 2, 1, 3); }), {2, 1, 1}, {1, 1, 0}},
        {"OrthoLH far corner", Make([](D3DXMATRIX* m) { return D3DXMatrixOrthoLH(m, 4, 2, 1, 3); }), {-2, -1, 3}, {-1, -1, 1}},
        {"OrthoRH near corner", Make([](D3DXMATRIX* m) { return D3DXMatrixOrthoRH(m, 4, 2, 1, 3); }), {2, 1, -1}, {1, 1, 0}},
        {"OrthoRH far", Make([](D3DXMATRIX* m) { return D3DXMatrixOrthoRH(m, 4, 2, 1, 3); }), {0, 0, -3}, {0, 0, 1}},
        {"PerspectiveLH near", Make([](D3DXMATRIX* m) { return D3DXMatrixPerspectiveLH(m, 2, 2, 1, 3); }), {1, 1, 1}, {1, 1, 0}},
        {"PerspectiveLH far", Make([](D3DXMATRIX* m) { return D3DXMatrixPerspectiveLH(m, 2, 2, 1, 3); }), {3, 3, 3}, {1, 1, 1}},
        {"PerspectiveRH near", Make([](D3DXMATRIX* m) { return D3DXMatrixPerspectiveRH(m, 2, 2, 1, 3); }), {1, 1, -1}, {1, 1, 0}},
        {"PerspectiveRH far", Make([](D3DXMATRIX* m) { return D3DXMatrixPerspectiveRH(m, 2, 2, 1, 3); }),
         {-3, -3, -3}, {-1, -1, 1}},
        {"PerspectiveFovLH aspect 2", Make([](D3DXMATRIX* m) { return D3DXMatrixPerspectiveFovLH(m, kPi / 2, 2, 1, 3); }),
         {2, 1, 1}, {1, 1, 0}},
        {"PerspectiveFovRH aspect 2", Make([](D3DXMATRIX* m) { return D3DXMatrixPerspectiveFovRH(m, kPi / 2, 2, 1, 3); }),
         {2, 1, -1}, {1, 1, 0}},
        {"PerspectiveFovRH far", Make([](D3DXMATRIX* m) { return D3DXMatrixPerspectiveFovRH(m, kPi / 2, 2, 1, 3); }),
         {0, 0, -3}, {0, 0, 1}},
        {"PerspectiveOffCenterLH near", Make([](D3DXMATRIX* m) { return D3DXMatrixPerspectiveOffCenterLH(m, 0, 2, 0, 2, 1, 3); }),
         {0, 0, 1}, {-1, -1, 0}},
        {"PerspectiveOffCenterLH far", Make([](D3DXMATRIX* m) { return D3DXMatrixPerspectiveOffCenterLH(m, 0, 2, 0, 2, 1, 3); }),
         {6, 6, 3}, {1, 1, 1}},
        {"PerspectiveOffCenterRH near", Make([](D3DXMATRIX* m) { return D3DXMatrixPerspectiveOffCenterRH(m, 0, 2, 0, 2, 1, 3); }),
         {0, 0, -1}, {-1, -1, 0}},
        {"PerspectiveOffCenterRH far", Make([](D3DXMATRIX* m) { return D3DXMatrixPerspectiveOffCenterRH(m, 0, 2, 0, 2, 1, 3); }),
         {6, 6, -3}, {1, 1, 1}},
        {"LookAtLH origin", Make([&](D3DXMATRIX* m) { return D3DXMatrixLookAtLH(m, &eyeL, &at, &up); }), {0, 0, 0}, {0, 0, 5}},
        {"LookAtLH right", Make([&](D3DXMATRIX* m) { return D3DXMatrixLookAtLH(m, &eyeL, &at, &up); }), {1, 0, 0}, {1, 0, 5}},
        {"LookAtRH origin", Make([&](D3DXMATRIX* m) { return D3DXMatrixLookAtRH(m, &eyeR, &at, &up); }), {0, 0, 0}, {0, 0, -5}},
        {"LookAtRH right", Make([&](D3DXMATRIX* m) { return D3DXMatrixLookAtRH(m, &eyeR, &at, &up); }), {1, 0, 0}, {1, 0, -5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectVec3(c.out, Apply(c.matrix, c.in));
    }
}

TEST(D3DXMathMatrices, ShadowAndReflectFlattenAndMirror) {
    D3DXMATRIX m;
    // ground has a normal of length 2. For Shadow that factor scales the whole matrix and cancels
    // in TransformCoord's division. Reflect still gives the plain mirror across y = 0 below, so it
    // works on the normalised plane. raised is the plane y = 1.
    D3DXPLANE ground(0, 2, 0, 0), raised(0, 1, 0, -1);
    // A directional light straight above: the shadow falls straight down.
    D3DXVECTOR4 sun(0, 1, 0, 0);
    D3DXMatrixShadow(&m, &sun, &ground);
    ExpectVec3(D3DXVECTOR3(3, 0, 7), Apply(m, D3DXVECTOR3(3, 5, 7)));
    // A point light at (0, 10, 0): the ray through (5, 5, 0) meets y = 0 at (10, 0, 0).
    D3DXVECTOR4 lamp(0, 10, 0, 1);
    D3DXMatrixShadow(&m, &lamp, &ground);
    ExpectVec3(D3DXVECTOR3(10, 0, 0), Apply(m, D3DXVECTOR3(5, 5, 0)));

    D3DXMatrixReflect(&m, &raised);
    // Mirroring across y = 1 gives y = 2 × 1 − 5 = −3.
    ExpectVec3(D3DXVECTOR3(3, -3, 7), Apply(m, D3DXVECTOR3(3, 5, 7)));
    D3DXMatrixReflect(&m, &ground);
    ExpectMatrix(D3DXMATRIX(1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), m);
}

TEST(D3DXMathMatrices, DeterminantInverseTransposeAndProducts) {
    // A diagonal scale has determinant 2·3·4 = 24, and the translation row adds nothing. Swapping
    // x and y gives −1. The 2×2 block gives 1·4 − 2·3 = −2, and times 1 and 2 that makes −4.
    struct {
        D3DXMATRIX m;
        float det;
    } dets[] = {
        {{2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1}, 24},
        {{0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, -1},
        {{1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2}, -4},
        {{2, -1, 0, 3, 1, 4, 2, 0, 0, 1, 5, -2, 3, 0, 1, 1}, -118},
    };
    for (const auto& c : dets) {
        EXPECT_FLOAT_EQ(c.det, D3DXMatrixDeterminant(&c.m));
        D3DXMATRIX inverse, product, identity;
        float det = 0;
        ASSERT_NE(nullptr, D3DXMatrixInverse(&inverse, &det, &c.m));
        EXPECT_FLOAT_EQ(c.det, det);
        // Each inverse is checked by multiplying back to identity.
        ExpectMatrix(*D3DXMatrixIdentity(&identity), *D3DXMatrixMultiply(&product, &c.m, &inverse));
    }
    D3DXMATRIX inverse, m(1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2);
    // The block [[1,2],[3,4]] inverts to (1/−2)[[4,−2],[−3,1]] = [[−2,1],[1.5,−0.5]], and 2
    // inverts to 0.5. The determinant pointer may be null.
    D3DXMatrixInverse(&inverse, nullptr, &m);
    ExpectMatrix(D3DXMATRIX(-2, 1, 0, 0, 1.5f, -0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.5f), inverse);

    // A singular matrix: null, the output untouched, the determinant still told.
    D3DXMATRIX singular(1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1), untouched = m;
    float det = 5;
    EXPECT_EQ(nullptr, D3DXMatrixInverse(&untouched, &det, &singular));
    EXPECT_EQ(0.0f, det);
    EXPECT_EQ(m, untouched);

    D3DXMATRIX t, s, ts;
    D3DXMatrixTranslation(&t, 1, 2, 3);
    D3DXMatrixScaling(&s, 2, 2, 2);
    D3DXMatrixMultiply(&ts, &t, &s);  // move, then scale the moved point
    ExpectVec3(D3DXVECTOR3(2, 4, 6), Apply(ts, D3DXVECTOR3(0, 0, 0)));
    D3DXMATRIX transposed, both;
    D3DXMatrixTranspose(&transposed, &ts);
    // Transposing moves ts's translation row (2,4,6) into the last column: _14 = 2 and _34 = 6.
    EXPECT_EQ(2.0f, transposed._14);
    EXPECT_EQ(6.0f, transposed._34);
    D3DXMatrixMultiplyTranspose(&both, &t, &s);
    EXPECT_EQ(transposed, both);
    // Aliasing: out may be an input.
    D3DXMatrixMultiply(&t, &t, &s);
    EXPECT_EQ(ts, t);

    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    EXPECT_TRUE(D3DXMatrixIsIdentity(&identity));
    // IsIdentity compares exactly, so 1e-7 is enough to fail it.
    identity._43 = 1e-7f;
    EXPECT_FALSE(D3DXMatrixIsIdentity(&identity));
}

TEST(D3DXMathMatrices, DecomposeRecoversScaleRotationAndTranslation) {
    D3DXQUATERNION rotation;
    D3DXVECTOR3 axis(1, 2, 3);
    D3DXQuaternionRotationAxis(&rotation, &axis, 0.7f);
    D3DXMATRIX s, r, t, m;
    D3DXMatrixScaling(&s, 2, 3, 4);
    D3DXMatrixRotationQuaternion(&r, &rotation);
    D3DXMatrixTranslation(&t, 5, 6, 7);
    // Scale, then rotate, then translate: the order in which Decompose separates them.
    m = s * r * t;
    D3DXVECTOR3 scale, translation;
    D3DXQUATERNION found;
    ASSERT_EQ(D3D_OK, D3DXMatrixDecompose(&scale, &found, &translation, &m));
    ExpectVec3(D3DXVECTOR3(2, 3, 4), scale);
    ExpectRotation(rotation, found);
    ExpectVec3(D3DXVECTOR3(5, 6, 7), translation);

    // With y scaled to zero no rotation can be recovered, so the call is refused.
    D3DXMatrixScaling(&s, 1, 0, 1);
    EXPECT_EQ(D3DERR_INVALIDCALL, D3DXMatrixDecompose(&scale, &found, &translation, &s));
}

TEST(D3DXMathMatrices, TransformationsFollowTheDocumentedProducts) {
    // Scale by 2 about (1,0,0), turn a quarter about z, lift by 1: (2,0,0) → (3,0,0) → (0,3,0) → (0,3,1).
    D3DXVECTOR3 sc(1, 0, 0), s(2, 2, 2), t(0, 0, 1);
    D3DXQUATERNION quarter = AboutZ(kPi / 2), none(0, 0, 0, 1);
    D3DXMATRIX m;
    // The arguments are scaling centre, scaling rotation, scaling, rotation centre, rotation and
    // translation. The null rotation centre turns about the origin: (3,0,0) becomes (0,3,0).
    D3DXMatrixTransformation(&m, &sc, &none, &s, nullptr, &quarter, &t);
    ExpectVec3(D3DXVECTOR3(0, 3, 1), Apply(m, D3DXVECTOR3(2, 0, 0)));
    // A scaling rotated by a quarter turn scales along the turned axes: x by 3, y by 1 becomes y by 3.
    D3DXVECTOR3 s31(3, 1, 1);
    D3DXMatrixTransformation(&m, nullptr, &quarter, &s31, nullptr, nullptr, nullptr);
    ExpectVec3(D3DXVECTOR3(1, 3, 0), Apply(m, D3DXVECTOR3(1, 1, 0)));
    // With every argument null the result is identity.
    D3DXMatrixTransformation(&m, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(D3DXMatrixIsIdentity(&m));

    // Affine: scale 2, then a quarter turn about (1,0,0), then lift: (1,0,0) → (2,0,0) → (1,1,0) → (1,1,1).
    D3DXMatrixAffineTransformation(&m, 2, &sc, &quarter, &t);
    ExpectVec3(D3DXVECTOR3(1, 1, 1), Apply(m, D3DXVECTOR3(1, 0, 0)));
    D3DXVECTOR2 rc2(1, 0), t2(0, 5), p2(1, 0), out2;
    // Scale by 2, turn a quarter about (1, 0), then add (0, 5): (1,0) → (2,0) → (1,1) → (1,6).
    D3DXMatrixAffineTransformation2D(&m, 2, &rc2, kPi / 2, &t2);
    D3DXVec2TransformCoord(&out2, &p2, &m);
    EXPECT_NEAR(1.0f, out2.x, kEps);
    EXPECT_NEAR(6.0f, out2.y, kEps);
}

// ---- Quaternions ---------------------------------------------------------------------

TEST(D3DXMathQuaternions, MultiplyComposesLikeMatrices) {
    D3DXVECTOR3 axis1(0, 0, 1), axis2(1, 0, 0);
    D3DXQUATERNION q1, q2, q12;
    D3DXQuaternionRotationAxis(&q1, &axis1, 0.9f);
    D3DXQuaternionRotationAxis(&q2, &axis2, -0.4f);
    // Multiply(q1, q2) applies q1's rotation first and then q2's, matching m1 × m2 for row
    // vectors.
    D3DXQuaternionMultiply(&q12, &q1, &q2);
    D3DXMATRIX m1, m2, m12;
    D3DXMatrixRotationQuaternion(&m1, &q1);
    D3DXMatrixRotationQuaternion(&m2, &q2);
    D3DXMatrixRotationQuaternion(&m12, &q12);
    ExpectMatrix(m1 * m2, m12);
    // The operator gives the same result as the function, to the bit.
    EXPECT_EQ(q12, q1 * q2);

    // The matrix of RotationAxis and of the quaternion of the same axis agree.
    D3DXMATRIX byAxis;
    D3DXMatrixRotationAxis(&byAxis, &axis1, 0.9f);
    ExpectMatrix(byAxis, m1);

    D3DXQUATERNION ypr;
    D3DXMATRIX yprMatrix, fromQuaternion;
    D3DXQuaternionRotationYawPitchRoll(&ypr, 0.3f, -1.1f, 2.0f);
    D3DXMatrixRotationYawPitchRoll(&yprMatrix, 0.3f, -1.1f, 2.0f);
    // The quaternion and matrix yaw-pitch-roll forms agree for arbitrary angles.
    ExpectMatrix(yprMatrix, *D3DXMatrixRotationQuaternion(&fromQuaternion, &ypr));
}

TEST(D3DXMathQuaternions, RotationMatrixRoundTripsOnEveryBranch) {
    struct {
        D3DXVECTOR3 axis;
        float angle;
    } cases[] = {
        {{0, 0, 1}, 0.5f},           // positive trace
        {{1, 0, 0}, kPi},            // x largest
        {{0, 1, 0}, kPi},            // y largest
        {{0, 0, 1}, kPi},            // z largest
        {{1, 1, 1}, 2 * kPi / 3},    // trace 0
        {{-2, 1, 0.5f}, 2.9f},
    };
    for (const auto& c : cases) {
        D3DXQUATERNION q, back;
        D3DXMATRIX m;
        D3DXQuaternionRotationAxis(&q, &c.axis, c.angle);
        D3DXMatrixRotationQuaternion(&m, &q);
        D3DXQuaternionRotationMatrix(&back, &m);
        // A matrix fixes its quaternion only up to sign, so the comparison ignores sign.
        ExpectRotation(q, back);
    }
}

TEST(D3DXMathQuaternions, InterpolationsMatchHandWorkedAngles) {
    D3DXQUATERNION identity(0, 0, 0, 1), quarter = AboutZ(kPi / 2), out;
    D3DXQuaternionSlerp(&out, &identity, &quarter, 0.5f);
    ExpectRotation(AboutZ(kPi / 4), out);
    // Starting from identity (w = 1), the halfway result keeps w positive.
    EXPECT_GT(out.w, 0.0f);
    // -quarter is the same rotation: the shorter arc still passes 45°.
    D3DXQUATERNION negated = -quarter;
    D3DXQuaternionSlerp(&out, &identity, &negated, 0.5f);
    ExpectRotation(AboutZ(kPi / 4), out);
    D3DXQuaternionSlerp(&out, &identity, &quarter, 0.0f);
    ExpectRotation(identity, out);
    D3DXQuaternionSlerp(&out, &identity, &quarter, 1.0f);
    ExpectRotation(quarter, out);
    // Equal ends give that end for any t.
    D3DXQuaternionSlerp(&out, &quarter, &quarter, 0.3f);
    ExpectRotation(quarter, out);

    // The documentation's keys about z: -90° (as given, w < 0), 0°, 90°, 180°.
    D3DXQUATERNION k0(0, 0, 0.707107f, -0.707107f), k1(0, 0, 0, 1), k2(0, 0, 0.707107f, 0.707107f), k3(0, 0, 1, 0);
    D3DXQUATERNION a, b, c;
    D3DXQuaternionSquadSetup(&a, &b, &c, &k0, &k1, &k2, &k3);
    // Evenly spaced keys about one axis: the inner points are the keys themselves.
    ExpectRotation(k1, a);
    ExpectRotation(k2, b);
    ExpectRotation(k2, c);
    // With those inner points, Squad between k1 (0°) and k2 (90°) gives 45° at 0.5 and 22.5° at
    // 0.25, as evenly paced keys should.
    D3DXQuaternionSquad(&out, &k1, &a, &b, &c, 0.5f);
    ExpectRotation(AboutZ(kPi / 4), out, 1e-4f);
    D3DXQuaternionSquad(&out, &k1, &a, &b, &c, 0.25f);
    ExpectRotation(AboutZ(kPi / 8), out, 1e-4f);

    D3DXQUATERNION third = AboutZ(kPi / 3);
    D3DXVECTOR3 xAxis(1, 0, 0);
    D3DXQUATERNION aboutX;
    D3DXQuaternionRotationAxis(&aboutX, &xAxis, 1.0f);
    // With f = 0.5 and g = 0 the result is halfway from identity to the 60° turn, which is 30°;
    // aboutX plays no part.
    D3DXQuaternionBaryCentric(&out, &identity, &third, &aboutX, 0.5f, 0.0f);
    ExpectRotation(AboutZ(kPi / 6), out);
    // f = 0 and g = 1 give the third rotation.
    D3DXQuaternionBaryCentric(&out, &identity, &third, &aboutX, 0.0f, 1.0f);
    ExpectRotation(aboutX, out);
    // When f + g is 0 the first quaternion comes back bit for bit.
    D3DXQuaternionBaryCentric(&out, &third, &identity, &aboutX, 0.0f, 0.0f);
    EXPECT_EQ(third, out);
}

TEST(D3DXMathQuaternions, LnExpInverseAxisAngle) {
    D3DXQUATERNION quarter = AboutZ(kPi / 2), ln, back;
    D3DXQuaternionLn(&ln, &quarter);
    // Ln of (sin θ · axis, cos θ) is (θ · axis, 0), and a quarter turn has θ = π/4.
    ExpectRotation(D3DXQUATERNION(0, 0, kPi / 4, 0), ln);
    EXPECT_EQ(0.0f, ln.w);
    D3DXQuaternionExp(&back, &ln);
    ExpectRotation(quarter, back);
    D3DXQUATERNION identity(0, 0, 0, 1), zero;
    D3DXQuaternionLn(&zero, &identity);
    // Identity has θ = 0, so its log is all zero, and Exp of zero gives identity back exactly.
    EXPECT_EQ(D3DXQUATERNION(0, 0, 0, 0), zero);
    D3DXQuaternionExp(&back, &zero);
    EXPECT_EQ(identity, back);

    D3DXQUATERNION q(1, 2, 3, 4), inverse, product;
    D3DXQuaternionInverse(&inverse, &q);
    // The inverse is the conjugate over the squared length, 1 + 4 + 9 + 16 = 30.
    ExpectRotation(D3DXQUATERNION(-1 / 30.0f, -2 / 30.0f, -3 / 30.0f, 4 / 30.0f), inverse);
    D3DXQuaternionMultiply(&product, &q, &inverse);
    ExpectRotation(identity, product);
    EXPECT_FLOAT_EQ(30.0f, D3DXQuaternionLengthSq(&q));
    D3DXQUATERNION n(0, 0, 3, 4);
    D3DXQuaternionNormalize(&n, &n);
    // (0, 0, 3, 4) has length 5.
    EXPECT_EQ(D3DXQUATERNION(0, 0, 0.6f, 0.8f), n);
    D3DXQuaternionConjugate(&n, &q);
    EXPECT_EQ(D3DXQUATERNION(-1, -2, -3, 4), n);

    D3DXVECTOR3 axis;
    float angle = 0;
    D3DXQUATERNION one = AboutZ(1.0f);
    D3DXQuaternionToAxisAngle(&one, &axis, &angle);
    EXPECT_NEAR(1.0f, angle, kEps);
    // The axis comes back unnormalised as the quaternion's xyz, (0, 0, sin 0.5), and the angle as
    // 2 acos(w) = 1.
    ExpectVec3(D3DXVECTOR3(0, 0, std::sin(0.5f)), axis);
}

// ---- Planes and colours ----------------------------------------------------------------

TEST(D3DXMathPlanes, ConstructionDotsIntersectionAndTransform) {
    D3DXPLANE p;
    D3DXVECTOR3 o(0, 0, 0), z(0, 0, 1), x(1, 0, 0), at(0, 2, 0), up(0, 1, 0);
    // The normal is (z − o) × (x − o) = (0,0,1) × (1,0,0) = (0,1,0), and the plane passes through
    // the origin, so d = 0.
    D3DXPlaneFromPoints(&p, &o, &z, &x);
    EXPECT_EQ(D3DXPLANE(0, 1, 0, 0), p);
    D3DXPlaneFromPointNormal(&p, &at, &up);
    // d = −(point · normal) = −2.
    EXPECT_EQ(D3DXPLANE(0, 1, 0, -2), p);
    D3DXPLANE scaled(0, 2, 0, -4);
    // All four values are divided by the normal's length, 2.
    D3DXPlaneNormalize(&scaled, &scaled);
    EXPECT_EQ(D3DXPLANE(0, 1, 0, -2), scaled);

    D3DXPLANE q(1, 2, 3, 4);
    D3DXVECTOR4 v4(1, 1, 1, 2);
    D3DXVECTOR3 v3(1, 1, 1);
    // PlaneDot uses w: 1 + 2 + 3 + 4·2 = 14. DotCoord takes w as 1: 6 + 4 = 10. DotNormal leaves
    // out d: 6.
    EXPECT_EQ(14.0f, D3DXPlaneDot(&q, &v4));
    EXPECT_EQ(10.0f, D3DXPlaneDotCoord(&q, &v3));
    EXPECT_EQ(6.0f, D3DXPlaneDotNormal(&q, &v3));

    D3DXVECTOR3 a(0, 0, 0), b(0, 4, 4), c(1, 0, 0), hit;
    // p is now the plane y = 2, and the segment from the origin to (0,4,4) crosses it halfway.
    ASSERT_NE(nullptr, D3DXPlaneIntersectLine(&hit, &p, &a, &b));
    ExpectVec3(D3DXVECTOR3(0, 2, 2), hit);
    // The segment from a to c stays at y = 0, parallel to the plane, so there is no hit and the
    // call returns null.
    EXPECT_EQ(nullptr, D3DXPlaneIntersectLine(&hit, &p, &a, &c));

    // Moving the points up by 3 moves y = 0 to y = 3: transform by the inverse transpose.
    D3DXMATRIX move, inverse, inverseTranspose;
    D3DXMatrixTranslation(&move, 0, 3, 0);
    D3DXMatrixInverse(&inverse, nullptr, &move);
    D3DXMatrixTranspose(&inverseTranspose, &inverse);
    D3DXPLANE ground(0, 1, 0, 0), moved;
    D3DXPlaneTransform(&moved, &ground, &inverseTranspose);
    // Transforming by the transposed inverse of the move gives d = −3, the plane y = 3.
    EXPECT_EQ(D3DXPLANE(0, 1, 0, -3), moved);
}

struct ColorCase {
    const char* name;
    std::function<D3DXCOLOR*(D3DXCOLOR*)> call;
    D3DXCOLOR expected;
};

TEST(D3DXMathColors, FunctionsMatchTheFormulas) {
    const D3DXCOLOR c(0.25f, 0.5f, 1.0f, 0.4f), red(1, 0, 0, 0.5f), d(0.5f, 1.0f, 0.25f, 0.5f);
    const D3DXCOLOR contrast(0.75f, 0.25f, 0.5f, 0.3f);
    // Negative gives 1 − r, 1 − g, 1 − b and keeps alpha. The arithmetic forms act on alpha too
    // (0.4 × 0.5 = 0.2), and nothing is clamped (2.0, −0.25). Saturation mixes with the grey
    // level, 0.2125 for pure red: grey + 2 (c − grey) gives 1.7875 and −0.2125. Contrast is 0.5 +
    // s (c − 0.5), so 0.75 becomes 1.0 and 0.25 becomes 0.
    const ColorCase cases[] = {
        {"Negative", [&](D3DXCOLOR* o) { return D3DXColorNegative(o, &c); }, {0.75f, 0.5f, 0.0f, 0.4f}},
        {"Modulate", [&](D3DXCOLOR* o) { return D3DXColorModulate(o, &c, &d); }, {0.125f, 0.5f, 0.25f, 0.2f}},
        {"Scale", [&](D3DXCOLOR* o) { return D3DXColorScale(o, &c, 2); }, {0.5f, 1.0f, 2.0f, 0.8f}},
        {"Lerp", [&](D3DXCOLOR* o) { return D3DXColorLerp(o, &c, &d, 0.5f); }, {0.375f, 0.75f, 0.625f, 0.45f}},
        {"Add", [&](D3DXCOLOR* o) { return D3DXColorAdd(o, &c, &d); }, {0.75f, 1.5f, 1.25f, 0.9f}},
        {"Subtract", [&](D3DXCOLOR* o) { return D3DXColorSubtract(o, &c, &d); }, {-0.25f, -0.5f, 0.75f, -0.1f}},
        {"Saturation 0 is grey", [&](D3DXCOLOR* o) { return D3DXColorAdjustSaturation(o, &red, 0); },
         {0.2125f, 0.2125f, 0.2125f, 0.5f}},
        {"Saturation 2", [&](D3DXCOLOR* o) { return D3DXColorAdjustSaturation(o, &red, 2); },
         {1.7875f, -0.2125f, -0.2125f, 0.5f}},
        {"Contrast 2", [&](D3DXCOLOR* o) { return D3DXColorAdjustContrast(o, &contrast, 2); }, {1.0f, 0.0f, 0.5f, 0.3f}},
        {"Contrast 0", [&](D3DXCOLOR* o) { return D3DXColorAdjustContrast(o, &contrast, 0); }, {0.5f, 0.5f, 0.5f, 0.3f}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // The 9s expose any component the call leaves unwritten.
        D3DXCOLOR out(9, 9, 9, 9);
        EXPECT_EQ(&out, k.call(&out));
        EXPECT_NEAR(k.expected.r, out.r, kEps);
        EXPECT_NEAR(k.expected.g, out.g, kEps);
        EXPECT_NEAR(k.expected.b, out.b, kEps);
        EXPECT_NEAR(k.expected.a, out.a, kEps);
    }
}

// ---- Half floats and the Fresnel term -----------------------------------------------

TEST(D3DXMathMisc, HalfFloatsRoundToNearestEven) {
    // Halves near 65504 step by 32, so 65520 lies exactly halfway to 65536 while 65519 falls below
    // halfway. Near 1 a half steps by 1/1024, so 1 + 1/2048 is a tie. 1.5 × 2^−25 is past half the
    // smallest denormal, so it rounds up to that denormal.
    struct {
        float in;
        WORD bits;
    } cases[] = {
        {1.0f, 0x3C00}, {-2.0f, 0xC000}, {0.0f, 0x0000}, {-0.0f, 0x8000},
        {65504.0f, 0x7BFF},                           // the largest half
        {65519.0f, 0x7BFF}, {65520.0f, 0x7C00},       // the tie rounds up to infinity
        {1e9f, 0x7C00}, {-1e9f, 0xFC00},
        {0.1f, 0x2E66}, {1.0f / 3.0f, 0x3555},
        {1.0f + 1.0f / 2048, 0x3C00},                 // a tie to the even neighbour below
        {1.0f + 3.0f / 2048, 0x3C02},                 // a tie to the even neighbour above
        {std::ldexp(1.0f, -14), 0x0400},              // the smallest normal
        {std::ldexp(1.0f, -24), 0x0001},              // the smallest denormal
        {std::ldexp(1.0f, -25), 0x0000},              // its half ties to zero
        {std::ldexp(1.5f, -25), 0x0001},
        {std::ldexp(1.0f, -14) - std::ldexp(1.0f, -25), 0x0400},  // 1023.5 denormal units tie up to normal
        {INFINITY, 0x7C00},
    };
    for (const auto& c : cases) {
        D3DXFLOAT16 h;
        // Each value goes through both the array function and the D3DXFLOAT16 constructor, and the
        // two must agree bit for bit.
        EXPECT_EQ(&h, D3DXFloat32To16Array(&h, &c.in, 1));
        EXPECT_EQ(c.bits, h.value) << c.in;
        EXPECT_EQ(c.bits, D3DXFLOAT16(c.in).value) << c.in;
    }
    D3DXFLOAT16 nan(NAN);
    // NaN keeps the all-ones exponent with a nonzero mantissa, whereas infinity's mantissa is
    // zero.
    EXPECT_EQ(0x7C00, nan.value & 0x7C00);
    EXPECT_NE(0, nan.value & 0x3FF);

    D3DXFLOAT16 halves[4];
    halves[0].value = 0x3555;
    halves[1].value = 0x0001;
    halves[2].value = 0xFC00;
    halves[3].value = 0x7BFF;
    float floats[4];
    // Every half is exact as a float, so the results are compared exactly.
    EXPECT_EQ(floats, D3DXFloat16To32Array(floats, halves, 4));
    EXPECT_EQ(0.333251953125f, floats[0]);
    EXPECT_EQ(std::ldexp(1.0f, -24), floats[1]);
    EXPECT_EQ(-INFINITY, floats[2]);
    EXPECT_EQ(65504.0f, floats[3]);
}

TEST(D3DXMathMisc, FresnelTermOfUnpolarisedLight) {
    struct {
        float cosine, index, expected;
    } cases[] = {
        {1.0f, 1.5f, 0.04f},          // ((n - 1) / (n + 1))² at normal incidence
        {0.5f, 1.5f, 0.0891867f},
        {0.0f, 1.33f, 1.0f},          // grazing: everything reflects
    };
    for (const auto& c : cases) EXPECT_NEAR(c.expected, D3DXFresnelTerm(c.cosine, c.index), 1e-5f);
}

TEST(D3DXMathTypes, OperatorsOfTheNewTypes) {
    D3DXVECTOR4 v(1, 2, 3, 4);
    // The scalar may stand on either side.
    EXPECT_EQ(D3DXVECTOR4(2, 4, 6, 8), v * 2);
    EXPECT_EQ(D3DXVECTOR4(2, 4, 6, 8), 2 * v);
    EXPECT_EQ(D3DXVECTOR4(0, 0, 0, 0), v - v);
    D3DXPLANE p(1, 2, 3, 4);
    EXPECT_EQ(D3DXPLANE(-1, -2, -3, -4), -p);
    D3DXCOLOR c(D3DCOLORVALUE{0.5f, 0.25f, 1, 1});
    const D3DCOLORVALUE& value = c;
    EXPECT_EQ(0.25f, value.g);
    D3DXMATRIXA16 aligned(D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
    // D3DXMATRIXA16 puts the object on a 16-byte boundary, even on the stack.
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(&aligned) % 16);
    EXPECT_TRUE(D3DXMatrixIsIdentity(&aligned));
    D3DXQUATERNION q = AboutZ(0.5f);
    // Turns about one axis compose by adding their angles: 0.5 + 0.25 = 0.75.
    q *= AboutZ(0.25f);
    ExpectRotation(AboutZ(0.75f), q);
}

}  // namespace
