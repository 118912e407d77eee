// ID3DXMesh: a triangle list in a vertex buffer and an index buffer of the
// device, one attribute value per face and a table of subsets, each subset
// drawn with one DrawIndexedPrimitive.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include <failpoint.h>

#include "mesh_object.h"

namespace d3dx_mesh {

namespace {

// Texture-coordinate set sizes in floats, by the two FVF bits of the set.
constexpr UINT kTexCoordFloats[4] = {2, 3, 4, 1};

// D3DXMESH_VB_SYSTEMMEM is tested first, so it wins when both pool flags are set; neither flag
// gives the default pool.
D3DPOOL PoolFromOptions(DWORD options) {
    if (options & D3DXMESH_VB_SYSTEMMEM) return D3DPOOL_SYSTEMMEM;
    if (options & D3DXMESH_VB_MANAGED) return D3DPOOL_MANAGED;
    return D3DPOOL_DEFAULT;
}
// The same choice for the index buffer, read from the IB flags.
D3DPOOL IndexPoolFromOptions(DWORD options) {
    if (options & D3DXMESH_IB_SYSTEMMEM) return D3DPOOL_SYSTEMMEM;
    if (options & D3DXMESH_IB_MANAGED) return D3DPOOL_MANAGED;
    return D3DPOOL_DEFAULT;
}

// Keeps one reference to the device and, after Init, one each to its vertex and index buffers. The
// per-face attributes live in host memory, and the attribute table stays empty until SetTable or
// Replace fills it.
class Mesh final : public ComObject<ID3DXMesh, ID3DXBaseMesh> {
public:
    // The device reference taken here is released in the destructor; the buffer pointers stay null
    // until Init.
    Mesh(IDirect3DDevice9* device, DWORD options, DWORD fvf, UINT stride, DWORD numFaces, DWORD numVertices)
        : m_pDevice(device), m_nOptions(options), m_nFvf(fvf), m_nStride(stride), m_nFaces(numFaces),
          m_nVertices(numVertices) {
        m_pDevice->AddRef();
    }

