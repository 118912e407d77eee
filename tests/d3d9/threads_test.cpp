// Drawing with several threads gives the frames of one thread, byte for byte; and
// Present keeps to the presentation interval on the real clock.
#include <gtest/gtest.h>
#include <testing/device.h>

#include <cmath>
#include <ctime>
#include <cstdlib>
#include <vector>

#include "device_fixture.h"
#include "reference_scene.h"

namespace {

struct LitVertex {
    float x, y, z, nx, ny, nz, u, v;
};

// A frame that takes every path: a full-screen backdrop, rotated and scaled sprites with
// both blends (the sprite path), a border-addressed quad with specular (the general path),
// and lit, textured 3D triangles at random depths (the perspective path).
class ThreadsTest : public DeviceTest {
protected:
    void TearDown() override {
        testing_api::SetRasterThreads(0);
        DeviceTest::TearDown();
    }
    // World and view the identity, and the projection given.
    void SetTransforms(const D3DMATRIX& projection) {
        D3DMATRIX id{};
        id._11 = id._22 = id._33 = id._44 = 1.0f;
        m_Device->SetTransform(D3DTS_WORLD, &id);
        m_Device->SetTransform(D3DTS_VIEW, &id);
        m_Device->SetTransform(D3DTS_PROJECTION, &projection);
    }
    // A perspective projection for the target's shape: near plane at 1, far at 100.
    D3DMATRIX Perspective() const {
        D3DMATRIX proj{};
        proj._11 = 1.0f * m_Height / m_Width;
        proj._22 = 1.0f;
        proj._33 = 100.0f / 99.0f;
        proj._34 = 1.0f;
        proj._43 = -100.0f / 99.0f;
        return proj;
    }
    void DrawScene(int seed) {
        std::srand(seed);
        auto frand = [](float lo, float hi) { return lo + (hi - lo) * (float)std::rand() / RAND_MAX; };
        IDirect3DTexture9* texture = MakeTexture(64, 64, [](UINT x, UINT y) {
            return ((x + y) % 7 ? 0xC0000000u : 0x40000000u) | (x * 4) << 16 | (y * 4) << 8 | ((x * y) & 0xFF);
        });
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 1.0f, 0);
        ASSERT_EQ(D3D_OK, m_Device->BeginScene());
        m_Device->SetTexture(0, texture);
        m_Device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        m_Device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        m_Device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        m_Device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        m_Device->SetRenderState(D3DRS_LIGHTING, FALSE);
        m_Device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        DrawQuad(0, 0, (float)m_Width, (float)m_Height, 0, 0, 3, 2, 0xFFFFFFFF);
        m_Device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        m_Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        for (int i = 0; i < 40; ++i) {
            m_Device->SetRenderState(D3DRS_DESTBLEND, i % 2 ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);
            float cx = frand(0, (float)m_Width), cy = frand(0, (float)m_Height), r = frand(10, 150), a = frand(0, 6.3f);
            SpriteVertex v[4];
            for (int k = 0; k < 4; ++k) {
                float angle = a + k * 1.5707964f;
                v[k] = SpriteVertex{cx + r * std::cos(angle), cy + r * std::sin(angle), 0.0f, 1.0f, 0xFFFFFFFF, 0,
                                    (k == 1 || k == 2) ? 1.0f : 0.0f, k >= 2 ? 1.0f : 0.0f};
            }
            m_Device->SetFVF(kSpriteFvf);
            m_Device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof v[0]);
        }
        m_Device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        m_Device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_BORDER);
        m_Device->SetSamplerState(0, D3DSAMP_BORDERCOLOR, 0xFF00FF00);
        m_Device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
        DrawQuad(20, 30, (float)m_Width - 40, (float)m_Height - 50, -0.5f, 0, 1.5f, 1, 0x80FFC080);

        SetTransforms(Perspective());
        m_Device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        m_Device->SetRenderState(D3DRS_LIGHTING, TRUE);
        m_Device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        D3DLIGHT9 light{};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {1, 1, 1, 1};
        light.Specular = {1, 1, 1, 1};
        light.Direction = {0.2f, -0.3f, 1};
        m_Device->SetLight(0, &light);
        m_Device->LightEnable(0, TRUE);
        D3DMATERIAL9 material{{0.8f, 0.8f, 0.8f, 1}, {0.2f, 0.2f, 0.2f, 1}, {0.5f, 0.5f, 0.5f, 1}, {}, 6.0f};
        m_Device->SetMaterial(&material);
        std::vector<LitVertex> v;
        for (int i = 0; i < 600; ++i) {
            float cx = frand(-8, 8), cy = frand(-6, 6), cz = frand(3, 40);
            for (int k = 0; k < 3; ++k)
                v.push_back(LitVertex{cx + frand(-4, 4), cy + frand(-4, 4), cz + frand(-5, 5), frand(-1, 1),
                                      frand(-1, 1), -1, frand(-1, 2), frand(-1, 2)});
        }
        m_Device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
        m_Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, (UINT)v.size() / 3, v.data(), sizeof v[0]);
        m_Device->EndScene();
        m_Device->SetTexture(0, nullptr);
        texture->Release();
    }
    void Capture(std::vector<uint32_t>* color, std::vector<uint32_t>* depth) {
        *color = Pixels();
        int w, h;
        ASSERT_TRUE(testing_api::ReadDepthStencil(m_Device, depth, &w, &h));
    }
};

