// The perspective path. A value a that is linear in space is not linear on screen, but
// a/w and 1/w are: both are interpolated across the triangle and divided per pixel.
// Coverage, the fill rule and depth (z/w, linear on screen) are those of the general path,
// and every pixel goes through the same stage, blend and depth arithmetic
// (raster_pixel.h, ShadePixel); only the commonest cases are written out inline.
#include <algorithm>
#include <cmath>

#include "raster_internal.h"
#include "raster_perspective.h"
#include "raster_pixel.h"
#include "raster_rows.h"

namespace d3d9impl {
namespace {

// value(px, py) = c + (px - ox) * dx + (py - oy) * dy.
struct FloatPlane {
    double c, dx, dy;
    double At(double fx, double fy) const { return c + fx * dx + fy * dy; }
};

class FloatPlaneBuilder {
public:
    FloatPlaneBuilder(const RasterVertex* const v[3], int ox, int oy) : m_X0(v[0]->x), m_Y0(v[0]->y), m_Ox(ox), m_Oy(oy) {
        m_E1x = (double)v[1]->x - v[0]->x;
        m_E1y = (double)v[1]->y - v[0]->y;
        m_E2x = (double)v[2]->x - v[0]->x;
        m_E2y = (double)v[2]->y - v[0]->y;
        m_Det = m_E1x * m_E2y - m_E1y * m_E2x;
        m_InvDet = 1.0 / m_Det;
    }
    bool Valid() const { return m_Det != 0.0 && std::isfinite(m_Det); }
    FloatPlane Build(double a0, double a1, double a2) const {
        double dx = ((a1 - a0) * m_E2y - (a2 - a0) * m_E1y) * m_InvDet;
        double dy = ((a2 - a0) * m_E1x - (a1 - a0) * m_E2x) * m_InvDet;
        return FloatPlane{a0 + (m_Ox - m_X0) * dx + (m_Oy - m_Y0) * dy, dx, dy};
    }

private:
    double m_X0, m_Y0;
    int m_Ox, m_Oy;
    double m_E1x, m_E1y, m_E2x, m_E2y, m_Det, m_InvDet;
};

// Texel positions are kept within this many texels of the origin (as the other paths).
constexpr float kTexelLimit = 16384.0f * 65536.0f;

inline int32_t ToFixedTexel(float t) {
    if (!(t > -kTexelLimit)) return (int32_t)-kTexelLimit;  // also NaN
    if (t > kTexelLimit) return (int32_t)kTexelLimit;
    return (int32_t)std::lrint(t);
}

// A channel 0..255 (as a float) rounded to 8 bits.
inline uint32_t ToChannel(float c) {
    if (!(c > 0.0f)) return 0;
    if (c >= 255.0f) return 255;
    return (uint32_t)(c + 0.5f);
}

// Texture fetches for the commonest sampler states, the same texels as Sample().
template <Fetch kFetch>
inline uint32_t FetchAt(const Pipeline& p, int i, int j) {
    if constexpr (kFetch == Fetch::WrapPow2) {
        return p.texels[(size_t)(j & (p.texHeight - 1)) * p.texWidth + (i & (p.texWidth - 1))] | p.alphaFill;
    } else {
        i = i < 0 ? 0 : (i >= p.texWidth ? p.texWidth - 1 : i);
        j = j < 0 ? 0 : (j >= p.texHeight ? p.texHeight - 1 : j);
        return p.texels[(size_t)j * p.texWidth + i] | p.alphaFill;
    }
}

template <Fetch kFetch>
inline uint32_t SampleAt(const Pipeline& p, bool linear, int32_t tu, int32_t tv) {
    if constexpr (kFetch == Fetch::Generic) {
        return Sample(p, linear, tu, tv);
    } else {
        if (!linear) return FetchAt<kFetch>(p, PointTexel(tu), PointTexel(tv));
        int i = LinearTexel(tu), j = LinearTexel(tv);
        return Bilinear(FetchAt<kFetch>(p, i, j), FetchAt<kFetch>(p, i + 1, j), FetchAt<kFetch>(p, i, j + 1),
                        FetchAt<kFetch>(p, i + 1, j + 1), LinearWeight(tu), LinearWeight(tv));
    }
}

// Minification (the min filter) where a pixel step crosses more than one texel at the
// triangle's centre, else magnification: d(U/Q) = (dU - U/Q dQ) / Q in texels.
bool LinearAtCentre(const Pipeline& p, const FloatPlane* planes, double cx, double cy) {
    double q = planes[kQ].At(cx, cy);
    if (!(q != 0.0)) return p.magFilter == D3DTEXF_LINEAR || p.magFilter == D3DTEXF_ANISOTROPIC;
    double u = planes[kU].At(cx, cy) / q, v = planes[kV].At(cx, cy) / q;
    auto d = [&](const FloatPlane& pl, double value, bool alongX) {
        double dq = alongX ? planes[kQ].dx : planes[kQ].dy;
        return ((alongX ? pl.dx : pl.dy) - value * dq) / q / 65536.0;
    };
    double dudx = d(planes[kU], u, true), dvdx = d(planes[kV], v, true);
    double dudy = d(planes[kU], u, false), dvdy = d(planes[kV], v, false);
    double rho2 = std::max(dudx * dudx + dvdx * dvdx, dudy * dudy + dvdy * dvdy);
    DWORD filter = rho2 > 1.0 ? p.minFilter : p.magFilter;
    return filter == D3DTEXF_LINEAR || filter == D3DTEXF_ANISOTROPIC;
}

bool IsPow2(int n) { return n > 0 && (n & (n - 1)) == 0; }

Fetch ChooseFetch(const Pipeline& p) {
    if (!p.textured || p.addressU != p.addressV) return Fetch::Generic;
    if (p.addressU == D3DTADDRESS_WRAP && IsPow2(p.texWidth) && IsPow2(p.texHeight)) return Fetch::WrapPow2;
    if (p.addressU == D3DTADDRESS_CLAMP) return Fetch::Clamp;
    return Fetch::Generic;
}

bool IsDiffuseArg(DWORD arg) { return arg == D3DTA_DIFFUSE || arg == D3DTA_CURRENT; }

// What stage 0 does, when it is one of the usual set-ups written out below.
Stage ChooseStage(const Pipeline& p) {
    bool colorModulates = p.colorOp == D3DTOP_MODULATE && ((p.colorArg1 == D3DTA_TEXTURE && IsDiffuseArg(p.colorArg2)) ||
                                                           (p.colorArg2 == D3DTA_TEXTURE && IsDiffuseArg(p.colorArg1)));
    if (!colorModulates) return Stage::Generic;
    if (p.alphaOp == D3DTOP_SELECTARG1 && p.alphaArg1 == D3DTA_TEXTURE) return Stage::ModulateTextureAlpha;
    bool alphaModulates = p.alphaOp == D3DTOP_MODULATE && ((p.alphaArg1 == D3DTA_TEXTURE && IsDiffuseArg(p.alphaArg2)) ||
                                                           (p.alphaArg2 == D3DTA_TEXTURE && IsDiffuseArg(p.alphaArg1)));
    return alphaModulates ? Stage::ModulateBoth : Stage::Generic;
}

using PerspectiveContext = PerspectiveTriangles::Context;

template <Fetch kFetch>
void DrawSpan(const PerspectiveContext& c, const PerspectiveSpanArgs& a) {
    const Pipeline& p = *c.p;
    const TriangleSetup& s = *c.s;
    int64_t z = a.z;
    for (int n = 0; n < a.count; ++n, z += a.dz) {
        uint32_t* pixel = a.color + n;
        uint32_t* depthValue = a.depth ? a.depth + n : nullptr;
        uint32_t depth = p.depthTest ? DepthFromFixed(z) : 0;
        if (c.earlyDepth && !Compare(p.depthFunc, depth, *depthValue >> 8)) continue;
        const float fn = (float)n;
        const float q = a.at[kQ] + fn * a.step[kQ];
        const float w = q != 0.0f ? 1.0f / q : 0.0f;
        uint32_t tex = 0xFFFFFFFFu;
        if (p.textured)
            tex = SampleAt<kFetch>(p, s.linear, ToFixedTexel((a.at[kU] + fn * a.step[kU]) * w),
                                   ToFixedTexel((a.at[kV] + fn * a.step[kV]) * w));
        const float cw = c.flat ? 1.0f : w;
        auto channel = [&](int k) { return ToChannel((a.at[k] + fn * a.step[k]) * cw); };
        uint32_t diffuse = PackArgb(channel(kA), channel(kR), channel(kG), channel(kB));
        uint32_t specular = p.specular ? PackArgb(0, channel(kSR), channel(kSG), channel(kSB)) : 0;
        if (!c.directWrite || c.stage == Stage::Generic || !c.earlyDepth) {
            // Alpha test, blending or another stage set-up: the shared per-pixel steps (an
            // early depth test that passed is passed again there).
            ShadePixel(p, *c.t, tex, diffuse, specular, depth, pixel, depthValue, s.ccw);
            continue;
        }
        uint32_t alpha = c.stage == Stage::ModulateTextureAlpha ? tex >> 24 : Mul255(tex >> 24, diffuse >> 24);
        uint32_t r = Mul255(Channel(tex, 16), Channel(diffuse, 16));
        uint32_t g = Mul255(Channel(tex, 8), Channel(diffuse, 8));
        uint32_t b = Mul255(Channel(tex, 0), Channel(diffuse, 0));
        if (p.specular) {
            r = std::min(255u, r + Channel(specular, 16));
            g = std::min(255u, g + Channel(specular, 8));
            b = std::min(255u, b + Channel(specular, 0));
        }
        if (p.depthWrite) *depthValue = (depth << 8) | (*depthValue & 0xFF);
        *pixel = PackArgb(alpha, r, g, b);
    }
}

// The widest vectorised loop the processor has for these states, or null.
PerspectiveSpanLoop ChooseVectorSpan(const PerspectiveSpanStates& st) {
    if (PerspectiveSpanLoop wide = ChoosePerspectiveSpanAvx512(st)) return wide;
    return ChoosePerspectiveSpanAvx2(st);
}

// The vectorised span for these states, or null: stage 0 as texture x diffuse, nothing
// after it but a LESSEQUAL, LESS or ALWAYS depth test, and a texture the padded copy
// serves (or none).
PerspectiveSpanLoop ChooseFastSpan(const Pipeline& p, const PerspectiveContext& c, PerspectiveSpanStates* st) {
    if (!p.fastSpans || c.stage == Stage::Generic || !c.directWrite || p.alphaTest) return nullptr;
    if (p.depthTest && p.depthFunc != D3DCMP_LESSEQUAL && p.depthFunc != D3DCMP_LESS && p.depthFunc != D3DCMP_ALWAYS)
        return nullptr;
    st->textureAlpha = c.stage == Stage::ModulateTextureAlpha;
    st->specular = p.specular;
    st->flat = p.flatShade;
    st->depthTest = p.depthTest;
    st->depthWrite = p.depthWrite;
    st->depthFunc = p.depthFunc;
    if (!p.textured) {
        // Nothing bound: the white picture, point-sampled.
        const PaddedTexels& white = WhitePadded();
        st->texels = SpanContext{white.texels.data(), white.stride, 1, 1};
        st->wrap = false;
        return ChooseVectorSpan(*st);
    }
    auto addressOk = [](DWORD mode, int size) {
        return mode == D3DTADDRESS_CLAMP || mode == D3DTADDRESS_BORDER || (mode == D3DTADDRESS_WRAP && IsPow2(size));
    };
    const bool wrap = p.addressU == D3DTADDRESS_WRAP;
    if (wrap != (p.addressV == D3DTADDRESS_WRAP) || !addressOk(p.addressU, p.texWidth) ||
        !addressOk(p.addressV, p.texHeight) || (int64_t)p.texWidth * p.texHeight > 2048 * 2048)
        return nullptr;
    const PaddedTexels* padded = p.texture->Padded(p.addressU, p.addressV, p.border);
    if (!padded) return nullptr;
    st->texels = SpanContext{padded->texels.data(), padded->stride, p.texWidth, p.texHeight};
    st->wrap = wrap;
    return ChooseVectorSpan(*st);
}

}  // namespace

void PerspectiveTriangles::Prepare() {
    const Pipeline& p = m_P;
    // With the stencil test every pixel takes the shared steps (a depth failure may still
    // change the stencil).
    m_Context = Context{&p, &m_T, nullptr, ChooseStage(p), p.flatShade, p.depthTest && !p.alphaTest && !p.stencil.enabled,
                        !p.blend && p.writeMask == 0xF && !p.stencil.enabled};
    m_Plain = DrawSpan<Fetch::Generic>;
    switch (ChooseFetch(p)) {
        case Fetch::WrapPow2: m_Plain = DrawSpan<Fetch::WrapPow2>; break;
        case Fetch::Clamp: m_Plain = DrawSpan<Fetch::Clamp>; break;
        default: break;
    }
    // An untextured draw samples white by point; a textured one as the triangle's footprint says.
    m_Fast.linear = false;
    m_FastPoint = ChooseFastSpan(p, m_Context, &m_Fast);
    if (m_FastPoint && p.textured) {
        m_Fast.linear = true;
        m_FastLinear = ChooseVectorSpan(m_Fast);
    }
    m_Prepared = true;
}

void PerspectiveTriangles::Draw(const RasterVertex& v0, const RasterVertex& v1, const RasterVertex& v2) {
    const Pipeline& p = m_P;
    const RenderTarget& t = m_T;
    TriangleSetup s;
    if (!SetupTriangle(p, t, v0, v1, v2, &s, false)) return;
    const RasterVertex* v[3] = {&v0, &v1, &v2};
    FloatPlaneBuilder pb(v, s.ox, s.oy);
    if (!pb.Valid()) return;
    if (!m_Prepared) Prepare();

    const double tw = p.textured ? p.texWidth * 65536.0 : 65536.0, th = p.textured ? p.texHeight * 65536.0 : 65536.0;
    double a[kAttributeCount][3];
    for (int i = 0; i < 3; ++i) {
        double q = v[i]->rhw;
        a[kQ][i] = q;
        a[kU][i] = v[i]->u * tw * q;
        a[kV][i] = v[i]->v * th * q;
        for (int k = 0; k < 4; ++k) a[kA + k][i] = Channel(v[i]->diffuse, 24 - 8 * k) * q;
        for (int k = 0; k < 3; ++k) a[kSR + k][i] = Channel(v[i]->specular, 16 - 8 * k) * q;
    }
    FloatPlane planes[kAttributeCount] = {};
    const int used = p.specular ? kAttributeCount : kSR;  // specular only where it is added
    for (int k = 0; k < used; ++k) planes[k] = pb.Build(a[k][0], a[k][1], a[k][2]);
    s.linear = LinearAtCentre(p, planes, (v0.x + v1.x + v2.x) / 3.0 - s.ox, (v0.y + v1.y + v2.y) / 3.0 - s.oy);
    // Flat shading keeps the first vertex's colours over the whole triangle.
    if (p.flatShade)
        for (int k = kA; k < kAttributeCount; ++k) planes[k] = FloatPlane{a[k][0] / a[kQ][0], 0, 0};

    Context c = m_Context;
    c.s = &s;
    PerspectiveSpanLoop fast = s.linear && p.textured ? m_FastLinear : m_FastPoint;
    if (p.depthWrite || p.stencil.writes)
        for (int py = s.y0; py < s.y1; ++py) t.depthRowUniform[py] = 0;
    PerspectiveSpanArgs args;
    for (int k = 0; k < kAttributeCount; ++k) args.step[k] = (float)planes[k].dx;
    for (int k = used; k < kAttributeCount; ++k) args.at[k] = 0.0f;
    args.dz = s.depth.dx;
    RowSpans rows(s, s.y0);
    for (int py = s.y0; py < s.y1; ++py, rows.NextRow()) {
        int xs, xe;
        if (!rows.Span(&xs, &xe)) continue;
        // Values at the span's first pixel in double, then stepped in float along the row.
        const double fx0 = xs - s.ox, fy = py - s.oy;
        for (int k = 0; k < used; ++k) args.at[k] = (float)planes[k].At(fx0, fy);
        args.z = PlaneAt(s.depth, s, xs, py);
        args.color = t.color + (size_t)py * t.pitch + xs;
        args.depth = t.depth ? t.depth + (size_t)py * t.depthPitch + xs : nullptr;
        args.count = xe - xs;
        if (fast)
            fast(m_Fast, args);
        else
            m_Plain(c, args);
    }
}

}  // namespace d3d9impl
