// Triangle set-up, the general path and the entry points of the rasterizer.
//
// Direct3D 9's rules, as applied below:
// - pixel (px, py) is sampled at its centre, which lies at the integer coordinates (px, py);
// - positions are snapped to 1/256 pixel; a pixel whose centre lies exactly on an edge
//   belongs to the triangle only if that edge is a top or a left edge (top-left rule);
// - texel i of a texture of size n has its centre at (i + 0.5) / n;
// - colours, texture coordinates and depth are interpolated linearly (Gouraud).
#include "raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "raster_internal.h"
#include "raster_perspective.h"
#include "raster_pixel.h"
#include "stage_path.h"
#include "stage_program.h"

namespace d3d9impl {
namespace {

// Positions beyond this many pixels are refused (a guard band, as hardware has).
constexpr double kGuardBand = 16384.0;
// Texture coordinates are limited to this many texels either side of the origin.
constexpr double kTexelLimit = 16384.0;

// std::llround (halves away from zero) without a library call, exact for the magnitudes
// here (far below 2^53): the fraction left by truncation is exact in double.
inline int64_t RoundHalfAway(double x) {
    int64_t t = (int64_t)x;
    double fraction = x - (double)t;
    // Without branches: the fractions of vertex positions fall either way at random.
    return t + (int64_t)(fraction >= 0.5) - (int64_t)(fraction <= -0.5);
}

int64_t FloorDiv256(int64_t v) { return v >= 0 ? v / 256 : -((-v + 255) / 256); }
int64_t CeilDiv256(int64_t v) { return -FloorDiv256(-v); }

// Plane values and steps are kept within these bounds, so that evaluating a plane anywhere
// in the guard band stays far inside 64 bits. No drawable value comes near them (the
// largest are depth and texel positions, below 2^33); only slivers of a few 1/256 of a
// pixel with hostile attributes reach them, and those values are clamped when used.
constexpr double kMaxPlaneStep = 17592186044416.0;    // 2^44
constexpr double kMaxPlaneValue = 1125899906842624.0;  // 2^50

// v rounded, within [-limit, limit]; NaN gives 0.
int64_t Bounded(double v, double limit) {
    if (!(v == v)) return 0;
    return RoundHalfAway(std::clamp(v, -limit, limit));
}

struct PlaneBuilder {
    double fx0, fy0, e1x, e1y, e2x, e2y, det;
    int ox, oy;