// Three frames on each device: from the second on, the bands are cut where the frame
// before found the work (see BandCosts), no longer into equal heights.
TEST_F(ThreadsTest, FramesDoNotDependOnTheNumberOfThreads) {
    constexpr int kFrames = 3;
    std::vector<uint32_t> color[3][kFrames], depth[3][kFrames];
    for (int threads = 1; threads <= 3; ++threads) {
        SCOPED_TRACE(threads);
        testing_api::SetRasterThreads(threads);
        MakeDevice(320, 240);
        for (int frame = 0; frame < kFrames; ++frame) {
            DrawScene(11 + frame);
            Capture(&color[threads - 1][frame], &depth[threads - 1][frame]);
        }
    }
    for (int frame = 0; frame < kFrames; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(color[0][frame], color[1][frame]);
        EXPECT_EQ(color[0][frame], color[2][frame]);
        EXPECT_EQ(depth[0][frame], depth[1][frame]);
        EXPECT_EQ(depth[0][frame], depth[2][frame]);
    }
    // Every path drew something: the frame is neither the clear colour nor one colour.
    const std::vector<uint32_t>& first = color[0][0];
    int distinct = 0;
    for (size_t i = 1; i < first.size(); ++i) distinct += first[i] != first[i - 1];
    EXPECT_GT(distinct, (int)first.size() / 4);
}

