// Texture stages: every operation and argument against the documented formulas, two
// stages (a light map over a base texture) on triangles, points, point sprites, lines and
// the non-solid fill modes, TEMP and CONSTANT, and the caps that say so.
#include <d3d9.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "device_fixture.h"

namespace {

// XYZRHW | DIFFUSE | SPECULAR | TEX2: two coordinate sets.
struct TwoSetVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse, specular;
    float u0, v0, u1, v1;
};
constexpr DWORD kTwoSetFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2;

struct Rgba {
    double r, g, b, a;  // 0..1
};

Rgba Unpack(D3DCOLOR c) {
    return Rgba{((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, (c >> 24) / 255.0};
}

double Sat(double v) { return std::clamp(v, 0.0, 1.0); }

// The documented result of one operation on one channel (x0, x1, x2 the arguments' channel,
// alpha1 arg1's alpha, blend the alpha a BLEND* operation weighs by).
double Formula(DWORD op, double x0, double x1, double x2, double alpha1, double blend) {
    switch (op) {
        case D3DTOP_SELECTARG1: return x1;
        case D3DTOP_SELECTARG2: return x2;
        case D3DTOP_MODULATE: return x1 * x2;
        case D3DTOP_MODULATE2X: return Sat(2 * x1 * x2);
        case D3DTOP_MODULATE4X: return Sat(4 * x1 * x2);
        case D3DTOP_ADD: return Sat(x1 + x2);
        case D3DTOP_ADDSIGNED: return Sat(x1 + x2 - 0.5);
        case D3DTOP_ADDSIGNED2X: return Sat(2 * (x1 + x2 - 0.5));
        case D3DTOP_SUBTRACT: return Sat(x1 - x2);
        case D3DTOP_ADDSMOOTH: return Sat(x1 + x2 - x1 * x2);
        case D3DTOP_BLENDDIFFUSEALPHA:
        case D3DTOP_BLENDTEXTUREALPHA:
        case D3DTOP_BLENDFACTORALPHA:
        case D3DTOP_BLENDCURRENTALPHA: return x1 * blend + x2 * (1 - blend);
        case D3DTOP_BLENDTEXTUREALPHAPM: return Sat(x1 + x2 * (1 - blend));
        case D3DTOP_MODULATEALPHA_ADDCOLOR: return Sat(x1 + alpha1 * x2);
        case D3DTOP_MODULATECOLOR_ADDALPHA: return Sat(x1 * x2 + alpha1);
        case D3DTOP_MODULATEINVALPHA_ADDCOLOR: return Sat((1 - alpha1) * x2 + x1);
        case D3DTOP_MODULATEINVCOLOR_ADDALPHA: return Sat((1 - x1) * x2 + alpha1);
        case D3DTOP_MULTIPLYADD: return Sat(x0 + x1 * x2);
        case D3DTOP_LERP: return Sat(x0 * x1 + (1 - x0) * x2);
        default: return -1;
    }
}

class StagesTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        MakeDevice(16, 16);
    }

    // A quad over the whole target with one colour per vertex attribute; set 0 and set 1
    // span the texture once.
    void DrawFull(D3DCOLOR diffuse, D3DCOLOR specular) {
        float w = (float)m_Width, h = (float)m_Height;
        TwoSetVertex quad[4] = {{0, 0, 0.5f, 1, diffuse, specular, 0, 0, 0, 0},
                                {w, 0, 0.5f, 1, diffuse, specular, 1, 0, 1, 0},
                                {w, h, 0.5f, 1, diffuse, specular, 1, 1, 1, 1},
                                {0, h, 0.5f, 1, diffuse, specular, 0, 1, 0, 1}};
        ASSERT_EQ(D3D_OK, m_Device->SetFVF(kTwoSetFvf));
        ASSERT_EQ(D3D_OK, m_Device->BeginScene());
        ASSERT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(TwoSetVertex)));
        ASSERT_EQ(D3D_OK, m_Device->EndScene());
    }

    void Stage(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
        ASSERT_EQ(D3D_OK, m_Device->SetTextureStageState(stage, type, value));
    }
};