    // Fixed-point plane of an attribute with the given vertex values and scale.
    Plane Build(double a0, double a1, double a2, double scale) const {
        double dadx = ((a1 - a0) * e2y - (a2 - a0) * e1y) / det;
        double dady = ((a2 - a0) * e1x - (a1 - a0) * e2x) / det;
        double atOrigin = a0 + (ox - fx0) * dadx + (oy - fy0) * dady;
        return Plane{Bounded(atOrigin * scale, kMaxPlaneValue), Bounded(dadx * scale, kMaxPlaneStep),
                     Bounded(dady * scale, kMaxPlaneStep)};
    }
};

double ClampTexel(double t) { return std::clamp(t, -kTexelLimit, kTexelLimit); }

// Texture coordinates and colours interpolated linearly on screen, and the filter that
// the texture's footprint asks for.
void BuildScreenPlanes(const Pipeline& p, const PlaneBuilder& pb, const RasterVertex* const v[3],
                       const RasterVertex* flatSource, TriangleSetup* s) {
    // Texel positions: u * width in 16.16.
    double w = p.textured ? p.texWidth : 1.0, h = p.textured ? p.texHeight : 1.0;
    double tu[3], tv[3];
    for (int i = 0; i < 3; ++i) {
        tu[i] = ClampTexel((double)v[i]->u * w);
        tv[i] = ClampTexel((double)v[i]->v * h);
    }
    s->tu = pb.Build(tu[0], tu[1], tu[2], 65536.0);
    s->tv = pb.Build(tv[0], tv[1], tv[2], 65536.0);

    // Minification when a pixel step crosses more than one texel (the derivatives are
    // constant over the triangle), magnification otherwise.
    double dudx = (double)s->tu.dx / 65536.0, dvdx = (double)s->tv.dx / 65536.0;
    double dudy = (double)s->tu.dy / 65536.0, dvdy = (double)s->tv.dy / 65536.0;
    double rho2 = std::max(dudx * dudx + dvdx * dvdx, dudy * dudy + dvdy * dvdy);
    DWORD filter = rho2 > 1.0 ? p.minFilter : p.magFilter;
    s->linear = filter == D3DTEXF_LINEAR || filter == D3DTEXF_ANISOTROPIC;

    // Colours: Gouraud, or the first vertex's colour with flat shading.
    for (int c = 0; c < 4; ++c) {
        int shift = 24 - 8 * c;  // a, r, g, b
        if (p.flatShade) {
            double f = Channel(flatSource->diffuse, shift);
            s->color[c] = Plane{RoundHalfAway(f * 65536.0), 0, 0};
        } else {
            s->color[c] = pb.Build(Channel(v[0]->diffuse, shift), Channel(v[1]->diffuse, shift),
                                   Channel(v[2]->diffuse, shift), 65536.0);
        }
    }
    for (int c = 0; c < 3; ++c) {
        int shift = 16 - 8 * c;  // r, g, b
        if (p.flatShade) {
            double f = Channel(flatSource->specular, shift);
            s->specular[c] = Plane{RoundHalfAway(f * 65536.0), 0, 0};
        } else {
            s->specular[c] = pb.Build(Channel(v[0]->specular, shift), Channel(v[1]->specular, shift),
                                      Channel(v[2]->specular, shift), 65536.0);
        }
    }
    s->constantColor = true;
    for (const Plane& pl : s->color) s->constantColor &= pl.dx == 0 && pl.dy == 0;
    for (const Plane& pl : s->specular) s->constantColor &= pl.dx == 0 && pl.dy == 0;
}

// Depth in 24.8, with the depth bias: DEPTHBIAS + SLOPESCALEDEPTHBIAS * the largest of
// |dz/dx| and |dz/dy|, added before the value is clamped to 0..1.
void BuildDepthPlane(const Pipeline& p, const PlaneBuilder& pb, const RasterVertex* const v[3], TriangleSetup* s) {
    double z[3];
    for (int i = 0; i < 3; ++i) z[i] = std::clamp((double)v[i]->z, 0.0, 1.0) * 16777215.0;
    s->depth = pb.Build(z[0], z[1], z[2], 256.0);
    if (p.depthBias != 0.0f || p.slopeScaleDepthBias != 0.0f) {
        double dzdx = ((double)v[1]->z - v[0]->z) * pb.e2y - ((double)v[2]->z - v[0]->z) * pb.e1y;
        double dzdy = ((double)v[2]->z - v[0]->z) * pb.e1x - ((double)v[1]->z - v[0]->z) * pb.e2x;
        double slope = std::max(std::fabs(dzdx), std::fabs(dzdy)) / std::fabs(pb.det);
        double bias = (double)p.depthBias + (double)p.slopeScaleDepthBias * slope;
        if (bias == bias) s->depth.c = Bounded((double)s->depth.c + bias * 16777215.0 * 256.0, kMaxPlaneValue);
    }
    s->constantDepth = s->depth.dx == 0 && s->depth.dy == 0;
}

// Whether a stage operation reads the texture: through an argument it uses, or its alpha.
bool ReadsTexture(DWORD op, DWORD arg1, DWORD arg2) {
    if (op == D3DTOP_DISABLE) return false;
    if (op == D3DTOP_BLENDTEXTUREALPHA || op == D3DTOP_BLENDTEXTUREALPHAPM) return true;
    bool usesArg1 = op != D3DTOP_SELECTARG2, usesArg2 = op != D3DTOP_SELECTARG1;
    return (usesArg1 && (arg1 & D3DTA_SELECTMASK) == D3DTA_TEXTURE) ||
           (usesArg2 && (arg2 & D3DTA_SELECTMASK) == D3DTA_TEXTURE);
}

}  // namespace

Pipeline DecodePipeline(const RenderTarget& target, const RasterStates& states) {
    const DWORD* rs = states.render;
    const DWORD* ss = states.sampler0;
    const DWORD* ts = states.stage0;
    Pipeline p{};
    p.textured = states.texture != nullptr;
    p.texture = states.texture;
    p.fastSpans = states.allowSpritePath;
    if (p.textured) {
        p.texels = states.texture->Texels();
        p.texWidth = states.texture->Width();
        p.texHeight = states.texture->Height();
        p.alphaFill = states.texture->AlphaFill();
    }
    p.addressU = ss[D3DSAMP_ADDRESSU];
    p.addressV = ss[D3DSAMP_ADDRESSV];
    p.border = ss[D3DSAMP_BORDERCOLOR];
    p.minFilter = ss[D3DSAMP_MINFILTER];
    p.magFilter = ss[D3DSAMP_MAGFILTER];
    p.colorOp = ts[D3DTSS_COLOROP];
    p.colorArg1 = ts[D3DTSS_COLORARG1];
    p.colorArg2 = ts[D3DTSS_COLORARG2];
    p.alphaOp = ts[D3DTSS_ALPHAOP];
    p.alphaArg1 = ts[D3DTSS_ALPHAARG1];
    p.alphaArg2 = ts[D3DTSS_ALPHAARG2];
    if (!p.textured) {
        // A stage that reads a texture where none is bound passes on what reaches it: at
        // stage 0 the vertex's diffuse colour and alpha. Unbound, the texture samples
        // opaque white, so modulating it with the current colour gives exactly that, on
        // every path.
        if (ReadsTexture(p.colorOp, p.colorArg1, p.colorArg2))
            p.colorOp = D3DTOP_MODULATE, p.colorArg1 = D3DTA_TEXTURE, p.colorArg2 = D3DTA_CURRENT;
        if (ReadsTexture(p.alphaOp, p.alphaArg1, p.alphaArg2))
            p.alphaOp = D3DTOP_MODULATE, p.alphaArg1 = D3DTA_TEXTURE, p.alphaArg2 = D3DTA_CURRENT;
    }
    p.textureFactor = rs[D3DRS_TEXTUREFACTOR];
    p.specular = rs[D3DRS_SPECULARENABLE] != FALSE;
    p.flatShade = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
    p.alphaTest = rs[D3DRS_ALPHATESTENABLE] != FALSE;
    p.alphaFunc = rs[D3DRS_ALPHAFUNC];
    p.alphaRef = rs[D3DRS_ALPHAREF] & 0xFF;
    p.depthTest = target.depth && rs[D3DRS_ZENABLE] != D3DZB_FALSE;
    p.depthWrite = p.depthTest && rs[D3DRS_ZWRITEENABLE] != FALSE;
    p.depthFunc = rs[D3DRS_ZFUNC];
    p.blend = rs[D3DRS_ALPHABLENDENABLE] != FALSE;
    p.srcBlend = rs[D3DRS_SRCBLEND];
    p.destBlend = rs[D3DRS_DESTBLEND];
    p.blendOp = rs[D3DRS_BLENDOP];
    p.separateAlpha = rs[D3DRS_SEPARATEALPHABLENDENABLE] != FALSE;
    p.srcBlendAlpha = rs[D3DRS_SRCBLENDALPHA];
    p.destBlendAlpha = rs[D3DRS_DESTBLENDALPHA];
    p.blendOpAlpha = rs[D3DRS_BLENDOPALPHA];
    p.blendFactor = rs[D3DRS_BLENDFACTOR];
    p.writeMask = rs[D3DRS_COLORWRITEENABLE] & 0xF;
    p.cull = rs[D3DRS_CULLMODE];
    p.stencil = DecodeStencil(target.depth && target.hasStencil, rs);
    std::memcpy(&p.depthBias, &rs[D3DRS_DEPTHBIAS], 4);
    std::memcpy(&p.slopeScaleDepthBias, &rs[D3DRS_SLOPESCALEDEPTHBIAS], 4);
    return p;
}

namespace {

// Snaps the corners to 1/256 pixel and returns the cross product of the edges from the
// first (positive: clockwise on screen, y pointing down), or 0 when the triangle draws
// nothing: beyond the guard band (or not a number), without area, or culled.
int64_t SnapTriangle(const RasterVertex* const v[3], DWORD cull, int64_t X[3], int64_t Y[3]) {
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(v[i]->x) <= kGuardBand && std::fabs(v[i]->y) <= kGuardBand)) return 0;  // also NaN
    for (int i = 0; i < 3; ++i) {
        X[i] = RoundHalfAway((double)v[i]->x * 256.0);
        Y[i] = RoundHalfAway((double)v[i]->y * 256.0);
    }
    int64_t cross = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
    if ((cull == D3DCULL_CCW && cross < 0) || (cull == D3DCULL_CW && cross > 0)) return 0;
    return cross;
}

}  // namespace