    // Makes the buffers; false leaves the object to be released.
    HRESULT Init() {
        // D3DXCreateMeshFVF has already checked that stride times vertex count fits a UINT before
        // this multiply.
        HRESULT hr = m_pDevice->CreateVertexBuffer(m_nStride * m_nVertices, 0, m_nFvf, PoolFromOptions(m_nOptions),
                                                   &m_pVertices, nullptr);
        if (FAILED(hr)) return hr;
        UINT indexSize = (m_nOptions & D3DXMESH_32BIT) ? 4 : 2;
        // Each face takes three indices, each 2 or 4 bytes wide.
        hr = m_pDevice->CreateIndexBuffer(indexSize * 3 * m_nFaces, 0,
                                          indexSize == 4 ? D3DFMT_INDEX32 : D3DFMT_INDEX16,
                                          IndexPoolFromOptions(m_nOptions), &m_pIndices, nullptr);
        if (FAILED(hr)) return hr;
        // assign can throw, and a COM method must not, so the failure becomes E_OUTOFMEMORY; every
        // face starts with attribute 0, so DrawSubset(0) draws the whole new mesh.
        try {
            m_Attributes.assign(m_nFaces, 0);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        return D3D_OK;
    }


    HRESULT DrawSubset(DWORD attribId) override {
        // FailPointCheck can return a failure before any device state is touched.
        if (HRESULT hr = FailPointCheck("DrawSubset.Mesh"); FAILED(hr)) return hr;
        // The FVF, stream 0 and index buffer are set on every call, overwriting whatever the
        // device held; each step runs only if the previous one succeeded.
        HRESULT hr = m_pDevice->SetFVF(m_nFvf);
        if (SUCCEEDED(hr)) hr = m_pDevice->SetStreamSource(0, m_pVertices, 0, m_nStride);
        if (SUCCEEDED(hr)) hr = m_pDevice->SetIndices(m_pIndices);
        if (FAILED(hr)) return hr;
        // With a table, each matching range gets one draw using its own vertex window, starting at
        // index FaceStart · 3; ranges with no faces are skipped.
        if (!m_Table.empty()) {
            for (const D3DXATTRIBUTERANGE& range : m_Table) {
                if (range.AttribId != attribId || range.FaceCount == 0) continue;
                hr = m_pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, range.VertexStart, range.VertexCount,
                                                     range.FaceStart * 3, range.FaceCount);
                if (FAILED(hr)) return hr;
            }
            return D3D_OK;
        }
        // No table yet: every run of faces with this attribute is drawn by itself.
        for (DWORD face = 0; face < m_nFaces;) {
            if (m_Attributes[face] != attribId) {
                ++face;
                continue;
            }
            // For attributes [0,0,1,0] and attribId 0 this draws faces 0–1 (start index 0, 2
            // triangles), then face 3 (start index 9, 1 triangle), each over the whole vertex
            // buffer. No match draws nothing and returns D3D_OK.
            DWORD end = face;
            while (end < m_nFaces && m_Attributes[end] == attribId) ++end;
            hr = m_pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, m_nVertices, face * 3, end - face);
            if (FAILED(hr)) return hr;
            face = end;
        }
        return D3D_OK;
    }
    DWORD GetNumFaces() override { return m_nFaces; }
    DWORD GetNumVertices() override { return m_nVertices; }
    DWORD GetFVF() override { return m_nFvf; }
    DWORD GetNumBytesPerVertex() override { return m_nStride; }
    DWORD GetOptions() override { return m_nOptions; }
    // The returned device carries a reference of its own that the caller must Release; the buffer
    // getters below follow the same rule.
    HRESULT GetDevice(IDirect3DDevice9** device) override {
        if (!device) return D3DERR_INVALIDCALL;
        m_pDevice->AddRef();
        *device = m_pDevice;
        return D3D_OK;
    }
    HRESULT CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice9* device, ID3DXMesh** cloneMesh) override;
    HRESULT GetVertexBuffer(IDirect3DVertexBuffer9** vertexBuffer) override {
        if (!vertexBuffer) return D3DERR_INVALIDCALL;
        m_pVertices->AddRef();
        *vertexBuffer = m_pVertices;
        return D3D_OK;
    }
    HRESULT GetIndexBuffer(IDirect3DIndexBuffer9** indexBuffer) override {
        if (!indexBuffer) return D3DERR_INVALIDCALL;
        m_pIndices->AddRef();
        *indexBuffer = m_pIndices;
        return D3D_OK;
    }
    HRESULT LockVertexBuffer(DWORD flags, LPVOID* data) override {
        if (!data) return D3DERR_INVALIDCALL;
        // Offset 0 and size 0 lock the entire buffer; the pointer stays valid until
        // UnlockVertexBuffer.
        return m_pVertices->Lock(0, 0, data, flags);
    }
    HRESULT UnlockVertexBuffer() override { return m_pVertices->Unlock(); }
    HRESULT LockIndexBuffer(DWORD flags, LPVOID* data) override {
        if (!data) return D3DERR_INVALIDCALL;
        return m_pIndices->Lock(0, 0, data, flags);
    }
    HRESULT UnlockIndexBuffer() override { return m_pIndices->Unlock(); }
    // Call first with a null table to learn the size, then with an array of at least that many
    // entries, since the copy writes the full table without a capacity argument.
    HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* attribTable, DWORD* attribTableSize) override {
        if (!attribTableSize && !attribTable) return D3DERR_INVALIDCALL;
        if (attribTableSize) *attribTableSize = static_cast<DWORD>(m_Table.size());
        if (attribTable && !m_Table.empty())
            std::memcpy(attribTable, m_Table.data(), m_Table.size() * sizeof(D3DXATTRIBUTERANGE));
        return D3D_OK;
    }
    // Hands out the vector's own storage, so the flags are ignored and unlocking does nothing; the
    // pointer lasts until Replace reassigns the attributes, and edits do not update the table.
    HRESULT LockAttributeBuffer(DWORD, DWORD** data) override {
        if (!data) return D3DERR_INVALIDCALL;
        *data = m_Attributes.data();
        return D3D_OK;
    }
    HRESULT UnlockAttributeBuffer() override { return D3D_OK; }
    HRESULT GenerateAdjacency(float epsilon, DWORD* adjacency) override {
        return d3dx_mesh::GenerateAdjacency(this, epsilon, adjacency);
    }
    HRESULT ConvertAdjacencyToPointReps(const DWORD* adjacency, DWORD* pointReps) override {
        return d3dx_mesh::ConvertAdjacencyToPointReps(this, adjacency, pointReps);
    }
    HRESULT ConvertPointRepsToAdjacency(const DWORD* pointReps, DWORD* adjacency) override {
        return d3dx_mesh::ConvertPointRepsToAdjacency(this, pointReps, adjacency);
    }
    HRESULT OptimizeInplace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                            ID3DXBuffer** vertexRemap) override {
        return d3dx_mesh::OptimizeInplace(this, flags, adjacencyIn, adjacencyOut, faceRemap, vertexRemap);
    }

    // New vertex and index buffers of the given contents, attributes and table.
    HRESULT Replace(const std::vector<BYTE>& vertices, DWORD numVertices, const std::vector<DWORD>& indices,
                    const std::vector<DWORD>& attributes, const std::vector<D3DXATTRIBUTERANGE>& table);

    void SetTable(const std::vector<D3DXATTRIBUTERANGE>& table) { m_Table = table; }
    const std::vector<D3DXATTRIBUTERANGE>& Table() const { return m_Table; }
    const std::vector<DWORD>& Attributes() const { return m_Attributes; }