void ExpectNear(D3DCOLOR expected, D3DCOLOR actual, int tolerance, const std::string& what) {
    for (int shift = 0; shift < 32; shift += 8) {
        int e = (int)((expected >> shift) & 0xFF), a = (int)((actual >> shift) & 0xFF);
        EXPECT_LE(std::abs(e - a), tolerance) << what << ": expected " << std::hex << expected << ", got " << actual;
    }
}

D3DCOLOR Pack(double r, double g, double b, double a) {
    auto byte = [](double v) { return (DWORD)std::lround(Sat(v) * 255.0); };
    return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

TEST_F(StagesTest, EveryOperationFollowsItsFormula) {
    // One set-up: the registers hold distinct colours; each case names an operation and
    // its arguments, and the result (alpha included: the target keeps it) must be the
    // documented one, through the plain path and through the stage path (fog on, with a
    // factor of 1 from the specular alpha, leaves colours alone but takes that path).
    MakeDevice(16, 16, D3DFMT_A8R8G8B8);
    const D3DCOLOR texel = 0xC0A06020, diffuse = 0x80406080, specular = 0xFF302010, factor = 0x40C08040,
                   constant = 0xA0204060;
    IDirect3DTexture9* texture = MakeTexture(1, 1, [&](UINT, UINT) { return texel; });
    ASSERT_EQ(D3D_OK, m_Device->SetTexture(0, texture));
    ASSERT_EQ(D3D_OK, m_Device->SetRenderState(D3DRS_TEXTUREFACTOR, factor));
    Stage(0, D3DTSS_CONSTANT, constant);

    struct Case {
        DWORD op, arg0, arg1, arg2;
    };
    const Case cases[] = {
        {D3DTOP_SELECTARG1, 0, D3DTA_TEXTURE, 0},
        {D3DTOP_SELECTARG2, 0, 0, D3DTA_DIFFUSE},
        {D3DTOP_MODULATE, 0, D3DTA_TEXTURE, D3DTA_DIFFUSE},
        {D3DTOP_MODULATE2X, 0, D3DTA_TEXTURE, D3DTA_DIFFUSE},
        {D3DTOP_MODULATE4X, 0, D3DTA_TEXTURE, D3DTA_TFACTOR},
        {D3DTOP_ADD, 0, D3DTA_TEXTURE, D3DTA_DIFFUSE},
        {D3DTOP_ADDSIGNED, 0, D3DTA_TEXTURE, D3DTA_DIFFUSE},
        {D3DTOP_ADDSIGNED2X, 0, D3DTA_TEXTURE, D3DTA_DIFFUSE},
        {D3DTOP_SUBTRACT, 0, D3DTA_TEXTURE, D3DTA_DIFFUSE},
        {D3DTOP_ADDSMOOTH, 0, D3DTA_TEXTURE, D3DTA_DIFFUSE},
        {D3DTOP_BLENDDIFFUSEALPHA, 0, D3DTA_TEXTURE, D3DTA_TFACTOR},
        {D3DTOP_BLENDTEXTUREALPHA, 0, D3DTA_TFACTOR, D3DTA_DIFFUSE},
        {D3DTOP_BLENDFACTORALPHA, 0, D3DTA_TEXTURE, D3DTA_DIFFUSE},
        {D3DTOP_BLENDCURRENTALPHA, 0, D3DTA_TEXTURE, D3DTA_TFACTOR},
        {D3DTOP_BLENDTEXTUREALPHAPM, 0, D3DTA_TFACTOR, D3DTA_DIFFUSE},
        {D3DTOP_MODULATEALPHA_ADDCOLOR, 0, D3DTA_DIFFUSE, D3DTA_TEXTURE},
        {D3DTOP_MODULATECOLOR_ADDALPHA, 0, D3DTA_DIFFUSE, D3DTA_TEXTURE},
        {D3DTOP_MODULATEINVALPHA_ADDCOLOR, 0, D3DTA_DIFFUSE, D3DTA_TEXTURE},
        {D3DTOP_MODULATEINVCOLOR_ADDALPHA, 0, D3DTA_DIFFUSE, D3DTA_TEXTURE},
        {D3DTOP_MULTIPLYADD, D3DTA_TFACTOR, D3DTA_TEXTURE, D3DTA_DIFFUSE},
        {D3DTOP_LERP, D3DTA_TFACTOR, D3DTA_TEXTURE, D3DTA_DIFFUSE},
        {D3DTOP_LERP, D3DTA_CONSTANT, D3DTA_TEXTURE, D3DTA_SPECULAR},
        // Modifiers: the complement and the alpha replicated into the colour channels.
        {D3DTOP_SELECTARG1, 0, D3DTA_TEXTURE | D3DTA_COMPLEMENT, 0},
        {D3DTOP_SELECTARG1, 0, D3DTA_DIFFUSE | D3DTA_ALPHAREPLICATE, 0},
        {D3DTOP_MODULATE, 0, D3DTA_TFACTOR | D3DTA_ALPHAREPLICATE | D3DTA_COMPLEMENT, D3DTA_TEXTURE},
        {D3DTOP_SELECTARG1, 0, D3DTA_CONSTANT, 0},
        {D3DTOP_SELECTARG1, 0, D3DTA_SPECULAR, 0},
    };
    auto reg = [&](DWORD arg) {
        D3DCOLOR c;
        switch (arg & D3DTA_SELECTMASK) {
            case D3DTA_TEXTURE: c = texel; break;
            case D3DTA_TFACTOR: c = factor; break;
            case D3DTA_SPECULAR: c = specular; break;
            case D3DTA_CONSTANT: c = constant; break;
            default: c = diffuse; break;
        }
        if (arg & D3DTA_COMPLEMENT) c = ~c;
        if (arg & D3DTA_ALPHAREPLICATE) c = (c >> 24) * 0x01010101u;
        return Unpack(c);
    };
    for (bool staged : {false, true}) {
        ASSERT_EQ(D3D_OK, m_Device->SetRenderState(D3DRS_FOGENABLE, staged));
        for (const Case& c : cases) {
            // The same operation for colour and alpha.
            Stage(0, D3DTSS_COLOROP, c.op);
            Stage(0, D3DTSS_COLORARG0, c.arg0);
            Stage(0, D3DTSS_COLORARG1, c.arg1);
            Stage(0, D3DTSS_COLORARG2, c.arg2);
            Stage(0, D3DTSS_ALPHAOP, c.op);
            Stage(0, D3DTSS_ALPHAARG0, c.arg0);
            Stage(0, D3DTSS_ALPHAARG1, c.arg1);
            Stage(0, D3DTSS_ALPHAARG2, c.arg2);
            ASSERT_EQ(D3D_OK, m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0));
            DrawFull(diffuse, specular);
            Rgba a0 = reg(c.arg0), a1 = reg(c.arg1), a2 = reg(c.arg2);
            double blend = 0;
            switch (c.op) {
                case D3DTOP_BLENDDIFFUSEALPHA:
                case D3DTOP_BLENDCURRENTALPHA: blend = Unpack(diffuse).a; break;
                case D3DTOP_BLENDTEXTUREALPHA:
                case D3DTOP_BLENDTEXTUREALPHAPM: blend = Unpack(texel).a; break;
                case D3DTOP_BLENDFACTORALPHA: blend = Unpack(factor).a; break;
            }
            D3DCOLOR expected = Pack(Formula(c.op, a0.r, a1.r, a2.r, a1.a, blend),
                                     Formula(c.op, a0.g, a1.g, a2.g, a1.a, blend),
                                     Formula(c.op, a0.b, a1.b, a2.b, a1.a, blend),
                                     Formula(c.op, a0.a, a1.a, a2.a, a1.a, blend));
            char what[96];
            std::snprintf(what, sizeof what, "op %lu args %lx %lx %lx, stage path %d", (unsigned long)c.op,
                          (unsigned long)c.arg0, (unsigned long)c.arg1, (unsigned long)c.arg2, (int)staged);
            ExpectNear(expected, Pixel(8, 8), 2, what);
        }
    }
    texture->Release();
}

