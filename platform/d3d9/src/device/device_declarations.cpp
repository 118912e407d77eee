// IDirect3DDevice9: vertex declarations, streams 1-7 and ProcessVertices.
//
// A declaration that some FVF describes (all on stream 0, in the FVF's order and places) is
// drawn as that FVF, straight from the stream. Any other is gathered first: each vertex the
// draw may use is read from its streams, converted from the element types, and written in
// an FVF layout of its own, which then draws like any FVF.
#include <cstring>

#include "device.h"

namespace d3d9impl {

HRESULT Device::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** declaration) {
    if (!declaration) return D3DERR_INVALIDCALL;
    *declaration = nullptr;
    HRESULT hr;
    VertexDeclaration* made = VertexDeclaration::Create(this, elements, &hr);
    if (!made) return hr;
    *declaration = made;
    return D3D_OK;
}

HRESULT Device::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) {
    VertexDeclaration* d = nullptr;
    if (declaration) {
        d = dynamic_cast<VertexDeclaration*>(declaration);
        if (!d) return D3DERR_INVALIDCALL;
        d->AddRef();
    }
    if (m_Declaration) m_Declaration->Release();
    m_Declaration = d;
    // GetFVF gives the FVF of the same layout, or 0 when none describes it.
    m_Fvf = d ? d->Fvf() : 0;
    return D3D_OK;
}

HRESULT Device::GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration) {
    if (!declaration) return D3DERR_INVALIDCALL;
    *declaration = nullptr;
    if (m_Declaration) {
        m_Declaration->AddRef();
        *declaration = m_Declaration;
        return D3D_OK;
    }
    if (m_Fvf == 0) return D3D_OK;  // nothing set
    // After SetFVF: a declaration of the FVF's layout, made once per FVF.
    if (!m_FvfDeclaration || m_FvfDeclared != m_Fvf) {
        std::vector<D3DVERTEXELEMENT9> elements;
        if (!DeclarationFromFvf(m_Fvf, &elements)) return D3D_OK;
        HRESULT hr;
        VertexDeclaration* made = VertexDeclaration::Create(this, elements.data(), &hr);
        if (!made) return hr;
        if (m_FvfDeclaration) m_FvfDeclaration->Release();
        m_FvfDeclaration = made;
        m_FvfDeclared = m_Fvf;
    }
    m_FvfDeclaration->AddRef();
    *declaration = m_FvfDeclaration;
    return D3D_OK;
}

void Device::ReleaseMoreStreams() {
    for (StreamSlot& slot : m_MoreStreams) {
        if (slot.buffer) slot.buffer->Release();
        slot = StreamSlot{};
    }
}

void Device::StreamViews(const DrawCall& call, StreamView views[kMaxStreams]) const {
    views[0] = StreamView{call.vertices, call.vertexLimit * call.stride, call.stride};
    for (UINT s = 1; s < kMaxStreams; ++s) {
        const StreamSlot& slot = m_MoreStreams[s];
        if (!slot.buffer || slot.offset > slot.buffer->Size()) {
            views[s] = StreamView{nullptr, 0, 0};
            continue;
        }
        views[s] = StreamView{slot.buffer->Data() + slot.offset, slot.buffer->Size() - slot.offset, slot.stride};
    }
}