private:
    // The destructor is private, so the object is destroyed only through Release; the null checks
    // cover an Init that failed partway.
    ~Mesh() override {
        if (m_pIndices) m_pIndices->Release();
        if (m_pVertices) m_pVertices->Release();
        m_pDevice->Release();
    }

    IDirect3DDevice9* m_pDevice;
    DWORD m_nOptions;
    DWORD m_nFvf;
    // Bytes per vertex, as computed by LayoutFromFvf from the FVF.
    UINT m_nStride;
    DWORD m_nFaces;
    DWORD m_nVertices;
    IDirect3DVertexBuffer9* m_pVertices = nullptr;
    IDirect3DIndexBuffer9* m_pIndices = nullptr;
    // Holds one attribute per face (m_nFaces entries), which DrawSubset reads when the table is
    // empty.
    std::vector<DWORD> m_Attributes;
    std::vector<D3DXATTRIBUTERANGE> m_Table;
};

// Copies one vertex member by member: position, then each member both formats have.
void CopyVertex(const BYTE* from, const VertexLayout& in, BYTE* to, const VertexLayout& out, UINT outTexBytes,
                UINT inTexBytes) {
    // The 12-byte position sits at offset 0 in both layouts; blend weights and point size are not
    // copied.
    std::memcpy(to, from, 12);
    if (out.normal >= 0 && in.normal >= 0) std::memcpy(to + out.normal, from + in.normal, 12);
    if (out.diffuse >= 0) {
        // A target format with diffuse but a source without it gets opaque white.
        D3DCOLOR white = 0xFFFFFFFF;
        std::memcpy(to + out.diffuse, in.diffuse >= 0 ? from + in.diffuse : reinterpret_cast<BYTE*>(&white), 4);
    }
    if (out.specular >= 0 && in.specular >= 0) std::memcpy(to + out.specular, from + in.specular, 4);
    // Only the shorter of the two texture-coordinate blocks is copied, so when the formats differ
    // the trailing bytes are not filled from the source.
    if (out.tex0 >= 0 && in.tex0 >= 0) std::memcpy(to + out.tex0, from + in.tex0, std::min(outTexBytes, inTexBytes));
}