TEST_F(StagesTest, DotProduct3GoesToEveryChannel) {
    MakeDevice(16, 16, D3DFMT_A8R8G8B8);
    // A normal map texel (0.5, 0.5, 1) against a light vector (0.5, 1, 0.75) in the factor.
    IDirect3DTexture9* normal = MakeTexture(1, 1, [](UINT, UINT) { return 0xFF8080FFu; });
    ASSERT_EQ(D3D_OK, m_Device->SetTexture(0, normal));
    const D3DCOLOR light = 0x0080FFC0;
    ASSERT_EQ(D3D_OK, m_Device->SetRenderState(D3DRS_TEXTUREFACTOR, light));
    Stage(0, D3DTSS_COLOROP, D3DTOP_DOTPRODUCT3);
    Stage(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    Stage(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    DrawFull(0xFFFFFFFF, 0);
    Rgba n = Unpack(0xFF8080FF), l = Unpack(light);
    double dot = Sat(4 * ((n.r - 0.5) * (l.r - 0.5) + (n.g - 0.5) * (l.g - 0.5) + (n.b - 0.5) * (l.b - 0.5)));
    ExpectNear(Pack(dot, dot, dot, dot), Pixel(5, 5), 2, "dot3");
    normal->Release();
}

TEST_F(StagesTest, LightMapTimesBaseTextureOverTwoStages) {
    // Stage 0: the base texture (set 0, a 2x2 checker); stage 1: the light map (set 1, left
    // half bright, right half dark) times what stage 0 gave.
    const D3DCOLOR base[2] = {0xFFC08040, 0xFF4080C0};
    IDirect3DTexture9* baseTexture = MakeTexture(2, 2, [&](UINT x, UINT y) { return base[(x + y) % 2]; });
    IDirect3DTexture9* lightMap = MakeTexture(2, 1, [](UINT x, UINT) { return x == 0 ? 0xFFFFFFFFu : 0xFF404040u; });
    ASSERT_EQ(D3D_OK, m_Device->SetTexture(0, baseTexture));
    ASSERT_EQ(D3D_OK, m_Device->SetTexture(1, lightMap));
    Stage(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    Stage(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    Stage(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    Stage(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    Stage(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    Stage(1, D3DTSS_TEXCOORDINDEX, 1);
    DrawFull(0xFFFFFFFF, 0);
    auto modulate = [](D3DCOLOR a, D3DCOLOR b) {
        Rgba x = Unpack(a), y = Unpack(b);
        return Pack(x.r * y.r, x.g * y.g, x.b * y.b, 1.0);
    };
    struct Probe {
        int x, y;
        D3DCOLOR expected;
    };
    const Probe probes[] = {
        {3, 3, modulate(base[0], 0xFFFFFFFF)},    // base (0,0), bright
        {11, 3, modulate(base[1], 0xFF404040)},   // base (1,0), dark
        {3, 12, modulate(base[1], 0xFFFFFFFF)},   // base (0,1), bright
        {12, 12, modulate(base[0], 0xFF404040)},  // base (1,1), dark
    };
    for (const Probe& p : probes) ExpectNear(p.expected, Pixel(p.x, p.y), 1, "probe " + std::to_string(p.x));

    // Stage 1 disabled again: the light map no longer reaches the pixels.
    Stage(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    DrawFull(0xFFFFFFFF, 0);
    ExpectNear(base[0] | 0xFF000000u, Pixel(12, 12), 1, "one stage");
    baseTexture->Release();
    lightMap->Release();
}

// Two stages on what the device draws from vertices of its own making: each stage reads its
// own coordinate set along a line (in perspective when the ends differ in depth) and at a
// plain point; a point sprite's corners give every stage 0..1 across the square.
TEST_F(StagesTest, TwoStagesOnPointsSpritesLinesAndNonSolidFills) {
    // 4 x 4 textures, point sampled; texel (i, j) of each is told apart by its channels.
    auto base = [](int i, int j) { return 0xFF000000u | (0x30u + 0x40u * i) << 16 | (0x30u + 0x40u * j) << 8 | 0xE0u; };
    auto light = [](int i, int j) {
        return 0xFF000000u | (0xFFu - 0x38u * i) << 16 | (0xFFu - 0x38u * j) << 8 | (0x80u + 0x10u * i + 0x08u * j);
    };
    IDirect3DTexture9* baseTexture = MakeTexture(4, 4, [&](UINT x, UINT y) { return base((int)x, (int)y); });
    IDirect3DTexture9* lightMap = MakeTexture(4, 4, [&](UINT x, UINT y) { return light((int)x, (int)y); });
    ASSERT_EQ(D3D_OK, m_Device->SetTexture(0, baseTexture));
    ASSERT_EQ(D3D_OK, m_Device->SetTexture(1, lightMap));
    for (DWORD s = 0; s < 2; ++s) {
        m_Device->SetSamplerState(s, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        m_Device->SetSamplerState(s, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    }
    Stage(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    Stage(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    Stage(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    Stage(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    Stage(1, D3DTSS_TEXCOORDINDEX, 1);
    const float size = 4.0f;
    DWORD sizeBits;
    std::memcpy(&sizeBits, &size, 4);
    m_Device->SetRenderState(D3DRS_POINTSIZE, sizeBits);

    auto at = [](float x, float y, float u0, float v0, float u1, float v1, float rhw = 1.0f) {
        return TwoSetVertex{x, y, 0.5f, rhw, 0xFFFFFFFF, 0, u0, v0, u1, v1};
    };
    // The point's square covers pixels 6..9; its vertex names texel (2, 1) in set 0 and
    // (0, 3) in set 1. The line runs along row 8 from x = 0 to 16, set 0's u from 0 to 1
    // and set 1's from 1 to 0 (v names row 2 in both).
    const TwoSetVertex point = at(8, 8, 0.6f, 0.3f, 0.1f, 0.9f);
    const TwoSetVertex lineStart = at(0, 8, 0, 0.6f, 1, 0.6f), lineEnd = at(16, 8, 1, 0.6f, 0, 0.6f);
    struct Probe {
        int x, y;
        int i0, j0, i1, j1;  // the texels of set 0 and set 1
    };
    struct Case {
        const char* name;
        D3DPRIMITIVETYPE type;
        DWORD fill;
        BOOL sprite;
        std::vector<TwoSetVertex> vertices;
        std::vector<Probe> probes;
    };
    const std::vector<Probe> spriteProbes = {{6, 6, 0, 0, 0, 0}, {9, 6, 3, 0, 3, 0}, {7, 9, 1, 3, 1, 3}, {8, 8, 2, 2, 2, 2}};
    // Pixel x samples u0 = x / 16 and u1 = 1 - x / 16.
    const std::vector<Probe> lineProbes = {{1, 8, 0, 2, 3, 2}, {5, 8, 1, 2, 2, 2}, {9, 8, 2, 2, 1, 2}, {13, 8, 3, 2, 0, 2}};
    const Case cases[] = {
        {"point sprite", D3DPT_POINTLIST, D3DFILL_SOLID, TRUE, {point}, spriteProbes},
        {"plain point", D3DPT_POINTLIST, D3DFILL_SOLID, FALSE, {point}, {{6, 6, 2, 1, 0, 3}, {9, 9, 2, 1, 0, 3}}},
        {"line", D3DPT_LINELIST, D3DFILL_SOLID, FALSE, {lineStart, lineEnd}, lineProbes},
        // 1/w from 1 to 0.25: at screen fraction s the coordinates are at
        // t = s / 4 / ((1 - s) + s / 4); x = 8, 12, 14, 15 give t = 0.2, 0.43, 0.64, 0.79.
        {"line in perspective", D3DPT_LINELIST, D3DFILL_SOLID, FALSE, {lineStart, at(16, 8, 1, 0.6f, 0, 0.6f, 0.25f)},
         {{8, 8, 0, 2, 3, 2}, {12, 8, 1, 2, 2, 2}, {14, 8, 2, 2, 1, 2}, {15, 8, 3, 2, 0, 2}}},
        {"wireframe triangle (its top edge)", D3DPT_TRIANGLELIST, D3DFILL_WIREFRAME, FALSE,
         {lineStart, lineEnd, at(0, 16, 0, 0, 0, 0)}, lineProbes},
        {"point-filled triangle of sprites", D3DPT_TRIANGLELIST, D3DFILL_POINT, TRUE,
         {point, at(14, 8, 0, 0, 0, 0), at(8, 14, 0, 0, 0, 0)}, spriteProbes},
    };
    auto modulate = [](D3DCOLOR a, D3DCOLOR b) {
        Rgba x = Unpack(a), y = Unpack(b);
        return Pack(x.r * y.r, x.g * y.g, x.b * y.b, 1.0);
    };
    ASSERT_EQ(D3D_OK, m_Device->SetFVF(kTwoSetFvf));
    for (const Case& c : cases) {
        for (bool twoStages : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (twoStages ? ", two stages" : ", one stage"));
            Stage(1, D3DTSS_COLOROP, twoStages ? D3DTOP_MODULATE : D3DTOP_DISABLE);
            m_Device->SetRenderState(D3DRS_POINTSPRITEENABLE, c.sprite);
            m_Device->SetRenderState(D3DRS_FILLMODE, c.fill);
            ASSERT_EQ(D3D_OK, m_Device->BeginScene());
            ASSERT_EQ(D3D_OK, m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0));
            const UINT primitives = c.type == D3DPT_POINTLIST ? (UINT)c.vertices.size()
                                    : c.type == D3DPT_LINELIST ? (UINT)c.vertices.size() / 2
                                                               : (UINT)c.vertices.size() / 3;
            ASSERT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(c.type, primitives, c.vertices.data(), sizeof(TwoSetVertex)));
            ASSERT_EQ(D3D_OK, m_Device->EndScene());
            for (const Probe& p : c.probes) {
                const D3DCOLOR expected = twoStages ? modulate(base(p.i0, p.j0), light(p.i1, p.j1)) : base(p.i0, p.j0);
                ExpectNear(expected, Pixel(p.x, p.y) | 0xFF000000u, 1,
                           "pixel " + std::to_string(p.x) + "," + std::to_string(p.y));
            }
        }
    }
    m_Device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    m_Device->SetTexture(0, nullptr);
    m_Device->SetTexture(1, nullptr);
    baseTexture->Release();
    lightMap->Release();
}

TEST_F(StagesTest, TempRegisterAndConstantCarryValuesBetweenStages) {
    // Stage 0 writes the texture to TEMP (CURRENT stays the diffuse colour); stage 1 adds
    // its constant to CURRENT; stage 2 modulates TEMP with CURRENT.
    IDirect3DTexture9* texture = MakeTexture(1, 1, [](UINT, UINT) { return 0xFF808080u; });
    ASSERT_EQ(D3D_OK, m_Device->SetTexture(0, texture));
    Stage(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    Stage(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    Stage(0, D3DTSS_RESULTARG, D3DTA_TEMP);
    Stage(1, D3DTSS_COLOROP, D3DTOP_ADD);
    Stage(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
    Stage(1, D3DTSS_COLORARG2, D3DTA_CONSTANT);
    Stage(1, D3DTSS_CONSTANT, 0x00200040);
    Stage(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    Stage(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
    Stage(2, D3DTSS_COLOROP, D3DTOP_MODULATE);
    Stage(2, D3DTSS_COLORARG1, D3DTA_TEMP);
    Stage(2, D3DTSS_COLORARG2, D3DTA_CURRENT);
    Stage(2, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    Stage(2, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
    DrawFull(0xFF402010, 0);
    // (diffuse + constant) x 0.5 per channel: r (0x40 + 0x20) / 2, g 0x20 / 2, b (0x10 + 0x40) / 2.
    ExpectNear(0xFF301028, Pixel(8, 8), 1, "temp and constant");
    texture->Release();
}

TEST_F(StagesTest, CapsSayEightStagesAndTheOperationsDrawn) {
    D3DCAPS9 caps{};
    ASSERT_EQ(D3D_OK, m_Device->GetDeviceCaps(&caps));
    EXPECT_EQ(8u, caps.MaxTextureBlendStages);
    EXPECT_EQ(8u, caps.MaxSimultaneousTextures);
    const DWORD drawn[] = {D3DTEXOPCAPS_BLENDTEXTUREALPHAPM, D3DTEXOPCAPS_MODULATEALPHA_ADDCOLOR,
                           D3DTEXOPCAPS_MODULATEINVCOLOR_ADDALPHA, D3DTEXOPCAPS_DOTPRODUCT3,
                           D3DTEXOPCAPS_MULTIPLYADD, D3DTEXOPCAPS_LERP, D3DTEXOPCAPS_MODULATE};
    for (DWORD bit : drawn) EXPECT_NE(0u, caps.TextureOpCaps & bit) << std::hex << bit;
    EXPECT_EQ(0u, caps.TextureOpCaps & (D3DTEXOPCAPS_BUMPENVMAP | D3DTEXOPCAPS_PREMODULATE));
    EXPECT_NE(0u, caps.TextureFilterCaps & D3DPTFILTERCAPS_MIPFLINEAR);
    EXPECT_NE(0u, caps.TextureAddressCaps & D3DPTADDRESSCAPS_MIRRORONCE);
    EXPECT_NE(0u, caps.RasterCaps & D3DPRASTERCAPS_FOGTABLE);
    // Every stage takes a texture; the ninth does not exist.
    IDirect3DTexture9* texture = MakeTexture(1, 1, [](UINT, UINT) { return 0u; });
    EXPECT_EQ(D3D_OK, m_Device->SetTexture(7, texture));
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->SetTexture(8, texture));
    EXPECT_EQ(D3D_OK, m_Device->SetTexture(7, nullptr));
    texture->Release();
}

}  // namespace

namespace {

TEST_F(StagesTest, GouraudColoursWhoseVerticesShareSomeChannels) {
    // A triangle over the target's top-left half, (0,0) (16,0) (0,16), its diffuse and
    // specular colours through two stages (stage 1 passes CURRENT on) and the specular
    // add: at pixel (x, y) each channel is v0 + x/16 (v1 - v0) + y/16 (v2 - v0). Channels
    // the three vertices share must come out exactly as they are.
    struct Case {
        D3DCOLOR diffuse[3], specular[3];
    };
    const Case cases[] = {
        {{0x80102030, 0x801020F0, 0x80102070}, {0, 0, 0}},                    // blue alone varies
        {{0x10405060, 0xF0405060, 0x80405060}, {0, 0, 0}},                    // alpha alone varies
        {{0xFF10E020, 0xFFF0E020, 0xFF10E0A0}, {0x00000000, 0x00000000, 0x00000000}},  // red and blue
        {{0xFF204060, 0xFF204060, 0xFF204060}, {0x10000800, 0xE0003800, 0x70000800}},  // specular green
        {{0xFF000000, 0xFF000000, 0xFF000000}, {0x00F01000, 0x00103000, 0x00801050}},  // specular, all but blue at 0
    };
    ASSERT_EQ(D3D_OK, m_Device->SetRenderState(D3DRS_SPECULARENABLE, TRUE));
    Stage(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    Stage(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    Stage(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    Stage(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    Stage(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    Stage(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
    for (const Case& c : cases) {
        TwoSetVertex tri[3] = {{0, 0, 0.5f, 1, c.diffuse[0], c.specular[0], 0, 0, 0, 0},
                               {16, 0, 0.5f, 1, c.diffuse[1], c.specular[1], 0, 0, 0, 0},
                               {0, 16, 0.5f, 1, c.diffuse[2], c.specular[2], 0, 0, 0, 0}};
        ASSERT_EQ(D3D_OK, m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0));
        ASSERT_EQ(D3D_OK, m_Device->SetFVF(kTwoSetFvf));
        ASSERT_EQ(D3D_OK, m_Device->BeginScene());
        ASSERT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(TwoSetVertex)));
        ASSERT_EQ(D3D_OK, m_Device->EndScene());
        const std::vector<uint32_t> pixels = Pixels();
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x + y <= 14; ++x) {
                const uint32_t got = pixels[(size_t)y * 16 + x];
                for (int shift = 0; shift < 24; shift += 8) {
                    auto at = [&](const D3DCOLOR* v) {
                        double v0 = (v[0] >> shift) & 0xFF, v1 = (v[1] >> shift) & 0xFF, v2 = (v[2] >> shift) & 0xFF;
                        return v0 + x / 16.0 * (v1 - v0) + y / 16.0 * (v2 - v0);
                    };
                    const double expected = std::min(255.0, at(c.diffuse) + at(c.specular));
                    EXPECT_NEAR(expected, (double)((got >> shift) & 0xFF), 2.0)
                        << "case " << (&c - cases) << " pixel " << x << "," << y << " channel " << shift;
                }
            }
    }
}

}  // namespace

namespace {

TEST_F(StagesTest, DepthTestAndWriteOnTheStagePath) {
    // Two quads over the whole target through two stages, red at depth `first`, then green at
    // `second`: what shows follows D3DRS_ZFUNC and whether the first one wrote its depth.
    struct Case {
        DWORD func;
        BOOL write;
        float first, second;
        D3DCOLOR expected;
    };
    const D3DCOLOR red = 0xFFFF0000, green = 0xFF00FF00, clear = 0xFF000040;
    const Case cases[] = {
        {D3DCMP_LESSEQUAL, TRUE, 0.3f, 0.6f, red},     // the nearer first hides the farther
        {D3DCMP_LESSEQUAL, TRUE, 0.6f, 0.3f, green},
        {D3DCMP_LESSEQUAL, FALSE, 0.3f, 0.6f, green},  // nothing written: both pass against 1
        {D3DCMP_GREATER, TRUE, 0.3f, 0.6f, clear},     // nothing lies beyond the cleared 1
        {D3DCMP_ALWAYS, TRUE, 0.3f, 0.6f, green},
    };
    Stage(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    Stage(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    Stage(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    Stage(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
    ASSERT_EQ(D3D_OK, m_Device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE));
    ASSERT_EQ(D3D_OK, m_Device->SetFVF(kTwoSetFvf));
    auto quad = [&](float z, D3DCOLOR color) {
        const float w = (float)m_Width, h = (float)m_Height;
        TwoSetVertex v[4] = {{0, 0, z, 1, color, 0, 0, 0, 0, 0},
                             {w, 0, z, 1, color, 0, 0, 0, 0, 0},
                             {w, h, z, 1, color, 0, 0, 0, 0, 0},
                             {0, h, z, 1, color, 0, 0, 0, 0, 0}};
        ASSERT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(TwoSetVertex)));
    };
    for (const Case& c : cases) {
        ASSERT_EQ(D3D_OK, m_Device->SetRenderState(D3DRS_ZFUNC, c.func));
        ASSERT_EQ(D3D_OK, m_Device->SetRenderState(D3DRS_ZWRITEENABLE, c.write));
        ASSERT_EQ(D3D_OK, m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clear, 1.0f, 0));
        ASSERT_EQ(D3D_OK, m_Device->BeginScene());
        quad(c.first, red);
        quad(c.second, green);
        ASSERT_EQ(D3D_OK, m_Device->EndScene());
        EXPECT_EQ(c.expected, Pixel(5, 7) | 0xFF000000u) << "case " << (&c - cases);
    }
}

}  // namespace
