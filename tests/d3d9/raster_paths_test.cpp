// The sprite path and the general path give the same pixels: many random rotated and
// scaled quads under every state combination that the sprite path takes.
#include <gtest/gtest.h>
#include <testing/device.h>

#include <cmath>
#include <random>

#include "device_fixture.h"

namespace {

// One random test case: a texture size, the sampler, blend and depth state that all its quads
// share, and the quads themselves; Render draws it the same way on the general path and on the
// sprite path.
struct Scene {
    int textureWidth, textureHeight;
    DWORD filter, addressU, addressV, border;
    int blend;  // 0 off, 1 SRCALPHA/INVSRCALPHA, 2 SRCALPHA/ONE
    bool depth;
    bool bound;
    struct Quad {
        // Corners go round the quad in order (top-left, top-right, bottom-right, bottom-left
        // before rotation); Render reorders them for strips and lists.
        SpriteVertex v[4];
        D3DPRIMITIVETYPE type;  // sent as a fan, a strip or a list of two triangles
    };
    std::vector<Quad> quads;
};

// Every value comes from rng in a fixed order, so one seed always rebuilds the same scenes; adding
// or moving a pick changes every later scene.
Scene RandomScene(std::mt19937& rng) {
    auto uni = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    // Powers of two mixed with 5 and 13, so wrap addressing sometimes makes a scene ineligible for
    // the sprite path.
    const int sizes[] = {1, 2, 8, 32, 64, 5, 13};
    const DWORD filters[] = {D3DTEXF_POINT, D3DTEXF_LINEAR};
    const DWORD modes[] = {D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP, D3DTADDRESS_BORDER};
    Scene s;
    s.textureWidth = sizes[pick(7)];
    s.textureHeight = sizes[pick(7)];
    s.filter = filters[pick(2)];
    s.addressU = modes[pick(3)];
    s.addressV = modes[pick(3)];
    // Half the scenes get a zero border colour, the rest a random 32-bit one.
    s.border = pick(2) ? 0u : (uint32_t)rng();
    s.blend = pick(3);
    s.depth = pick(2) != 0;
    // Seven scenes in eight bind the texture; the rest draw untextured quads.
    s.bound = pick(8) != 0;
    int count = 1 + pick(6);
    for (int q = 0; q < count; ++q) {
        // A rectangle of the sprite manager: size, scale, rotation about a centre, position.
        double w = uni(1, 48), h = uni(1, 48), scale = pick(4) ? uni(0.3, 3.0) : 1.0;
        // Three times in four a free angle, otherwise a multiple of a right angle (0, 1, 2 or 3
        // quarter turns).
        double angle = pick(4) ? uni(0, 6.2831853) : pick(4) * 1.5707963;
        double cx = uni(-10, 74), cy = uni(-10, 74);
        double c = std::cos(angle), sn = std::sin(angle);
        // Start coordinates may be negative and spans reach 1.5, so sampling runs outside the
        // texture and exercises every address mode.
        double u0 = uni(-0.5, 1.0), v0 = uni(-0.5, 1.0), du = uni(0.05, 1.5), dv = uni(0.05, 1.5);
        if (pick(3) == 0) {  // whole-texel coordinates, the sprite manager's usual case
            // Snaps the start to a texel edge, e.g. width 8 and u0 0.37 give floor(2.96) / 8 =
            // 0.25.
            u0 = std::floor(u0 * s.textureWidth) / s.textureWidth;
            v0 = std::floor(v0 * s.textureHeight) / s.textureHeight;
        }
        if (pick(4) == 0) {  // one texel per pixel, texel centres on pixel centres, unrotated
            w = 1 + pick(40);
            h = 1 + pick(40);
            scale = 1.0;
            angle = 0.0;
            c = 1.0;
            sn = 0.0;
            // pick(70) - 4 puts the left edge at -4 to 65, so some quads hang off the 64-pixel
            // target; adding w / 2 keeps that edge on a whole pixel.
            cx = pick(70) - 4 + w / 2;
            cy = pick(70) - 4 + h / 2;
            // A whole-texel start from -1/2 to under 3/2 of the texture, e.g. width 8 gives (0..15
            // - 4) / 8, that is -0.5 to 1.375.
            u0 = (double)(pick(2 * s.textureWidth) - s.textureWidth / 2) / s.textureWidth;
            v0 = (double)(pick(2 * s.textureHeight) - s.textureHeight / 2) / s.textureHeight;
            // du = w / width makes each pixel step exactly one texel.
            du = w / s.textureWidth;
            dv = h / s.textureHeight;
        }
        // Can override the one-texel case drawn just before; du from 1 to 4 over 20 to 64 pixels
        // squeezes several texels into each pixel.
        if (pick(5) == 0) {  // unrotated, wide and shrunk: many texels per pixel along long rows
            w = uni(20, 64);
            h = uni(2, 20);
            scale = 1.0;
            angle = 0.0;
            c = 1.0;
            sn = 0.0;
            du = uni(1.0, 4.0);
        }
        const double lx[4] = {-w / 2, w / 2, w / 2, -w / 2}, ly[4] = {-h / 2, -h / 2, h / 2, h / 2};
        if (pick(4) == 0) {  // mirrored: u runs right to left
            // Moves the start to the far edge and negates the span, so the same texels are covered
            // in reverse.
            u0 += du;
            du = -du;
        }
        const double tu[4] = {u0, u0 + du, u0 + du, u0}, tv[4] = {v0, v0, v0 + dv, v0 + dv};
        bool oneColor = pick(2) != 0;
        D3DCOLOR base = (uint32_t)rng();
        // Half the quads sit at depth 0, the others at a random depth that may fall behind the
        // cleared 0.75.
        float z = pick(2) ? 0.0f : (float)uni(0, 1);
        Scene::Quad quad;
        // The fan appears twice, so half the quads are fans and a quarter each strips and lists.
        const D3DPRIMITIVETYPE types[] = {D3DPT_TRIANGLEFAN, D3DPT_TRIANGLEFAN, D3DPT_TRIANGLESTRIP, D3DPT_TRIANGLELIST};
        quad.type = types[pick(4)];
        for (int k = 0; k < 4; ++k) {
            double x = lx[k] * scale, y = ly[k] * scale;
            // Rotates each corner about the centre, moves it to (cx, cy) and shifts it half a
            // pixel up and left, the same offset the background quad uses.
            quad.v[k] = SpriteVertex{(float)(cx + x * c - y * sn - 0.5), (float)(cy + x * sn + y * c - 0.5), z, 1.0f,
                                     oneColor ? base : (D3DCOLOR)rng(), 0, (float)tu[k], (float)tv[k]};
        }
        s.quads.push_back(quad);
    }
    return s;
}

class PathsTest : public DeviceTest {
protected:
    // Draws the scene over a varied background; returns colour and depth.
    void Render(const Scene& s, IDirect3DTexture9* texture, bool spritePath, std::vector<uint32_t>* color,
                std::vector<uint32_t>* depth) {
        // The background is always drawn with the sprite path off, so both runs start from the
        // same pixels.
        testing_api::SetSpritePathEnabled(false);
        // Depth is cleared to 0.75 so that, with depth testing on, some quads fail it.
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 0.75f, 0);
        ASSERT_EQ(D3D_OK, m_Device->BeginScene());
        m_Device->SetTexture(0, nullptr);
        m_Device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        m_Device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        // Different corner colours give a shaded destination, so blending is checked against
        // varied colours.
        SpriteVertex bg[4] = {{-0.5f, -0.5f, 0, 1, 0xFF20C040, 0, 0, 0}, {63.5f, -0.5f, 0, 1, 0xFFF01080, 0, 0, 0},
                              {63.5f, 63.5f, 0, 1, 0xFF8080FF, 0, 0, 0}, {-0.5f, 63.5f, 0, 1, 0xFF000000, 0, 0, 0}};
        m_Device->SetFVF(kSpriteFvf);
        m_Device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, bg, sizeof bg[0]);