bool TriangleRows(const RasterVertex& v0, const RasterVertex& v1, const RasterVertex& v2, DWORD cull, int* top,
                  int* bottom) {
    const RasterVertex* v[3] = {&v0, &v1, &v2};
    int64_t X[3], Y[3];
    if (SnapTriangle(v, cull, X, Y) == 0) return false;
    *top = (int)CeilDiv256(std::min({Y[0], Y[1], Y[2]}));
    *bottom = (int)FloorDiv256(std::max({Y[0], Y[1], Y[2]})) + 1;
    return true;
}

bool TriangleRowBound(const RasterVertex& v0, const RasterVertex& v1, const RasterVertex& v2, int* top, int* bottom) {
    const double y0 = std::min({v0.y, v1.y, v2.y}), y1 = std::max({v0.y, v1.y, v2.y});
    if (!(y0 >= -kGuardBand && y1 <= kGuardBand)) return false;
    // Snapping moves a position by at most half of 1/256 pixel: the rows whose centres lie
    // in [y0 - 1/512, y1 + 1/512].
    // (Floors by truncation of positive values: no library calls for a long list.)
    constexpr double kOffset = 2 * kGuardBand;
    *top = -(int)(kOffset - (y0 - 1.0 / 512)) + (int)kOffset;
    *bottom = (int)(y1 + 1.0 / 512 + kOffset) - (int)kOffset + 1;
    return true;
}

