// IDirect3DDevice9: the scene, clears and draws. Every draw call, whatever its source,
// becomes one DrawCall; pre-transformed vertices go to the rasterizer as they are,
// the others through the vertex stage (vertex/), and both reach the rasterizer (raster/)
// now or through the scene's draw queue (threads/).
#include "device.h"

#include <failpoint.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "d3d9_test_hooks.h"
#include "raster/raster_pixel.h"

namespace d3d9impl {
namespace {

UINT VertexCount(D3DPRIMITIVETYPE type, UINT primitives) {
    switch (type) {
        case D3DPT_POINTLIST: return primitives;
        case D3DPT_LINELIST: return primitives * 2;
        case D3DPT_LINESTRIP: return primitives + 1;
        case D3DPT_TRIANGLELIST: return primitives * 3;
        case D3DPT_TRIANGLESTRIP:
        case D3DPT_TRIANGLEFAN: return primitives + 2;
        default: return 0;
    }
}

}  // namespace

HRESULT Device::BeginScene() {
    if (m_InScene) return D3DERR_INVALIDCALL;
    if (HRESULT hr = FailPointCheck("BeginScene"); hr != S_OK) return hr;
    m_InScene = true;
    return D3D_OK;
}

HRESULT Device::EndScene() {
    if (!m_InScene) return D3DERR_INVALIDCALL;
    m_InScene = false;
    m_Queue->Flush();
    return D3D_OK;
}

HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
    if ((flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0) return D3DERR_INVALIDCALL;
    bool hasDepth = m_DepthStencil != nullptr;
    if ((flags & D3DCLEAR_ZBUFFER) && !hasDepth) return D3DERR_INVALIDCALL;
    if ((flags & D3DCLEAR_STENCIL) && !(hasDepth && m_DepthStencil->HasStencil())) return D3DERR_INVALIDCALL;
    if (!(z >= 0.0f && z <= 1.0f)) return D3DERR_INVALIDCALL;
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !DepthCoversTarget()) return D3DERR_INVALIDCALL;
    // Rectangles without a count clear nothing; a count without rectangles, the viewport.
    if (count == 0 && rects) return D3D_OK;
    if (!rects) count = 0;
    m_Queue->Flush();  // the draws before the clear come first

    const RenderTarget target = Target();  // the viewport, cut to the scissor rectangle when it is on
    const LONG vx0 = target.clip.left, vy0 = target.clip.top, vx1 = target.clip.right, vy1 = target.clip.bottom;
    uint32_t depthValue = (uint32_t)std::lround((double)z * 16777215.0) << 8;
    uint32_t keep = 0;  // bits of the depth/stencil value left alone
    if (!(flags & D3DCLEAR_ZBUFFER)) keep |= 0xFFFFFF00u;
    if (!(flags & D3DCLEAR_STENCIL)) keep |= 0xFFu;
    uint32_t depthStencil = depthValue | (stencil & 0xFF);
    const int pitch = target.pitch, width = target.width;
    uint8_t* const rowUniform = target.depthRowUniform;