// The triangles of long lists are sorted into the bands of rows they reach. Thin
// triangles whose edges lie on whole rows, half rows, the nearest snapped positions either
// side and positions that snap back onto a row put edges on every band boundary: a band
// that missed one loses a row. Drawn over and over in other colours, as many draws, they
// are sorted on every thread; drawn as 3D triangles (an orthographic projection onto the
// pixels), many to a draw, their rows are found where they are clipped and projected.
TEST_F(ThreadsTest, TrianglesOnBandBoundariesAreDrawnByEveryBandTheyReach) {
    struct Case {
        float offset;
        int draws;
        bool untransformed;
    };
    const Case cases[] = {{0.0f, 1, false},           {0.5f, 1, false},  {1.0f / 256.0f, 1, false},
                          {-1.0f / 512.0f, 1, false}, {1.0f / 1024.0f, 1, false}, {-1.0f / 1024.0f, 1, false},
                          {0.999f, 1, false},         {0.0f, 70, false}, {0.0f, 1, true},
                          {0.5f, 1, true},            {1.0f / 256.0f, 1, true}, {-1.0f / 512.0f, 1, true}};
    struct ColoredVertex {
        float x, y, z;
        D3DCOLOR color;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << ", draws " << c.draws
                                        << (c.untransformed ? ", 3D" : ""));
        // Ten slivers to each row in 3D, so that one draw is long enough to be shared out.
        const int slivers = c.untransformed ? 2400 : 240;
        std::vector<uint32_t> color[2];
        for (int run = 0; run < 2; ++run) {
            testing_api::SetRasterThreads(run == 0 ? 1 : 3);
            MakeDevice(320, 240);
            D3DMATRIX ortho{};  // onto the pixels: x and y as they are given
            ortho._11 = 2.0f / 320;
            ortho._22 = -2.0f / 240;
            ortho._33 = ortho._44 = 1.0f;
            ortho._41 = -1.0f;
            ortho._42 = 1.0f;
            SetTransforms(ortho);
            m_Device->SetRenderState(D3DRS_LIGHTING, FALSE);
            m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
            ASSERT_EQ(D3D_OK, m_Device->BeginScene());
            m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
            for (int d = 0; d < c.draws; ++d) {
                std::vector<SpriteVertex> v;
                for (int k = 0; k < slivers; ++k) {
                    // Each draw starts its slivers on another row.
                    const float top = (k + 3 * d) % 240 + c.offset, bottom = top + 1;
                    const D3DCOLOR col = 0xFF000000u | (uint32_t)((k + 37 * d) * 0x010307u & 0xFFFFFF);
                    // A sliver from the left edge to the right, one row high.
                    v.push_back(SpriteVertex{0, top, 0, 1, col, 0, 0, 0});
                    v.push_back(SpriteVertex{320, top + (k % 2 ? 0.0f : 0.5f), 0, 1, col, 0, 0, 0});
                    v.push_back(SpriteVertex{(float)((k + d) % 7) * 40, bottom, 0, 1, col, 0, 0, 0});
                }
                if (c.untransformed) {
                    std::vector<ColoredVertex> v3;
                    for (const SpriteVertex& s : v) v3.push_back(ColoredVertex{s.x, s.y, 0.5f, s.diffuse});
                    m_Device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
                    ASSERT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, (UINT)v3.size() / 3, v3.data(),
                                                                sizeof v3[0]));
                } else {
                    m_Device->SetFVF(kSpriteFvf);
                    ASSERT_EQ(D3D_OK,
                              m_Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, (UINT)v.size() / 3, v.data(), sizeof v[0]));
                }
            }
            m_Device->EndScene();
            color[run] = Pixels();
        }
        EXPECT_EQ(color[0], color[1]);
    }
}