// Each set's size code sits in two bits starting at bit 16: code 0 means 2 floats, 1 means 3, 2
// means 4 and 3 means 1, so one set of code 0 is 8 bytes.
UINT TexBytes(DWORD fvf) {
    UINT count = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    UINT bytes = 0;
    for (UINT i = 0; i < count; ++i) bytes += kTexCoordFloats[(fvf >> (16 + 2 * i)) & 3] * 4;
    return bytes;
}

// The face count and index buffer stay fixed: indices must have no more than m_nFaces · 3 entries
// and attributes exactly m_nFaces, and vertices must hold stride · numVertices bytes.
HRESULT Mesh::Replace(const std::vector<BYTE>& vertices, DWORD numVertices, const std::vector<DWORD>& indices,
                      const std::vector<DWORD>& attributes, const std::vector<D3DXATTRIBUTERANGE>& table) {
    if (numVertices == 0 || (!(m_nOptions & D3DXMESH_32BIT) && numVertices > 0x10000)) return D3DERR_INVALIDCALL;
    IDirect3DVertexBuffer9* newVertices = nullptr;
    // The new buffer is created and filled before the old one is released, so failing up to here
    // leaves the mesh as it was.
    HRESULT hr = m_pDevice->CreateVertexBuffer(m_nStride * numVertices, 0, m_nFvf, PoolFromOptions(m_nOptions),
                                               &newVertices, nullptr);
    if (FAILED(hr)) return hr;
    void* data = nullptr;
    if (FAILED(hr = newVertices->Lock(0, 0, &data, 0))) {
        newVertices->Release();
        return hr;
    }
    std::memcpy(data, vertices.data(), static_cast<size_t>(m_nStride) * numVertices);
    newVertices->Unlock();
    m_pVertices->Release();
    m_pVertices = newVertices;
    m_nVertices = numVertices;
    BYTE* out = nullptr;
    // A failure from here on returns with the new vertices in place but the old indices,
    // attributes and table kept.
    if (FAILED(hr = m_pIndices->Lock(0, 0, reinterpret_cast<void**>(&out), 0))) return hr;
    for (size_t i = 0; i < indices.size(); ++i) {
        if (m_nOptions & D3DXMESH_32BIT)
            reinterpret_cast<DWORD*>(out)[i] = indices[i];
        else
            reinterpret_cast<WORD*>(out)[i] = static_cast<WORD>(indices[i]);
    }
    m_pIndices->Unlock();
    m_Attributes = attributes;
    m_Table = table;
    return D3D_OK;
}

