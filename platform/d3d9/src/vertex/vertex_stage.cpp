// Transform, lighting, clipping and the viewport of the fixed-function pipeline.
//
// Direct3D 9's rules, as applied below:
// - positions are row vectors: clip = position x world x view x projection;
// - lighting is computed in camera space (position x world x view); normals go through
//   the inverse transpose of the whole 4x4 world x view and are normalised only with
//   D3DRS_NORMALIZENORMALS;
// - a point is inside when 0 <= z <= w and -w <= x, y <= w; x and y may leave the view by
//   a guard band, where the rasterizer clips to the viewport instead;
// - screen x = X + (1 + x/w) * Width/2, y = Y + (1 - y/w) * Height/2,
//   z = MinZ + z/w * (MaxZ - MinZ), with pixel centres at integer coordinates.
#include "vertex_stage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace d3d9impl {
namespace {

// Clip planes, one bit each.
enum : unsigned {
    kLeft = 1,
    kRight = 2,
    kBottom = 4,
    kTop = 8,
    kNear = 16,
    kFar = 32,
    kPositiveW = 64,  // w must stay above a small positive value before the division
};
constexpr int kPlaneCount = 7;  // the user's clip planes come after these, bits 7 on
constexpr float kMinW = 1e-6f;
// The rasterizer takes positions up to 16384 pixels from the origin; the guard band stays inside.
constexpr float kGuardPixels = 16000.0f;
// A triangle clipped by every plane has at most 3 + 7 + 6 corners.
constexpr int kMaxPolygon = 3 + kPlaneCount + kMaxUserPlanes;
static_assert(kPlaneCount + kMaxUserPlanes <= 16, "an outcode fits 16 bits");

void Multiply(const D3DMATRIX& a, const D3DMATRIX& b, float out[4][4]) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[r][c] = a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c] + a.m[r][3] * b.m[3][c];
}

D3DMATRIX ToMatrix(const float m[4][4]) {
    D3DMATRIX out;
    std::memcpy(out.m, m, sizeof(out.m));
    return out;
}

// What normals are multiplied by as row vectors: the upper 3x3 of the inverse transpose
// of the whole 4x4 matrix m, so that a matrix whose last column is not (0, 0, 0, 1) turns
// normals as it turns the surface. A singular m has no inverse; its normals are then
// taken as they are, and such a surface is still lit.
void NormalMatrix(const float m[4][4], float out[3][3]) {
    double a[4][8];  // m beside the identity, reduced by Gauss-Jordan with partial pivoting
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 8; ++c) a[r][c] = c < 4 ? m[r][c] : (c - 4 == r ? 1.0 : 0.0);
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        if (!(std::fabs(a[pivot][col]) > 1e-30)) {
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) out[r][c] = r == c ? 1.0f : 0.0f;
            return;
        }
        std::swap(a[col], a[pivot]);
        double inv = 1.0 / a[col][col];
        for (int c = 0; c < 8; ++c) a[col][c] *= inv;
        for (int r = 0; r < 4; ++r) {
            if (r == col || a[r][col] == 0.0) continue;
            double f = a[r][col];
            for (int c = 0; c < 8; ++c) a[r][c] -= f * a[col][c];
        }
    }
    // out = transpose of the inverse's upper 3x3.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out[r][c] = (float)a[c][4 + r];
}

