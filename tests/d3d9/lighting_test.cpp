// The vertex stage lights eight vertices at once with vector instructions: every colour must
// come out as the one-vertex lighting gives it, float for float, whatever the lights, the
// material sources and the vertices (degenerate ones included).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "vertex/lighting.h"

namespace {

using d3d9impl::CameraLight;
using d3d9impl::Color4;
using d3d9impl::LightingSetup;
using d3d9impl::Vec3;

// Every light gets the same geometry, so only its type and colours differ between cases: the
// position (1.5, 2, 3) and range 9 are the ones the special vertices in Vertices sit on (z 12 = 3
// + 9 is exactly at the range), and all three attenuation factors are non-zero.
CameraLight Light(D3DLIGHTTYPE type, Color4 diffuse, Color4 specular, Color4 ambient) {
    CameraLight l{};
    l.type = type;
    l.diffuse = diffuse;
    l.specular = specular;
    l.ambient = ambient;
    l.direction = Vec3{0.267261f, -0.534522f, 0.801784f};
    l.position = Vec3{1.5f, 2.0f, 3.0f};
    l.range = 9.0f;
    l.attenuation0 = 0.5f;
    l.attenuation1 = 0.125f;
    l.attenuation2 = 0.03f;
    // The inner cone's cosine comes from 0.3 and the outer one's from 0.9, so vertices between the
    // two cones go through the falloff term.
    l.cosHalfTheta = std::cos(0.3f);
    l.cosHalfPhi = std::cos(0.9f);
    l.falloff = 1.0f;
    return l;
}

// One lighting configuration; normalize is handed to the eight-vertex call, and the reference side
// below normalizes the normal itself before lighting one vertex, so the two see the same normal.
struct Case {
    const char* name;
    std::vector<CameraLight> lights;
    bool localViewer, specular, normalize;
    float power;
    d3d9impl::ColorSources sources;  // 0 material, 1 vertex diffuse, 2 vertex specular
};

std::vector<Case> Cases() {
    const Color4 white{1, 1, 1, 1}, warm{0.9f, 0.6f, 0.3f, 1}, dim{0.1f, 0.12f, 0.2f, 1};
    const CameraLight sun = Light(D3DLIGHT_DIRECTIONAL, white, white, dim);
    const CameraLight lamp = Light(D3DLIGHT_POINT, warm, white, dim);
    // The spot has zero ambient; softSpot differs from it only in falloff 0.7, so the same case
    // lights with both the linear falloff (1) and a curved one.
    CameraLight spot = Light(D3DLIGHT_SPOT, white, warm, Color4{0, 0, 0, 0});
    CameraLight softSpot = spot;
    softSpot.falloff = 0.7f;
    // Negative components in every colour, so sums that go below zero are compared too.
    CameraLight dark =
        Light(D3DLIGHT_POINT, Color4{-0.5f, 0.25f, -1.0f, 1}, Color4{-1, 0, 0.5f, 1}, Color4{-0.2f, 0, 0, 1});
    dark.attenuation0 = dark.attenuation1 = dark.attenuation2 = 0.0f;  // all zero: unattenuated
    return {
        {"directional", {sun}, true, true, true, 12.5f, {0, 0, 0, 0}},
        {"directional, distant viewer, no specular", {sun}, false, false, false, 12.5f, {0, 0, 0, 0}},
        {"point within its range", {lamp}, true, true, true, 40.0f, {0, 0, 0, 0}},
        {"spot, linear and softened", {spot, softSpot}, true, true, false, 5.0f, {0, 0, 0, 0}},
        {"negative light, zero attenuation", {dark, sun}, false, true, true, 3.0f, {0, 0, 0, 0}},
        {"power zero", {sun, lamp}, true, true, true, 0.0f, {0, 0, 0, 0}},
        {"vertex colours as materials", {sun, lamp, spot}, true, true, true, 8.0f, {1, 2, 1, 2}},
        {"no lights", {}, true, true, true, 8.0f, {2, 1, 0, 1}},
    };
}

// Positions and normals: random ones, and vertices that test the special cases of each term.
void Vertices(std::mt19937* random, float position[3][8], float normal[3][8], int batch) {
    // Normal components up to 1.5 in size make most normals not unit length, which is what the
    // normalize flag acts on.
    std::uniform_real_distribution<float> coordinate(-6.0f, 6.0f), component(-1.5f, 1.5f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int k = 0; k < 8; ++k)
        for (int c = 0; c < 3; ++c) {
            position[c][k] = coordinate(*random);
            normal[c][k] = component(*random);
        }
    // Only batches 0, 4, ... 60 (16 of the 64) replace the random vertices with the special ones.
    if (batch % 4 != 0) return;
    const float special[][6] = {
        {1.5f, 2.0f, 3.0f, 0, 1, 0},          // on the point light
        {1.5f, 2.0f, 12.0f, 0, 0, -1},        // at its range exactly
        {0, 0, 0, 0, 0, 1},                   // at the eye
        {40, 40, 40, 1, 0, 0},                // beyond the range
        {1, 1, 1, 0, 0, 0},                   // no normal
        {nan, 1, 1, 0, 1, 0},                 // not a number in the position
        {1, 1, 1, nan, 0, 1},                 // or in the normal
        {1.5f, 2.0f, 1.0f, 0, 0, 1},          // straight under the spot
        {-1.4f, 7.8f, -1.5f, 0.2f, 0.9f, 0},  // far along the spot's cone
    };
    const int count = sizeof special / sizeof special[0];
    for (int k = 0; k < 8; ++k)
        for (int c = 0; c < 3; ++c) {
            // (k + batch / 4) % count rotates the table across the eight lanes: with 9 entries,
            // batch 0 puts entries 0..7 in lanes 0..7, batch 4 entries 1..8, batch 8 entries 2..8
            // then 0, so each special vertex reaches different lanes.
            position[c][k] = special[(k + batch / 4) % count][c];
            normal[c][k] = special[(k + batch / 4) % count][3 + c];
        }
}

TEST(LightingTest, EightVerticesAtOnceLightAsOneAtATime) {
    const float probe[3][8] = {};
    const DWORD none[8] = {};
    Color4 d[8], s[8];
    // A call on zeros probes the eight-vertex path: false means it cannot run here, and the test
    // is skipped rather than failed.
    if (!d3d9impl::LightVertices8(LightingSetup{}, false, probe, probe, none, none, d, s))
        GTEST_SKIP() << "no AVX2 on this processor";
    // A fixed seed makes every batch the same on every run, so a failing batch number can be
    // reproduced.
    std::mt19937 random(21);
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        LightingSetup setup{};
        setup.material.Diffuse = D3DCOLORVALUE{0.8f, 0.7f, 0.6f, 0.75f};
        setup.material.Ambient = D3DCOLORVALUE{0.3f, 0.3f, 0.4f, 1.0f};
        setup.material.Specular = D3DCOLORVALUE{1.0f, 0.9f, 0.8f, 1.0f};
        setup.material.Emissive = D3DCOLORVALUE{0.05f, 0.0f, 0.1f, 1.0f};
        setup.material.Power = c.power;
        setup.globalAmbient = Color4{0.2f, 0.2f, 0.25f, 1.0f};
        setup.sources = c.sources;
        setup.specular = c.specular;
        setup.localViewer = c.localViewer;
        setup.lights = c.lights;
        for (int batch = 0; batch < 64; ++batch) {
            float position[3][8], normal[3][8];
            Vertices(&random, position, normal, batch);
            DWORD diffuse[8], specular[8];
            // Arbitrary 32-bit packed colours for the cases that take vertex diffuse or specular
            // as a material source.
            for (int k = 0; k < 8; ++k) diffuse[k] = random(), specular[k] = random();
            Color4 vd[8], vs[8];
            ASSERT_TRUE(d3d9impl::LightVertices8(setup, c.normalize, position, normal, diffuse, specular, vd, vs));
            for (int k = 0; k < 8; ++k) {
                Vec3 n{normal[0][k], normal[1][k], normal[2][k]};
                // A zero-length normal is left as it is, and so is one with a NaN, since a NaN
                // length fails len > 0.
                if (c.normalize) {
                    float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
                    if (len > 0.0f) n = Vec3{n.x / len, n.y / len, n.z / len};
                }
                Color4 od, os;
                d3d9impl::LightVertex(setup, Vec3{position[0][k], position[1][k], position[2][k]}, n, diffuse[k],
                                      specular[k], &od, &os);
                // Bit for bit (a NaN equal to the same NaN).
                EXPECT_EQ(0, std::memcmp(&od, &vd[k], sizeof od)) << "diffuse of vertex " << k << " of batch " << batch;
                EXPECT_EQ(0, std::memcmp(&os, &vs[k], sizeof os))
                    << "specular of vertex " << k << " of batch " << batch;
            }
        }
    }
}

}  // namespace