HRESULT Mesh::CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice9* device, ID3DXMesh** cloneMesh) {
    if (!cloneMesh || !device) return D3DERR_INVALIDCALL;
    *cloneMesh = nullptr;
    VertexLayout in, out;
    // Both formats must be ones LayoutFromFvf accepts, so a position type other than XYZ or
    // XYZB1–5 on either side is rejected.
    if (!LayoutFromFvf(m_nFvf, &in) || !LayoutFromFvf(fvf, &out)) return D3DERR_INVALIDCALL;
    // The clone keeps 32-bit indices where the source needs them.
    if (m_nOptions & D3DXMESH_32BIT) options |= D3DXMESH_32BIT;
    ID3DXMesh* clone = nullptr;
    // The clone is created on the device passed in, which need not be this mesh's device.
    HRESULT hr = D3DXCreateMeshFVF(m_nFaces, m_nVertices, options, fvf, device, &clone);
    if (FAILED(hr)) return hr;

    BYTE *from = nullptr, *to = nullptr;
    // Each stage runs only while hr stays successful, and every lock is released in the reverse
    // order of taking it.
    if (SUCCEEDED(hr = LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&from)))) {
        if (SUCCEEDED(hr = clone->LockVertexBuffer(0, reinterpret_cast<void**>(&to)))) {
            UINT inTex = TexBytes(m_nFvf), outTex = TexBytes(fvf);
            for (DWORD v = 0; v < m_nVertices; ++v)
                CopyVertex(from + v * in.stride, in, to + v * out.stride, out, outTex, inTex);
            clone->UnlockVertexBuffer();
        }
        UnlockVertexBuffer();
    }
    BYTE *fromIdx = nullptr, *toIdx = nullptr;
    if (SUCCEEDED(hr) && SUCCEEDED(hr = LockIndexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&fromIdx)))) {
        if (SUCCEEDED(hr = clone->LockIndexBuffer(0, reinterpret_cast<void**>(&toIdx)))) {
            // out32 is read from the clone; since a 32-bit source forces 32-bit output, only 16 to
            // 32 widening can occur and the WORD cast never drops bits.
            bool in32 = (m_nOptions & D3DXMESH_32BIT) != 0, out32 = (clone->GetOptions() & D3DXMESH_32BIT) != 0;
            for (DWORD i = 0; i < m_nFaces * 3; ++i) {
                DWORD index = in32 ? reinterpret_cast<DWORD*>(fromIdx)[i] : reinterpret_cast<WORD*>(fromIdx)[i];
                if (out32)
                    reinterpret_cast<DWORD*>(toIdx)[i] = index;
                else
                    reinterpret_cast<WORD*>(toIdx)[i] = static_cast<WORD>(index);
            }
            clone->UnlockIndexBuffer();
        }
        UnlockIndexBuffer();
    }
    // On failure the clone is released and *cloneMesh stays null.
    if (FAILED(hr)) {
        clone->Release();
        return hr;
    }
    DWORD* attributes = nullptr;
    // The clone was created with m_nFaces faces, so its attribute storage holds exactly as many
    // entries as this mesh's.
    clone->LockAttributeBuffer(0, &attributes);
    std::copy(m_Attributes.begin(), m_Attributes.end(), attributes);
    clone->UnlockAttributeBuffer();
    // The cast holds because D3DXCreateMeshFVF always creates a d3dx_mesh::Mesh.
    static_cast<Mesh*>(clone)->SetTable(m_Table);
    *cloneMesh = clone;
    return D3D_OK;
}

}  // namespace

// Returns false for XYZRHW, XYZW and unknown position types, so meshes accept only XYZ and
// XYZB1–5. Offsets follow FVF order; XYZ | NORMAL | TEX1 gives normal 12, tex0 24 and stride 32.
bool LayoutFromFvf(DWORD fvf, VertexLayout* layout) {
    switch (fvf & D3DFVF_POSITION_MASK) {
        case D3DFVF_XYZ: layout->betas = 0; break;
        case D3DFVF_XYZB1: layout->betas = 1; break;
        case D3DFVF_XYZB2: layout->betas = 2; break;
        case D3DFVF_XYZB3: layout->betas = 3; break;
        case D3DFVF_XYZB4: layout->betas = 4; break;
        case D3DFVF_XYZB5: layout->betas = 5; break;
        default: return false;
    }
    // Position takes 12 bytes, plus 4 per blend weight.
    UINT offset = 12 + 4 * layout->betas;
    // -1 marks a member the format lacks.
    layout->normal = layout->diffuse = layout->specular = layout->tex0 = -1;
    if (fvf & D3DFVF_NORMAL) {
        layout->normal = static_cast<int>(offset);
        offset += 12;
    }
    // The point size takes up space but gets no offset, since nothing reads it.
    if (fvf & D3DFVF_PSIZE) offset += 4;
    if (fvf & D3DFVF_DIFFUSE) {
        layout->diffuse = static_cast<int>(offset);
        offset += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        layout->specular = static_cast<int>(offset);
        offset += 4;
    }
    if (fvf & D3DFVF_TEXCOUNT_MASK) layout->tex0 = static_cast<int>(offset);
    offset += TexBytes(fvf);
    layout->stride = offset;
    return true;
}

// The cast is valid only for meshes made by D3DXCreateMeshFVF; ReplaceContents below has the same
// rule.
void SetAttributeTable(ID3DXMesh* mesh, const std::vector<D3DXATTRIBUTERANGE>& table) {
    static_cast<Mesh*>(mesh)->SetTable(table);
}