bool SetupTriangle(const Pipeline& p, const RenderTarget& target, const RasterVertex& v0, const RasterVertex& v1,
                   const RasterVertex& v2, TriangleSetup* s, bool screenPlanes) {
    const RasterVertex* v[3] = {&v0, &v1, &v2};
    int64_t X[3], Y[3];
    const int64_t cross = SnapTriangle(v, p.cull, X, Y);
    if (cross == 0) return false;
    const RasterVertex* flatSource = v[0];
    s->ccw = cross < 0;
    if (cross < 0) {
        std::swap(v[1], v[2]);
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
    }

    // Pixels whose centres can be inside, clipped to the viewport.
    int64_t minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
    int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
    s->ox = (int)CeilDiv256(minX);
    s->oy = (int)CeilDiv256(minY);
    s->x0 = std::max<int>(s->ox, target.clip.left);
    s->x1 = (int)std::min<int64_t>(FloorDiv256(maxX) + 1, target.clip.right);
    s->y0 = std::max<int>(s->oy, target.clip.top);
    s->y1 = (int)std::min<int64_t>(FloorDiv256(maxY) + 1, target.clip.bottom);
    if (s->x0 >= s->x1 || s->y0 >= s->y1) return false;

    // Edge k runs from vertex k to vertex k+1; inside is where its function is positive.
    for (int k = 0; k < 3; ++k) {
        int n = (k + 1) % 3;
        int64_t dx = X[n] - X[k], dy = Y[n] - Y[k];
        s->a[k] = -dy * 256;
        s->b[k] = dx * 256;
        s->e[k] = dy * X[k] - dx * Y[k];
        // Top-left rule: a centre exactly on the edge counts only for a left edge
        // (going up) or a top edge (horizontal, going right).
        bool topLeft = dy < 0 || (dy == 0 && dx > 0);
        if (!topLeft) s->e[k] -= 1;
    }

    PlaneBuilder pb;
    pb.fx0 = X[0] / 256.0;
    pb.fy0 = Y[0] / 256.0;
    pb.e1x = (X[1] - X[0]) / 256.0;
    pb.e1y = (Y[1] - Y[0]) / 256.0;
    pb.e2x = (X[2] - X[0]) / 256.0;
    pb.e2y = (Y[2] - Y[0]) / 256.0;
    pb.det = pb.e1x * pb.e2y - pb.e1y * pb.e2x;
    pb.ox = s->ox;
    pb.oy = s->oy;

    if (screenPlanes) BuildScreenPlanes(p, pb, v, flatSource, s);
    BuildDepthPlane(p, pb, v, s);
    return true;
}

bool SetupLinePlanes(const Pipeline& p, const RasterVertex& a, const RasterVertex& b, TriangleSetup* s) {
    for (const RasterVertex* e : {&a, &b})
        if (!(std::fabs(e->x) <= kGuardBand && std::fabs(e->y) <= kGuardBand)) return false;  // also NaN
    const int64_t X0 = RoundHalfAway((double)a.x * 256.0), Y0 = RoundHalfAway((double)a.y * 256.0);
    const int64_t X1 = RoundHalfAway((double)b.x * 256.0), Y1 = RoundHalfAway((double)b.y * 256.0);
    if (X0 == X1 && Y0 == Y1) return false;
    // A third corner across the line, with a's values: nothing changes in that direction.
    RasterVertex across = a;
    PlaneBuilder pb;
    pb.fx0 = X0 / 256.0;
    pb.fy0 = Y0 / 256.0;
    pb.e1x = (X1 - X0) / 256.0;
    pb.e1y = (Y1 - Y0) / 256.0;
    pb.e2x = -pb.e1y;
    pb.e2y = pb.e1x;
    pb.det = pb.e1x * pb.e2y - pb.e1y * pb.e2x;
    pb.ox = s->ox = (int)FloorDiv256(X0);
    pb.oy = s->oy = (int)FloorDiv256(Y0);
    const RasterVertex* v[3] = {&a, &b, &across};
    BuildScreenPlanes(p, pb, v, &a, s);
    BuildDepthPlane(p, pb, v, s);
    s->ccw = false;
    return true;
}

