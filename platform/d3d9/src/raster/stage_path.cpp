// The stage path (see stage_path.h).
//
// Direct3D 9's rules, as applied below:
// - each stage combines up to three arguments with its colour and alpha operations; the
//   result goes to CURRENT (or TEMP with D3DTSS_RESULTARG); stage 0's CURRENT is the
//   diffuse colour; the first stage whose colour operation is DISABLE ends the chain;
// - a stage samples its own texture with its own sampler states; the level of detail is
//   log2 of the larger of the texel footprints of a pixel step along x and along y, plus
//   D3DSAMP_MIPMAPLODBIAS; at or below 0 the magnification filter applies, above it the
//   minification filter and the mip filter; D3DSAMP_MAXMIPLEVEL is the largest level used;
// - values are interpolated with perspective correction (linear on screen in a/w and 1/w);
// - after the stages the specular colour is added (D3DRS_SPECULARENABLE), then fog blends
//   the colour towards D3DRS_FOGCOLOR by the fog factor f: colour * f + fog * (1 - f).
#include "stage_path.h"
#include "stage_program.h"
#include "stage_texels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "device/texture.h"
#include "raster_internal.h"
#include "raster_pixel.h"
#include "raster_rows.h"

namespace d3d9impl {
namespace {

float AsFloat(DWORD bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Operations that stage 0 of the other paths combines exactly as documented.
bool FastPathOp(DWORD op) { return op >= D3DTOP_DISABLE && op <= D3DTOP_BLENDCURRENTALPHA && op != D3DTOP_BLENDTEXTUREALPHAPM; }
// Arguments that stage 0 of the other paths reads as documented (they carry no specular
// alpha, which here holds the fog factor).
bool FastPathArg(DWORD arg) {
    DWORD select = arg & D3DTA_SELECTMASK;
    return select < D3DTA_SPECULAR && (arg & ~(DWORD)(D3DTA_SELECTMASK | D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE)) == 0;
}

}  // namespace

int ActiveStages(const DWORD (*stage)[kStageStateCount]) {
    int n = 0;
    while (n < kStageCount && stage[n][D3DTSS_COLOROP] != D3DTOP_DISABLE) ++n;
    return n;
}

bool NeedsStagePath(const DWORD* render, const DWORD (*sampler)[kSamplerStateCount],
                    const DWORD (*stage)[kStageStateCount], Texture* const* textures, bool stage0Cube) {
    if (render[D3DRS_FOGENABLE] != FALSE || stage0Cube) return true;
    const DWORD* s0 = stage[0];
    if (s0[D3DTSS_COLOROP] == D3DTOP_DISABLE) return false;  // the diffuse colour alone
    if (stage[1][D3DTSS_COLOROP] != D3DTOP_DISABLE) return true;
    if (!FastPathOp(s0[D3DTSS_COLOROP]) || !FastPathOp(s0[D3DTSS_ALPHAOP])) return true;
    if (!FastPathArg(s0[D3DTSS_COLORARG1]) || !FastPathArg(s0[D3DTSS_COLORARG2]) ||
        !FastPathArg(s0[D3DTSS_ALPHAARG1]) || !FastPathArg(s0[D3DTSS_ALPHAARG2]))
        return true;
    if (s0[D3DTSS_RESULTARG] != D3DTA_CURRENT) return true;
    const DWORD set = s0[D3DTSS_TEXCOORDINDEX] & 0xFFFF;
    if (set < 8 && render[D3DRS_WRAP0 + set] != 0) return true;
    if ((s0[D3DTSS_TEXCOORDINDEX] & 0xFFFF0000u) != 0 || s0[D3DTSS_TEXTURETRANSFORMFLAGS] != D3DTTFF_DISABLE)
        return true;
    if (Texture* t = textures[0]) {
        // A chain of levels the sampler may step down: mipmapping, or a smaller largest level.
        if (t->GetLevelCount() > 1 &&
            (sampler[0][D3DSAMP_MIPFILTER] != D3DTEXF_NONE || sampler[0][D3DSAMP_MAXMIPLEVEL] != 0))
            return true;
    }
    return false;
}

namespace {

// FogFactor(), inlined into the stage path's pixels.
inline float FogFactorAt(DWORD mode, const DWORD* render, float d) {
    float f = 1.0f;
    switch (mode) {
        case D3DFOG_LINEAR: {
            float start = AsFloat(render[D3DRS_FOGSTART]), end = AsFloat(render[D3DRS_FOGEND]);
            if (end == start) f = d < end ? 1.0f : 0.0f;
            else f = (end - d) / (end - start);
            break;
        }
        case D3DFOG_EXP: f = std::exp(-d * AsFloat(render[D3DRS_FOGDENSITY])); break;
        case D3DFOG_EXP2: {
            float x = d * AsFloat(render[D3DRS_FOGDENSITY]);
            f = std::exp(-x * x);
            break;
        }
        default: return 1.0f;
    }
    if (!(f > 0.0f)) return 0.0f;  // also NaN
    return f > 1.0f ? 1.0f : f;
}

}  // namespace

float FogFactor(DWORD mode, const DWORD* render, float d) { return FogFactorAt(mode, render, d); }

namespace {

// Texel positions are kept within this many texels either side of the origin.
constexpr double kTexelLimit = 16384.0;

using LevelView = StageLevel;
using SamplerView = StageSampler;

bool IsLinear(DWORD filter) { return filter == D3DTEXF_LINEAR || filter == D3DTEXF_ANISOTROPIC; }

SamplerView MakeView(Texture* t, Texture* const* faces, const DWORD* ss) {
    SamplerView v;
    v.addressU = ss[D3DSAMP_ADDRESSU];
    v.addressV = ss[D3DSAMP_ADDRESSV];
    v.border = ss[D3DSAMP_BORDERCOLOR];
    v.minFilter = ss[D3DSAMP_MINFILTER];
    v.magFilter = ss[D3DSAMP_MAGFILTER];
    v.mipFilter = ss[D3DSAMP_MIPFILTER];
    v.minLinear = IsLinear(v.minFilter);
    v.magLinear = IsLinear(v.magFilter);
    v.lodBias = AsFloat(ss[D3DSAMP_MIPMAPLODBIAS]);
    if (!(v.lodBias == v.lodBias)) v.lodBias = 0.0f;
    if (!t && faces[0]) {
        v.cube = true;
        t = faces[0];
        for (int f = 0; f < 6; ++f)
            for (int i = 0; i < std::min<int>((int)t->GetLevelCount(), kStageMaxLevels); ++i)
                v.face[f][i] = LevelView{faces[f]->LevelTexels(i), (int)faces[f]->LevelWidth(i), (int)faces[f]->LevelHeight(i)};
        v.addressU = v.addressV = D3DTADDRESS_CLAMP;
    }
    if (!t) return v;
    v.bound = true;
    v.levels = std::min<int>((int)t->GetLevelCount(), kStageMaxLevels);
    for (int i = 0; i < v.levels; ++i)
        v.level[i] = LevelView{t->LevelTexels(i), (int)t->LevelWidth(i), (int)t->LevelHeight(i)};
    v.alphaFill = t->AlphaFill();
    auto pow2 = [](int n) { return n > 0 && (n & (n - 1)) == 0; };
    v.wrapMaskU = v.addressU == D3DTADDRESS_WRAP && pow2(v.level[0].w);
    v.wrapMaskV = v.addressV == D3DTADDRESS_WRAP && pow2(v.level[0].h);
    if (v.wrapMaskU && v.wrapMaskV) v.addressing = StageAddressing::kWrapMask;
    else if (v.addressU == D3DTADDRESS_CLAMP && v.addressV == D3DTADDRESS_CLAMP) v.addressing = StageAddressing::kClamp;
    v.maxLevel = (int)std::min<DWORD>(ss[D3DSAMP_MAXMIPLEVEL], (DWORD)(v.levels - 1));
    // Every mip filter keeps to the levels maxLevel..levels-1; with only one of them the
    // level of detail just picks between the two filters.
    const bool mipmapped = v.mipFilter == D3DTEXF_POINT || v.mipFilter == D3DTEXF_LINEAR ||
                           v.mipFilter == D3DTEXF_ANISOTROPIC;
    v.needsLod = IsLinear(v.minFilter) != IsLinear(v.magFilter) || (mipmapped && v.maxLevel < v.levels - 1);
    return v;
}

int32_t ToFixedTexel(double t) {
    if (!(t > -kTexelLimit)) t = -kTexelLimit;  // also NaN
    if (t > kTexelLimit) t = kTexelLimit;
    // std::lrint without the library call: the conversion rounds to nearest, ties to even.
    return (int32_t)_mm_cvtsd_si64(_mm_set_sd(t * 65536.0));
}

uint32_t Fetch(const SamplerView& sv, const LevelView& lv, int i, int j) {
    int si = sv.wrapMaskU ? i & (lv.w - 1) : AddressTexel(i, lv.w, sv.addressU);
    int sj = sv.wrapMaskV ? j & (lv.h - 1) : AddressTexel(j, lv.h, sv.addressV);
    if (si < 0 || sj < 0) return sv.border;
    return lv.texels[(size_t)sj * lv.w + si] | sv.alphaFill;
}

// Fetch() for the address modes a sampler has on both axes: a power-of-two WRAP (a mask),
// CLAMP, or any other.
template <StageAddressing A>
inline uint32_t FetchAs(const SamplerView& sv, const LevelView& lv, int i, int j) {
    if constexpr (A == StageAddressing::kWrapMask) {
        return lv.texels[(size_t)(j & (lv.h - 1)) * lv.w + (i & (lv.w - 1))] | sv.alphaFill;
    } else if constexpr (A == StageAddressing::kClamp) {
        i = i < 0 ? 0 : (i >= lv.w ? lv.w - 1 : i);
        j = j < 0 ? 0 : (j >= lv.h ? lv.h - 1 : j);
        return lv.texels[(size_t)j * lv.w + i] | sv.alphaFill;
    } else {
        return Fetch(sv, lv, i, j);
    }
}

template <StageAddressing A>
uint32_t SampleLevel(const SamplerView& sv, const LevelView& lv, bool linear, double u, double v) {
    int32_t tu = ToFixedTexel(u * lv.w), tv = ToFixedTexel(v * lv.h);
    if (!linear) return FetchAs<A>(sv, lv, PointTexel(tu), PointTexel(tv));
    int i = LinearTexel(tu), j = LinearTexel(tv);
    if constexpr (A == StageAddressing::kAny) {
        return BilinearPacked(FetchAs<A>(sv, lv, i, j), FetchAs<A>(sv, lv, i + 1, j), FetchAs<A>(sv, lv, i, j + 1),
                              FetchAs<A>(sv, lv, i + 1, j + 1), LinearWeight(tu), LinearWeight(tv));
    } else {
        // The two columns and two rows addressed once for the four texels.
        int i0, i1, j0, j1;
        if constexpr (A == StageAddressing::kWrapMask) {
            i0 = i & (lv.w - 1), i1 = (i + 1) & (lv.w - 1);
            j0 = j & (lv.h - 1), j1 = (j + 1) & (lv.h - 1);
        } else {
            i0 = i < 0 ? 0 : (i >= lv.w ? lv.w - 1 : i);
            i1 = i + 1 < 0 ? 0 : (i + 1 >= lv.w ? lv.w - 1 : i + 1);
            j0 = j < 0 ? 0 : (j >= lv.h ? lv.h - 1 : j);
            j1 = j + 1 < 0 ? 0 : (j + 1 >= lv.h ? lv.h - 1 : j + 1);
        }
        const uint32_t* top = lv.texels + (size_t)j0 * lv.w;
        const uint32_t* bottom = lv.texels + (size_t)j1 * lv.w;
        const uint32_t fill = sv.alphaFill;
        return BilinearPacked(top[i0] | fill, top[i1] | fill, bottom[i0] | fill, bottom[i1] | fill, LinearWeight(tu),
                              LinearWeight(tv));
    }
}

// A sample at (u, v) of a chain of levels (a 2D texture's, or a cube face's) with level of
// detail lod (log2 of the footprint in level-0 texels).
template <StageAddressing A>
uint32_t SampleMipAs(const SamplerView& sv, const LevelView* chain, double u, double v, float lod) {
    auto at = [&](int level, bool linear) { return SampleLevel<A>(sv, chain[level], linear, u, v); };
    const int base = sv.maxLevel, last = sv.levels - 1;
    lod += sv.lodBias;
    if (!(lod > 0.0f)) return at(base, sv.magLinear);  // magnified (also NaN)
    const bool linear = sv.minLinear;
    switch (sv.mipFilter) {
        case D3DTEXF_POINT: {
            int level = (int)(lod + 0.5f);  // lod > 0: the cut is the floor
            return at(std::clamp(level, base, last), linear);
        }
        case D3DTEXF_LINEAR:
        case D3DTEXF_ANISOTROPIC: {
            if (lod <= (float)base) return at(base, linear);
            if (lod >= (float)last) return at(last, linear);
            int level = (int)lod;  // lod > 0: the cut is the floor
            uint32_t f = RoundNonNegative((lod - (float)level) * 256.0f);
            uint32_t a = at(level, linear);
            if (f == 0) return a;
            return MixPacked(a, at(level + 1, linear), f);
        }
        default: return at(base, linear);
    }
}

void ChooseSampling(SamplerView* sv) {
    switch (sv->addressing) {
        case StageAddressing::kWrapMask: sv->sample = SampleMipAs<StageAddressing::kWrapMask>; break;
        case StageAddressing::kClamp: sv->sample = SampleMipAs<StageAddressing::kClamp>; break;
        default: sv->sample = SampleMipAs<StageAddressing::kAny>; break;
    }
}

uint32_t SampleMip(const SamplerView& sv, const LevelView* chain, double u, double v, float lod) {
    return sv.bound ? sv.sample(sv, chain, u, v, lod) : 0xFFFFFFFFu;
}

// ---- Stage arithmetic (8-bit channels) ------------------------------------------------

uint32_t Sat(int v) { return (uint32_t)std::clamp(v, 0, 255); }

bool ArgumentsRead(DWORD op, bool* arg0, bool* arg1, bool* arg2) {
    *arg0 = op == D3DTOP_MULTIPLYADD || op == D3DTOP_LERP;
    *arg1 = op != D3DTOP_SELECTARG2 && op != D3DTOP_DISABLE;
    *arg2 = op != D3DTOP_SELECTARG1 && op != D3DTOP_DISABLE;
    return true;
}

bool ReadsTexture(DWORD op, const DWORD args[3]) {
    if (op == D3DTOP_DISABLE) return false;
    if (op == D3DTOP_BLENDTEXTUREALPHA || op == D3DTOP_BLENDTEXTUREALPHAPM) return true;
    bool r[3];
    ArgumentsRead(op, &r[0], &r[1], &r[2]);
    for (int i = 0; i < 3; ++i)
        if (r[i] && (args[i] & D3DTA_SELECTMASK) == D3DTA_TEXTURE) return true;
    return false;
}

StageOps DecodeStage(const DWORD* ts) {
    StageOps s;
    s.colorOp = ts[D3DTSS_COLOROP];
    s.alphaOp = ts[D3DTSS_ALPHAOP];
    s.colorArg[0] = ts[D3DTSS_COLORARG0];
    s.colorArg[1] = ts[D3DTSS_COLORARG1];
    s.colorArg[2] = ts[D3DTSS_COLORARG2];
    s.alphaArg[0] = ts[D3DTSS_ALPHAARG0];
    s.alphaArg[1] = ts[D3DTSS_ALPHAARG1];
    s.alphaArg[2] = ts[D3DTSS_ALPHAARG2];
    s.result = ts[D3DTSS_RESULTARG] & D3DTA_SELECTMASK;
    s.constant = ts[D3DTSS_CONSTANT];
    s.colorReadsTexture = ReadsTexture(s.colorOp, s.colorArg);
    s.alphaReadsTexture = ReadsTexture(s.alphaOp, s.alphaArg);
    s.readsTexture = s.colorReadsTexture || s.alphaReadsTexture;
    return s;
}

// The registers a stage's arguments select from, in the order of their D3DTA_ numbers.
struct Registers {
    uint32_t v[7];
    uint32_t& diffuse() { return v[D3DTA_DIFFUSE]; }
    uint32_t& current() { return v[D3DTA_CURRENT]; }
    uint32_t& texture() { return v[D3DTA_TEXTURE]; }
    uint32_t& factor() { return v[D3DTA_TFACTOR]; }
    uint32_t& specular() { return v[D3DTA_SPECULAR]; }
    uint32_t& temp() { return v[D3DTA_TEMP]; }
    uint32_t& constant() { return v[D3DTA_CONSTANT]; }
    uint32_t diffuse() const { return v[D3DTA_DIFFUSE]; }
    uint32_t current() const { return v[D3DTA_CURRENT]; }
    uint32_t texture() const { return v[D3DTA_TEXTURE]; }
    uint32_t factor() const { return v[D3DTA_TFACTOR]; }
    uint32_t specular() const { return v[D3DTA_SPECULAR]; }
    uint32_t temp() const { return v[D3DTA_TEMP]; }
    uint32_t constant() const { return v[D3DTA_CONSTANT]; }
};
static_assert(D3DTA_DIFFUSE == 0 && D3DTA_CURRENT == 1 && D3DTA_TEXTURE == 2 && D3DTA_TFACTOR == 3 &&
                  D3DTA_SPECULAR == 4 && D3DTA_TEMP == 5 && D3DTA_CONSTANT == 6,
              "the registers are indexed by their argument numbers");

uint32_t Argument(DWORD arg, const Registers& r) {
    uint32_t c;
    switch (arg & D3DTA_SELECTMASK) {
        case D3DTA_DIFFUSE: c = r.diffuse(); break;
        case D3DTA_TEXTURE: c = r.texture(); break;
        case D3DTA_TFACTOR: c = r.factor(); break;
        case D3DTA_SPECULAR: c = r.specular(); break;
        case D3DTA_TEMP: c = r.temp(); break;
        case D3DTA_CONSTANT: c = r.constant(); break;
        default: c = r.current(); break;  // D3DTA_CURRENT
    }
    if (arg & D3DTA_COMPLEMENT) c = ~c;
    if (arg & D3DTA_ALPHAREPLICATE) c = (c >> 24) * 0x01010101u;
    return c;
}

}  // namespace

uint32_t StageOperation(DWORD op, uint32_t a0, uint32_t a1, uint32_t a2, uint32_t alpha1, uint32_t blend,
                        uint32_t current) {
    switch (op) {
        case D3DTOP_SELECTARG1: return a1;
        case D3DTOP_SELECTARG2: return a2;
        case D3DTOP_MODULATE: return Mul255(a1, a2);
        case D3DTOP_MODULATE2X: return Sat((int)Mul255(a1, a2) * 2);
        case D3DTOP_MODULATE4X: return Sat((int)Mul255(a1, a2) * 4);
        case D3DTOP_ADD: return Sat((int)(a1 + a2));
        case D3DTOP_ADDSIGNED: return Sat((int)(a1 + a2) - 128);
        case D3DTOP_ADDSIGNED2X: return Sat(((int)(a1 + a2) - 128) * 2);
        case D3DTOP_SUBTRACT: return Sat((int)a1 - (int)a2);
        case D3DTOP_ADDSMOOTH: return Sat((int)(a1 + a2) - (int)Mul255(a1, a2));
        case D3DTOP_BLENDDIFFUSEALPHA:
        case D3DTOP_BLENDTEXTUREALPHA:
        case D3DTOP_BLENDFACTORALPHA:
        case D3DTOP_BLENDCURRENTALPHA: return Mul255(a1, blend) + Mul255(a2, 255 - blend);
        case D3DTOP_BLENDTEXTUREALPHAPM: return Sat((int)(a1 + Mul255(a2, 255 - blend)));
        case D3DTOP_MODULATEALPHA_ADDCOLOR: return Sat((int)(a1 + Mul255(alpha1, a2)));
        case D3DTOP_MODULATECOLOR_ADDALPHA: return Sat((int)(Mul255(a1, a2) + alpha1));
        case D3DTOP_MODULATEINVALPHA_ADDCOLOR: return Sat((int)(Mul255(255 - alpha1, a2) + a1));
        case D3DTOP_MODULATEINVCOLOR_ADDALPHA: return Sat((int)(Mul255(255 - a1, a2) + alpha1));
        case D3DTOP_MULTIPLYADD: return Sat((int)(a0 + Mul255(a1, a2)));
        case D3DTOP_LERP: return Sat((int)(Mul255(a0, a1) + Mul255(255 - a0, a2)));
        default: return current;  // PREMODULATE and the bump operations, not drawn (not in the caps)
    }
}

namespace {

// 4 * ((r1 - 0.5)(r2 - 0.5) + (g1 - 0.5)(g2 - 0.5) + (b1 - 0.5)(b2 - 0.5)), saturated.
uint32_t Dot3(uint32_t c1, uint32_t c2) {
    int sum = 0;
    for (int shift = 0; shift < 24; shift += 8)
        sum += (2 * (int)Channel(c1, shift) - 255) * (2 * (int)Channel(c2, shift) - 255);
    return Sat((int)std::lround(sum / 255.0));
}

uint32_t BlendAlpha(DWORD op, const Registers& r) {
    switch (op) {
        case D3DTOP_BLENDDIFFUSEALPHA: return r.diffuse() >> 24;
        case D3DTOP_BLENDTEXTUREALPHA:
        case D3DTOP_BLENDTEXTUREALPHAPM: return r.texture() >> 24;
        case D3DTOP_BLENDFACTORALPHA: return r.factor() >> 24;
        case D3DTOP_BLENDCURRENTALPHA: return r.current() >> 24;
        default: return 0;
    }
}

bool AsPackedOp(DWORD op, PackedOp* out) {
    switch (op) {
        case D3DTOP_SELECTARG1: *out = PackedOp::kSelectArg1; return true;
        case D3DTOP_SELECTARG2: *out = PackedOp::kSelectArg2; return true;
        case D3DTOP_MODULATE: *out = PackedOp::kModulate; return true;
        case D3DTOP_MODULATE2X: *out = PackedOp::kModulate2x; return true;
        case D3DTOP_MODULATE4X: *out = PackedOp::kModulate4x; return true;
        case D3DTOP_ADD: *out = PackedOp::kAdd; return true;
        default: return false;
    }
}

inline uint32_t PackedArgument(const StageOps& s, int a, const Registers& r) {
    uint32_t c = r.v[s.argSelect[a]];
    if (!s.argMods[a]) return c;
    if (s.argMods[a] & D3DTA_COMPLEMENT) c = ~c;
    if (s.argMods[a] & D3DTA_ALPHAREPLICATE) c = (c >> 24) * 0x01010101u;
    return c;
}

// RunStage() for a packed stage.
inline uint32_t RunPackedStage(const StageOps& s, const Registers& r) {
    const uint32_t rgb = PackedOperation((PackedOp)s.colorPacked, PackedArgument(s, 0, r), PackedArgument(s, 1, r));
    const uint32_t alpha = s.alphaOp == D3DTOP_DISABLE
                               ? r.current()
                               : PackedOperation((PackedOp)s.alphaPacked, PackedArgument(s, 2, r), PackedArgument(s, 3, r));
    return (alpha & 0xFF000000u) | (rgb & 0xFFFFFFu);
}

// One stage: the colour and alpha it writes to its result register.
uint32_t RunStage(const StageOps& s, const Registers& r, bool textureBound) {
    uint32_t rgb, alpha;
    // A stage that reads a texture where none is bound passes on the current value.
    if (s.colorReadsTexture && !textureBound) {
        rgb = r.current() & 0xFFFFFFu;
    } else {
        uint32_t c0 = Argument(s.colorArg[0], r), c1 = Argument(s.colorArg[1], r), c2 = Argument(s.colorArg[2], r);
        if (s.colorOp == D3DTOP_DOTPRODUCT3) return Dot3(c1, c2) * 0x01010101u;  // into all four channels
        uint32_t blend = BlendAlpha(s.colorOp, r), alpha1 = c1 >> 24;
        rgb = 0;
        for (int shift = 0; shift < 24; shift += 8)
            rgb |= StageOperation(s.colorOp, Channel(c0, shift), Channel(c1, shift), Channel(c2, shift), alpha1, blend,
                           Channel(r.current(), shift))
                   << shift;
    }
    if ((s.alphaReadsTexture && !textureBound) || s.alphaOp == D3DTOP_DISABLE) {
        alpha = r.current() >> 24;
    } else {
        uint32_t a0 = Argument(s.alphaArg[0], r) >> 24, a1 = Argument(s.alphaArg[1], r) >> 24,
                 a2 = Argument(s.alphaArg[2], r) >> 24;
        if (s.alphaOp == D3DTOP_DOTPRODUCT3) {
            uint32_t c1 = Argument(s.alphaArg[1], r), c2 = Argument(s.alphaArg[2], r);
            alpha = Dot3(c1, c2);
        } else {
            alpha = StageOperation(s.alphaOp, a0, a1, a2, a1, BlendAlpha(s.alphaOp, r), r.current() >> 24);
        }
    }
    return alpha << 24 | rgb;
}

// ---- Triangle set-up --------------------------------------------------------------------

// value(px, py) = c + (px - ox) * dx + (py - oy) * dy.
struct Plane2 {
    double c, dx, dy;
    double At(double fx, double fy) const { return c + fx * dx + fy * dy; }
};

struct StageTriangle {
    const RasterVertex* v[3];
    const StageCoords* coords[3];
    Plane2 q, r1, r2;  // 1/w and the perspective barycentrics' numerators
    // Per stage, u/w, v/w and q/w: linear on screen, so u = U / Q at every pixel and its
    // derivatives follow from the planes' steps.
    Plane2 tu[kStageCount], tv[kStageCount], tw[kStageCount], tq[kStageCount];
    // The stage's q/w plane is the 1/w plane itself (q is 1 at every vertex): its
    // reciprocal at a pixel is the one the weights already took.
    bool qIsW[kStageCount];
};

// The values of a row's pixels, a batch at a time: each computed with the same double
// operations in the same order as for one pixel, two pixels to an SSE2 register (no fused
// multiply-adds on this path), so every value is the one a pixel alone would get.
constexpr int kBatch = 32;  // even: the last pair may run one pixel past the span

struct SpanValues {
    // Perspective-correct barycentric weights of vertices 1 and 2, and 1/w.
    alignas(16) double b1[kBatch], b2[kBatch], w[kBatch];
    // Per stage that samples a 2D texture: its position (after the projective divide) and
    // the square of the longer texel step of a pixel along x or y.
    alignas(16) double u[kStageCount][kBatch], v[kStageCount][kBatch], rho2[kStageCount][kBatch];
};

// Plane2::At() for the pixel pair at fx (both lanes) and fy.
inline __m128d PlanePair(const Plane2& p, __m128d fx, __m128d fy) {
    return _mm_add_pd(_mm_add_pd(_mm_set1_pd(p.c), _mm_mul_pd(fx, _mm_set1_pd(p.dx))), _mm_mul_pd(fy, _mm_set1_pd(p.dy)));
}

// q != 0 ? 1 / q : 0 on both lanes (a NaN q gives NaN, as the scalar test does).
inline __m128d ReciprocalPair(__m128d q) {
    return _mm_and_pd(_mm_cmpneq_pd(q, _mm_setzero_pd()), _mm_div_pd(_mm_set1_pd(1.0), q));
}

// b1, b2 and 1/w of n pixels from fx0 on along the row fy.
inline void SpanWeights(const StageTriangle& t, double fx0, double fy, int n, SpanValues* out) {
    __m128d fx = _mm_add_pd(_mm_set1_pd(fx0), _mm_set_pd(1.0, 0.0));
    const __m128d fyv = _mm_set1_pd(fy), two = _mm_set1_pd(2.0);
    for (int i = 0; i < n; i += 2, fx = _mm_add_pd(fx, two)) {
        const __m128d inv = ReciprocalPair(PlanePair(t.q, fx, fyv));
        _mm_store_pd(out->b1 + i, _mm_mul_pd(PlanePair(t.r1, fx, fyv), inv));
        _mm_store_pd(out->b2 + i, _mm_mul_pd(PlanePair(t.r2, fx, fyv), inv));
        _mm_store_pd(out->w + i, inv);
    }
}

// A stage's texture position at n pixels, and with needsLod the footprint in a texture
// w x h: the texel steps along x and y follow from the planes' steps,
// d(U/Q) = (dU - (U/Q) dQ) / Q.
inline void SpanCoords(const StageTriangle& t, int stage, double fx0, double fy, int n, double w, double h,
                       bool needsLod, SpanValues* out) {
    const Plane2 &pu = t.tu[stage], &pv = t.tv[stage], &pq = t.tq[stage];
    const bool qIsW = t.qIsW[stage];
    __m128d fx = _mm_add_pd(_mm_set1_pd(fx0), _mm_set_pd(1.0, 0.0));
    const __m128d fyv = _mm_set1_pd(fy), two = _mm_set1_pd(2.0);
    const __m128d udx = _mm_set1_pd(pu.dx), vdx = _mm_set1_pd(pv.dx), qdx = _mm_set1_pd(pq.dx);
    const __m128d udy = _mm_set1_pd(pu.dy), vdy = _mm_set1_pd(pv.dy), qdy = _mm_set1_pd(pq.dy);
    const __m128d wv = _mm_set1_pd(w), hv = _mm_set1_pd(h);
    for (int i = 0; i < n; i += 2, fx = _mm_add_pd(fx, two)) {
        const __m128d inv = qIsW ? _mm_load_pd(out->w + i) : ReciprocalPair(PlanePair(pq, fx, fyv));
        const __m128d u = _mm_mul_pd(PlanePair(pu, fx, fyv), inv), v = _mm_mul_pd(PlanePair(pv, fx, fyv), inv);
        _mm_store_pd(out->u[stage] + i, u);
        _mm_store_pd(out->v[stage] + i, v);
        if (!needsLod) continue;
        // ((dU - u dQ) / Q) * size, as for one pixel.
        auto texels = [&](__m128d d, __m128d c, __m128d dq, __m128d size) {
            return _mm_mul_pd(_mm_mul_pd(_mm_sub_pd(d, _mm_mul_pd(c, dq)), inv), size);
        };
        const __m128d dux = texels(udx, u, qdx, wv), dvx = texels(vdx, v, qdx, hv);
        const __m128d duy = texels(udy, u, qdy, wv), dvy = texels(vdy, v, qdy, hv);
        const __m128d alongX = _mm_add_pd(_mm_mul_pd(dux, dux), _mm_mul_pd(dvx, dvx));
        const __m128d alongY = _mm_add_pd(_mm_mul_pd(duy, duy), _mm_mul_pd(dvy, dvy));
        // std::max(alongX, alongY): alongY only where alongX < alongY.
        const __m128d takeY = _mm_cmplt_pd(alongX, alongY);
        _mm_store_pd(out->rho2[stage] + i, _mm_or_pd(_mm_and_pd(takeY, alongY), _mm_andnot_pd(takeY, alongX)));
    }
}

// The level of detail of a footprint: log2 of the longer texel step.
inline float LodOf(double rho2) { return rho2 > 0.0 ? 0.5f * std::log2((float)rho2) : -64.0f; }

// SpanCoords for one pixel (a line's pixels, one at a time), the stage's own q dividing.
inline void CoordsAt(const StageTriangle& t, int stage, double fx, double fy, double w, double h, double* u,
                     double* v, float* lod, bool needsLod) {
    const Plane2 &pu = t.tu[stage], &pv = t.tv[stage], &pq = t.tq[stage];
    const double q = pq.At(fx, fy);
    const double inv = q != 0.0 ? 1.0 / q : 0.0;
    *u = pu.At(fx, fy) * inv;
    *v = pv.At(fx, fy) * inv;
    if (!needsLod) {
        *lod = 0.0f;  // the sample does not depend on it
        return;
    }
    const double dux = (pu.dx - *u * pq.dx) * inv * w, dvx = (pv.dx - *v * pq.dx) * inv * h;
    const double duy = (pu.dy - *u * pq.dy) * inv * w, dvy = (pv.dy - *v * pq.dy) * inv * h;
    *lod = LodOf(std::max(dux * dux + dvx * dvx, duy * duy + dvy * dvy));
}

inline double Lerp3(double a0, double a1, double a2, double b1, double b2) { return a0 + b1 * (a1 - a0) + b2 * (a2 - a0); }

// ColorAt() for finite weights on all four channels: c0 + b1 (c1 - c0) + b2 (c2 - c0) + 0.5,
// clamped to 0..255 and cut to an integer, two channels to a register.
uint32_t ColorAtPacked(uint32_t c0, uint32_t c1, uint32_t c2, double b1, double b2) {
    const __m128i zero = _mm_setzero_si128();
    auto lanes = [&](uint32_t c) { return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128((int)c), zero), zero); };
    const __m128i i0 = lanes(c0), i1 = lanes(c1), i2 = lanes(c2);
    const __m128d w1 = _mm_set1_pd(b1), w2 = _mm_set1_pd(b2), half = _mm_set1_pd(0.5);
    const __m128d low = _mm_setzero_pd(), high = _mm_set1_pd(255.0);
    __m128i out[2];
    for (int h = 0; h < 2; ++h) {
        const __m128i s0 = h ? _mm_srli_si128(i0, 8) : i0, s1 = h ? _mm_srli_si128(i1, 8) : i1,
                      s2 = h ? _mm_srli_si128(i2, 8) : i2;
        const __m128d a0 = _mm_cvtepi32_pd(s0), a1 = _mm_cvtepi32_pd(s1), a2 = _mm_cvtepi32_pd(s2);
        __m128d v = _mm_add_pd(a0, _mm_mul_pd(w1, _mm_sub_pd(a1, a0)));
        v = _mm_add_pd(_mm_add_pd(v, _mm_mul_pd(w2, _mm_sub_pd(a2, a0))), half);
        v = _mm_min_pd(_mm_max_pd(v, low), high);
        out[h] = _mm_cvttpd_epi32(v);
    }
    const __m128i all = _mm_unpacklo_epi64(out[0], out[1]);
    return (uint32_t)_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(all, zero), zero));
}