HRESULT ReplaceContents(ID3DXMesh* mesh, const std::vector<BYTE>& vertices, DWORD numVertices,
                        const std::vector<DWORD>& indices, const std::vector<DWORD>& attributes,
                        const std::vector<D3DXATTRIBUTERANGE>& table) {
    return static_cast<Mesh*>(mesh)->Replace(vertices, numVertices, indices, attributes, table);
}

}  // namespace d3dx_mesh

// Unlike LayoutFromFvf this also sizes XYZRHW and XYZW, and an unknown position type adds 0;
// XYZRHW | DIFFUSE | TEX1 gives 16 + 4 + 8 = 28.
UINT D3DXGetFVFVertexSize(DWORD fvf) {
    UINT size = 0;
    switch (fvf & D3DFVF_POSITION_MASK) {
        case D3DFVF_XYZ: size = 12; break;
        case D3DFVF_XYZRHW: size = 16; break;
        case D3DFVF_XYZW: size = 16; break;
        case D3DFVF_XYZB1: size = 16; break;
        case D3DFVF_XYZB2: size = 20; break;
        case D3DFVF_XYZB3: size = 24; break;
        case D3DFVF_XYZB4: size = 28; break;
        case D3DFVF_XYZB5: size = 32; break;
        default: break;
    }
    if (fvf & D3DFVF_NORMAL) size += 12;
    if (fvf & D3DFVF_PSIZE) size += 4;
    if (fvf & D3DFVF_DIFFUSE) size += 4;
    if (fvf & D3DFVF_SPECULAR) size += 4;
    return size + d3dx_mesh::TexBytes(fvf);
}

HRESULT D3DXCreateMeshFVF(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf, IDirect3DDevice9* device,
                          ID3DXMesh** mesh) {
    if (!mesh) return D3DERR_INVALIDCALL;
    *mesh = nullptr;
    d3dx_mesh::VertexLayout layout;
    if (!device || numFaces == 0 || numVertices == 0 || !d3dx_mesh::LayoutFromFvf(fvf, &layout))
        return D3DERR_INVALIDCALL;
    // 16-bit indices reach vertex 65535 at most; the buffers' byte sizes must fit a UINT.
    if (!(options & D3DXMESH_32BIT) && numVertices > 0x10000) return D3DERR_INVALIDCALL;
    // Keeps numVertices · stride and numFaces · 12 (three 4-byte indices) within a UINT; with
    // stride 32 at most 134217727 vertices are allowed.
    if (numVertices > 0xFFFFFFFFu / layout.stride || numFaces > 0xFFFFFFFFu / 12) return D3DERR_INVALIDCALL;
    auto* object = new (std::nothrow) d3dx_mesh::Mesh(device, options, fvf, layout.stride, numFaces, numVertices);
    if (!object) return E_OUTOFMEMORY;
    HRESULT hr = object->Init();
    if (FAILED(hr)) {
        // Release destroys the half-built object, and its destructor releases any buffer Init did
        // make.
        object->Release();
        return hr;
    }
    *mesh = object;
    return D3D_OK;
}