        testing_api::SetSpritePathEnabled(spritePath);
        m_Device->SetTexture(0, s.bound ? texture : nullptr);
        m_Device->SetSamplerState(0, D3DSAMP_MINFILTER, s.filter);
        m_Device->SetSamplerState(0, D3DSAMP_MAGFILTER, s.filter);
        m_Device->SetSamplerState(0, D3DSAMP_ADDRESSU, s.addressU);
        m_Device->SetSamplerState(0, D3DSAMP_ADDRESSV, s.addressV);
        m_Device->SetSamplerState(0, D3DSAMP_BORDERCOLOR, s.border);
        m_Device->SetRenderState(D3DRS_ZENABLE, s.depth ? D3DZB_TRUE : D3DZB_FALSE);
        // Source factor is always SRCALPHA; blend 2 adds onto the destination instead of mixing.
        m_Device->SetRenderState(D3DRS_ALPHABLENDENABLE, s.blend != 0);
        m_Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        m_Device->SetRenderState(D3DRS_DESTBLEND, s.blend == 2 ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);
        // Texture alpha is modulated by the vertex alpha, and the vertex colour is the second
        // colour argument.
        m_Device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        m_Device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        for (const Scene::Quad& q : s.quads) {
            const SpriteVertex& a = q.v[0];
            const SpriteVertex& b = q.v[1];
            const SpriteVertex& c = q.v[2];
            const SpriteVertex& d = q.v[3];
            // The strip order a, b, d, c gives triangles abd and bdc, and the list abc and acd;
            // both cover the same quad as the fan.
            SpriteVertex strip[4] = {a, b, d, c};
            SpriteVertex list[6] = {a, b, c, a, c, d};
            const SpriteVertex* data = q.type == D3DPT_TRIANGLEFAN ? q.v : q.type == D3DPT_TRIANGLESTRIP ? strip : list;
            m_Device->DrawPrimitiveUP(q.type, 2, data, sizeof(SpriteVertex));
        }
        m_Device->EndScene();
        *color = Pixels();
        // Reads the depth buffer back so depth writes are compared as well as colour.
        ASSERT_TRUE(testing_api::ReadDepthStencil(m_Device, depth, nullptr, nullptr));
    }
};