uint32_t ColorAt(uint32_t c0, uint32_t c1, uint32_t c2, double b1, double b2) {
    if (c0 == c1 && c0 == c2) return c0;
    // A channel that the three share comes out as it is (a + b1 * 0 + b2 * 0 + 0.5, cut to
    // an integer) while the weights are finite.
    const bool finite = std::isfinite(b1) && std::isfinite(b2);
    const uint32_t varies = finite ? (c0 ^ c1) | (c0 ^ c2) : 0xFFFFFFFFu;
    // Two or more channels to interpolate: all four at once, two doubles at a time, with the
    // same operations in the same order.
    const int varying = (Channel(varies, 0) != 0) + (Channel(varies, 8) != 0) + (Channel(varies, 16) != 0) +
                        (Channel(varies, 24) != 0);
    if (finite && varying > 1) return ColorAtPacked(c0, c1, c2, b1, b2);
    auto channelAt = [&](int shift) {
        double v = Lerp3(Channel(c0, shift), Channel(c1, shift), Channel(c2, shift), b1, b2) + 0.5;
        return (uint32_t)(v <= 0.0 ? 0 : (v >= 255.0 ? 255 : (int)v)) << shift;
    };
    if (finite) {  // one channel varies (often the fog factor in the specular alpha)
        const int shift = Channel(varies, 24) ? 24 : Channel(varies, 16) ? 16 : Channel(varies, 8) ? 8 : 0;
        return (c0 & ~(0xFFu << shift)) | channelAt(shift);
    }
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        if (Channel(varies, shift) == 0) {
            out |= c0 & (0xFFu << shift);
            continue;
        }
        out |= channelAt(shift);
    }
    return out;
}