    // No rectangles: the whole viewport. Rectangles are cut to the viewport.
    D3DRECT whole{vx0, vy0, vx1, vy1};
    const D3DRECT* list = count ? rects : &whole;
    DWORD n = count ? count : 1;
    for (DWORD i = 0; i < n; ++i) {
        LONG x0 = std::max(list[i].x1, vx0), y0 = std::max(list[i].y1, vy0);
        LONG x1 = std::min(list[i].x2, vx1), y1 = std::min(list[i].y2, vy1);
        if (x0 >= x1 || y0 >= y1) continue;
        auto clearRows = [&](LONG top, LONG bottom) {
            for (LONG y = top; y < bottom; ++y) {
                if (flags & D3DCLEAR_TARGET) FillValues(target.color + (size_t)y * pitch + x0, x1 - x0, color);
                if (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) {
                    uint32_t* row = target.depth + (size_t)y * target.depthPitch;
                    // A row cleared whole holds one value when what is kept of it was alike.
                    bool wholeRow = x0 == 0 && x1 == width;
                    if (keep == 0 || (wholeRow && rowUniform[y])) {
                        FillValues(row + x0, x1 - x0, (row[x0] & keep) | (depthStencil & ~keep));
                        rowUniform[y] = wholeRow;
                        continue;
                    }
                    uint32_t kept = row[x0] & keep;
                    bool alike = true;
                    for (LONG x = x0; x < x1; ++x) {
                        alike &= (row[x] & keep) == kept;
                        row[x] = (row[x] & keep) | (depthStencil & ~keep);
                    }
                    rowUniform[y] = wholeRow && alike;
                }
            }
        };
        // Large clears are shared out in bands of rows like large draws.
        const LONG rows = y1 - y0;
        if ((double)(x1 - x0) * rows < DrawQueue::kSplitPixels || m_Workers->Count() == 1) {
            clearRows(y0, y1);
            continue;
        }
        const int bands = m_Workers->Count();
        m_Workers->Run(bands, [&](int band) {
            clearRows(y0 + (LONG)((int64_t)rows * band / bands), y0 + (LONG)((int64_t)rows * (band + 1) / bands));
        });
    }
    if (flags & D3DCLEAR_TARGET) m_RenderTarget->Changed();
    return D3D_OK;
}

