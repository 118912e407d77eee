// IDirect3DDevice9: points and lines, and triangles drawn as points or edges (D3DRS_FILLMODE).
//
// A point of size S at (X, Y) is the screen-aligned square (X +- S/2, Y +- S/2), drawn as two
// triangles under the triangle rules; its colours are the vertex's everywhere, its texture
// coordinates the vertex's or, with D3DRS_POINTSPRITEENABLE, 0..1 across the square.
// Lines go to the rasterizer as two ends each (raster_line.cpp draws them); a strip's
// segments are marked as such, since D3DRS_LASTPIXEL then draws the strip's last pixel only.
// On a draw for the stage path every stage reads the corners' coordinates: a plain point's
// corners share the centre's entry, a sprite's get entries of their own, 0..1 across the
// square in every stage.
#include <cstring>

#include "device.h"

namespace d3d9impl {
namespace {

// Appends the two triangles of a point's square, clockwise on screen. With `coords` (a
// draw for the stage path) the corners' coordinates are entries there, found through ext.
void AppendPoint(const RasterVertex& c, float size, bool sprite, std::vector<RasterVertex>* out,
                 std::vector<StageCoords>* coords = nullptr) {
    if (!(size > 0.0f)) return;
    const float h = size * 0.5f;
    RasterVertex q[4] = {c, c, c, c};  // top-left, top-right, bottom-right, bottom-left
    q[0].x = q[3].x = c.x - h;
    q[1].x = q[2].x = c.x + h;
    q[0].y = q[1].y = c.y - h;
    q[2].y = q[3].y = c.y + h;
    if (sprite) {
        const float u[4] = {0.0f, 1.0f, 1.0f, 0.0f}, v[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        for (int i = 0; i < 4; ++i) {
            if (coords) {
                StageCoords corner;
                for (auto& t : corner.t) t[0] = u[i], t[1] = v[i], t[2] = 0.0f, t[3] = 1.0f;
                q[i].ext = (uint32_t)coords->size();
                coords->push_back(corner);
            } else {
                q[i].u = u[i];
                q[i].v = v[i];
            }
        }
    }
    out->insert(out->end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
}

float StateFloat(const DWORD* render, D3DRENDERSTATETYPE state) {
    float f;
    std::memcpy(&f, &render[state], 4);
    return f;
}

}  // namespace

RasterStates Device::UnculledStates() {
    std::memcpy(m_UnculledRender, m_States.render, sizeof m_UnculledRender);
    m_UnculledRender[D3DRS_CULLMODE] = D3DCULL_NONE;
    m_UnculledRender[D3DRS_FILLMODE] = D3DFILL_SOLID;
    RasterStates states = States();
    states.render = m_UnculledRender;
    return states;
}

HRESULT Device::DrawPointsAndLines(const DrawCall& call, const VertexFormat& format) {
    const DWORD* rs = m_States.render;
    const bool points = call.type == D3DPT_POINTLIST;
    const bool sprite = rs[D3DRS_POINTSPRITEENABLE] != FALSE;
    // Corner k of the primitives: the vertex it names, counted from the first of the range;
    // false when an index lies outside the range the call declared.
    auto corner = [&](UINT k, uint32_t* vertex) {
        uint32_t n = k;
        if (call.indices) {
            if (call.index32) {
                std::memcpy(&n, call.indices + (size_t)k * 4, 4);
            } else {
                uint16_t i16;
                std::memcpy(&i16, call.indices + (size_t)k * 2, 2);
                n = i16;
            }
            n -= call.firstVertex;
        }
        *vertex = n;
        return n < call.vertexCount;
    };

    std::vector<StageCoords>* const stageCoords = m_StagedDraw ? &m_StageDraw.coords : nullptr;
    m_Primitives.clear();
    if (format.pretransformed) {
        // Screen positions as they are; a point's size in pixels, never scaled.
        const uint8_t* base = call.vertices + (size_t)(call.baseVertex + call.firstVertex) * call.stride;
        m_Vertices.resize(call.vertexCount);
        if (points) m_PointSizes.resize(call.vertexCount);
        TexCoordSetup setup{};
        if (m_StagedDraw) {
            setup = MakeTexCoordSetup(m_StageDraw.stages, m_States.stage, &m_Transforms[D3DTS_TEXTURE0], true, false);
            m_StageDraw.coords.resize(call.vertexCount);
        }
        for (UINT i = 0; i < call.vertexCount; ++i) {
            const uint8_t* src = base + (size_t)i * call.stride;
            m_Vertices[i] = PretransformedVertex(src, format);
            if (m_StagedDraw) {
                m_Vertices[i].ext = i;
                ComputeStageCoords(setup, format, src, nullptr, nullptr, &m_StageDraw.coords[i]);
            }
            if (points) {
                float size = StateFloat(rs, D3DRS_POINTSIZE);
                if (format.psize >= 0) std::memcpy(&size, src + format.psize, 4);
                m_PointSizes[i] = ClampPointSize(rs, size);
            }
        }
        for (UINT k = 0; k < call.primitiveCount; ++k) {
            uint32_t a, b;
            if (points) {
                if (corner(k, &a)) AppendPoint(m_Vertices[a], m_PointSizes[a], sprite, &m_Primitives, stageCoords);
                continue;
            }
            UINT first = call.type == D3DPT_LINELIST ? 2 * k : k;
            if (!corner(first, &a) || !corner(first + 1, &b)) continue;
            m_Primitives.push_back(m_Vertices[a]);
            m_Primitives.push_back(m_Vertices[b]);
        }
    } else {
        TransformVertices(call, format, points);
        // Points add no entries to the vertex stage's coordinates (a sprite's corners are
        // added here); lines cut by a clip plane may.
        if (points && m_StagedDraw) m_VertexStage.TakeCoords(&m_StageDraw.coords);
        for (UINT k = 0; k < call.primitiveCount; ++k) {
            uint32_t a, b;
            if (points) {
                RasterVertex v;
                float size;
                if (corner(k, &a) && m_VertexStage.EmitPoint(a, &v, &size))
                    AppendPoint(v, size, sprite, &m_Primitives, stageCoords);
                continue;
            }
            UINT first = call.type == D3DPT_LINELIST ? 2 * k : k;
            if (!corner(first, &a) || !corner(first + 1, &b)) continue;
            m_VertexStage.EmitLine(a, b, &m_Primitives);
        }
        if (!points && m_StagedDraw) m_VertexStage.TakeCoords(&m_StageDraw.coords);
    }
    // A strip's segments go as pairs that remember they were a strip (the last pixel).
    Rasterize(points ? D3DPT_TRIANGLELIST : call.type, &m_Primitives, UnculledStates());
    return D3D_OK;
}

D3DPRIMITIVETYPE Device::FillModePrimitives(D3DPRIMITIVETYPE type, std::vector<RasterVertex>* vertices) {
    const DWORD* rs = m_States.render;
    const bool flat = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
    const bool asPoints = rs[D3DRS_FILLMODE] == D3DFILL_POINT;
    const bool sprite = rs[D3DRS_POINTSPRITEENABLE] != FALSE;
    const float pointSize = ClampPointSize(rs, StateFloat(rs, D3DRS_POINTSIZE));
    const std::vector<RasterVertex>& v = *vertices;
    const int count = (int)v.size();
    const int triangles = type == D3DPT_TRIANGLELIST ? count / 3 : count - 2;
    m_Primitives.clear();
    for (int i = 0; i < triangles; ++i) {
        // The corners in the winding of the first triangle, the one whose colour flat
        // shading takes first (strip triangle i: vertex i; fan triangle i: vertex i + 1).
        RasterVertex t[3];
        if (type == D3DPT_TRIANGLELIST) t[0] = v[3 * i], t[1] = v[3 * i + 1], t[2] = v[3 * i + 2];
        else if (type == D3DPT_TRIANGLESTRIP) t[0] = v[i], t[1] = v[i % 2 ? i + 2 : i + 1], t[2] = v[i % 2 ? i + 1 : i + 2];
        else t[0] = v[i + 1], t[1] = v[i + 2], t[2] = v[0];
        int top, bottom;
        if (!TriangleRows(t[0], t[1], t[2], rs[D3DRS_CULLMODE], &top, &bottom)) continue;  // culled or without area
        if (flat)
            for (int k = 1; k < 3; ++k) t[k].diffuse = t[0].diffuse, t[k].specular = t[0].specular;
        if (asPoints) {
            for (const RasterVertex& corner : t)
                AppendPoint(corner, pointSize, sprite, &m_Primitives, m_StagedDraw ? &m_StageDraw.coords : nullptr);
        } else {
            m_Primitives.insert(m_Primitives.end(), {t[0], t[1], t[1], t[2], t[2], t[0]});
        }
    }
    vertices->swap(m_Primitives);
    return asPoints ? D3DPT_TRIANGLELIST : D3DPT_LINELIST;
}

}  // namespace d3d9impl