// ---- General path --------------------------------------------------------------
namespace {

uint32_t FetchTexel(const Pipeline& p, int i, int j) {
    int si = AddressTexel(i, p.texWidth, p.addressU);
    int sj = AddressTexel(j, p.texHeight, p.addressV);
    if (si < 0 || sj < 0) return p.border;
    return p.texels[(size_t)sj * p.texWidth + si] | p.alphaFill;
}

}  // namespace

uint32_t Sample(const Pipeline& p, bool linear, int32_t tu, int32_t tv) {
    // Nothing bound: the stage reads opaque white.
    if (!p.textured) return 0xFFFFFFFFu;
    if (!linear) return FetchTexel(p, PointTexel(tu), PointTexel(tv));
    int i = LinearTexel(tu), j = LinearTexel(tv);
    uint32_t fx = LinearWeight(tu), fy = LinearWeight(tv);
    return Bilinear(FetchTexel(p, i, j), FetchTexel(p, i + 1, j), FetchTexel(p, i, j + 1), FetchTexel(p, i + 1, j + 1),
                    fx, fy);
}

namespace {

uint32_t ReplicateAlpha(uint32_t c) {
    uint32_t a = c >> 24;
    return a * 0x01010101u;
}

// A stage argument: the selected input with its modifiers. At stage 0 the current
// colour is the diffuse colour.
uint32_t Argument(DWORD arg, uint32_t tex, uint32_t diffuse, uint32_t specular, uint32_t factor) {
    uint32_t c;
    switch (arg & D3DTA_SELECTMASK) {
        case D3DTA_TEXTURE: c = tex; break;
        case D3DTA_TFACTOR: c = factor; break;
        case D3DTA_SPECULAR: c = specular; break;
        case D3DTA_TEMP: c = 0; break;
        case D3DTA_CONSTANT: c = 0; break;
        case D3DTA_DIFFUSE:
        case D3DTA_CURRENT:
        default: c = diffuse; break;
    }
    if (arg & D3DTA_COMPLEMENT) c = ~c;
    if (arg & D3DTA_ALPHAREPLICATE) c = ReplicateAlpha(c);
    return c;
}

uint32_t Saturate(int v) { return (uint32_t)std::clamp(v, 0, 255); }

// The alpha that stage 0's BLEND* operations weigh by (the current colour there is diffuse).
uint32_t Stage0BlendAlpha(DWORD op, uint32_t diffuseA, uint32_t texA, uint32_t factorA) {
    if (op == D3DTOP_BLENDTEXTUREALPHA || op == D3DTOP_BLENDTEXTUREALPHAPM) return texA;
    if (op == D3DTOP_BLENDFACTORALPHA) return factorA;
    return diffuseA;
}

}  // namespace

// Texture stage 0: colour and alpha from the texture sample and the vertex colours.
uint32_t CombineStage0(const Pipeline& p, uint32_t tex, uint32_t diffuse, uint32_t specular) {
    // A disabled colour operation at stage 0 turns texturing off: the diffuse colour passes.
    if (p.colorOp == D3DTOP_DISABLE) return diffuse;
    uint32_t c1 = Argument(p.colorArg1, tex, diffuse, specular, p.textureFactor);
    uint32_t c2 = Argument(p.colorArg2, tex, diffuse, specular, p.textureFactor);
    uint32_t a1 = Argument(p.alphaArg1, tex, diffuse, specular, p.textureFactor) >> 24;
    uint32_t a2 = Argument(p.alphaArg2, tex, diffuse, specular, p.textureFactor) >> 24;
    uint32_t dA = diffuse >> 24, tA = tex >> 24, fA = p.textureFactor >> 24;
    const uint32_t colorBlend = Stage0BlendAlpha(p.colorOp, dA, tA, fA);
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8)
        out |= StageOperation(p.colorOp, 0, Channel(c1, shift), Channel(c2, shift), c1 >> 24, colorBlend,
                              Channel(diffuse, shift))
               << shift;
    out |= StageOperation(p.alphaOp, 0, a1, a2, a1, Stage0BlendAlpha(p.alphaOp, dA, tA, fA), dA) << 24;
    return out;
}

