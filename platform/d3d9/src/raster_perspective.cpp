// The perspective path. A value a that is linear in space is not linear on screen, but
// a/w and 1/w are: both are interpolated across the triangle and divided per pixel.
// Coverage, the fill rule and depth (z/w, linear on screen) are those of the general path.
#include <cmath>

#include "raster_internal.h"
#include "raster_pixel.h"
#include "raster_rows.h"

namespace d3d9impl {
namespace {

// value(px, py) = c + (px - ox) * dx + (py - oy) * dy, in floating point.
struct FloatPlane {
    double c, dx, dy;
    double At(double fx, double fy) const { return c + fx * dx + fy * dy; }
};

struct PerspectiveSetup {
    FloatPlane q;                    // 1/w
    FloatPlane u, v;                 // texel positions * 65536 / w
    FloatPlane color[4], specular[3];  // 8-bit channels * 65536 / w (a, r, g, b; r, g, b)
};

class FloatPlaneBuilder {
public:
    FloatPlaneBuilder(const RasterVertex* const v[3], int ox, int oy) : m_X0(v[0]->x), m_Y0(v[0]->y), m_Ox(ox), m_Oy(oy) {
        m_E1x = (double)v[1]->x - v[0]->x;
        m_E1y = (double)v[1]->y - v[0]->y;
        m_E2x = (double)v[2]->x - v[0]->x;
        m_E2y = (double)v[2]->y - v[0]->y;
        m_Det = m_E1x * m_E2y - m_E1y * m_E2x;
    }
    bool Valid() const { return m_Det != 0.0 && std::isfinite(m_Det); }
    FloatPlane Build(double a0, double a1, double a2) const {
        double dx = ((a1 - a0) * m_E2y - (a2 - a0) * m_E1y) / m_Det;
        double dy = ((a2 - a0) * m_E1x - (a1 - a0) * m_E2x) / m_Det;
        return FloatPlane{a0 + (m_Ox - m_X0) * dx + (m_Oy - m_Y0) * dy, dx, dy};
    }

private:
    double m_X0, m_Y0;
    int m_Ox, m_Oy;
    double m_E1x, m_E1y, m_E2x, m_E2y, m_Det;
};

constexpr double kTexelLimit = 16384.0;  // as the general path: keeps 16.16 positions in range

int32_t ToFixedTexel(double t) {
    double limit = kTexelLimit * 65536.0;
    if (!(t > -limit)) t = -limit;  // also NaN
    if (t > limit) t = limit;
    return (int32_t)std::lround(t);
}

uint32_t ToChannel(double c) {
    // 8.16 fixed point like the other paths, then rounded to 8 bits.
    if (!(c > 0.0)) return 0;
    return ColorFromFixed((int64_t)std::min(c, 255.0 * 65536.0 + 32767.0));
}

}  // namespace

void DrawTrianglePerspective(const Pipeline& p, const RenderTarget& t, const RasterVertex& v0, const RasterVertex& v1,
                             const RasterVertex& v2) {
    TriangleSetup s;
    if (!SetupTriangle(p, t, v0, v1, v2, &s)) return;
    const RasterVertex* v[3] = {&v0, &v1, &v2};
    FloatPlaneBuilder pb(v, s.ox, s.oy);
    if (!pb.Valid()) return;

    const double w = p.textured ? p.texWidth : 1.0, h = p.textured ? p.texHeight : 1.0;
    double q[3], u[3], tv[3], col[4][3], spec[3][3];
    for (int i = 0; i < 3; ++i) {
        q[i] = v[i]->rhw;
        u[i] = (double)v[i]->u * w * 65536.0 * q[i];
        tv[i] = (double)v[i]->v * h * 65536.0 * q[i];
        for (int c = 0; c < 4; ++c) col[c][i] = Channel(v[i]->diffuse, 24 - 8 * c) * 65536.0 * q[i];
        for (int c = 0; c < 3; ++c) spec[c][i] = Channel(v[i]->specular, 16 - 8 * c) * 65536.0 * q[i];
    }
    PerspectiveSetup ps;
    ps.q = pb.Build(q[0], q[1], q[2]);
    ps.u = pb.Build(u[0], u[1], u[2]);
    ps.v = pb.Build(tv[0], tv[1], tv[2]);
    for (int c = 0; c < 4; ++c) {
        // Flat shading keeps the first vertex's colour over the whole triangle.
        ps.color[c] = p.flatShade ? FloatPlane{col[c][0] / q[0], 0, 0} : pb.Build(col[c][0], col[c][1], col[c][2]);
    }
    for (int c = 0; c < 3; ++c)
        ps.specular[c] = p.flatShade ? FloatPlane{spec[c][0] / q[0], 0, 0} : pb.Build(spec[c][0], spec[c][1], spec[c][2]);
    const bool flat = p.flatShade;

    if (p.depthWrite)
        for (int py = s.y0; py < s.y1; ++py) t.depthRowUniform[py] = 0;
    RowSpans rows(s, s.y0);
    for (int py = s.y0; py < s.y1; ++py, rows.NextRow()) {
        int xs, xe;
        if (!rows.Span(&xs, &xe)) continue;
        uint32_t* row = t.color + (size_t)py * t.pitch;
        uint32_t* depthRow = t.depth ? t.depth + (size_t)py * t.depthPitch : nullptr;
        const double fy = py - s.oy;
        for (int px = xs; px < xe; ++px) {
            const double fx = px - s.ox;
            const double qq = ps.q.At(fx, fy);
            const double inv = qq != 0.0 ? 1.0 / qq : 0.0;
            uint32_t tex = Sample(p, s.linear, ToFixedTexel(ps.u.At(fx, fy) * inv), ToFixedTexel(ps.v.At(fx, fy) * inv));
            const double cw = flat ? 1.0 : inv;
            uint32_t diffuse = PackArgb(ToChannel(ps.color[0].At(fx, fy) * cw), ToChannel(ps.color[1].At(fx, fy) * cw),
                                        ToChannel(ps.color[2].At(fx, fy) * cw), ToChannel(ps.color[3].At(fx, fy) * cw));
            uint32_t specular = PackArgb(0, ToChannel(ps.specular[0].At(fx, fy) * cw),
                                         ToChannel(ps.specular[1].At(fx, fy) * cw),
                                         ToChannel(ps.specular[2].At(fx, fy) * cw));
            uint32_t z = p.depthTest ? DepthFromFixed(PlaneAt(s.depth, s, px, py)) : 0;
            ShadePixel(p, t, tex, diffuse, specular, z, &row[px], depthRow ? &depthRow[px] : nullptr);
        }
    }
}

}  // namespace d3d9impl
