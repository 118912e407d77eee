// The 3D fixture of the device tests: a 320 x 240 device in a scene with a 90-degree
// perspective camera at the origin, and helpers to draw lit quads and read the centre.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "device_fixture.h"

struct LitVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
inline constexpr DWORD kLitFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

struct ColorVertex {
    float x, y, z;
    D3DCOLOR diffuse;
};
inline constexpr DWORD kColorFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;

inline D3DMATRIX Identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// A left-handed perspective projection with a vertical field of view (row vectors).
inline D3DMATRIX Perspective(float fovY, float aspect, float zn, float zf) {
    D3DMATRIX m{};
    float yScale = 1.0f / std::tan(fovY / 2);
    m._11 = yScale / aspect;
    m._22 = yScale;
    m._33 = zf / (zf - zn);
    m._34 = 1.0f;
    m._43 = -zn * zf / (zf - zn);
    return m;
}

inline D3DCOLORVALUE Rgba(float r, float g, float b, float a = 1.0f) { return D3DCOLORVALUE{r, g, b, a}; }

inline int Byte(double v) { return (int)std::lround(std::clamp(v, 0.0, 1.0) * 255.0); }

class TransformTest : public DeviceTest {
protected:
    static constexpr float kFov = 1.5707964f;  // 90 degrees: x/z and y/z map straight to the edges
    static constexpr float kNear = 1.0f, kFar = 100.0f;

    void SetUp() override {
        DeviceTest::SetUp();
        MakeDevice(320, 240);  // not square: the projection's aspect shows
        Begin();
    }
    void TearDown() override {
        m_Device->EndScene();
        DeviceTest::TearDown();
    }
    void Begin() {
        D3DMATRIX id = Identity();
        m_Projection = Perspective(kFov, (float)m_Width / m_Height, kNear, kFar);
        m_Device->SetTransform(D3DTS_WORLD, &id);
        m_Device->SetTransform(D3DTS_VIEW, &id);
        m_Device->SetTransform(D3DTS_PROJECTION, &m_Projection);
        ASSERT_EQ(D3D_OK, m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0));
        ASSERT_EQ(D3D_OK, m_Device->BeginScene());
    }
    // Where a camera-space point lands on screen (the device's documented viewport mapping).
    void Project(float x, float y, float z, float* sx, float* sy) const {
        float w = z;  // the projection's fourth column is (0, 0, 1, 0)
        *sx = (1.0f + x * m_Projection._11 / w) * 0.5f * m_Width;
        *sy = (1.0f - y * m_Projection._22 / w) * 0.5f * m_Height;
    }
    // A quad facing the camera at depth z, corners (±s, ±s), normal towards the camera,
    // wound clockwise on screen (drawn under the default culling).
    void DrawFacingQuad(float z, float s = 1.0f) {
        LitVertex v[4] = {{-s, s, z, 0, 0, -1, 0, 0},
                          {s, s, z, 0, 0, -1, 1, 0},
                          {s, -s, z, 0, 0, -1, 1, 1},
                          {-s, -s, z, 0, 0, -1, 0, 1}};
        m_Device->SetFVF(kLitFvf);
        EXPECT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof v[0]));
    }
    // The same square as a fan of ten vertices around its centre: the vertex stage lights
    // eight of them at once where the processor allows, the other two one by one.
    void DrawFacingFan(float z, float s = 1.0f) {
        const float rim[9][2] = {{-s, s}, {0, s}, {s, s}, {s, 0}, {s, -s}, {0, -s}, {-s, -s}, {-s, 0}, {-s, s}};
        LitVertex v[10] = {{0, 0, z, 0, 0, -1, 0.5f, 0.5f}};
        for (int k = 0; k < 9; ++k)
            v[1 + k] = LitVertex{rim[k][0], rim[k][1], z, 0, 0, -1, 0.5f + rim[k][0] / (2 * s),
                                 0.5f - rim[k][1] / (2 * s)};
        m_Device->SetFVF(kLitFvf);
        EXPECT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 8, v, sizeof v[0]));
    }
    void SetMaterial(D3DCOLORVALUE diffuse, D3DCOLORVALUE ambient = {}, D3DCOLORVALUE specular = {},
                     float power = 0.0f, D3DCOLORVALUE emissive = {}) {
        D3DMATERIAL9 m{diffuse, ambient, specular, emissive, power};
        m_Device->SetMaterial(&m);
    }
    void SetLight(DWORD index, const D3DLIGHT9& light) {
        ASSERT_EQ(D3D_OK, m_Device->SetLight(index, &light));
        ASSERT_EQ(D3D_OK, m_Device->LightEnable(index, TRUE));
    }
    // The colour in the middle of the screen, channel by channel.
    void ExpectCentre(int r, int g, int b, int tolerance = 1) {
        uint32_t c = Pixel(m_Width / 2, m_Height / 2);
        EXPECT_NEAR((int)((c >> 16) & 0xFF), r, tolerance) << std::hex << c;
        EXPECT_NEAR((int)((c >> 8) & 0xFF), g, tolerance) << std::hex << c;
        EXPECT_NEAR((int)(c & 0xFF), b, tolerance) << std::hex << c;
    }

    D3DMATRIX m_Projection{};
};

inline D3DLIGHT9 Directional(float dx, float dy, float dz, D3DCOLORVALUE diffuse = Rgba(1, 1, 1)) {
    D3DLIGHT9 l{};
    l.Type = D3DLIGHT_DIRECTIONAL;
    l.Diffuse = diffuse;
    l.Direction = D3DVECTOR{dx, dy, dz};
    return l;
}

inline D3DLIGHT9 Point(float x, float y, float z, float a0, float a1, float a2, float range = 1000.0f) {
    D3DLIGHT9 l{};
    l.Type = D3DLIGHT_POINT;
    l.Diffuse = Rgba(1, 1, 1);
    l.Position = D3DVECTOR{x, y, z};
    l.Range = range;
    l.Attenuation0 = a0;
    l.Attenuation1 = a1;
    l.Attenuation2 = a2;
    return l;
}