namespace {

// One blend factor for one channel; `shift` picks the channel (24 is alpha).
uint32_t BlendFactor(DWORD factor, uint32_t src, uint32_t dst, uint32_t blendFactor, int shift) {
    uint32_t sa = src >> 24, da = dst >> 24;
    switch (factor) {
        case D3DBLEND_ZERO: return 0;
        case D3DBLEND_ONE: return 255;
        case D3DBLEND_SRCCOLOR: return Channel(src, shift);
        case D3DBLEND_INVSRCCOLOR: return 255 - Channel(src, shift);
        case D3DBLEND_SRCALPHA: return sa;
        case D3DBLEND_INVSRCALPHA: return 255 - sa;
        case D3DBLEND_DESTALPHA: return da;
        case D3DBLEND_INVDESTALPHA: return 255 - da;
        case D3DBLEND_DESTCOLOR: return Channel(dst, shift);
        case D3DBLEND_INVDESTCOLOR: return 255 - Channel(dst, shift);
        case D3DBLEND_SRCALPHASAT: return shift == 24 ? 255 : std::min(sa, 255 - da);
        case D3DBLEND_BLENDFACTOR: return Channel(blendFactor, shift);
        case D3DBLEND_INVBLENDFACTOR: return 255 - Channel(blendFactor, shift);
        default: return 255;
    }
}

uint32_t BlendChannel(DWORD op, DWORD srcFactor, DWORD destFactor, uint32_t src, uint32_t dst, uint32_t blendFactor,
                      int shift) {
    // BOTHSRCALPHA and BOTHINVSRCALPHA set both factors from the source alpha.
    if (srcFactor == D3DBLEND_BOTHSRCALPHA) {
        srcFactor = D3DBLEND_SRCALPHA;
        destFactor = D3DBLEND_INVSRCALPHA;
    } else if (srcFactor == D3DBLEND_BOTHINVSRCALPHA) {
        srcFactor = D3DBLEND_INVSRCALPHA;
        destFactor = D3DBLEND_SRCALPHA;
    }
    uint32_t s = Channel(src, shift), d = Channel(dst, shift);
    uint32_t fs = Mul255(s, BlendFactor(srcFactor, src, dst, blendFactor, shift));
    uint32_t fd = Mul255(d, BlendFactor(destFactor, src, dst, blendFactor, shift));
    switch (op) {
        case D3DBLENDOP_SUBTRACT: return Saturate((int)fs - (int)fd);
        case D3DBLENDOP_REVSUBTRACT: return Saturate((int)fd - (int)fs);
        case D3DBLENDOP_MIN: return std::min(s, d);
        case D3DBLENDOP_MAX: return std::max(s, d);
        default: return Saturate((int)(fs + fd));  // D3DBLENDOP_ADD
    }
}

}  // namespace

// out = src * srcFactor (op) dst * destFactor, per channel; then the write mask.
uint32_t BlendPixel(const Pipeline& p, uint32_t src, uint32_t dst, bool targetAlpha) {
    // A target without alpha reads as opaque.
    if (!targetAlpha) dst |= 0xFF000000u;
    uint32_t out = src;
    if (p.blend) {
        out = 0;
        for (int shift = 0; shift < 24; shift += 8)
            out |= BlendChannel(p.blendOp, p.srcBlend, p.destBlend, src, dst, p.blendFactor, shift) << shift;
        if (p.separateAlpha)
            out |= BlendChannel(p.blendOpAlpha, p.srcBlendAlpha, p.destBlendAlpha, src, dst, p.blendFactor, 24) << 24;
        else
            out |= BlendChannel(p.blendOp, p.srcBlend, p.destBlend, src, dst, p.blendFactor, 24) << 24;
    }
    // COLORWRITEENABLE: bit 0 red, 1 green, 2 blue, 3 alpha.
    uint32_t keep = 0;
    if (!(p.writeMask & 1)) keep |= 0x00FF0000u;
    if (!(p.writeMask & 2)) keep |= 0x0000FF00u;
    if (!(p.writeMask & 4)) keep |= 0x000000FFu;
    if (!(p.writeMask & 8)) keep |= 0xFF000000u;
    return (out & ~keep) | (dst & keep);
}

// Stage 0, specular, alpha test, depth test and write, blend: one covered pixel.
void ShadePixel(const Pipeline& p, const RenderTarget& t, uint32_t tex, uint32_t diffuse, uint32_t specular,
                uint32_t z, uint32_t* pixel, uint32_t* depth, bool ccw) {
    uint32_t color = CombineStage0(p, tex, diffuse, specular);
    if (p.specular) {
        uint32_t r = std::min(255u, Channel(color, 16) + Channel(specular, 16));
        uint32_t g = std::min(255u, Channel(color, 8) + Channel(specular, 8));
        uint32_t b = std::min(255u, Channel(color, 0) + Channel(specular, 0));
        color = PackArgb(color >> 24, r, g, b);
    }
    WritePixel(p, t, color, z, pixel, depth, ccw);
}