// A cube texture's face and position on it for the direction (U, V, W) / Q at a pixel, and
// the level of detail of its footprint on that face (edge texels a side).
inline void CubeAt(const StageTriangle& t, int stage, double fx, double fy, double edge, int* face, double* s,
                   double* tc, float* lod) {
    const Plane2* planes[3] = {&t.tu[stage], &t.tv[stage], &t.tw[stage]};
    const Plane2& pq = t.tq[stage];
    double q = pq.At(fx, fy);
    double inv = q != 0.0 ? 1.0 / q : 0.0;
    double d[3], dx[3], dy[3];
    for (int i = 0; i < 3; ++i) {
        d[i] = planes[i]->At(fx, fy) * inv;
        dx[i] = (planes[i]->dx - d[i] * pq.dx) * inv;
        dy[i] = (planes[i]->dy - d[i] * pq.dy) * inv;
    }
    // The major axis picks the face; sc and tc run along it as the faces are laid out.
    double ax = std::fabs(d[0]), ay = std::fabs(d[1]), az = std::fabs(d[2]);
    int major, sIndex, tIndex;
    double sSign, tSign;
    if (ax >= ay && ax >= az) {
        major = 0;
        *face = d[0] >= 0 ? 0 : 1;
        sIndex = 2, sSign = d[0] >= 0 ? -1 : 1;
        tIndex = 1, tSign = -1;
    } else if (ay >= az) {
        major = 1;
        *face = d[1] >= 0 ? 2 : 3;
        sIndex = 0, sSign = 1;
        tIndex = 2, tSign = d[1] >= 0 ? 1 : -1;
    } else {
        major = 2;
        *face = d[2] >= 0 ? 4 : 5;
        sIndex = 0, sSign = d[2] >= 0 ? 1 : -1;
        tIndex = 1, tSign = -1;
    }
    double ma = std::fabs(d[major]), sgn = d[major] >= 0 ? 1 : -1;
    if (!(ma > 0.0)) {
        *s = *tc = 0.5;
        *lod = 0.0f;
        return;
    }
    double sc = sSign * d[sIndex], tcv = tSign * d[tIndex];
    *s = (sc / ma + 1.0) * 0.5;
    *tc = (tcv / ma + 1.0) * 0.5;
    // d(sc / ma) = (dsc ma - sc dma) / ma^2, in texels: times edge / 2.
    auto step = [&](const double* dd) {
        double dma = sgn * dd[major];
        double ds = (sSign * dd[sIndex] * ma - sc * dma) / (ma * ma) * 0.5 * edge;
        double dt = (tSign * dd[tIndex] * ma - tcv * dma) / (ma * ma) * 0.5 * edge;
        return ds * ds + dt * dt;
    };
    *lod = LodOf(std::max(step(dx), step(dy)));
}