Color4 ArgbColor(DWORD c) {
    return Color4{((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f, (c >> 24) / 255.0f};
}

uint32_t ToByte(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    return (uint32_t)(v * 255.0f + 0.5f);
}

// Signed distance of a vertex from a plane; inside where it is not negative.
float Distance(const float x, const float y, const float z, const float w, int plane, float gx, float gy) {
    switch (plane) {
        case 0: return x + gx * w;
        case 1: return gx * w - x;
        case 2: return y + gy * w;
        case 3: return gy * w - y;
        case 4: return z;
        case 5: return w - z;
        default: return w - kMinW;
    }
}

}  // namespace

bool DecodeVertexFormat(DWORD fvf, DWORD texCoordIndex, VertexFormat* f) {
    UINT offset;
    f->blend = BlendLayout{};
    if ((fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW) {
        offset = 16;
        f->pretransformed = true;
    } else {
        offset = DecodeBlendLayout(fvf, &f->blend);  // XYZ, or XYZBn with its blend weights
        if (offset == 0) return false;
        f->pretransformed = false;
    }
    f->normal = -1;
    if (fvf & D3DFVF_NORMAL) {
        f->normal = (int)offset;
        offset += 12;
    }
    f->psize = (fvf & D3DFVF_PSIZE) ? (int)offset : -1;
    if (fvf & D3DFVF_PSIZE) offset += 4;
    f->diffuse = (fvf & D3DFVF_DIFFUSE) ? (int)offset : -1;
    if (fvf & D3DFVF_DIFFUSE) offset += 4;
    f->specular = (fvf & D3DFVF_SPECULAR) ? (int)offset : -1;
    if (fvf & D3DFVF_SPECULAR) offset += 4;
    UINT sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    if (sets > 8) return false;
    f->texCoord = -1;
    f->texComponents = 0;
    f->texSets = (int)sets;
    for (UINT i = 0; i < sets; ++i) {
        // Two bits per set from bit 16: 0 two floats, 1 three, 2 four, 3 one.
        static const int kComponents[4] = {2, 3, 4, 1};
        int n = kComponents[(fvf >> (16 + 2 * i)) & 3];
        f->texSetOffset[i] = (int)offset;
        f->texSetComponents[i] = n;
        if (i == (texCoordIndex & 0xFFFF)) {
            f->texCoord = (int)offset;
            f->texComponents = n;
        }
        offset += 4 * n;
    }
    f->size = offset;
    return true;
}

void VertexStage::Begin(const VertexStageState& state, const VertexFormat& format) {
    m_Format = format;
    m_Render = state.render;
    m_Projection = state.projection;
    m_Blend.Begin(state.render, state.worldMatrices, state.view, format.blend);
    Multiply(state.world, state.view, m_WorldView);
    Multiply(ToMatrix(m_WorldView), state.projection, m_WorldViewProj);
    m_Lighting = m_Render[D3DRS_LIGHTING] != FALSE;
    m_NormalizeNormals = m_Render[D3DRS_NORMALIZENORMALS] != FALSE;
    m_FlatShade = m_Render[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
    m_PointSizes = state.pointSizes;
    m_Viewport = state.viewport;
    // The guard band: as far out as keeps screen positions within the rasterizer's range.
    auto guard = [](float origin, float size) {
        float g = std::min(2.0f * (kGuardPixels - origin) / size - 1.0f, 2.0f * (kGuardPixels + origin) / size + 1.0f);
        return std::max(1.0f, g);
    };
    m_GuardX = guard((float)m_Viewport.X, (float)m_Viewport.Width);
    m_GuardY = guard((float)m_Viewport.Y, (float)m_Viewport.Height);
    m_UserPlanes = state.clipPlanes ? ClipSpacePlanes(state.clipPlanes, m_Render[D3DRS_CLIPPLANEENABLE], state.view,
                                                      state.projection)
                                    : UserClipPlanes{};
    m_PlaneCount = kPlaneCount + m_UserPlanes.count;
    m_Staged = state.stages != nullptr;
    m_Coords.clear();
    if (m_Staged) {
        m_TexCoords = MakeTexCoordSetup(ActiveStages(state.stages), state.stages, state.textureMatrices, false,
                                        m_Render[D3DRS_LOCALVIEWER] != FALSE);
        // Vertex fog: only with fog on and no table (pixel) fog, which takes precedence.
        const bool fog = m_Render[D3DRS_FOGENABLE] != FALSE && m_Render[D3DRS_FOGTABLEMODE] == D3DFOG_NONE;
        m_FogVertexMode = fog ? m_Render[D3DRS_FOGVERTEXMODE] : (DWORD)D3DFOG_NONE;
        m_RangeFog = m_Render[D3DRS_RANGEFOGENABLE] != FALSE;
        if (m_TexCoords.needsCameraSpace) NormalMatrix(m_WorldView, m_Normal);
    }
    if (!m_Lighting) return;
    NormalMatrix(m_WorldView, m_Normal);
    m_Light.material = state.material;
    m_Light.globalAmbient = ArgbColor(m_Render[D3DRS_AMBIENT]);
    m_Light.sources = ResolveSources(m_Render, format.diffuse >= 0, format.specular >= 0);
    m_Light.specular = m_Render[D3DRS_SPECULARENABLE] != FALSE;
    m_Light.localViewer = m_Render[D3DRS_LOCALVIEWER] != FALSE;
    m_Light.lights.clear();
    for (const D3DLIGHT9* light : state.lights) m_Light.lights.push_back(ToCameraSpace(*light, state.view));
}

void VertexStage::Reserve(UINT count) {
    // Only ever grown: the subsets of a mesh alternate between ranges of other lengths, and
    // growing a vector within its capacity still clears the new places.
    if (m_Vertices.size() < count) {
        m_Vertices.resize(count);
        m_Projected.resize(count);
        m_Outcodes.resize(count);
    }
    // Clipping appends new corners' coordinates after the draw's own.
    if (m_Staged) m_Coords.resize(count);
}

void VertexStage::Process(const uint8_t* vertices, UINT stride, UINT begin, UINT end, const uint8_t* used) {
    // Lit a batch at a time: eight vertices share the vector lighting.
    Pending batch[kBatch];
    int count = 0;
    for (UINT i = begin; i < end; ++i) {
        if (used && !used[i]) continue;
        Prepare(vertices + (size_t)i * stride, i, &batch[count++]);
        if (count < kBatch) continue;
        Finish(batch, count);
        count = 0;
    }
    Finish(batch, count);
}

// Position in clip space and its outcode; what lighting reads, in camera space.
void VertexStage::Prepare(const uint8_t* src, UINT i, Pending* v) {
    const VertexFormat& f = m_Format;
    const float (*m)[4] = m_WorldViewProj;
    ClipVertex& out = m_Vertices[i];
    v->src = src;
    v->index = i;
    float* p = v->p;
    float* n = v->n;
    std::memcpy(p, src, 12);
    n[0] = n[1] = n[2] = 0.0f;  // no normal in the format: only ambient and emissive light it
    if (f.normal >= 0) std::memcpy(n, src + f.normal, 12);
    // Blended vertices come in camera space, then through the projection alone.
    v->blended = m_Blend.Active();
    if (v->blended) {
        m_Blend.Transform(src, p, n, v->blendedP, v->blendedN);
        const D3DMATRIX& pr = m_Projection;
        const float* c = v->blendedP;
        out.x = c[0] * pr.m[0][0] + c[1] * pr.m[1][0] + c[2] * pr.m[2][0] + pr.m[3][0];
        out.y = c[0] * pr.m[0][1] + c[1] * pr.m[1][1] + c[2] * pr.m[2][1] + pr.m[3][1];
        out.z = c[0] * pr.m[0][2] + c[1] * pr.m[1][2] + c[2] * pr.m[2][2] + pr.m[3][2];
        out.w = c[0] * pr.m[0][3] + c[1] * pr.m[1][3] + c[2] * pr.m[2][3] + pr.m[3][3];
    } else {
        out.x = p[0] * m[0][0] + p[1] * m[1][0] + p[2] * m[2][0] + m[3][0];
        out.y = p[0] * m[0][1] + p[1] * m[1][1] + p[2] * m[2][1] + m[3][1];
        out.z = p[0] * m[0][2] + p[1] * m[1][2] + p[2] * m[2][2] + m[3][2];
        out.w = p[0] * m[0][3] + p[1] * m[1][3] + p[2] * m[2][3] + m[3][3];
    }
    out.outcode = Outcode(out);
    m_Outcodes[i] = (uint16_t)out.outcode;

    v->diffuse = 0xFFFFFFFFu, v->specular = 0;  // what a format without colours gives
    if (f.diffuse >= 0) std::memcpy(&v->diffuse, src + f.diffuse, 4);
    if (f.specular >= 0) std::memcpy(&v->specular, src + f.specular, 4);
    if (!m_Lighting) return;
    const float (*wv)[4] = m_WorldView;
    v->position = Vec3{p[0] * wv[0][0] + p[1] * wv[1][0] + p[2] * wv[2][0] + wv[3][0],
                       p[0] * wv[0][1] + p[1] * wv[1][1] + p[2] * wv[2][1] + wv[3][1],
                       p[0] * wv[0][2] + p[1] * wv[1][2] + p[2] * wv[2][2] + wv[3][2]};
    const float (*nm)[3] = m_Normal;
    v->normal = Vec3{n[0] * nm[0][0] + n[1] * nm[1][0] + n[2] * nm[2][0],
                     n[0] * nm[0][1] + n[1] * nm[1][1] + n[2] * nm[2][1],
                     n[0] * nm[0][2] + n[1] * nm[1][2] + n[2] * nm[2][2]};
    if (v->blended) {
        v->position = Vec3{v->blendedP[0], v->blendedP[1], v->blendedP[2]};
        v->normal = Vec3{v->blendedN[0], v->blendedN[1], v->blendedN[2]};
    }
}

// Lights the batch (all eight at once where the processor allows) and completes each vertex.
void VertexStage::Finish(const Pending* batch, int count) {
    Color4 d[kBatch], s[kBatch];
    if (!m_Lighting) {
        for (int k = 0; k < count; ++k) {
            d[k] = ArgbColor(batch[k].diffuse);
            s[k] = ArgbColor(batch[k].specular);
        }
    } else if (!(count == kBatch && LightBatch(batch, d, s))) {
        for (int k = 0; k < count; ++k) {
            Vec3 normal = batch[k].normal;
            if (m_NormalizeNormals) {
                float len = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
                if (len > 0.0f) normal = Vec3{normal.x / len, normal.y / len, normal.z / len};
            }
            LightVertex(m_Light, batch[k].position, normal, batch[k].diffuse, batch[k].specular, &d[k], &s[k]);
        }
    }
    for (int k = 0; k < count; ++k) Complete(batch[k], d[k], s[k]);
}

bool VertexStage::LightBatch(const Pending* batch, Color4* d, Color4* s) const {
    float position[3][kBatch], normal[3][kBatch];
    DWORD diffuse[kBatch], specular[kBatch];
    for (int k = 0; k < kBatch; ++k) {
        const Pending& v = batch[k];
        position[0][k] = v.position.x, position[1][k] = v.position.y, position[2][k] = v.position.z;
        normal[0][k] = v.normal.x, normal[1][k] = v.normal.y, normal[2][k] = v.normal.z;
        diffuse[k] = v.diffuse;
        specular[k] = v.specular;
    }
    return LightVertices8(m_Light, m_NormalizeNormals, position, normal, diffuse, specular, d, s);
}

// The colours, coordinates, point size and stage coordinates; on screen when inside every plane.
void VertexStage::Complete(const Pending& v, const Color4& d, const Color4& s) {
    const VertexFormat& f = m_Format;
    ClipVertex& out = m_Vertices[v.index];
    out.diffuse[0] = d.a;
    out.diffuse[1] = d.r;
    out.diffuse[2] = d.g;
    out.diffuse[3] = d.b;
    out.specular[0] = s.r;
    out.specular[1] = s.g;
    out.specular[2] = s.b;
    out.u = out.v = 0.0f;
    if (f.texCoord >= 0) {
        std::memcpy(&out.u, v.src + f.texCoord, 4);
        if (f.texComponents > 1) std::memcpy(&out.v, v.src + f.texCoord + 4, 4);
    }
    const float* blendedP = v.blended ? v.blendedP : nullptr;
    if (m_PointSizes) out.pointSize = PointSize(v.src, v.p, blendedP);
    if (m_Staged) StageVertex(v.src, v.p, v.n, blendedP, v.blended ? v.blendedN : nullptr, v.specular, v.index);
    // Inside every plane: on screen once, whatever number of triangles share it.
    if (out.outcode == 0) m_Projected[v.index] = Project(out);
}

float ClampPointSize(const DWORD* render, float size) {
    float minSize, maxSize;
    std::memcpy(&minSize, &render[D3DRS_POINTSIZE_MIN], 4);
    std::memcpy(&maxSize, &render[D3DRS_POINTSIZE_MAX], 4);
    maxSize = std::min(maxSize, kMaxPointSize);
    if (!(size == size)) size = 0.0f;
    if (size > maxSize) return maxSize;
    if (size < minSize) return minSize;
    return size;
}

// The size of a point on screen: the vertex's size (or D3DRS_POINTSIZE) in pixels, or with
// D3DRS_POINTSCALEENABLE in camera-space units scaled by the distance De from the eye:
// Ss = Vh * Si * sqrt(1 / (A + B * De + C * De^2)).
float VertexStage::PointSize(const uint8_t* src, const float p[3], const float* cameraPosition) const {
    float size;
    if (m_Format.psize >= 0) std::memcpy(&size, src + m_Format.psize, 4);
    else std::memcpy(&size, &m_Render[D3DRS_POINTSIZE], 4);
    if (m_Render[D3DRS_POINTSCALEENABLE] != FALSE) {
        float e[3];
        if (cameraPosition) {
            std::copy(cameraPosition, cameraPosition + 3, e);
        } else {
            const float (*wv)[4] = m_WorldView;
            for (int c = 0; c < 3; ++c) e[c] = p[0] * wv[0][c] + p[1] * wv[1][c] + p[2] * wv[2][c] + wv[3][c];
        }
        float a, b, c;
        std::memcpy(&a, &m_Render[D3DRS_POINTSCALE_A], 4);
        std::memcpy(&b, &m_Render[D3DRS_POINTSCALE_B], 4);
        std::memcpy(&c, &m_Render[D3DRS_POINTSCALE_C], 4);
        double de = std::sqrt((double)e[0] * e[0] + (double)e[1] * e[1] + (double)e[2] * e[2]);
        size = (float)((double)m_Viewport.Height * size * std::sqrt(1.0 / (a + b * de + c * de * de)));
    }
    return ClampPointSize(m_Render, size);
}

bool VertexStage::InsideFrustum(uint32_t a) const {
    const ClipVertex& v = m_Vertices[a];
    for (int plane = 0; plane < 6; ++plane)
        if (!(d3d9impl::Distance(v.x, v.y, v.z, v.w, plane, 1.0f, 1.0f) >= 0.0f)) return false;
    return true;
}

bool VertexStage::EmitPoint(uint32_t a, RasterVertex* out, float* size) const {
    if (m_Vertices[a].outcode != 0) return false;
    *out = m_Projected[a];
    *size = m_Vertices[a].pointSize;
    return true;
}

void VertexStage::EmitLine(uint32_t a, uint32_t b, std::vector<RasterVertex>* out) {
    ClipVertex ends[2] = {m_Vertices[a], m_Vertices[b]};
    if (ends[0].outcode & ends[1].outcode) return;
    unsigned any = ends[0].outcode | ends[1].outcode;
    if (any) {
        // Cut the line where it crosses each plane that one end is outside of.
        float t0 = 0.0f, t1 = 1.0f;
        for (int plane = 0; plane < m_PlaneCount; ++plane) {
            if (!(any & (1u << plane))) continue;
            float da = Distance(ends[0], plane), db = Distance(ends[1], plane);
            if (da < 0.0f && db < 0.0f) return;
            if (da >= 0.0f && db >= 0.0f) continue;
            float t = da / (da - db);
            if (!std::isfinite(t)) return;
            if (da < 0.0f) t0 = std::max(t0, t);
            else t1 = std::min(t1, t);
        }
        if (!(t0 < t1)) return;
        if (t0 > 0.0f) ends[0] = Between(m_Vertices[a], m_Vertices[b], t0);
        if (t1 < 1.0f) ends[1] = Between(m_Vertices[a], m_Vertices[b], t1);
    }
    // Flat shading keeps the colours of the line's first vertex, wherever the clip cut it.
    if (m_FlatShade) {
        std::copy(m_Vertices[a].diffuse, m_Vertices[a].diffuse + 4, ends[0].diffuse);
        std::copy(m_Vertices[a].specular, m_Vertices[a].specular + 3, ends[0].specular);
        std::copy(m_Vertices[a].diffuse, m_Vertices[a].diffuse + 4, ends[1].diffuse);
        std::copy(m_Vertices[a].specular, m_Vertices[a].specular + 3, ends[1].specular);
    }
    out->push_back(any ? Project(ends[0]) : m_Projected[a]);
    out->push_back(any ? Project(ends[1]) : m_Projected[b]);
    if (m_FlatShade) {
        RasterVertex& first = (*out)[out->size() - 2];
        RasterVertex& second = out->back();
        second.diffuse = first.diffuse;
        second.specular = first.specular;
    }
}

// The stage path's share of a vertex: each stage's texture coordinates and the fog factor.
void VertexStage::StageVertex(const uint8_t* src, const float p[3], const float n[3], const float* blendedP,
                              const float* blendedN, DWORD specular, UINT i) {
    ClipVertex& out = m_Vertices[i];
    out.ext = i;
    const float (*wv)[4] = m_WorldView;
    float position[3], normal[3];
    const bool needPosition = m_TexCoords.needsCameraSpace || m_FogVertexMode != D3DFOG_NONE;
    if (blendedP) {
        std::memcpy(position, blendedP, 12);
        std::memcpy(normal, blendedN, 12);
    } else if (needPosition) {
        for (int c = 0; c < 3; ++c) position[c] = p[0] * wv[0][c] + p[1] * wv[1][c] + p[2] * wv[2][c] + wv[3][c];
        if (m_TexCoords.needsCameraSpace) {
            // Normals through the inverse transpose of world x view (as lighting takes them).
            const float (*nm)[3] = m_Normal;
            for (int c = 0; c < 3; ++c) normal[c] = n[0] * nm[0][c] + n[1] * nm[1][c] + n[2] * nm[2][c];
            if (m_NormalizeNormals) {
                float len = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
                if (len > 0.0f)
                    for (float& c : normal) c /= len;
            }
        }
    }
    ComputeStageCoords(m_TexCoords, m_Format, src, position, normal, &m_Coords[i]);
    if (m_FogVertexMode != D3DFOG_NONE) {
        // Distance from the eye: camera-space z, or the true range with D3DRS_RANGEFOGENABLE.
        float d = m_RangeFog ? std::sqrt(position[0] * position[0] + position[1] * position[1] + position[2] * position[2])
                             : position[2];
        out.fog = FogFactor(m_FogVertexMode, m_Render, d);
    } else {
        out.fog = (specular >> 24) / 255.0f;  // what the vertex brings in its specular alpha
    }
}

unsigned VertexStage::Outcode(const ClipVertex& v) const {
    unsigned code = 0;
    for (int plane = 0; plane < kPlaneCount; ++plane)
        if (!(d3d9impl::Distance(v.x, v.y, v.z, v.w, plane, m_GuardX, m_GuardY) >= 0.0f)) code |= 1u << plane;  // NaN is out
    for (int i = 0; i < m_UserPlanes.count; ++i)
        if (!(PlaneDistance(m_UserPlanes.plane[i], v.x, v.y, v.z, v.w) >= 0.0f)) code |= 1u << (kPlaneCount + i);
    return code;
}

float VertexStage::Distance(const ClipVertex& v, int plane) const {
    if (plane >= kPlaneCount) return PlaneDistance(m_UserPlanes.plane[plane - kPlaneCount], v.x, v.y, v.z, v.w);
    return d3d9impl::Distance(v.x, v.y, v.z, v.w, plane, m_GuardX, m_GuardY);
}

RasterVertex VertexStage::Project(const ClipVertex& c) const {
    const D3DVIEWPORT9& vp = m_Viewport;
    float rhw = 1.0f / c.w;
    RasterVertex r;
    r.x = (float)vp.X + (1.0f + c.x * rhw) * 0.5f * (float)vp.Width;
    r.y = (float)vp.Y + (1.0f - c.y * rhw) * 0.5f * (float)vp.Height;
    r.z = vp.MinZ + c.z * rhw * (vp.MaxZ - vp.MinZ);
    r.rhw = rhw;
    r.diffuse = ToByte(c.diffuse[0]) << 24 | ToByte(c.diffuse[1]) << 16 | ToByte(c.diffuse[2]) << 8 | ToByte(c.diffuse[3]);
    r.specular = ToByte(c.specular[0]) << 16 | ToByte(c.specular[1]) << 8 | ToByte(c.specular[2]);
    r.u = c.u;
    r.v = c.v;
    if (m_Staged) {
        r.ext = c.ext;
        r.specular |= ToByte(c.fog) << 24;  // the fog factor travels as specular alpha
    }
    return r;
}

// The point at t along a to b; attributes are linear in clip space, so it interpolates
// them there (the stage path's coordinates too, as a new entry).
VertexStage::ClipVertex VertexStage::Between(const ClipVertex& a, const ClipVertex& b, float t) {
    ClipVertex c = a;
    c.x = a.x + (b.x - a.x) * t;
    c.y = a.y + (b.y - a.y) * t;
    c.z = a.z + (b.z - a.z) * t;
    c.w = a.w + (b.w - a.w) * t;
    for (int k = 0; k < 4; ++k) c.diffuse[k] = a.diffuse[k] + (b.diffuse[k] - a.diffuse[k]) * t;
    for (int k = 0; k < 3; ++k) c.specular[k] = a.specular[k] + (b.specular[k] - a.specular[k]) * t;
    c.u = a.u + (b.u - a.u) * t;
    c.v = a.v + (b.v - a.v) * t;
    c.fog = a.fog + (b.fog - a.fog) * t;
    c.outcode = 0;
    if (m_Staged) {
        StageCoords mixed;
        const StageCoords& ca = m_Coords[a.ext];
        const StageCoords& cb = m_Coords[b.ext];
        for (int k = 0; k < kStageCount; ++k)
            for (int e = 0; e < 4; ++e) mixed.t[k][e] = ca.t[k][e] + (cb.t[k][e] - ca.t[k][e]) * t;
        c.ext = (uint32_t)m_Coords.size();
        m_Coords.push_back(mixed);
    }
    return c;
}

// Sutherland-Hodgman against each plane named in `planes`, new corners made by Between.
// Returns the corners left.
int VertexStage::ClipPolygon(ClipVertex* polygon, int count, unsigned planes, ClipVertex* scratch) {
    ClipVertex* in = polygon;
    ClipVertex* out = scratch;
    for (int plane = 0; plane < m_PlaneCount && count > 0; ++plane) {
        if (!(planes & (1u << plane))) continue;
        int n = 0;
        for (int i = 0; i < count; ++i) {
            const ClipVertex& a = in[i];
            const ClipVertex& b = in[(i + 1) % count];
            float da = Distance(a, plane);
            float db = Distance(b, plane);
            if (da >= 0.0f) out[n++] = a;
            if ((da >= 0.0f) != (db >= 0.0f)) {
                float t = da / (da - db);
                if (!std::isfinite(t)) continue;
                out[n++] = Between(a, b, t);
            }
        }
        count = n;
        std::swap(in, out);
    }
    if (in != polygon)
        for (int i = 0; i < count; ++i) polygon[i] = in[i];
    return count;
}

void VertexStage::EmitTriangle(uint32_t a, uint32_t b, uint32_t c, std::vector<RasterVertex>* out) {
    // Wholly outside one plane: nothing to draw.
    if (m_Outcodes[a] & m_Outcodes[b] & m_Outcodes[c]) return;
    const unsigned any = m_Outcodes[a] | m_Outcodes[b] | m_Outcodes[c];
    if (any == 0) {
        RasterVertex r[3] = {m_Projected[a], m_Projected[b], m_Projected[c]};
        if (m_FlatShade) r[1].diffuse = r[2].diffuse = r[0].diffuse, r[1].specular = r[2].specular = r[0].specular;
        out->insert(out->end(), r, r + 3);
        return;
    }
    const ClipVertex& va = m_Vertices[a];
    ClipVertex polygon[kMaxPolygon + 1] = {va, m_Vertices[b], m_Vertices[c]};
    ClipVertex scratch[kMaxPolygon + 1];
    int n = ClipPolygon(polygon, 3, any, scratch);
    if (n < 3) return;
    // Flat shading keeps the colours of the triangle's first vertex, wherever the clip cut it.
    if (m_FlatShade)
        for (int i = 0; i < n; ++i) {
            std::copy(va.diffuse, va.diffuse + 4, polygon[i].diffuse);
            std::copy(va.specular, va.specular + 3, polygon[i].specular);
        }
    RasterVertex first = Project(polygon[0]);
    RasterVertex prev = Project(polygon[1]);
    for (int i = 2; i < n; ++i) {
        RasterVertex next = Project(polygon[i]);
        out->insert(out->end(), {first, prev, next});
        prev = next;
    }
}

}  // namespace d3d9impl