HRESULT D3DXComputeNormals(ID3DXBaseMesh* mesh, const DWORD* adjacency) {
    d3dx_mesh::VertexLayout layout;
    if (!mesh || !d3dx_mesh::LayoutFromFvf(mesh->GetFVF(), &layout) || layout.normal < 0) return D3DERR_INVALIDCALL;
    // Each vertex adds into the sum of its point representative (itself without adjacency).
    std::vector<DWORD> reps(mesh->GetNumVertices());
    for (DWORD v = 0; v < reps.size(); ++v) reps[v] = v;
    if (adjacency) {
        if (HRESULT hr = mesh->ConvertAdjacencyToPointReps(adjacency, reps.data()); FAILED(hr)) return hr;
    }
    BYTE* vertices = nullptr;
    void* indices = nullptr;
    // The vertex buffer is locked writable for the normals, the index buffer read-only; they are
    // unlocked in reverse order, including on failure.
    HRESULT hr = mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&vertices));
    if (FAILED(hr)) return hr;
    if (FAILED(hr = mesh->LockIndexBuffer(D3DLOCK_READONLY, &indices))) {
        mesh->UnlockVertexBuffer();
        return hr;
    }
    const DWORD count = mesh->GetNumVertices();
    const bool wide = (mesh->GetOptions() & D3DXMESH_32BIT) != 0;
    auto position = [&](DWORD i) {
        D3DXVECTOR3 p;
        std::memcpy(&p, vertices + static_cast<size_t>(i) * layout.stride, sizeof(p));
        return p;
    };
    std::vector<D3DXVECTOR3> sums(count, D3DXVECTOR3(0, 0, 0));
    for (DWORD f = 0; f < mesh->GetNumFaces(); ++f) {
        DWORD corner[3];
        for (int k = 0; k < 3; ++k)
            corner[k] = wide ? static_cast<DWORD*>(indices)[f * 3 + k] : static_cast<WORD*>(indices)[f * 3 + k];
        // A face with an index past the vertex count is skipped instead of reading outside the
        // buffer.
        if (corner[0] >= count || corner[1] >= count || corner[2] >= count) continue;
        D3DXVECTOR3 e1 = position(corner[1]) - position(corner[0]), e2 = position(corner[2]) - position(corner[0]);
        D3DXVECTOR3 normal;
        D3DXVec3Cross(&normal, &e1, &e2);  // twice the area long
        // Unnormalized cross products let larger faces weigh more, and the winding order sets the
        // direction.
        for (DWORD c : corner) sums[reps[c]] += normal;
    }
    for (DWORD v = 0; v < count; ++v) {
        D3DXVECTOR3 n(0, 0, 0);
        // A sum of zero length, as for a vertex no valid face touches, leaves a zero normal.
        if (D3DXVec3Length(&sums[reps[v]]) > 0) D3DXVec3Normalize(&n, &sums[reps[v]]);
        // memcpy writes the normal at any byte offset without alignment concerns.
        std::memcpy(vertices + static_cast<size_t>(v) * layout.stride + layout.normal, &n, sizeof(n));
    }
    mesh->UnlockIndexBuffer();
    mesh->UnlockVertexBuffer();
    return D3D_OK;
}

HRESULT D3DXComputeBoundingSphere(const D3DXVECTOR3* firstPosition, DWORD numVertices, DWORD stride,
                                  D3DXVECTOR3* center, float* radius) {
    // The stride must be at least the 12 bytes of a position, which is read from the start of each
    // record.
    if (!firstPosition || !center || !radius || stride < sizeof(D3DXVECTOR3)) return D3DERR_INVALIDCALL;
    const BYTE* base = reinterpret_cast<const BYTE*>(firstPosition);
    auto at = [&](DWORD i) {
        D3DXVECTOR3 p;
        std::memcpy(&p, base + static_cast<size_t>(i) * stride, sizeof(p));
        return p;
    };
    if (numVertices == 0) {
        *center = D3DXVECTOR3(0, 0, 0);
        *radius = 0;
        return D3D_OK;
    }
    D3DXVECTOR3 lo = at(0), hi = lo;
    for (DWORD i = 1; i < numVertices; ++i) {
        D3DXVECTOR3 p = at(i);
        lo = D3DXVECTOR3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = D3DXVECTOR3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    // The center is the middle of the axis-aligned bounding box and the radius the farthest
    // distance from it; for (0,0,0), (2,0,0) and (0,2,0) the center is (1,1,0) and the radius √2.
    D3DXVECTOR3 c = (lo + hi) * 0.5f;
    float r = 0;
    for (DWORD i = 0; i < numVertices; ++i) {
        D3DXVECTOR3 d = at(i) - c;
        r = std::max(r, D3DXVec3Length(&d));
    }
    *center = c;
    *radius = r;
    return D3D_OK;
}