// One pixel through the stages, then the specular add and the fog blend: its colour before
// the tests and the write. sample(k, sampler) gives the texel of stage k (whose texture is
// bound); w is the pixel's w, z its depth (for table fog).
template <typename Sample>
inline uint32_t ShadePixel(const Pipeline& p, const StageProgram& program, uint32_t diffuse, uint32_t specular,
                           double w, uint32_t z, Sample sample) {
    Registers r;
    r.diffuse() = diffuse;
    r.current() = diffuse;
    r.specular() = specular;
    r.texture() = 0xFFFFFFFFu;
    r.factor() = program.factor;
    r.temp() = 0;
    r.constant() = 0;
    for (int k = 0; k < program.stages; ++k) {
        const StageOps& op = program.ops[k];
        const SamplerView& sv = program.samplers[k];
        r.texture() = op.readsTexture && sv.bound ? sample(k, sv) : 0xFFFFFFFFu;
        r.constant() = op.constant;
        const uint32_t out = op.packed ? RunPackedStage(op, r) : RunStage(op, r, sv.bound);
        if (op.result == D3DTA_TEMP) r.temp() = out;
        else r.current() = out;
    }
    uint32_t color = r.current();
    if (p.specular) color = AddSaturated(color, specular & 0xFFFFFFu);
    if (program.fog) {
        float f;
        if (program.tableMode != D3DFOG_NONE) {
            const float d = program.draw.projectionW ? (float)w : (float)z / 16777215.0f;
            f = FogFactorAt(program.tableMode, program.render, d);
        } else {
            f = (float)(specular >> 24) / 255.0f;  // vertex fog, or the factor the vertices bring
        }
        const uint32_t f8 = RoundNonNegative(f * 255.0f);
        color = (color & 0xFF000000u) | (FogBlendPacked(color, program.fogColor, f8) & 0xFFFFFFu);
    }
    return color;
}

}  // namespace

