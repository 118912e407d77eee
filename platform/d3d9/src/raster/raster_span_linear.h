// The bilinear span loop of the sprite path for the commonest states, written once over
// a vector width: `Simd` gives kLanes pixels per step (8 for AVX2, 16 for AVX-512) and
// their sampling, modulation, depth, blend and store with exactly the arithmetic of
// raster_pixel.h. Runs of pixels that cannot change the target (transparent or, when
// adding, black texels) are skipped, and rows copied where a texel lands on each pixel.
// Include only inside the region where a file compiles for its instruction set.
#pragma once

#include <algorithm>

#include "raster/simd/raster_avx2_rows.h"
#include "raster_span_core.h"

namespace d3d9impl {
namespace vectorised {

constexpr int kRun = 64;  // pixels tested together for skipping

template <class Simd, int Blend, int Depth, bool Wrap>
void SpanLinear(const SpanSource& src, const TriangleSetup& s, const RenderTarget& target, int py, int xs, int xe) {
    constexpr int N = Simd::kLanes;
    using avx2::threadColumns;
    using avx2::threadPlanes;
    const PaddedTexels& padded = *src.padded;
    SpanContext c{padded.texels.data(), padded.stride, src.width, src.height};
    uint32_t* row = target.color + (size_t)py * target.pitch;
    uint32_t* depthRow = Depth != kDepthOff ? target.depth + (size_t)py * target.depthPitch : nullptr;
    const uint32_t diffuse = PackArgb(ColorFromFixed(PlaneAt(s.color[0], s, xs, py)),
                                      ColorFromFixed(PlaneAt(s.color[1], s, xs, py)),
                                      ColorFromFixed(PlaneAt(s.color[2], s, xs, py)),
                                      ColorFromFixed(PlaneAt(s.color[3], s, xs, py)));
    const uint32_t z = DepthFromFixed(PlaneAt(s.depth, s, xs, py));
    const int32_t dtu = (int32_t)s.tu.dx, dtv = (int32_t)s.tv.dx;
    int32_t tu = (int32_t)PlaneAt(s.tu, s, xs, py), tv = (int32_t)PlaneAt(s.tv, s, xs, py);

    // Modulating by zero alpha leaves the target as it is under both blends.
    if (Blend != kBlendOff && (diffuse >> 24) == 0) {
        DepthOnly<Depth>(depthRow ? depthRow + xs : nullptr, xe - xs, z);
        return;
    }
    const bool white = diffuse == 0xFFFFFFFFu;
    const typename Simd::Finisher finish(diffuse, z);

    // v constant along the row (no rotation): weigh the two texel rows once for the span,
    // then each pixel only mixes two neighbouring columns.
    const bool rowConstant = dtv == 0;
    const bool nearRow = !Wrap && rowConstant && dtu >= -65536 && dtu <= 65536;
    const bool rising = dtu >= 0;
    bool weighed = false;  // the columns are weighed when a run first needs them
    auto weigh = [&] {
        int j0;
        uint32_t fy;
        LinearIndex<Wrap>(tv, src.height, &j0, &fy);
        if (Wrap) {  // any column may be read
            avx2::WeighColumns(c, j0, fy, 0, src.width, &threadColumns);
            weighed = true;
            return;
        }
        int32_t tuFirst = (int32_t)PlaneAt(s.tu, s, xs, py), tuLast = tuFirst + (xe - xs - 1) * dtu;
        int a = ClampRing(LinearTexel(std::min(tuFirst, tuLast)), src.width);
        int b = ClampRing(LinearTexel(std::max(tuFirst, tuLast)) + 1, src.width);
        // Pixels clamped into the ring read the pair (width - 1, width) or (-1, 0): keep
        // those pairs in the range even when the span lies wholly outside the picture.
        int first = std::min(a, src.width - 1), last = std::max(b, first + 1);
        if (nearRow)
            avx2::WeighPlanes(c, j0, fy, first, last, &threadPlanes);
        else
            avx2::WeighColumns(c, j0, fy, first, last, &threadColumns);
        weighed = true;
    };
    // One texel per pixel with texel centres on pixel centres (weights 0): the sample is
    // the texel itself, and an opaque texel under white replaces the target: a copy.
    const uint32_t* copyRow = nullptr;
    if (!Wrap && rowConstant && Depth == kDepthOff && Blend != kBlendAdd && white && dtu == 65536 &&
        LinearWeight(tu) == 0) {
        int j0;
        uint32_t fy;
        LinearIndex<false>(tv, src.height, &j0, &fy);
        if (fy == 0 && LinearTexel(tv) == j0) copyRow = c.texels + (size_t)(j0 + 1) * c.stride + 1;
    }

    // The whole span first: the texels of each run lie inside the span's footprint. When
    // none of them can leave the target alone, the span is one run.
    int run = xe - xs;
    if (!Wrap && Blend != kBlendOff) {
        const TexelRect all = FootprintOf(true, tu, tv, tu + (xe - xs - 1) * dtu, tv + (xe - xs - 1) * dtv, src.width,
                                          src.height);
        if (LeavesTargetAlone(Blend, padded, all)) {
            DepthOnly<Depth>(depthRow ? depthRow + xs : nullptr, xe - xs, z);
            return;
        }
        if (MayLeaveTargetAlone(Blend, padded, all)) run = kRun;
    }

    for (int x = xs; x < xe;) {
        int n = std::min(run, xe - x);
        int32_t tuEnd = tu + (n - 1) * dtu, tvEnd = tv + (n - 1) * dtv;
        if (!Wrap && Blend != kBlendOff &&
            LeavesTargetAlone(Blend, padded, FootprintOf(true, tu, tv, tuEnd, tvEnd, src.width, src.height))) {
            DepthOnly<Depth>(depthRow ? depthRow + x : nullptr, n, z);
        } else if (copyRow && LinearTexel(tu) >= -1 && LinearTexel(tuEnd) <= src.width - 1 &&
                   (Blend == kBlendOff ||
                    CountIn(padded.notOpaque, padded.stride,
                            TexelRect{LinearTexel(tu), LinearTexel(tv), LinearTexel(tuEnd), LinearTexel(tv)}) == 0)) {
            std::copy_n(copyRow + LinearTexel(tu), n, row + x);
        } else {
            int k = 0;
            auto depthAt = [&](int at) { return depthRow ? depthRow + at : nullptr; };
            if (rowConstant) {
                if (!weighed) weigh();
                auto tuN = Simd::Ramp(tu, dtu);
                const int32_t step = dtu * N;
                // Whole groups (the last one perhaps under a mask) that read only columns
                // -1..width - 1 need no clamping.
                bool inside = false;
                if (nearRow) {  // a step of at most one texel: lanes past the span stay in range
                    const int32_t tuLastLane = tu + (((n + N - 1) & ~(N - 1)) - 1) * dtu;
                    inside = std::min(LinearTexel(tu), LinearTexel(tuLastLane)) >= -1 &&
                             std::max(LinearTexel(tu), LinearTexel(tuLastLane)) <= src.width - 1;
                }
                if (inside) {
                    for (; k + N <= n; k += N, tuN = Simd::Add(tuN, step))
                        finish.template Store<Blend, Depth>(Simd::template Near<false>(threadPlanes, src.width, tuN, rising),
                                                            row + x + k, depthAt(x + k));
                } else if (nearRow) {
                    for (; k + N <= n; k += N, tuN = Simd::Add(tuN, step))
                        finish.template Store<Blend, Depth>(Simd::template Near<true>(threadPlanes, src.width, tuN, rising),
                                                            row + x + k, depthAt(x + k));
                }
                for (; k + N <= n; k += N, tuN = Simd::Add(tuN, step))
                    finish.template Store<Blend, Depth>(Simd::template Far<Wrap>(threadColumns, src.width, tuN),
                                                        row + x + k, depthAt(x + k));
                // The last few pixels of the span, under a mask. The lanes past its end read
                // addressed texel columns (clamped or wrapped), whatever their weights hold.
                if (Depth == kDepthOff && k < n) {
                    finish.template StoreFirst<Blend>(nearRow ? Simd::template Near<true>(threadPlanes, src.width, tuN, rising)
                                                              : Simd::template Far<Wrap>(threadColumns, src.width, tuN),
                                                      row + x + k, n - k);
                    k = n;
                }
            } else {
                for (; k + N <= n; k += N)
                    finish.template Store<Blend, Depth>(Simd::template Rotated<Wrap>(c, tu + k * dtu, tv + k * dtv, dtu, dtv),
                                                        row + x + k, depthAt(x + k));
                if (Depth == kDepthOff && k < n) {  // the last few pixels, as above
                    finish.template StoreFirst<Blend>(Simd::template Rotated<Wrap>(c, tu + k * dtu, tv + k * dtv, dtu, dtv),
                                                      row + x + k, n - k);
                    k = n;
                }
            }
            for (; k < n; ++k)
                ShadePixel<true, Wrap, Wrap, Blend, Depth>(c, row + x + k, depthAt(x + k), tu + k * dtu, tv + k * dtv,
                                                             diffuse, z);
        }
        x += n;
        tu += n * dtu;
        tv += n * dtv;
    }
}

// The loop for these states from a table of instances, or null when it has none.
template <class Simd>
SpanLoop ChooseSpanLinear(bool linear, const SpanSource& src, int blend, int depth, bool constantColor,
                          bool constantDepth, bool zeroDepth) {
    // Both directions wrap (power-of-two sizes) or neither does.
    if (!linear || src.wrapU != src.wrapV || !constantColor) return nullptr;
    if ((depth == kDepthLessEqualWrite || depth == kDepthAlwaysWrite) && !constantDepth) return nullptr;
    if (depth == kDepthLessEqual) return nullptr;
    // At depth 0, LESSEQUAL passes everywhere: the same as ALWAYS (the game draws at 0).
    if (depth == kDepthLessEqualWrite && zeroDepth) depth = kDepthAlwaysWrite;
    static const SpanLoop loops[2][3][3] = {
        {{&SpanLinear<Simd, kBlendOff, kDepthOff, false>, &SpanLinear<Simd, kBlendOff, kDepthLessEqualWrite, false>,
          &SpanLinear<Simd, kBlendOff, kDepthAlwaysWrite, false>},
         {&SpanLinear<Simd, kBlendAlpha, kDepthOff, false>, &SpanLinear<Simd, kBlendAlpha, kDepthLessEqualWrite, false>,
          &SpanLinear<Simd, kBlendAlpha, kDepthAlwaysWrite, false>},
         {&SpanLinear<Simd, kBlendAdd, kDepthOff, false>, &SpanLinear<Simd, kBlendAdd, kDepthLessEqualWrite, false>,
          &SpanLinear<Simd, kBlendAdd, kDepthAlwaysWrite, false>}},
        {{&SpanLinear<Simd, kBlendOff, kDepthOff, true>, &SpanLinear<Simd, kBlendOff, kDepthLessEqualWrite, true>,
          &SpanLinear<Simd, kBlendOff, kDepthAlwaysWrite, true>},
         {&SpanLinear<Simd, kBlendAlpha, kDepthOff, true>, &SpanLinear<Simd, kBlendAlpha, kDepthLessEqualWrite, true>,
          &SpanLinear<Simd, kBlendAlpha, kDepthAlwaysWrite, true>},
         {&SpanLinear<Simd, kBlendAdd, kDepthOff, true>, &SpanLinear<Simd, kBlendAdd, kDepthLessEqualWrite, true>,
          &SpanLinear<Simd, kBlendAdd, kDepthAlwaysWrite, true>}},
    };
    return loops[src.wrapU ? 1 : 0][blend][depth == kDepthOff ? 0 : (depth == kDepthLessEqualWrite ? 1 : 2)];
}

}  // namespace vectorised
}  // namespace d3d9impl
