// Lines: one pixel wide, by the diamond-exit rule.
//
// Each pixel (px, py) owns the diamond |x - px| + |y - py| < 0.5 around its centre. A line
// covers the pixels whose diamond it leaves, going from its start to its end: a line that
// starts inside a diamond and leaves it covers that pixel; one that ends inside does not
// (unless D3DRS_LASTPIXEL asks for the last pixel). On the diamond's boundary, for a line
// whose slope lies in [-1, 1] (x-major) the lower-left and lower-right edges and the bottom
// corner belong to it, the other edges and corners do not; for a y-major line the right
// corner belongs to it as well.
//
// In the coordinates u = x + y, v = x - y (relative to the centre, in 1/256 pixel) the
// diamond is the box -128 < u <= 128, -128 <= v < 128, so whether the line meets it is an
// exact test on rational parameters along the line.
#include <algorithm>
#include <cmath>
#include <vector>

#include "raster.h"
#include "raster_internal.h"
#include "raster_pixel.h"
#include "stage_path.h"

namespace d3d9impl {
namespace {

// A parameter n / d along the line (d > 0), and whether the bound excludes it.
struct Bound {
    int64_t n, d;
    bool open;
};

bool Less(const Bound& a, const Bound& b) { return a.n * b.d < b.n * a.d; }
bool Equal(const Bound& a, const Bound& b) { return a.n * b.d == b.n * a.d; }

// The parameters t in [0, 1] where the line meets one diamond, narrowed constraint by constraint.
struct Interval {
    Bound lo{0, 1, false}, hi{1, 1, false};
    bool empty = false;