StageProgram::StageProgram(const StageDraw& d, const DWORD* r) : draw(d), render(r), stages(d.stages) {
    for (int k = 0; k < stages; ++k) {
        StageOps& op = ops[k];
        op = DecodeStage(draw.stage[k]);
        if (op.readsTexture) {
            samplers[k] = MakeView(draw.textures[k], draw.cubeFaces[k], draw.sampler[k]);
            ChooseSampling(&samplers[k]);
        }
        PackedOp color = PackedOp::kSelectArg1, alpha = PackedOp::kSelectArg1;
        const bool alphaPacked = op.alphaOp == D3DTOP_DISABLE || AsPackedOp(op.alphaOp, &alpha);
        if (AsPackedOp(op.colorOp, &color) && alphaPacked && (!op.readsTexture || samplers[k].bound)) {
            op.packed = true;
            op.colorPacked = (uint8_t)color;
            op.alphaPacked = op.alphaOp == D3DTOP_DISABLE ? 0 : (uint8_t)alpha;
            const DWORD args[4] = {op.colorArg[1], op.colorArg[2], op.alphaArg[1], op.alphaArg[2]};
            for (int a = 0; a < 4; ++a) {
                const DWORD select = args[a] & D3DTA_SELECTMASK;
                op.argSelect[a] = (uint8_t)(select <= D3DTA_CONSTANT ? select : D3DTA_CURRENT);
                op.argMods[a] = args[a] & (D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE);
            }
        }
    }
    factor = render[D3DRS_TEXTUREFACTOR];
    fog = render[D3DRS_FOGENABLE] != FALSE;
    tableMode = render[D3DRS_FOGTABLEMODE];
    fogColor = render[D3DRS_FOGCOLOR];
}