TEST_F(PathsTest, SpritePathGivesTheGeneralPathsPixels) {
    std::mt19937 rng(20261212);
    int differing = 0, drawnPixels = 0, sprites = 0;
    for (int scene = 0; scene < 400; ++scene) {
        Scene s = RandomScene(rng);
        // Texture contents depend only on the scene index, not on how many values RandomScene
        // drew.
        std::mt19937 texRng(scene);
        IDirect3DTexture9* texture = MakeTexture(s.textureWidth, s.textureHeight, [&](UINT, UINT) {
            uint32_t t = texRng();
            // Plenty of fully transparent and fully opaque texels, as pictures have.
            switch (texRng() % 4) {
                // Case 0 clears alpha, case 1 sets it full, and the other two keep the random
                // alpha.
                case 0: return t & 0x00FFFFFFu;
                case 1: return t | 0xFF000000u;
                default: return t;
            }
        });
        std::vector<uint32_t> general, generalDepth;
        int before = testing_api::GetSpritePathCount();
        Render(s, texture, false, &general, &generalDepth);
        // With the sprite path off, its draw counter must not move.
        ASSERT_EQ(before, testing_api::GetSpritePathCount());
        // Wrapping needs power-of-two sizes on the sprite path; the rest of these states it takes.
        auto pow2 = [](int n) { return (n & (n - 1)) == 0; };
        // Without a bound texture, address modes do not matter and every quad is expected on the
        // sprite path.
        bool eligible = !s.bound || ((s.addressU != D3DTADDRESS_WRAP || pow2(s.textureWidth)) &&
                                     (s.addressV != D3DTADDRESS_WRAP || pow2(s.textureHeight)));
        sprites += eligible ? (int)s.quads.size() : 0;
        // The sprite path's loops of every vector width the processor has.
        for (int bits : {512, 256, 0}) {
            // Each pass repeats the sprite-path render under a different vector limit, and each
            // must match the general path.
            testing_api::LimitSpanVectors(bits);
            std::vector<uint32_t> fast, fastDepth;
            before = testing_api::GetSpritePathCount();
            Render(s, texture, true, &fast, &fastDepth);
            ASSERT_EQ(before + (eligible ? (int)s.quads.size() : 0), testing_api::GetSpritePathCount())
                << "scene " << scene << ": the sprite path should have drawn " << (eligible ? "every quad" : "nothing");
            // Pixel index i is x = i % 64, y = i / 64 on the 64-pixel-wide target.
            for (size_t i = 0; i < general.size(); ++i) {
                if (general[i] != fast[i] || generalDepth[i] != fastDepth[i]) {
                    // Every difference is counted, but only the first five are reported, to keep
                    // the output readable.
                    if (++differing <= 5)
                        ADD_FAILURE() << "scene " << scene << ", " << bits << "-bit loops (texture " << s.textureWidth
                                      << "x" << s.textureHeight << " bound " << s.bound << " filter " << s.filter
                                      << " address " << s.addressU << "/" << s.addressV << " blend " << s.blend
                                      << " depth " << s.depth << ") pixel " << i % 64 << "," << i / 64 << ": general "
                                      << std::hex << general[i] << " sprite path " << fast[i] << " depth "
                                      << generalDepth[i] << " / " << fastDepth[i];
                }
            }
        }
        // Restores the 512-bit limit before the next scene.
        testing_api::LimitSpanVectors(512);
        // Count what the scene changed, to be sure the comparison covers real drawing.
        Scene empty = s;
        empty.quads.clear();
        std::vector<uint32_t> background, backgroundDepth;
        Render(empty, texture, false, &background, &backgroundDepth);
        for (size_t i = 0; i < general.size(); ++i) drawnPixels += general[i] != background[i];
        texture->Release();
    }
    EXPECT_EQ(0, differing);
    // These floors make sure the scenes really drew pixels and really used the sprite path, so a
    // pass is not empty.
    EXPECT_GT(drawnPixels, 100000);
    EXPECT_GT(sprites, 800);
}

}  // namespace
