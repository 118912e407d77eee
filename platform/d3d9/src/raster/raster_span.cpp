// Span loops of the sprite path, one instance per state combination, so that no
// state is looked up per pixel.
#include "raster_span.h"

#include <vector>

#include "raster_span_core.h"

namespace d3d9impl {
namespace {

// Handles one row: reads the plane values at xs once, then steps texture position, colours and
// depth by their x derivatives per pixel. The depth test runs before sampling, so a hidden pixel
// costs no texture fetch.
template <bool Linear, bool WrapU, bool WrapV, int Blend, int Depth, bool ConstantColor>
void Span(const SpanSource& src, const TriangleSetup& s, const RenderTarget& target, int py, int xs, int xe) {
    SpanContext c{src.padded->texels.data(), src.padded->stride, src.width, src.height};
    uint32_t* row = target.color + (size_t)py * target.pitch;
    uint32_t* depthRow = Depth != kDepthOff ? target.depth + (size_t)py * target.depthPitch : nullptr;
    int32_t tu = (int32_t)PlaneAt(s.tu, s, xs, py), tv = (int32_t)PlaneAt(s.tv, s, xs, py);
    const int32_t dtu = (int32_t)s.tu.dx, dtv = (int32_t)s.tv.dx;
    int64_t col[4], dcol[4];
    for (int k = 0; k < 4; ++k) {
        col[k] = PlaneAt(s.color[k], s, xs, py);
        dcol[k] = s.color[k].dx;
    }
    int64_t z = PlaneAt(s.depth, s, xs, py);
    for (int px = xs; px < xe; ++px, tu += dtu, tv += dtv, z += s.depth.dx) {
        uint32_t diffuse = PackArgb(ColorFromFixed(col[0]), ColorFromFixed(col[1]), ColorFromFixed(col[2]),
                                    ColorFromFixed(col[3]));
        // Colours are stepped before the depth test's continue, so they stay in step with px on
        // rejected pixels too.
        if (!ConstantColor)
            for (int k = 0; k < 4; ++k) col[k] += dcol[k];
        if (Depth != kDepthOff) {
            uint32_t zz = DepthFromFixed(z);
            uint32_t stored = depthRow[px];
            // Only the two LessEqual modes compare. AlwaysWrite writes the depth without testing,
            // and plain LessEqual tests without writing.
            if (Depth == kDepthLessEqual || Depth == kDepthLessEqualWrite) {
                if (zz > (stored >> 8)) continue;
            }
            // The new depth fills the top 24 bits; the stored low 8 bits are kept.
            if (Depth != kDepthLessEqual) depthRow[px] = (zz << 8) | (stored & 0xFF);
        }
        uint32_t color = Modulate(SampleSpan<Linear, WrapU, WrapV>(c, tu, tv), diffuse);
        row[px] = BlendSpan<Blend>(color, row[px]);
    }
}

// Instances indexed by [linear][wrapU][wrapV][blend][depth][constantColor].
template <bool L, bool U, bool V, int B, int D>
void FillColor(SpanLoop* table) {
    // Each Fill level writes its sub-table at strides of 2, 8, 24 and 96. Those strides must match
    // the index arithmetic in ChooseSpanLoop, which also assumes the blend and depth constants
    // count 0, 1, 2… in this fill order.
    table[0] = &Span<L, U, V, B, D, false>;
    table[1] = &Span<L, U, V, B, D, true>;
}
template <bool L, bool U, bool V, int B>
void FillDepth(SpanLoop* table) {
    FillColor<L, U, V, B, kDepthOff>(table + 0);
    FillColor<L, U, V, B, kDepthLessEqual>(table + 2);
    FillColor<L, U, V, B, kDepthLessEqualWrite>(table + 4);
    FillColor<L, U, V, B, kDepthAlwaysWrite>(table + 6);
}
template <bool L, bool U, bool V>
void FillBlend(SpanLoop* table) {
    FillDepth<L, U, V, kBlendOff>(table + 0);
    FillDepth<L, U, V, kBlendAlpha>(table + 8);
    FillDepth<L, U, V, kBlendAdd>(table + 16);
}
template <bool L>
void FillWrap(SpanLoop* table) {
    FillBlend<L, false, false>(table + 0);
    FillBlend<L, false, true>(table + 24);
    FillBlend<L, true, false>(table + 48);
    FillBlend<L, true, true>(table + 72);
}

struct SpanTable {
    // 2 linear × 4 wrap pairs × 3 blends × 4 depth modes × 2 colour modes.
    SpanLoop loops[192];
    SpanTable() {
        FillWrap<false>(loops);
        FillWrap<true>(loops + 96);
    }
};

}  // namespace

// constantDepth and zeroDepth only steer the vectorised choosers; the table fallback ignores them.
SpanLoop ChooseSpanLoop(bool linear, const SpanSource& src, int blend, int depth, bool constantColor,
                        bool constantDepth, bool zeroDepth) {
    if (SpanLoop fast = ChooseSpanLoopAvx512(linear, src, blend, depth, constantColor, constantDepth, zeroDepth))
        return fast;
    if (SpanLoop fast = ChooseSpanLoopAvx2(linear, src, blend, depth, constantColor, constantDepth, zeroDepth))
        return fast;
    static const SpanTable table;
    // For example, linear with wrapV only, blend 1, depth 2 and constant colour gives 96 + 24 + 8
    // + 4 + 1 = 133.
    int index = (linear ? 96 : 0) + (src.wrapU ? 48 : 0) + (src.wrapV ? 24 : 0) + blend * 8 + depth * 2 +
                (constantColor ? 1 : 0);
    return table.loops[index];
}

const PaddedTexels& WhitePadded() {
    // A 3×3 all-white block with stride 3, built once on first use, serves untextured draws as a
    // 1×1 texture.
    static const PaddedTexels white = [] {
        PaddedTexels p;
        p.stride = 3;
        p.texels.assign(9, 0xFFFFFFFFu);
        BuildCoverageTables(&p);
        return p;
    }();
    return white;
}

}  // namespace d3d9impl