void DrawStageTriangle(const Pipeline& p, const RenderTarget& target, const StageDraw& draw, const DWORD* render,
                       const RasterVertex& v0, const RasterVertex& v1, const RasterVertex& v2) {
    DrawStageTriangle(p, target, StageProgram(draw, render), v0, v1, v2);
}

void DrawStageTriangle(const Pipeline& p, const RenderTarget& target, const StageProgram& program,
                       const RasterVertex& v0, const RasterVertex& v1, const RasterVertex& v2) {
    const StageDraw& draw = program.draw;
    const DWORD* render = program.render;
    TriangleSetup s;
    if (!SetupTriangle(p, target, v0, v1, v2, &s, false)) return;
    StageTriangle tri;
    tri.v[0] = &v0;
    tri.v[1] = &v1;
    tri.v[2] = &v2;
    const size_t coordCount = draw.coords.size();
    static const StageCoords kNoCoords{};
    for (int i = 0; i < 3; ++i) tri.coords[i] = tri.v[i]->ext < coordCount ? &draw.coords[tri.v[i]->ext] : &kNoCoords;
    {
        double e1x = (double)v1.x - v0.x, e1y = (double)v1.y - v0.y;
        double e2x = (double)v2.x - v0.x, e2y = (double)v2.y - v0.y;
        double det = e1x * e2y - e1y * e2x;
        if (!(det != 0.0) || !std::isfinite(det)) return;
        double inv = 1.0 / det;
        auto build = [&](double a0, double a1, double a2) {
            double dx = ((a1 - a0) * e2y - (a2 - a0) * e1y) * inv;
            double dy = ((a2 - a0) * e1x - (a1 - a0) * e2x) * inv;
            return Plane2{a0 + (s.ox - v0.x) * dx + (s.oy - v0.y) * dy, dx, dy};
        };
        tri.q = build(v0.rhw, v1.rhw, v2.rhw);
        tri.r1 = build(0.0, v1.rhw, 0.0);
        tri.r2 = build(0.0, 0.0, v2.rhw);
        for (int k = 0; k < draw.stages; ++k) {
            const float* a = tri.coords[0]->t[k];
            const float* b = tri.coords[1]->t[k];
            const float* c = tri.coords[2]->t[k];
            // D3DRS_WRAPn of the stage's set: a wrapped coordinate goes the shorter way round
            // (across 0/1) from the first vertex to each other one.
            const DWORD set = draw.stage[k][D3DTSS_TEXCOORDINDEX] & 0xFFFF;
            const DWORD wrap = set < 8 ? render[D3DRS_WRAP0 + set] : 0;
            float wa[4], wb[4], wc[4];
            if (wrap & (D3DWRAP_U | D3DWRAP_V | D3DWRAP_W)) {
                for (int e = 0; e < 4; ++e) wa[e] = a[e], wb[e] = b[e], wc[e] = c[e];
                for (int e = 0; e < 3; ++e) {
                    if (!(wrap & (1u << e))) continue;
                    for (float* x : {wb, wc}) {
                        float d = x[e] - wa[e];
                        x[e] -= std::floor(d + 0.5f);  // now within half a period of the first
                    }
                }
                a = wa, b = wb, c = wc;
            }
            tri.tu[k] = build((double)a[0] * v0.rhw, (double)b[0] * v1.rhw, (double)c[0] * v2.rhw);
            tri.tv[k] = build((double)a[1] * v0.rhw, (double)b[1] * v1.rhw, (double)c[1] * v2.rhw);
            tri.tw[k] = build((double)a[2] * v0.rhw, (double)b[2] * v1.rhw, (double)c[2] * v2.rhw);
            tri.tq[k] = build((double)a[3] * v0.rhw, (double)b[3] * v1.rhw, (double)c[3] * v2.rhw);
            tri.qIsW[k] = tri.tq[k].c == tri.q.c && tri.tq[k].dx == tri.q.dx && tri.tq[k].dy == tri.q.dy;
        }
    }

    const int stages = program.stages;
    const StageOps* ops = program.ops;
    const SamplerView* views = program.samplers;
    const bool fog = program.fog;
    const DWORD tableMode = program.tableMode;
    const bool earlyDepth = p.depthTest && !p.alphaTest && !p.stencil.enabled;
    // No alpha test, stencil or blend and every channel written: a pixel past the early
    // depth test is stored as it is (what WritePixel would do).
    const bool plainWrite = !p.alphaTest && !p.stencil.enabled && !p.blend && (p.writeMask & 0xF) == 0xF;

    if (p.depthWrite || p.stencil.writes)
        for (int py = s.y0; py < s.y1; ++py) target.depthRowUniform[py] = 0;
    // The stages that sample a 2D texture have their positions computed a batch at a time.
    bool spanCoords[kStageCount] = {};
    for (int k = 0; k < stages; ++k) spanCoords[k] = ops[k].readsTexture && views[k].bound && !views[k].cube;
    SpanValues span;
    RowSpans rows(s, s.y0);
    for (int py = s.y0; py < s.y1; ++py, rows.NextRow()) {
        int xs, xe;
        if (!rows.Span(&xs, &xe)) continue;
        uint32_t* row = target.color + (size_t)py * target.pitch;
        uint32_t* depthRow = target.depth ? target.depth + (size_t)py * target.depthPitch : nullptr;
        const double fy = py - s.oy;
        for (int px = xs; px < xe; ++px) {
            const int i = (px - xs) % kBatch;
            if (i == 0) {
                const int n = std::min(kBatch, xe - px);
                const double fx0 = px - s.ox;
                SpanWeights(tri, fx0, fy, n, &span);
                for (int k = 0; k < stages; ++k)
                    if (spanCoords[k])
                        SpanCoords(tri, k, fx0, fy, n, views[k].level[0].w, views[k].level[0].h, views[k].needsLod,
                                   &span);
            }
            uint32_t z = p.depthTest || (fog && tableMode != D3DFOG_NONE) ? DepthFromFixed(PlaneAt(s.depth, s, px, py)) : 0;
            if (earlyDepth && !Compare(p.depthFunc, z, depthRow[px] >> 8)) continue;
            const double fx = px - s.ox;
            const double b1 = span.b1[i], b2 = span.b2[i], w = span.w[i];
            uint32_t diffuse, specular;
            if (p.flatShade) {
                diffuse = v0.diffuse;
                specular = v0.specular;
            } else {
                diffuse = ColorAt(v0.diffuse, v1.diffuse, v2.diffuse, b1, b2);
                specular = ColorAt(v0.specular, v1.specular, v2.specular, b1, b2);
            }

            const uint32_t color = ShadePixel(p, program, diffuse, specular, w, z, [&](int k, const SamplerView& sv) {
                if (sv.cube) {
                    double u, v;
                    float lod;
                    int face;
                    CubeAt(tri, k, fx, fy, sv.level[0].w, &face, &u, &v, &lod);
                    return SampleMip(sv, sv.face[face], u, v, lod);
                }
                const float lod = sv.needsLod ? LodOf(span.rho2[k][i]) : 0.0f;  // else the sample does not depend on it
                return sv.sample(sv, sv.level, span.u[k][i], span.v[k][i], lod);
            });
            if (plainWrite && (earlyDepth || !p.depthTest)) {
                if (p.depthTest && p.depthWrite) depthRow[px] = (z << 8) | (depthRow[px] & 0xFF);
                row[px] = color;
                continue;
            }
            WritePixel(p, target, color, z, &row[px], depthRow ? &depthRow[px] : nullptr, s.ccw);
        }
    }
}

}  // namespace d3d9impl