void WritePixel(const Pipeline& p, const RenderTarget& t, uint32_t color, uint32_t z, uint32_t* pixel,
                uint32_t* depth, bool ccw) {
    if (p.alphaTest && !Compare(p.alphaFunc, color >> 24, p.alphaRef)) return;
    if (p.stencil.enabled) {
        if (!StencilAndDepth(p.stencil, ccw, p.depthTest, p.depthFunc, p.depthWrite, z, depth)) return;
    } else if (p.depthTest) {
        uint32_t stored = *depth;
        if (!Compare(p.depthFunc, z, stored >> 8)) return;
        if (p.depthWrite) *depth = (z << 8) | (stored & 0xFF);
    }
    *pixel = BlendPixel(p, color, *pixel, t.hasAlpha);
}

void DrawTriangleGeneral(const Pipeline& p, const RenderTarget& t, const TriangleSetup& s) {
    if (p.depthWrite || p.stencil.writes)
        for (int py = s.y0; py < s.y1; ++py) t.depthRowUniform[py] = 0;
    for (int py = s.y0; py < s.y1; ++py) {
        uint32_t* row = t.color + (size_t)py * t.pitch;
        uint32_t* depthRow = t.depth ? t.depth + (size_t)py * t.depthPitch : nullptr;
        for (int px = s.x0; px < s.x1; ++px) {
            bool inside = true;
            for (int k = 0; k < 3; ++k) inside &= s.a[k] * px + s.b[k] * py + s.e[k] >= 0;
            if (!inside) continue;

            uint32_t tex = Sample(p, s.linear, (int32_t)PlaneAt(s.tu, s, px, py), (int32_t)PlaneAt(s.tv, s, px, py));
            uint32_t diffuse = PackArgb(ColorFromFixed(PlaneAt(s.color[0], s, px, py)),
                                        ColorFromFixed(PlaneAt(s.color[1], s, px, py)),
                                        ColorFromFixed(PlaneAt(s.color[2], s, px, py)),
                                        ColorFromFixed(PlaneAt(s.color[3], s, px, py)));
            uint32_t specular = PackArgb(0, ColorFromFixed(PlaneAt(s.specular[0], s, px, py)),
                                         ColorFromFixed(PlaneAt(s.specular[1], s, px, py)),
                                         ColorFromFixed(PlaneAt(s.specular[2], s, px, py)));
            uint32_t z = p.depthTest ? DepthFromFixed(PlaneAt(s.depth, s, px, py)) : 0;
            ShadePixel(p, t, tex, diffuse, specular, z, &row[px], depthRow ? &depthRow[px] : nullptr, s.ccw);
        }
    }
}

// ---- Entry points ------------------------------------------------------------------
namespace {

// True when a triangle lies wholly above or below the rows the target may draw (a band
// of a split draw): it is passed over before any set-up. A pixel's centre is at its
// integer row, and snapping moves a vertex by less than a pixel.
bool OutsideRows(const RenderTarget& target, const RasterVertex* const t[3]) {
    if (!target.band) return false;  // a whole draw: the set-up clips as it always does
    float top = (float)target.clip.top - 1.0f, bottom = (float)target.clip.bottom + 1.0f;
    return (t[0]->y < top && t[1]->y < top && t[2]->y < top) ||
           (t[0]->y > bottom && t[1]->y > bottom && t[2]->y > bottom);
}

bool SameRhw(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c) {
    return a.rhw == b.rhw && a.rhw == c.rhw;
}

// A triangle whose vertices share one 1/w interpolates linearly on screen; otherwise
// its values are corrected for perspective.
void DrawOne(const Pipeline& p, const RenderTarget& target, PerspectiveTriangles* perspective, const RasterVertex& a,
             const RasterVertex& b, const RasterVertex& c) {
    if (!SameRhw(a, b, c)) {
        perspective->Draw(a, b, c);
        return;
    }
    TriangleSetup s;
    if (SetupTriangle(p, target, a, b, c, &s)) DrawTriangleGeneral(p, target, s);
}

}  // namespace