// Long 3D draws are clipped and projected in runs on every thread: drawn without a depth
// test, each later triangle over the earlier ones, the runs must come out in their order,
// whatever the primitive type, shading, fill mode, indices (some naming no vertex of the
// range) and the near plane cutting triangles at a run's ends.
TEST_F(ThreadsTest, LongDrawsKeepTheOrderOfTheirTrianglesOnEveryThread) {
    struct ColoredVertex {
        float x, y, z;
        D3DCOLOR color;
    };
    struct Case {
        const char* name;
        D3DPRIMITIVETYPE type;
        bool indexed;
        D3DSHADEMODE shade;
        D3DFILLMODE fill;
    };
    const Case cases[] = {{"list", D3DPT_TRIANGLELIST, false, D3DSHADE_GOURAUD, D3DFILL_SOLID},
                          {"strip, flat", D3DPT_TRIANGLESTRIP, false, D3DSHADE_FLAT, D3DFILL_SOLID},
                          {"indexed list", D3DPT_TRIANGLELIST, true, D3DSHADE_GOURAUD, D3DFILL_SOLID},
                          {"indexed fan, flat", D3DPT_TRIANGLEFAN, true, D3DSHADE_FLAT, D3DFILL_SOLID},
                          {"list, wireframe", D3DPT_TRIANGLELIST, false, D3DSHADE_GOURAUD, D3DFILL_WIREFRAME}};
    constexpr UINT kTriangles = 5000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::srand(7);
        auto frand = [](float lo, float hi) { return lo + (hi - lo) * (float)std::rand() / RAND_MAX; };
        std::vector<ColoredVertex> v(c.type == D3DPT_TRIANGLELIST ? 3 * kTriangles : kTriangles + 2);
        for (ColoredVertex& p : v)
            p = ColoredVertex{frand(-9, 9), frand(-7, 7), frand(-1, 12), 0xFF000000u | ((uint32_t)std::rand() & 0xFFFFFF)};
        std::vector<uint16_t> indices;
        for (size_t k = 0; c.indexed && k < v.size(); ++k)
            indices.push_back(k % 997 == 5 ? (uint16_t)v.size() : (uint16_t)((k * 7919) % v.size()));
        std::vector<uint32_t> color[3];
        for (int threads = 1; threads <= 3; ++threads) {
            testing_api::SetRasterThreads(threads);
            MakeDevice(320, 240);
            SetTransforms(Perspective());
            m_Device->SetRenderState(D3DRS_LIGHTING, FALSE);
            m_Device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
            m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
            m_Device->SetRenderState(D3DRS_SHADEMODE, c.shade);
            m_Device->SetRenderState(D3DRS_FILLMODE, c.fill);
            m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
            ASSERT_EQ(D3D_OK, m_Device->BeginScene());
            m_Device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
            if (c.indexed)
                ASSERT_EQ(D3D_OK, m_Device->DrawIndexedPrimitiveUP(c.type, 0, (UINT)v.size(), kTriangles, indices.data(),
                                                                   D3DFMT_INDEX16, v.data(), sizeof v[0]));
            else
                ASSERT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(c.type, kTriangles, v.data(), sizeof v[0]));
            m_Device->EndScene();
            color[threads - 1] = Pixels();
        }
        EXPECT_EQ(color[0], color[1]);
        EXPECT_EQ(color[0], color[2]);
    }
}

TEST_F(ThreadsTest, ResetAndLossBetweenThreadedDrawsLoseNothing) {
    std::vector<uint32_t> expected, expectedDepth, color, depth;
    testing_api::SetRasterThreads(1);
    MakeDevice(320, 240);
    DrawScene(5);
    Capture(&expected, &expectedDepth);

    testing_api::SetRasterThreads(3);
    MakeDevice(320, 240);
    for (int i = 0; i < 3; ++i) {
        DrawScene(100 + i);
        // Lost in the middle of the frames, then reset.
        testing_api::ForceDeviceLost(0);
        EXPECT_EQ(D3DERR_DEVICELOST, m_Device->Present(nullptr, nullptr, nullptr, nullptr));
        EXPECT_EQ(D3DERR_DEVICENOTRESET, m_Device->TestCooperativeLevel());
        D3DPRESENT_PARAMETERS params = WindowedParams(320, 240);
        ASSERT_EQ(D3D_OK, m_Device->Reset(&params));
    }
    DrawScene(5);
    Capture(&color, &depth);
    EXPECT_EQ(color, expected);
    EXPECT_EQ(depth, expectedDepth);
}

TEST_F(ThreadsTest, TheReferenceSceneDoesNotDependOnTheNumberOfThreads) {
    reference_scene::Scene scene;
    if (!reference_scene::ReadScene(HK_BENCH_SCENE_DIR, &scene))
        GTEST_SKIP() << "the reference scene is not at " << HK_BENCH_SCENE_DIR << " (a clone without ../shared)";
    std::vector<std::vector<uint32_t>> frames[3];
    for (int threads = 1; threads <= 3; ++threads) {
        testing_api::SetRasterThreads(threads);
        MakeDevice((UINT)scene.width, (UINT)scene.height);
        std::vector<IDirect3DTexture9*> textures;
        for (const std::string& file : scene.textureFiles) {
            textures.push_back(reference_scene::LoadTexture(m_Device, std::string(HK_BENCH_SCENE_DIR) + "/" + file));
            ASSERT_NE(textures.back(), nullptr) << file;
        }
        // Every fifth frame keeps the test short; each has dozens of large blended quads.
        for (size_t f = 0; f < scene.frames.size(); f += 5) {
            reference_scene::DrawFrame(m_Device, scene.frames[f], textures);
            frames[threads - 1].push_back(Pixels());
        }
        for (IDirect3DTexture9* t : textures) t->Release();
    }
    ASSERT_FALSE(frames[0].empty());
    for (size_t f = 0; f < frames[0].size(); ++f) {
        EXPECT_EQ(frames[0][f], frames[1][f]) << "frame " << f * 5;
        EXPECT_EQ(frames[0][f], frames[2][f]) << "frame " << f * 5;
    }
}