// ---- Lines ------------------------------------------------------------------------------

namespace d3d9impl {
namespace {

// Two colours mixed channel by channel at t (0: a, 1: b), rounded.
uint32_t MixAt(uint32_t a, uint32_t b, double t) {
    if (a == b) return a;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        double v = Channel(a, shift) * (1.0 - t) + Channel(b, shift) * t + 0.5;
        out |= (uint32_t)(v <= 0.0 ? 0 : (v >= 255.0 ? 255 : (int)v)) << shift;
    }
    return out;
}

}  // namespace

void DrawStageLine(const Pipeline& p, const RenderTarget& target, const StageDraw& draw, const DWORD* render,
                   const RasterVertex& a, const RasterVertex& b, const StageLinePixel* pixels, int count) {
    if (count <= 0) return;
    // The ends as the line rasterizer snaps them (1/256 pixel).
    const double ax = (double)std::llround((double)a.x * 256.0) / 256.0, ay = (double)std::llround((double)a.y * 256.0) / 256.0;
    const double bx = (double)std::llround((double)b.x * 256.0) / 256.0, by = (double)std::llround((double)b.y * 256.0) / 256.0;
    const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
    if (!(len2 > 0.0) || !std::isfinite(len2)) return;
    // 1/w at the ends; without a usable one the values are linear on screen.
    const bool usable = a.rhw > 0.0f && b.rhw > 0.0f && std::isfinite(a.rhw) && std::isfinite(b.rhw);
    const double qa = usable ? a.rhw : 1.0, qb = usable ? b.rhw : 1.0;

    // Planes over the screen (origin at pixel (0, 0)) of values linear along the line and
    // constant across it: value at the end a plus its gradient times the step from a.
    StageTriangle line;
    auto build = [&](double va, double vb) {
        const double gx = (vb - va) * dx / len2, gy = (vb - va) * dy / len2;
        return Plane2{va - gx * ax - gy * ay, gx, gy};
    };
    line.q = build(qa, qb);
    const size_t coordCount = draw.coords.size();
    static const StageCoords kNoCoords{};
    const StageCoords* ca = a.ext < coordCount ? &draw.coords[a.ext] : &kNoCoords;
    const StageCoords* cb = b.ext < coordCount ? &draw.coords[b.ext] : &kNoCoords;
    for (int k = 0; k < draw.stages; ++k) {
        float ta[4], tb[4];
        for (int e = 0; e < 4; ++e) ta[e] = ca->t[k][e], tb[e] = cb->t[k][e];
        // D3DRS_WRAPn of the stage's set: a wrapped coordinate goes the shorter way round.
        const DWORD set = draw.stage[k][D3DTSS_TEXCOORDINDEX] & 0xFFFF;
        const DWORD wrap = set < 8 ? render[D3DRS_WRAP0 + set] : 0;
        for (int e = 0; e < 3; ++e)
            if (wrap & (1u << e)) tb[e] -= std::floor(tb[e] - ta[e] + 0.5f);
        line.tu[k] = build(ta[0] * qa, tb[0] * qb);
        line.tv[k] = build(ta[1] * qa, tb[1] * qb);
        line.tw[k] = build(ta[2] * qa, tb[2] * qb);
        line.tq[k] = build(ta[3] * qa, tb[3] * qb);
        line.qIsW[k] = false;  // each stage divides by its own q
    }

    const StageProgram program(draw, render);
    const bool earlyDepth = p.depthTest && !p.alphaTest && !p.stencil.enabled;
    const bool writesDepth = p.depthWrite || p.stencil.writes;

    for (int i = 0; i < count; ++i) {
        const int px = pixels[i].x, py = pixels[i].y;
        const uint32_t z = pixels[i].z;
        uint32_t* depth = target.depth ? target.depth + (size_t)py * target.depthPitch + px : nullptr;
        if (earlyDepth && !Compare(p.depthFunc, z, *depth >> 8)) continue;
        if (writesDepth) target.depthRowUniform[py] = 0;
        // The pixel centre's place along the line, on screen and then in perspective.
        double ts = ((px - ax) * dx + (py - ay) * dy) / len2;
        ts = ts < 0.0 ? 0.0 : (ts > 1.0 ? 1.0 : ts);
        const double fx = ax + ts * dx, fy = ay + ts * dy;
        const double q = qa + ts * (qb - qa);
        const double tp = ts * qb / q;
        const double w = usable ? 1.0 / q : (a.rhw != 0.0f ? 1.0 / a.rhw : 0.0);
        uint32_t diffuse = a.diffuse, specular = a.specular;
        if (!p.flatShade) {
            diffuse = MixAt(a.diffuse, b.diffuse, tp);
            specular = MixAt(a.specular, b.specular, tp);
        }

        const uint32_t color = ShadePixel(p, program, diffuse, specular, w, z, [&](int k, const SamplerView& sv) {
            double u, v;
            float lod;
            if (sv.cube) {
                int face;
                CubeAt(line, k, fx, fy, sv.level[0].w, &face, &u, &v, &lod);
                return SampleMip(sv, sv.face[face], u, v, lod);
            }
            CoordsAt(line, k, fx, fy, sv.level[0].w, sv.level[0].h, &u, &v, &lod, sv.needsLod);
            return sv.sample(sv, sv.level, u, v, lod);
        });
        WritePixel(p, target, color, z, target.color + (size_t)py * target.pitch + px, depth, false);
    }
}

}  // namespace d3d9impl