    // f0 + t * df above `limit` (strictly when `strict`).
    void Above(int64_t f0, int64_t df, int64_t limit, bool strict) {
        if (df == 0) {
            if (strict ? !(f0 > limit) : !(f0 >= limit)) empty = true;
            return;
        }
        if (df > 0) Raise(Bound{limit - f0, df, strict});
        else Lower(Bound{f0 - limit, -df, strict});
    }
    // f0 + t * df below `limit` (strictly when `strict`).
    void Below(int64_t f0, int64_t df, int64_t limit, bool strict) {
        if (df == 0) {
            if (strict ? !(f0 < limit) : !(f0 <= limit)) empty = true;
            return;
        }
        if (df > 0) Lower(Bound{limit - f0, df, strict});
        else Raise(Bound{f0 - limit, -df, strict});
    }
    void Raise(const Bound& b) {
        if (Less(lo, b)) lo = b;
        else if (Equal(lo, b)) lo.open |= b.open;
    }
    void Lower(const Bound& b) {
        if (Less(b, hi)) hi = b;
        else if (Equal(b, hi)) hi.open |= b.open;
    }
    bool Meets() const {
        if (empty) return false;
        if (Less(lo, hi)) return true;
        return Equal(lo, hi) && !lo.open && !hi.open;
    }
};

bool InDiamond(int64_t u, int64_t v, bool yMajor) {
    if (yMajor && u == 128 && v == 128) return true;  // the right corner
    return u > -128 && u <= 128 && v >= -128 && v < 128;
}

// Whether the line from (x0, y0) to (x1, y1), relative to a pixel's centre in 1/256 pixel,
// meets the pixel's diamond.
bool MeetsDiamond(int64_t x0, int64_t y0, int64_t x1, int64_t y1, bool yMajor) {
    const int64_t u0 = x0 + y0, v0 = x0 - y0, du = (x1 + y1) - u0, dv = (x1 - y1) - v0;
    Interval t;
    t.Above(u0, du, -128, true);
    t.Below(u0, du, 128, false);
    t.Above(v0, dv, -128, false);
    t.Below(v0, dv, 128, true);
    if (t.Meets()) return true;
    if (!yMajor) return false;
    // Through the right corner (128, 0) exactly.
    const int64_t dx = x1 - x0, dy = y1 - y0, cx = 128 - x0, cy = -y0;
    if (dx * cy - dy * cx != 0) return false;
    const int64_t along = dx * cx + dy * cy;
    return along >= 0 && along <= dx * dx + dy * dy;
}

inline int64_t RoundTo256(float f) { return (int64_t)std::llround((double)f * 256.0); }

// The line's values at perspective-correct parameter t (colours, texture coordinates);
// with flat shading the colours stay a's.
RasterVertex Between(const Pipeline& p, const RasterVertex& a, const RasterVertex& b, double t) {
    RasterVertex m = a;
    if (!p.flatShade) {
        auto mix = [t](uint32_t c0, uint32_t c1) {
            uint32_t out = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                double v = ((c0 >> shift) & 0xFF) * (1.0 - t) + ((c1 >> shift) & 0xFF) * t;
                out |= (uint32_t)std::clamp<long>(std::lround(v), 0, 255) << shift;
            }
            return out;
        };
        m.diffuse = mix(a.diffuse, b.diffuse);
        m.specular = mix(a.specular, b.specular);
    }
    m.u = (float)(a.u * (1.0 - t) + b.u * t);
    m.v = (float)(a.v * (1.0 - t) + b.v * t);
    return m;
}

int64_t FloorDiv(int64_t v, int64_t d) { return v >= 0 ? v / d : -((-v + d - 1) / d); }

// A line; with `stages` (a draw for the stage path) its pixels are gathered in `staged`
// and shaded there, else each is drawn by the general path.
void DrawLine(const Pipeline& p, const RenderTarget& target, const RasterVertex& a, const RasterVertex& b,
              bool lastPixel, const StageDraw* stages, const DWORD* render, std::vector<StageLinePixel>* staged) {
    TriangleSetup s;
    if (stages) {
        // The ends' texture coordinates are elsewhere (u holds their entry): only depth is
        // set up from these.
        RasterVertex ea = a, eb = b;
        ea.u = ea.v = eb.u = eb.v = 0.0f;
        if (!SetupLinePlanes(p, ea, eb, &s)) return;
        staged->clear();
    } else if (!SetupLinePlanes(p, a, b, &s)) {
        return;
    }
    const int64_t X0 = RoundTo256(a.x), Y0 = RoundTo256(a.y), X1 = RoundTo256(b.x), Y1 = RoundTo256(b.y);
    const int64_t dx = X1 - X0, dy = Y1 - Y0;
    const bool yMajor = std::llabs(dy) > std::llabs(dx);
    // Ends at different depths (1/w): colours and texture coordinates are interpolated in
    // perspective, pixel by pixel; depth stays linear on screen, as for triangles.
    const bool perspective = a.rhw != b.rhw && a.rhw > 0.0f && b.rhw > 0.0f && std::isfinite(a.rhw) &&
                             std::isfinite(b.rhw);
    // Along the major axis every pixel from one end to the other, and across it the few
    // rows (or columns) near the line there; the exact test decides.
    const int64_t major0 = yMajor ? Y0 : X0, major1 = yMajor ? Y1 : X1;
    const int64_t minor0 = yMajor ? X0 : Y0, dMajor = yMajor ? dy : dx, dMinor = yMajor ? dx : dy;
    int64_t first = FloorDiv(std::min(major0, major1), 256) - 1, last = FloorDiv(std::max(major0, major1), 256) + 2;
    const RECT& clip = target.clip;
    first = std::max<int64_t>(first, yMajor ? clip.top : clip.left);
    last = std::min<int64_t>(last, (yMajor ? clip.bottom : clip.right) - 1);
    // Walk from the start towards the end, so that the pixels come in the line's order.
    const bool backwards = dMajor < 0;
    for (int64_t k = 0; k <= last - first; ++k) {
        const int64_t m = backwards ? last - k : first + k;
        // The line's minor coordinate at the centre of this column (or row), in pixels.
        const double minor = ((double)minor0 + (double)(m * 256 - major0) * (double)dMinor / (double)dMajor) / 256.0;
        const int64_t c = (int64_t)std::floor(minor);
        for (int64_t n = c - 1; n <= c + 2; ++n) {
            const int64_t px = yMajor ? n : m, py = yMajor ? m : n;
            if (px < clip.left || px >= clip.right || py < clip.top || py >= clip.bottom) continue;
            const int64_t rx0 = X0 - px * 256, ry0 = Y0 - py * 256, rx1 = X1 - px * 256, ry1 = Y1 - py * 256;
            if (!MeetsDiamond(rx0, ry0, rx1, ry1, yMajor)) continue;
            if (!lastPixel && InDiamond(rx1 + ry1, rx1 - ry1, yMajor)) continue;  // ends inside: not left
            if (stages) {
                staged->push_back(StageLinePixel{(int)px, (int)py, DepthFromFixed(PlaneAt(s.depth, s, (int)px, (int)py))});
                continue;
            }
            TriangleSetup* pixel = &s;
            TriangleSetup at;
            if (perspective) {
                // The pixel centre's place along the line on screen, then in perspective.
                double ts = ((double)(px * 256 - X0) * dx + (double)(py * 256 - Y0) * dy) / ((double)dx * dx + (double)dy * dy);
                ts = std::clamp(ts, 0.0, 1.0);
                const double tp = ts * b.rhw / ((1.0 - ts) * a.rhw + ts * b.rhw);
                RasterVertex m = Between(p, a, b, tp), next;
                m.x = (float)px;
                m.y = (float)py;
                next = m;
                next.x += 1.0f;
                if (!SetupLinePlanes(p, m, next, &at)) continue;
                at.depth = Plane{PlaneAt(s.depth, s, (int)px, (int)py), 0, 0};  // with its bias
                at.constantDepth = true;
                at.linear = s.linear;
                pixel = &at;
            }
            pixel->x0 = (int)px;
            pixel->x1 = (int)px + 1;
            pixel->y0 = (int)py;
            pixel->y1 = (int)py + 1;
            for (int e = 0; e < 3; ++e) pixel->a[e] = pixel->b[e] = pixel->e[e] = 0;
            DrawTriangleGeneral(p, target, *pixel);
        }
    }
    if (stages) DrawStageLine(p, target, *stages, render, a, b, staged->data(), (int)staged->size());
}

}  // namespace

void DrawLineList(const RenderTarget& target, const RasterStates& states, const RasterVertex* v, int count,
                  bool strip) {
    const Pipeline p = DecodePipeline(target, states);
    const bool lastPixel = states.render[D3DRS_LASTPIXEL] != FALSE;
    std::vector<StageLinePixel> staged;
    for (int i = 0; i + 1 < count; i += 2)
        DrawLine(p, target, v[i], v[i + 1], lastPixel && (!strip || i + 2 >= count), states.stages, states.render,
                 &staged);
}

}  // namespace d3d9impl