HRESULT Device::DrawDeclared(const DrawCall& call) {
    if (!m_InScene || call.primitiveCount == 0 || call.primitiveCount > kMaxPrimitives) return D3DERR_INVALIDCALL;
    const DeclarationGather& gather = m_Declaration->Gather();
    if (!m_Declaration->HasPosition()) return D3DERR_INVALIDCALL;
    StreamView views[kMaxStreams];
    StreamViews(call, views);
    const int64_t first = call.baseVertex + (int64_t)call.firstVertex;
    if (call.vertexCount == 0 || !gather.Fits(views, first, call.vertexCount)) return D3DERR_INVALIDCALL;
    try {
        gather.Gather(views, first, call.vertexCount, &m_Gathered);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    // The gathered vertices are the call's range, from its first vertex.
    DrawCall gathered = call;
    gathered.vertices = m_Gathered.data();
    gathered.stride = gather.Size();
    gathered.vertexLimit = call.vertexCount;
    gathered.baseVertex = -(int64_t)call.firstVertex;
    return DrawFvf(gathered, gather.Fvf());
}

namespace {

// Byte offsets and float counts of an FVF's texture coordinate sets; returns how many.
UINT TexCoordSets(DWORD fvf, const VertexFormat& format, UINT offsets[8], UINT components[8]) {
    UINT sets = std::min<UINT>(8, (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
    // The first set follows the colours: where set 0 lies when stage 0 reads set 0.
    UINT at = format.size;
    static const UINT kComponents[4] = {2, 3, 4, 1};
    for (UINT i = 0; i < sets; ++i) at -= 4 * kComponents[(fvf >> (16 + 2 * i)) & 3];
    for (UINT i = 0; i < sets; ++i) {
        offsets[i] = at;
        components[i] = kComponents[(fvf >> (16 + 2 * i)) & 3];
        at += 4 * components[i];
    }
    return sets;
}

}  // namespace

HRESULT Device::ProcessVertices(UINT srcStartIndex, UINT destIndex, UINT vertexCount,
                                IDirect3DVertexBuffer9* destBuffer, IDirect3DVertexDeclaration9* vertexDecl,
                                DWORD flags) {
    VertexBuffer* dest = destBuffer ? dynamic_cast<VertexBuffer*>(destBuffer) : nullptr;
    if (!dest) return D3DERR_INVALIDCALL;
    if (flags & ~(DWORD)D3DPV_DONOTCOPYDATA) return D3DERR_INVALIDCALL;
    // What is written: the declaration's FVF, else the buffer's; positions must be XYZRHW.
    DWORD destFvf = dest->Description().FVF;
    if (destFvf == 0) return D3DERR_INVALIDCALL;  // the buffer must say what it holds
    if (vertexDecl) {
        VertexDeclaration* d = dynamic_cast<VertexDeclaration*>(vertexDecl);
        if (!d) return D3DERR_INVALIDCALL;
        destFvf = d->Fvf();
    }
    VertexFormat out;
    if ((destFvf & D3DFVF_POSITION_MASK) != D3DFVF_XYZRHW || !DecodeVertexFormat(destFvf, 0, &out))
        return D3DERR_INVALIDCALL;
    if (((uint64_t)destIndex + vertexCount) * out.size > dest->Size()) return D3DERR_INVALIDCALL;
    if (vertexCount == 0) return D3D_OK;

    // What is read: stream 0 as the FVF, or the declaration's streams gathered.
    if (!m_Stream || m_StreamStride == 0 || m_StreamOffset > m_Stream->Size()) return D3DERR_INVALIDCALL;
    const uint64_t available = (m_Stream->Size() - m_StreamOffset) / m_StreamStride;
    DrawCall call{D3DPT_POINTLIST, vertexCount, m_Stream->Data() + m_StreamOffset, m_StreamStride, available,
                  (int64_t)srcStartIndex, nullptr, false, 0, vertexCount};
    DWORD srcFvf = m_Fvf;
    try {
        if (m_Declaration && !m_Declaration->Direct()) {
            const DeclarationGather& gather = m_Declaration->Gather();
            StreamView views[kMaxStreams];
            StreamViews(call, views);
            if (!m_Declaration->HasPosition() || !gather.Fits(views, srcStartIndex, vertexCount))
                return D3DERR_INVALIDCALL;
            gather.Gather(views, srcStartIndex, vertexCount, &m_Gathered);
            call.vertices = m_Gathered.data();
            call.stride = gather.Size();
            call.vertexLimit = vertexCount;
            call.baseVertex = 0;
            srcFvf = gather.Fvf();
        }
        VertexFormat in;
        if (!DecodeVertexFormat(srcFvf, m_States.stage[0][D3DTSS_TEXCOORDINDEX], &in) || in.pretransformed ||
            call.stride < in.size || (uint64_t)call.baseVertex + vertexCount > call.vertexLimit)
            return D3DERR_INVALIDCALL;
        if (!BlendDrawable(m_States.render, in.blend)) return D3DERR_INVALIDCALL;
        TransformVertices(call, in, out.psize >= 0);

        UINT inOffsets[8], inComponents[8], outOffsets[8], outComponents[8];
        const UINT inSets = TexCoordSets(srcFvf, in, inOffsets, inComponents);
        const UINT outSets = TexCoordSets(destFvf, out, outOffsets, outComponents);
        const bool copyData = !(flags & D3DPV_DONOTCOPYDATA);
        const bool clipping = m_States.render[D3DRS_CLIPPING] != FALSE;
        uint8_t* base = const_cast<uint8_t*>(dest->Data()) + (size_t)destIndex * out.size;
        const uint8_t* source = call.vertices + (size_t)call.baseVertex * call.stride;
        for (UINT i = 0; i < vertexCount; ++i) {
            const RasterVertex r = m_VertexStage.Projected(i);
            uint8_t* v = base + (size_t)i * out.size;
            // Inside the view frustum (or without clipping): on screen. Outside: the
            // position in projection space, as the documentation gives.
            if (!clipping || m_VertexStage.InsideFrustum(i)) {
                std::memcpy(v, &r.x, 16);  // x, y, z, rhw
            } else {
                float clip[4];
                m_VertexStage.ClipPosition(i, clip);
                std::memcpy(v, clip, 16);
            }
            if (out.diffuse >= 0) std::memcpy(v + out.diffuse, &r.diffuse, 4);
            if (out.specular >= 0) std::memcpy(v + out.specular, &r.specular, 4);
            if (!copyData) continue;
            if (out.psize >= 0) {
                float size = m_VertexStage.PointSizeOf(i);
                std::memcpy(v + out.psize, &size, 4);
            }
            // Texture coordinates pass through unchanged, set by set; components the
            // source does not have are left as the destination holds them.
            const uint8_t* src = source + (size_t)i * call.stride;
            for (UINT k = 0; k < std::min(inSets, outSets); ++k)
                std::memcpy(v + outOffsets[k], src + inOffsets[k], 4 * (size_t)std::min(inComponents[k], outComponents[k]));
        }
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}

}  // namespace d3d9impl