// Triangles two at a time: a pair goes the sprite path when the states suit it, else
// (and a lone last triangle always) the general path.
namespace {

// vertices(i, t) names the corners of triangle i.
template <typename Corners>
void DrawTriangles(const RenderTarget& target, const RasterStates& states, const Pipeline& p, int triangles,
                   Corners vertices) {
    int i = 0;
    if (states.stages) {
        const StageProgram program(*states.stages, states.render);
        for (; i < triangles; ++i) {
            const RasterVertex* t[3];
            vertices(i, t);
            if (OutsideRows(target, t)) continue;
            DrawStageTriangle(p, target, program, *t[0], *t[1], *t[2]);
        }
        return;
    }
    if (states.allowSpritePath) {
        for (; i + 1 < triangles; i += 2) {
            const RasterVertex* first[3];
            const RasterVertex* second[3];
            vertices(i, first);
            vertices(i + 1, second);
            if (OutsideRows(target, first) && OutsideRows(target, second)) continue;
            if (!SameRhw(*first[0], *first[1], *first[2]) || !SameRhw(*second[0], *second[1], *second[2])) break;
            if (!DrawPairFast(p, states, target, first, second)) break;
        }
    }
    PerspectiveTriangles perspective(p, target);
    for (; i < triangles; ++i) {
        const RasterVertex* t[3];
        vertices(i, t);
        if (OutsideRows(target, t)) continue;
        DrawOne(p, target, &perspective, *t[0], *t[1], *t[2]);
    }
}

}  // namespace

void DrawTriangleList(const RenderTarget& target, const RasterStates& states, const RasterVertex* v, int count) {
    DrawTriangles(target, states, DecodePipeline(target, states), count / 3,
                  [v](int i, const RasterVertex* t[3]) {
                      t[0] = &v[3 * i];
                      t[1] = &v[3 * i + 1];
                      t[2] = &v[3 * i + 2];
                  });
}

void DrawTriangleListSubset(const RenderTarget& target, const RasterStates& states, const RasterVertex* v,
                            const uint32_t* triangles, int count) {
    DrawTriangles(target, states, DecodePipeline(target, states), count,
                  [v, triangles](int i, const RasterVertex* t[3]) {
                      const RasterVertex* first = &v[3 * (size_t)triangles[i]];
                      t[0] = first;
                      t[1] = first + 1;
                      t[2] = first + 2;
                  });
}

// Strips and fans keep one winding for all their triangles. Flat shading takes the colour
// of each triangle's first vertex as Direct3D 9 numbers them (strip triangle i: vertex i;
// fan triangle i: vertex i + 1), so then the corners are rotated to put that vertex first,
// keeping the winding; otherwise the order that lets a sprite's halves share their set-up.
void DrawTriangleStrip(const RenderTarget& target, const RasterStates& states, const RasterVertex* v, int count) {
    const Pipeline p = DecodePipeline(target, states);
    if (p.flatShade) {
        DrawTriangles(target, states, p, count - 2,
                      [v](int i, const RasterVertex* t[3]) {
                          t[0] = &v[i];
                          t[1] = &v[i % 2 ? i + 2 : i + 1];
                          t[2] = &v[i % 2 ? i + 1 : i + 2];
                      });
        return;
    }
    DrawTriangles(target, states, p, count - 2,
                  [v](int i, const RasterVertex* t[3]) {
                      t[0] = &v[i % 2 ? i + 1 : i];
                      t[1] = &v[i % 2 ? i : i + 1];
                      t[2] = &v[i + 2];
                  });
}

void DrawTriangleFan(const RenderTarget& target, const RasterStates& states, const RasterVertex* v, int count) {
    const Pipeline p = DecodePipeline(target, states);
    if (p.flatShade) {
        DrawTriangles(target, states, p, count - 2,
                      [v](int i, const RasterVertex* t[3]) {
                          t[0] = &v[i + 1];
                          t[1] = &v[i + 2];
                          t[2] = &v[0];
                      });
        return;
    }
    // A fan of four vertices is the quad of a sprite, the commonest draw of all.
    DrawTriangles(target, states, p, count - 2,
                  [v](int i, const RasterVertex* t[3]) {
                      t[0] = &v[0];
                      t[1] = &v[i + 1];
                      t[2] = &v[i + 2];
                  });
}

void DrawVertices(D3DPRIMITIVETYPE type, const RenderTarget& target, const RasterStates& states, const RasterVertex* v,
                  int count) {
    switch (type) {
        case D3DPT_LINELIST: DrawLineList(target, states, v, count); break;
        case D3DPT_LINESTRIP: DrawLineList(target, states, v, count, true); break;
        case D3DPT_TRIANGLELIST: DrawTriangleList(target, states, v, count); break;
        case D3DPT_TRIANGLESTRIP: DrawTriangleStrip(target, states, v, count); break;
        default: DrawTriangleFan(target, states, v, count); break;
    }
}

}  // namespace d3d9impl