// The render target and depth surface bound, clipped to the viewport (and the scissor
// rectangle when its test is on).
RenderTarget Device::Target() {
    RenderTarget t{};
    t.color = m_RenderTarget->Pixels32();
    t.pitch = (int)m_RenderTarget->Width();
    t.hasAlpha = m_RenderTarget->Format() == D3DFMT_A8R8G8B8;
    t.width = t.pitch;
    if (m_DepthStencil) {
        t.depth = m_DepthStencil->Pixels32();
        t.depthPitch = (int)m_DepthStencil->Width();
        t.depthRowUniform = m_DepthStencil->RowUniform(t.width);
        t.hasStencil = m_DepthStencil->HasStencil();
    }
    t.clip = ScissorClip(RECT{(LONG)m_Viewport.X, (LONG)m_Viewport.Y, (LONG)(m_Viewport.X + m_Viewport.Width),
                              (LONG)(m_Viewport.Y + m_Viewport.Height)});
    return t;
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData,
                                UINT vertexStride) {
    if (!vertexData || vertexStride == 0) return D3DERR_INVALIDCALL;
    UINT count = VertexCount(type, std::min(primitiveCount, kMaxPrimitives + 1));
    HRESULT hr = Draw(DrawCall{type, primitiveCount, static_cast<const uint8_t*>(vertexData), vertexStride, count, 0,
                               nullptr, false, 0, count});
    // The caller's memory was stream 0 for this draw: afterwards stream 0 is unset.
    if (SUCCEEDED(hr)) UnsetStream();
    return hr;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
    UINT count = VertexCount(type, std::min(primitiveCount, kMaxPrimitives + 1));
    // A declaration read from other streams may leave stream 0 unset.
    if (!m_Stream && m_Declaration && !m_Declaration->Direct())
        return Draw(DrawCall{type, primitiveCount, nullptr, 0, 0, (int64_t)startVertex, nullptr, false, 0, count});
    if (!m_Stream || m_StreamStride == 0 || m_StreamOffset > m_Stream->Size()) return D3DERR_INVALIDCALL;
    uint64_t available = (m_Stream->Size() - m_StreamOffset) / m_StreamStride;
    return Draw(DrawCall{type, primitiveCount, m_Stream->Data() + m_StreamOffset, m_StreamStride, available,
                         (int64_t)startVertex, nullptr, false, 0, count});
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex,
                                     UINT numVertices, UINT startIndex, UINT primitiveCount) {
    const bool otherStreams = !m_Stream && m_Declaration && !m_Declaration->Direct();
    if (!m_IndexBuffer || (!otherStreams && (!m_Stream || m_StreamStride == 0 || m_StreamOffset > m_Stream->Size())))
        return D3DERR_INVALIDCALL;
    const bool index32 = m_IndexBuffer->Description().Format == D3DFMT_INDEX32;
    const UINT indexSize = index32 ? 4 : 2;
    uint64_t indexCount = VertexCount(type, std::min(primitiveCount, kMaxPrimitives + 1));
    // The indices read must lie inside the index buffer.
    if (((uint64_t)startIndex + indexCount) * indexSize > m_IndexBuffer->Size()) return D3DERR_INVALIDCALL;
    if (otherStreams)
        return Draw(DrawCall{type, primitiveCount, nullptr, 0, 0, (int64_t)baseVertexIndex,
                             m_IndexBuffer->Data() + (size_t)startIndex * indexSize, index32, minVertexIndex,
                             numVertices});
    uint64_t available = (m_Stream->Size() - m_StreamOffset) / m_StreamStride;
    return Draw(DrawCall{type, primitiveCount, m_Stream->Data() + m_StreamOffset, m_StreamStride, available,
                         (int64_t)baseVertexIndex, m_IndexBuffer->Data() + (size_t)startIndex * indexSize, index32,
                         minVertexIndex, numVertices});
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertices,
                                       UINT primitiveCount, const void* indexData, D3DFORMAT indexDataFormat,
                                       const void* vertexStreamZeroData, UINT vertexStreamZeroStride) {
    if (!indexData || !vertexStreamZeroData || vertexStreamZeroStride == 0) return D3DERR_INVALIDCALL;
    if (indexDataFormat != D3DFMT_INDEX16 && indexDataFormat != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
    // The caller's memory holds vertices 0 .. minVertexIndex + numVertices - 1.
    uint64_t available = (uint64_t)minVertexIndex + numVertices;
    HRESULT hr = Draw(DrawCall{type, primitiveCount, static_cast<const uint8_t*>(vertexStreamZeroData),
                               vertexStreamZeroStride, available, 0, static_cast<const uint8_t*>(indexData),
                               indexDataFormat == D3DFMT_INDEX32, minVertexIndex, numVertices});
    // Stream 0 and the indices were the caller's memory: afterwards both are unset.
    if (SUCCEEDED(hr)) ReleaseStreams();
    return hr;
}

namespace {

// The vertex index of corner `k` of the index list (or of the plain sequence).
struct IndexReader {
    const uint8_t* indices;
    bool index32;
    uint32_t operator()(UINT k) const {
        if (index32) {
            uint32_t i;
            std::memcpy(&i, indices + (size_t)k * 4, 4);
            return i;
        }
        uint16_t i;
        std::memcpy(&i, indices + (size_t)k * 2, 2);
        return i;
    }
};

// Calls emit(a, b, c) with the corner numbers of triangles begin .. end - 1 of a list, strip or fan,
// each in the winding of the first. With flatFirst the corners are rotated so that the
// vertex whose colour flat shading takes comes first (strip triangle i: vertex i; fan
// triangle i: vertex i + 1); otherwise a strip's odd triangles are taken in reverse and a
// fan's start at its centre.
template <typename Emit>
void ForEachTriangle(D3DPRIMITIVETYPE type, UINT begin, UINT end, bool flatFirst, Emit emit) {
    for (UINT i = begin; i < end; ++i) {
        switch (type) {
            case D3DPT_TRIANGLELIST: emit(3 * i, 3 * i + 1, 3 * i + 2); break;
            case D3DPT_TRIANGLESTRIP:
                if (i % 2 == 0) emit(i, i + 1, i + 2);
                else if (flatFirst) emit(i, i + 2, i + 1);
                else emit(i + 1, i, i + 2);
                break;
            default:
                if (flatFirst) emit(i + 1, i + 2, 0);
                else emit(0, i + 1, i + 2);
                break;
        }
    }
}

}  // namespace

HRESULT Device::Draw(const DrawCall& call) {
    if (m_Declaration && !m_Declaration->Direct()) return DrawDeclared(call);
    return DrawFvf(call, m_Fvf);
}

HRESULT Device::DrawFvf(const DrawCall& call, DWORD fvf) {
    if (!m_InScene) return D3DERR_INVALIDCALL;
    if (call.primitiveCount == 0) return D3DERR_INVALIDCALL;
    if (call.type < D3DPT_POINTLIST || call.type > D3DPT_TRIANGLEFAN) return D3DERR_INVALIDCALL;
    // As many primitives per call as hardware of the time allowed.
    if (call.primitiveCount > kMaxPrimitives) return D3DERR_INVALIDCALL;
    // A depth surface smaller than the render target is refused (as the debug runtime does).
    if (!DepthCoversTarget()) return D3DERR_INVALIDCALL;
    VertexFormat format;
    if (!DecodeVertexFormat(fvf, m_States.stage[0][D3DTSS_TEXCOORDINDEX], &format) || call.stride < format.size)
        return D3DERR_INVALIDCALL;
    if (!format.pretransformed && !BlendDrawable(m_States.render, format.blend)) return D3DERR_INVALIDCALL;
    // The vertices the draw may use must all be there.
    int64_t first = call.baseVertex + (int64_t)call.firstVertex;
    if (call.vertexCount == 0 || first < 0 || (uint64_t)first + call.vertexCount > call.vertexLimit)
        return D3DERR_INVALIDCALL;
    PrepareStageDraw();
    const bool pointsOrLines = call.type == D3DPT_POINTLIST || call.type == D3DPT_LINELIST || call.type == D3DPT_LINESTRIP;
    try {
        if (pointsOrLines) return DrawPointsAndLines(call, format);
        return format.pretransformed ? DrawPretransformed(call, format) : DrawUntransformed(call, format);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

RasterStates Device::States() {
    return RasterStates{m_States.render, m_States.sampler[0], m_States.stage[0], m_Textures[0],
                        d3d9_hooks::Get().fastPathEnabled, m_StagedDraw ? &m_StageDraw : nullptr};
}

// Whether the draw takes the stage path; if so, its states and textures for it.
void Device::PrepareStageDraw() {
    m_StagedDraw = NeedsStagePath(m_States.render, m_States.sampler, m_States.stage, m_Textures, m_Cubes[0] != nullptr);
    if (!m_StagedDraw) return;
    StageDraw& d = m_StageDraw;
    std::memcpy(d.sampler, m_States.sampler, sizeof d.sampler);
    std::memcpy(d.stage, m_States.stage, sizeof d.stage);
    for (int k = 0; k < kStageCount; ++k) {
        d.textures[k] = m_Textures[k];
        for (int f = 0; f < 6; ++f) d.cubeFaces[k][f] = m_Cubes[k] ? m_Cubes[k]->Face(f) : nullptr;
    }
    d.stages = ActiveStages(m_States.stage);
    // Table fog reads eye depth unless the projection is affine (fourth column 0, 0, 0, 1).
    const D3DMATRIX& pr = m_Transforms[D3DTS_PROJECTION];
    d.projectionW = !(pr.m[0][3] == 0.0f && pr.m[1][3] == 0.0f && pr.m[2][3] == 0.0f && pr.m[3][3] == 1.0f);
    d.coords.clear();
}

RasterVertex Device::PretransformedVertex(const uint8_t* src, const VertexFormat& format) {
    RasterVertex v;
    std::memcpy(&v.x, src, 16);  // x, y, z, rhw
    v.diffuse = 0xFFFFFFFFu;    // no diffuse colour in the format: opaque white
    v.specular = 0;
    v.u = v.v = 0.0f;
    if (format.diffuse >= 0) std::memcpy(&v.diffuse, src + format.diffuse, 4);
    if (format.specular >= 0) std::memcpy(&v.specular, src + format.specular, 4);
    if (format.texCoord >= 0) {
        std::memcpy(&v.u, src + format.texCoord, 4);
        if (format.texComponents > 1) std::memcpy(&v.v, src + format.texCoord + 4, 4);
    }
    return v;
}

HRESULT Device::DrawPretransformed(const DrawCall& call, const VertexFormat& format) {
    const uint8_t* base = call.vertices + (size_t)(call.baseVertex + call.firstVertex) * call.stride;
    m_Vertices.resize(call.vertexCount);
    for (UINT i = 0; i < call.vertexCount; ++i) {
        RasterVertex& v = m_Vertices[i];
        v = PretransformedVertex(base + (size_t)i * call.stride, format);
        if (m_StagedDraw) v.ext = i;
    }
    if (m_StagedDraw) {
        const TexCoordSetup setup = MakeTexCoordSetup(m_StageDraw.stages, m_States.stage,
                                                      &m_Transforms[D3DTS_TEXTURE0], true, false);
        m_StageDraw.coords.resize(call.vertexCount);
        for (UINT i = 0; i < call.vertexCount; ++i)
            ComputeStageCoords(setup, format, base + (size_t)i * call.stride, nullptr, nullptr, &m_StageDraw.coords[i]);
    }
    RasterStates states = States();
    if (!call.indices) {
        Rasterize(call.type, &m_Vertices, states);
        return D3D_OK;
    }
    // Indexed: the triangles are gathered as a list; a corner outside the declared range
    // drops its triangle instead of reading elsewhere.
    IndexReader index{call.indices, call.index32};
    m_Triangles.clear();
    ForEachTriangle(call.type, 0, call.primitiveCount, m_States.render[D3DRS_SHADEMODE] == D3DSHADE_FLAT, [&](UINT a, UINT b, UINT c) {
        uint32_t ia = index(a) - call.firstVertex, ib = index(b) - call.firstVertex, ic = index(c) - call.firstVertex;
        if (ia >= call.vertexCount || ib >= call.vertexCount || ic >= call.vertexCount) return;
        m_Triangles.insert(m_Triangles.end(), {m_Vertices[ia], m_Vertices[ib], m_Vertices[ic]});
    });
    Rasterize(D3DPT_TRIANGLELIST, &m_Triangles, states);
    return D3D_OK;
}

HRESULT Device::DrawUntransformed(const DrawCall& call, const VertexFormat& format) {
    TransformVertices(call, format, false, true);
    // Many triangles are clipped and projected on all the threads, each a run of them into a
    // list of its own, queued in the order of the runs. Not on the stage path: its clipping
    // adds to the draw's one table of stage coordinates.
    if (m_Workers->Count() > 1 && !m_StagedDraw && call.primitiveCount >= kSplitTriangles) {
        const int parts = m_Workers->Count() * kBandsPerThread;
        m_PartTriangles.resize(parts);
        m_PartFound.resize(parts);
        const UINT count = call.primitiveCount;
        m_Workers->Run(parts, [&](int part) {
            std::vector<RasterVertex>& triangles = m_PartTriangles[part];
            triangles.clear();
            EmitTriangles(call, (UINT)((uint64_t)count * part / parts), (UINT)((uint64_t)count * (part + 1) / parts),
                          &triangles);
            // Their box and rows while they are in this thread's cache.
            DrawQueue::Find(triangles, &m_PartFound[part]);
        });
        const RasterStates states = States();
        for (int part = 0; part < parts; ++part)
            Rasterize(D3DPT_TRIANGLELIST, &m_PartTriangles[part], states, &m_PartFound[part]);
        return D3D_OK;
    }
    m_Triangles.clear();
    EmitTriangles(call, 0, call.primitiveCount, &m_Triangles);
    if (m_StagedDraw) m_VertexStage.TakeCoords(&m_StageDraw.coords);
    Rasterize(D3DPT_TRIANGLELIST, &m_Triangles, States());
    return D3D_OK;
}

void Device::EmitTriangles(const DrawCall& call, UINT begin, UINT end, std::vector<RasterVertex>* out) {
    IndexReader index{call.indices, call.index32};
    ForEachTriangle(call.type, begin, end, m_States.render[D3DRS_SHADEMODE] == D3DSHADE_FLAT, [&](UINT a, UINT b, UINT c) {
        uint32_t ia = a, ib = b, ic = c;
        if (call.indices) {
            ia = index(a) - call.firstVertex;
            ib = index(b) - call.firstVertex;
            ic = index(c) - call.firstVertex;
            if (ia >= call.vertexCount || ib >= call.vertexCount || ic >= call.vertexCount) return;
        }
        m_VertexStage.EmitTriangle(ia, ib, ic, out);
    });
}

void Device::MarkUsedVertices(const DrawCall& call, UINT* begin, UINT* end) {
    m_UsedVertices.assign(call.vertexCount, 0);
    IndexReader index{call.indices, call.index32};
    const UINT indices = call.type == D3DPT_TRIANGLELIST ? 3 * call.primitiveCount : call.primitiveCount + 2;
    UINT low = call.vertexCount, high = 0;
    for (UINT k = 0; k < indices; ++k) {
        const uint32_t i = index(k) - call.firstVertex;
        if (i >= call.vertexCount) continue;  // its triangles are dropped
        m_UsedVertices[i] = 1;
        low = std::min(low, i);
        high = std::max(high, i + 1);
    }
    *begin = low;
    *end = std::max(low, high);
}

void Device::TransformVertices(const DrawCall& call, const VertexFormat& format, bool pointSizes, bool usedOnly) {
    VertexStageState state;
    state.pointSizes = pointSizes;
    state.render = m_States.render;
    state.world = m_Transforms[D3DTS_WORLD];
    state.view = m_Transforms[D3DTS_VIEW];
    state.projection = m_Transforms[D3DTS_PROJECTION];
    state.worldMatrices = &m_Transforms[D3DTS_WORLDMATRIX(0)];
    state.material = m_Material;
    // The enabled lights, lowest index first, as many as the pipeline takes at once.
    for (const auto& [index, slot] : m_Lights) {
        if (state.lights.size() == kMaxActiveLights) break;
        if (slot.enabled) state.lights.push_back(&slot.light);
    }
    state.viewport = m_Viewport;
    state.clipPlanes = m_ClipPlanes;
    if (m_StagedDraw) {
        state.stages = m_States.stage;
        state.textureMatrices = &m_Transforms[D3DTS_TEXTURE0];
    }
    m_VertexStage.Begin(state, format);
    m_VertexStage.Reserve(call.vertexCount);
    const uint8_t* first = call.vertices + (size_t)(call.baseVertex + call.firstVertex) * call.stride;
    // An indexed draw's range of vertices often spans a whole mesh while the draw is one
    // subset of it: only the vertices its indices name are transformed, as hardware
    // fetches them.
    UINT begin = 0, end = call.vertexCount;
    const uint8_t* used = nullptr;
    if (usedOnly && call.indices) {
        MarkUsedVertices(call, &begin, &end);
        used = m_UsedVertices.data();
    }
    const UINT count = end - begin;
    // Many vertices are shared out over the threads, each its own run of them.
    if (count < kSplitVertices || m_Workers->Count() == 1) {
        m_VertexStage.Process(first, call.stride, begin, end, used);
    } else {
        const int parts = m_Workers->Count() * kBandsPerThread;
        m_Workers->Run(parts, [&](int part) {
            m_VertexStage.Process(first, call.stride, begin + (UINT)((uint64_t)count * part / parts),
                                  begin + (UINT)((uint64_t)count * (part + 1) / parts), used);
        });
    }
}

// With helper threads the draw is queued and drawn with the rest of the scene's draws
// (see DrawQueue); alone, the calling thread draws it at once.
void Device::Rasterize(D3DPRIMITIVETYPE type, std::vector<RasterVertex>* vertices, const RasterStates& states,
                       DrawQueue::Found* found) {
    const RenderTarget target = Target();
    if (target.clip.left >= target.clip.right || target.clip.top >= target.clip.bottom) return;  // scissored away
    m_RenderTarget->Changed();
    if (states.render[D3DRS_FILLMODE] != D3DFILL_SOLID && type != D3DPT_LINELIST && type != D3DPT_LINESTRIP &&
        states.render != m_UnculledRender) {
        // Points or edges of the triangles, drawn without culling (culling was done here).
        type = FillModePrimitives(type, vertices);
        Rasterize(type, vertices, UnculledStates());
        return;
    }
    if (m_Workers->Count() == 1) {
        DrawVertices(type, target, states, vertices->data(), (int)vertices->size());
        return;
    }
    m_Queue->Add(target, states, type, vertices, states.stages ? &m_StageDraw.coords : nullptr, found);
}

}  // namespace d3d9impl
