// The sprite path: a fan of four vertices (two triangles sharing an edge) under the
// states that sprites are drawn with, span by span, with loops specialised per state
// combination. It uses the general path's set-up and per-pixel arithmetic
// (raster_internal.h, raster_pixel.h), so it gives the same pixels.
#include <algorithm>
#include <cmath>

#include "d3d9_test_hooks.h"

#include "raster_internal.h"
#include "raster_pixel.h"
#include "raster_rows.h"
#include "raster_span.h"

namespace d3d9impl {
namespace {

bool IsDiffuseArg(DWORD arg) { return arg == D3DTA_DIFFUSE || arg == D3DTA_CURRENT; }

// Stage 0 set to texture x diffuse for both colour and alpha.
bool ModulatesTextureAndDiffuse(DWORD op, DWORD arg1, DWORD arg2) {
    return op == D3DTOP_MODULATE &&
           ((arg1 == D3DTA_TEXTURE && IsDiffuseArg(arg2)) || (arg2 == D3DTA_TEXTURE && IsDiffuseArg(arg1)));
}

bool IsPow2(int n) { return n > 0 && (n & (n - 1)) == 0; }

constexpr int64_t kMaxPaddedTexels = 2048 * 2048;

// Which blend the span loops do, or -1 when it is none of theirs.
int SpanBlend(const Pipeline& p) {
    if (!p.blend) return kBlendOff;
    if (p.blendOp != D3DBLENDOP_ADD || p.separateAlpha || p.srcBlend != D3DBLEND_SRCALPHA) return -1;
    if (p.destBlend == D3DBLEND_INVSRCALPHA) return kBlendAlpha;
    if (p.destBlend == D3DBLEND_ONE) return kBlendAdd;
    return -1;
}

int SpanDepth(const Pipeline& p) {
    if (!p.depthTest) return kDepthOff;
    if (p.depthFunc == D3DCMP_LESSEQUAL) return p.depthWrite ? kDepthLessEqualWrite : kDepthLessEqual;
    if (p.depthFunc == D3DCMP_ALWAYS) return p.depthWrite ? kDepthAlwaysWrite : kDepthOff;
    return -1;
}

bool AddressOk(DWORD mode, int size) {
    return mode == D3DTADDRESS_CLAMP || mode == D3DTADDRESS_BORDER || (mode == D3DTADDRESS_WRAP && IsPow2(size));
}

// True when the two triangles interpolate every value alike: the same slopes, and the
// same value at one pixel (the second one's origin).
bool SamePlanes(const TriangleSetup& a, const TriangleSetup& b) {
    auto same = [&](const Plane& pa, const Plane& pb) {
        return pa.dx == pb.dx && pa.dy == pb.dy && PlaneAt(pa, a, b.ox, b.oy) == pb.c;
    };
    bool alike = a.linear == b.linear && same(a.tu, b.tu) && same(a.tv, b.tv) && same(a.depth, b.depth);
    for (int k = 0; k < 4; ++k) alike = alike && same(a.color[k], b.color[k]);
    for (int k = 0; k < 3; ++k) alike = alike && same(a.specular[k], b.specular[k]);
    return alike;
}

enum class WholeSpan { PerPixel, AllPass, AllFail };

// Depth test and write of a whole span at once, where the row holds one depth value and
// the triangle has one depth: then every pixel passes or every pixel fails alike. After
// AllPass the depth work is done (the span holds *written) and only colours remain.
WholeSpan DepthForWholeSpan(const TriangleSetup& s, int depth, const RenderTarget& target, int py, int xs, int xe,
                            bool rowUniform, uint32_t value, uint32_t* written) {
    if (!s.constantDepth || !rowUniform) return WholeSpan::PerPixel;
    uint32_t* row = target.depth + (size_t)py * target.depthPitch;
    const uint32_t z = DepthFromFixed(s.depth.c);
    *written = value;
    bool pass = depth == kDepthAlwaysWrite || z <= (value >> 8);
    if (!pass) return WholeSpan::AllFail;
    if (depth == kDepthLessEqual) return WholeSpan::AllPass;
    *written = (z << 8) | (value & 0xFF);
    if (*written != value) FillValues(row + xs, (size_t)(xe - xs), *written);
    return WholeSpan::AllPass;
}

}  // namespace

bool DrawPairFast(const Pipeline& p, const RasterStates& states, const RenderTarget& target,
                  const RasterVertex* const first[3], const RasterVertex* const second[3]) {
    int blend = SpanBlend(p);
    int depth = SpanDepth(p);
    bool suits = !target.hasAlpha && blend >= 0 && depth >= 0 && !p.specular && !p.alphaTest && p.writeMask == 0xF &&
                 !p.stencil.enabled &&
                 ModulatesTextureAndDiffuse(p.colorOp, p.colorArg1, p.colorArg2) &&
                 ModulatesTextureAndDiffuse(p.alphaOp, p.alphaArg1, p.alphaArg2);
    // The padded copy and its tables take about four times the picture: larger pictures
    // take the general path.
    if (p.textured)
        suits = suits && AddressOk(p.addressU, p.texWidth) && AddressOk(p.addressV, p.texHeight) &&
                (int64_t)p.texWidth * p.texHeight <= kMaxPaddedTexels;
    if (!suits) return false;

    SpanSource src{};
    if (p.textured) {
        const PaddedTexels* padded = states.texture->Padded(p.addressU, p.addressV, p.border);
        if (!padded) return false;  // no memory for it: the general path needs none
        src.padded = padded;
        src.width = p.texWidth;
        src.height = p.texHeight;
        src.wrapU = p.addressU == D3DTADDRESS_WRAP;
        src.wrapV = p.addressV == D3DTADDRESS_WRAP;
    } else {
        src.padded = &WhitePadded();  // nothing bound: opaque white, as the general path samples
        src.width = 1;
        src.height = 1;
    }

    TriangleSetup tri[2] = {};  // zeroed: the walk below also starts on a triangle that was not set up
    bool ok[2] = {SetupTriangle(p, target, *first[0], *first[1], *first[2], &tri[0]),
                  SetupTriangle(p, target, *second[0], *second[1], *second[2], &tri[1])};
    int y0 = target.clip.bottom, y1 = target.clip.top;
    for (int t = 0; t < 2; ++t)
        if (ok[t]) {
            y0 = std::min(y0, tri[t].y0);
            y1 = std::max(y1, tri[t].y1);
        }

    SpanLoop loops[2] = {}, colorOnly[2] = {};
    for (int t = 0; t < 2; ++t) {
        if (!ok[t]) continue;
        loops[t] = ChooseSpanLoop(tri[t].linear, src, blend, depth, tri[t].constantColor, tri[t].constantDepth,
                                  tri[t].constantDepth && DepthFromFixed(tri[t].depth.c) == 0);
        colorOnly[t] = ChooseSpanLoop(tri[t].linear, src, blend, kDepthOff, tri[t].constantColor, true, false);
    }

    const bool alike = ok[0] && ok[1] && SamePlanes(tri[0], tri[1]);

    // Row by row, the first triangle's span then the second's: every pixel still sees
    // the two triangles in drawing order.
    RowSpans walk[2] = {RowSpans(tri[0], y0), RowSpans(tri[1], y0)};
    for (int py = y0; py < y1; ++py, walk[0].NextRow(), walk[1].NextRow()) {
        // Depth values written over whole spans of a uniform row: the row stays uniform
        // when they hold one value and together cover it.
        int spans = 0, starts[2], ends[2];
        uint32_t values[2];
        bool perPixel = false;
        const bool rowUniform = depth != kDepthOff && target.depthRowUniform[py];
        const uint32_t rowValue = rowUniform ? target.depth[(size_t)py * target.depthPitch] : 0;
        int rowStart[2], rowEnd[2];
        bool has[2];
        for (int t = 0; t < 2; ++t)
            has[t] = ok[t] && py >= tri[t].y0 && py < tri[t].y1 && walk[t].Span(&rowStart[t], &rowEnd[t]);
        // Triangles that interpolate alike (the halves of an unrotated sprite) give every
        // pixel the same values: where their spans meet, one span draws both.
        if (alike && has[0] && has[1] && (rowEnd[0] == rowStart[1] || rowEnd[1] == rowStart[0])) {
            rowStart[0] = std::min(rowStart[0], rowStart[1]);
            rowEnd[0] = std::max(rowEnd[0], rowEnd[1]);
            has[1] = false;
        }
        for (int t = 0; t < 2; ++t) {
            if (!has[t]) continue;
            const int xs = rowStart[t], xe = rowEnd[t];
            if (depth != kDepthOff) {
                uint32_t written;
                WholeSpan whole = DepthForWholeSpan(tri[t], depth, target, py, xs, xe, rowUniform, rowValue, &written);
                if (whole == WholeSpan::AllFail) continue;
                if (whole == WholeSpan::AllPass) {
                    colorOnly[t](src, tri[t], target, py, xs, xe);
                    starts[spans] = xs;
                    ends[spans] = xe;
                    values[spans++] = written;
                    continue;
                }
            }
            loops[t](src, tri[t], target, py, xs, xe);
            perPixel = depth != kDepthOff && depth != kDepthLessEqual;
        }
        if (perPixel) {
            target.depthRowUniform[py] = 0;
        } else if (spans > 0 && rowUniform) {
            bool same = spans == 1 || values[0] == values[1];
            bool whole = (spans == 1 && starts[0] == 0 && ends[0] == target.width) ||
                         (spans == 2 && ((starts[0] == 0 && ends[0] == starts[1] && ends[1] == target.width) ||
                                         (starts[1] == 0 && ends[1] == starts[0] && ends[0] == target.width)));
            // Uniform still if nothing changed, or if one value now covers the whole row.
            bool unchanged = values[0] == rowValue && (spans == 1 || values[1] == rowValue);
            target.depthRowUniform[py] = unchanged || (same && whole);
        }
    }
    ++d3d9_hooks::Get().spritePathQuads;
    return true;
}

}  // namespace d3d9impl