// With helper threads the draws of a scene are drawn together at its end: a texture
// changed or released and a clear made in the middle of the scene must still act in the
// order of the calls.
TEST_F(ThreadsTest, TexturesChangedAndClearsInASceneKeepTheOrderOfTheCalls) {
    std::vector<uint32_t> frames[2];
    for (int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        testing_api::SetRasterThreads(threads);
        MakeDevice(320, 240);
        IDirect3DTexture9* texture = MakeTexture(4, 4, [](UINT, UINT) { return 0xFFFF0000u; });
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        ASSERT_EQ(D3D_OK, m_Device->BeginScene());
        m_Device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        m_Device->SetTexture(0, texture);
        DrawQuad(0, 0, 160, 240, 0, 0, 1, 1);  // red, as the texture is now
        D3DLOCKED_RECT locked;
        ASSERT_EQ(D3D_OK, texture->LockRect(0, &locked, nullptr, 0));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                reinterpret_cast<uint32_t*>(static_cast<char*>(locked.pBits) + y * locked.Pitch)[x] = 0xFF00FF00u;
        ASSERT_EQ(D3D_OK, texture->UnlockRect(0));
        DrawQuad(160, 0, 320, 240, 0, 0, 1, 1);  // green
        D3DRECT middle{100, 100, 220, 140};
        ASSERT_EQ(D3D_OK, m_Device->Clear(1, &middle, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0));
        DrawQuad(200, 120, 240, 200, 0, 0, 1, 1);  // green again, over part of the clear
        // The last reference goes before the scene ends.
        m_Device->SetTexture(0, nullptr);
        EXPECT_EQ(0u, texture->Release());
        ASSERT_EQ(D3D_OK, m_Device->EndScene());
        EXPECT_EQ(0xFFFF0000u, Pixel(50, 50));
        EXPECT_EQ(0xFF00FF00u, Pixel(250, 50));
        EXPECT_EQ(0xFF0000FFu, Pixel(110, 110));  // the clear over the red
        EXPECT_EQ(0xFF0000FFu, Pixel(180, 110));  // and over the green
        EXPECT_EQ(0xFF00FF00u, Pixel(210, 130));  // the draw after the clear
        frames[threads - 1] = Pixels();
    }
    EXPECT_EQ(frames[0], frames[1]);
}

// Presents as fast as they can be made for a while; returns how many went through and
// how long it took in seconds.
double Seconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

int PresentFor(IDirect3DDevice9* device, double seconds, double* elapsed) {
    const double start = Seconds();
    int presents = 0;
    while (Seconds() - start < seconds) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        if (device->Present(nullptr, nullptr, nullptr, nullptr) == D3D_OK) ++presents;
    }
    *elapsed = Seconds() - start;
    return presents;
}

TEST_F(ThreadsTest, PresentationIntervalOneShowsAtMostOneFramePerRefresh) {
    // The test window has no display: its refresh rate counts as 60 Hz.
    D3DPRESENT_PARAMETERS params = WindowedParams(64, 64);
    params.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
    ASSERT_EQ(D3D_OK, m_Device->Reset(&params));
    double elapsed;
    int presents = PresentFor(m_Device, 0.5, &elapsed);
    // A busy machine can only show fewer; never more than one per refresh (and the first at once).
    EXPECT_LE(presents, (int)(elapsed * 60.0) + 2);
    EXPECT_GE(presents, 3);

    params.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    ASSERT_EQ(D3D_OK, m_Device->Reset(&params));
    presents = PresentFor(m_Device, 0.25, &elapsed);
    EXPECT_GT(presents, (int)(elapsed * 60.0) * 3);
}

}  // namespace
