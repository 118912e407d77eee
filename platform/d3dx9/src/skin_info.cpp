// ID3DXSkinInfo: bones with names, offset matrices and influences, and
// software skinning of a vertex buffer in the skin's vertex format.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "mesh_object.h"
#include "skin_info.h"

namespace {

// One bone's record: its name, whether a name was ever set (so GetBoneName can return null for a
// bone never named but a string for one named ""), its offset matrix, and two parallel influence
// lists where vertices[k] carries weights[k].
struct Bone {
    std::string name;
    bool named = false;
    D3DXMATRIX offset;
    std::vector<DWORD> vertices;
    std::vector<float> weights;
};

class SkinInfo final : public ComObject<ID3DXSkinInfo> {
public:
    // Every bone starts with an identity offset, no name and no influences. A bone count of zero
    // gives an empty bone list, which Clone uses before assigning the copied bones.
    SkinInfo(DWORD numVertices, DWORD fvf, DWORD numBones) : m_nVertices(numVertices), m_nFvf(fvf), m_Bones(numBones) {
        for (Bone& bone : m_Bones) D3DXMatrixIdentity(&bone.offset);
    }

    HRESULT SetBoneInfluence(DWORD bone, DWORD numInfluences, const DWORD* vertices, const FLOAT* weights) override {
        // A count of zero lets both arrays be null and leaves the bone with no influences. Every
        // vertex index is checked against the vertex count before anything is stored, so a
        // rejected call leaves the bone's lists as they were.
        if (bone >= m_Bones.size() || (numInfluences && (!vertices || !weights))) return D3DERR_INVALIDCALL;
        for (DWORD i = 0; i < numInfluences; ++i)
            if (vertices[i] >= m_nVertices) return D3DERR_INVALIDCALL;
        try {
            // The lists are replaced rather than appended to, so earlier influences of this bone
            // are discarded.
            m_Bones[bone].vertices.assign(vertices, vertices + numInfluences);
            m_Bones[bone].weights.assign(weights, weights + numInfluences);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        return D3D_OK;
    }
    // Only changes the weight of an existing influence, picked by its position in the list
    // SetBoneInfluence stored; the vertex stays the same and the list never grows.
    HRESULT SetBoneVertexInfluence(DWORD bone, DWORD influence, float weight) override {
        if (bone >= m_Bones.size() || influence >= m_Bones[bone].weights.size()) return D3DERR_INVALIDCALL;
        m_Bones[bone].weights[influence] = weight;
        return D3D_OK;
    }
    DWORD GetNumBoneInfluences(DWORD bone) override {
        // An out-of-range bone reports zero influences rather than an error.
        return bone < m_Bones.size() ? static_cast<DWORD>(m_Bones[bone].vertices.size()) : 0;
    }
    // Both arrays must have room for GetNumBoneInfluences(bone) entries; exactly that many are
    // written, in stored order.
    HRESULT GetBoneInfluence(DWORD bone, DWORD* vertices, FLOAT* weights) override {
        if (bone >= m_Bones.size() || !vertices || !weights) return D3DERR_INVALIDCALL;
        const Bone& b = m_Bones[bone];
        std::copy(b.vertices.begin(), b.vertices.end(), vertices);
        std::copy(b.weights.begin(), b.weights.end(), weights);
        return D3D_OK;
    }
    // The influence is a position in the bone's list: for a bone set with vertices {7, 3, 9},
    // influence 2 gives vertex 9 with its weight.
    HRESULT GetBoneVertexInfluence(DWORD bone, DWORD influence, float* weight, DWORD* vertex) override {
        if (bone >= m_Bones.size() || influence >= m_Bones[bone].weights.size() || !weight || !vertex)
            return D3DERR_INVALIDCALL;
        *weight = m_Bones[bone].weights[influence];
        *vertex = m_Bones[bone].vertices[influence];
        return D3D_OK;
    }
    // Counts, across all bones, how many influence entries name each vertex and keeps the largest
    // count; vertex 5 listed by bones 0, 2 and 3 gives 3, and a skin with no influences gives 0.
    // Indexing counts[v] relies on every stored vertex being below m_nVertices.
    HRESULT GetMaxVertexInfluences(DWORD* maxVertexInfluences) override {
        if (!maxVertexInfluences) return D3DERR_INVALIDCALL;
        std::vector<DWORD> counts(m_nVertices, 0);
        DWORD most = 0;
        for (const Bone& b : m_Bones)
            for (DWORD v : b.vertices) most = std::max(most, ++counts[v]);
        *maxVertexInfluences = most;
        return D3D_OK;
    }
    DWORD GetNumBones() override { return static_cast<DWORD>(m_Bones.size()); }
    // Gives the first position in the bone's list that names the vertex, or D3DERR_NOTFOUND when
    // this bone does not influence it.
    HRESULT FindBoneVertexInfluenceIndex(DWORD bone, DWORD vertex, DWORD* index) override {
        if (bone >= m_Bones.size() || !index) return D3DERR_INVALIDCALL;
        const std::vector<DWORD>& list = m_Bones[bone].vertices;
        auto found = std::find(list.begin(), list.end(), vertex);
        if (found == list.end()) return D3DERR_NOTFOUND;
        *index = static_cast<DWORD>(found - list.begin());
        return D3D_OK;
    }
    HRESULT GetMaxFaceInfluences(IDirect3DIndexBuffer9* indexBuffer, DWORD numFaces, DWORD* maxFaceInfluences) override;
    // Stored here and returned by GetMinBoneInfluence; Clone carries it over.
    HRESULT SetMinBoneInfluence(FLOAT minInfluence) override {
        m_fMinInfluence = minInfluence;
        return D3D_OK;
    }
    FLOAT GetMinBoneInfluence() override { return m_fMinInfluence; }
    HRESULT SetBoneName(DWORD bone, LPCSTR name) override {
        if (bone >= m_Bones.size() || !name) return D3DERR_INVALIDCALL;
        // The name is copied, so the caller's string need not outlive the call; the pointer
        // GetBoneName returns points into this copy.
        m_Bones[bone].name = name;
        m_Bones[bone].named = true;
        return D3D_OK;
    }
    LPCSTR GetBoneName(DWORD bone) override {
        if (bone >= m_Bones.size() || !m_Bones[bone].named) return nullptr;
        return m_Bones[bone].name.c_str();
    }
    HRESULT SetBoneOffsetMatrix(DWORD bone, const D3DXMATRIX* transform) override {
        if (bone >= m_Bones.size() || !transform) return D3DERR_INVALIDCALL;
        m_Bones[bone].offset = *transform;
        return D3D_OK;
    }
    // Returns a pointer into the bone's record, so writing through it changes the stored offset.
    D3DXMATRIX* GetBoneOffsetMatrix(DWORD bone) override {
        return bone < m_Bones.size() ? &m_Bones[bone].offset : nullptr;
    }
    HRESULT Clone(ID3DXSkinInfo** skinInfo) override {
        if (!skinInfo) return D3DERR_INVALIDCALL;
        // Built with zero bones so that the assignment below makes the only copy of the bone data.
        // On failure the copy is released rather than deleted, since its destructor is private.
        auto* copy = new (std::nothrow) SkinInfo(m_nVertices, m_nFvf, 0);
        if (!copy) return E_OUTOFMEMORY;
        try {
            copy->m_Bones = m_Bones;
        } catch (const std::bad_alloc&) {
            copy->Release();
            return E_OUTOFMEMORY;
        }
        copy->m_fMinInfluence = m_fMinInfluence;
        *skinInfo = copy;
        return D3D_OK;
    }
    HRESULT Remap(DWORD numVertices, DWORD* vertexRemap) override;
    // The format is accepted only if LayoutFromFvf can describe it; influences are untouched, and
    // UpdateSkinnedMesh reads vertices with this format's layout from then on.
    HRESULT SetFVF(DWORD fvf) override {
        d3dx_mesh::VertexLayout layout;
        if (!d3dx_mesh::LayoutFromFvf(fvf, &layout)) return D3DERR_INVALIDCALL;
        m_nFvf = fvf;
        return D3D_OK;
    }
    DWORD GetFVF() override { return m_nFvf; }
    HRESULT UpdateSkinnedMesh(const D3DXMATRIX* boneTransforms, const D3DXMATRIX* boneInvTransposeTransforms,
                              LPCVOID verticesSrc, PVOID verticesDst) override;
    HRESULT ConvertToBlendedMesh(ID3DXMesh* mesh, DWORD options, const DWORD*, LPDWORD adjacencyOut,
                                 DWORD* faceRemap, ID3DXBuffer** vertexRemap, DWORD* maxFaceInfl,
                                 DWORD* numBoneCombinations, ID3DXBuffer** boneCombinationTable,
                                 ID3DXMesh** newMesh) override {
        // Plain blending with up to four bones per combination; ConvertToBlended does the work.
        // The unnamed adjacency input is not passed on.
        return d3dx_skin::ConvertToBlended(this, mesh, options, {d3dx_skin::BlendKind::Plain, 4},
                                           {adjacencyOut, faceRemap, vertexRemap, maxFaceInfl, numBoneCombinations,
                                            boneCombinationTable, newMesh});
    }
    HRESULT ConvertToIndexedBlendedMesh(ID3DXMesh* mesh, DWORD options, DWORD paletteSize, const DWORD*,
                                        LPDWORD adjacencyOut, DWORD* faceRemap, ID3DXBuffer** vertexRemap,
                                        DWORD* maxVertexInfl, DWORD* numBoneCombinations,
                                        ID3DXBuffer** boneCombinationTable, ID3DXMesh** newMesh) override {
        // Indexed blending with paletteSize bones per combination; the outputs are passed in the
        // same order as for plain blending.
        return d3dx_skin::ConvertToBlended(this, mesh, options, {d3dx_skin::BlendKind::Indexed, paletteSize},
                                           {adjacencyOut, faceRemap, vertexRemap, maxVertexInfl, numBoneCombinations,
                                            boneCombinationTable, newMesh});
    }

private:
    ~SkinInfo() override = default;

    // Bounds every influence's vertex index; Remap replaces it with the new vertex count.
    DWORD m_nVertices;
    DWORD m_nFvf;
    std::vector<Bone> m_Bones;
    float m_fMinInfluence = 0.0f;
};

// Finds the face whose three corners together are influenced by the most distinct bones. The face
// count is checked against the buffer's size before locking.
HRESULT SkinInfo::GetMaxFaceInfluences(IDirect3DIndexBuffer9* indexBuffer, DWORD numFaces, DWORD* maxFaceInfluences) {
    if (!indexBuffer || !maxFaceInfluences) return D3DERR_INVALIDCALL;
    D3DINDEXBUFFER_DESC desc;
    if (FAILED(indexBuffer->GetDesc(&desc))) return D3DERR_INVALIDCALL;
    // Index width follows the buffer format: 4 bytes for D3DFMT_INDEX32, otherwise 2.
    const UINT size = desc.Format == D3DFMT_INDEX32 ? 4 : 2;
    // Computed in 64 bits so a large face count cannot wrap; 100 faces of 16-bit indices need 600
    // bytes, and a smaller buffer is rejected.
    if (static_cast<uint64_t>(numFaces) * 3 * size > desc.Size) return D3DERR_INVALIDCALL;
    // The bones of each vertex, then the union over each face's corners.
    std::vector<std::vector<DWORD>> bonesOf(m_nVertices);
    // Bones are visited in ascending order, so each bonesOf list comes out sorted.
    for (DWORD b = 0; b < m_Bones.size(); ++b)
        for (DWORD v : m_Bones[b].vertices) bonesOf[v].push_back(b);
    void* data = nullptr;
    if (FAILED(indexBuffer->Lock(0, 0, &data, D3DLOCK_READONLY))) return D3DERR_INVALIDCALL;
    DWORD most = 0;
    std::vector<DWORD> face;
    for (DWORD f = 0; f < numFaces; ++f) {
        face.clear();
        for (int k = 0; k < 3; ++k) {
            DWORD v = size == 4 ? static_cast<DWORD*>(data)[f * 3 + k] : static_cast<WORD*>(data)[f * 3 + k];
            // A corner index at or past the vertex count adds no bones instead of failing the
            // call.
            if (v < m_nVertices) face.insert(face.end(), bonesOf[v].begin(), bonesOf[v].end());
        }
        std::sort(face.begin(), face.end());
        // Sorting then unique leaves each bone once: corners with bones {0,1}, {1,2} and {1} give
        // {0,1,2}, a count of 3.
        most = std::max(most, static_cast<DWORD>(std::unique(face.begin(), face.end()) - face.begin()));
    }
    indexBuffer->Unlock();
    *maxFaceInfluences = most;
    return D3D_OK;
}

// vertexRemap[i] names the old vertex that new vertex i comes from. All entries are checked before
// anything changes, so a rejected call leaves the skin untouched.
HRESULT SkinInfo::Remap(DWORD numVertices, DWORD* vertexRemap) {
    if (!vertexRemap) return D3DERR_INVALIDCALL;
    for (DWORD i = 0; i < numVertices; ++i)
        if (vertexRemap[i] >= m_nVertices) return D3DERR_INVALIDCALL;
    // Old vertex → its new copies; each influence follows every copy.
    std::vector<std::vector<DWORD>> copies(m_nVertices);
    // With remap {0, 0, 1}, old vertex 0 has copies {0, 1} and old vertex 1 has copy {2}. A bone
    // influencing old vertex 0 with weight 0.5 then influences new vertices 0 and 1 at 0.5 each;
    // an old vertex with no copies loses its influences.
    for (DWORD i = 0; i < numVertices; ++i) copies[vertexRemap[i]].push_back(i);
    for (Bone& bone : m_Bones) {
        std::vector<DWORD> vertices;
        std::vector<float> weights;
        for (size_t k = 0; k < bone.vertices.size(); ++k)
            for (DWORD to : copies[bone.vertices[k]]) {
                vertices.push_back(to);
                weights.push_back(bone.weights[k]);
            }
        bone.vertices.swap(vertices);
        bone.weights.swap(weights);
    }
    // From here on, influence vertex indices refer to the new vertices.
    m_nVertices = numVertices;
    return D3D_OK;
}

// Positions and normals are summed per vertex over all bones before any output is written, so
// source and destination may be the same buffer. One matrix per bone is read from boneTransforms,
// and from invTranspose when given; without it normals use the bone transforms.
HRESULT SkinInfo::UpdateSkinnedMesh(const D3DXMATRIX* boneTransforms, const D3DXMATRIX* invTranspose,
                                    LPCVOID verticesSrc, PVOID verticesDst) {
    d3dx_mesh::VertexLayout layout;
    if (!boneTransforms || !verticesSrc || !verticesDst || !d3dx_mesh::LayoutFromFvf(m_nFvf, &layout))
        return D3DERR_INVALIDCALL;
    const BYTE* src = static_cast<const BYTE*>(verticesSrc);
    BYTE* dst = static_cast<BYTE*>(verticesDst);
    // Sums start at zero and weights are used as given, not rescaled: weights 0.5 and 0.5 moving a
    // vertex to (2,0,0) and (4,0,0) give (3,0,0).
    std::vector<D3DXVECTOR3> positions(m_nVertices, D3DXVECTOR3(0, 0, 0)), normals(m_nVertices, D3DXVECTOR3(0, 0, 0));
    std::vector<bool> moved(m_nVertices, false);
    for (size_t b = 0; b < m_Bones.size(); ++b) {
        const D3DXMATRIX& m = boneTransforms[b];
        const D3DXMATRIX& n = invTranspose ? invTranspose[b] : m;
        const Bone& bone = m_Bones[b];
        for (size_t k = 0; k < bone.vertices.size(); ++k) {
            const DWORD v = bone.vertices[k];
            const float w = bone.weights[k];
            const BYTE* from = src + static_cast<size_t>(v) * layout.stride;
            D3DXVECTOR3 p, moved3;
            // The position is read from the vertex's first 12 bytes; memcpy avoids relying on the
            // buffer's alignment.
            std::memcpy(&p, from, sizeof(p));
            // Row vector times the affine part of the matrix.
            moved3 = D3DXVECTOR3(p.x * m._11 + p.y * m._21 + p.z * m._31 + m._41,
                                 p.x * m._12 + p.y * m._22 + p.z * m._32 + m._42,
                                 p.x * m._13 + p.y * m._23 + p.z * m._33 + m._43);
            positions[v] += moved3 * w;
            // layout.normal is the normal's byte offset in the vertex, negative when the format
            // has none.
            if (layout.normal >= 0) {
                D3DXVECTOR3 normal, turned;
                std::memcpy(&normal, from + layout.normal, sizeof(normal));
                // D3DXVec3TransformNormal uses only the matrix's upper 3×3, so the translation row
                // does not move normals.
                D3DXVec3TransformNormal(&turned, &normal, &n);
                normals[v] += turned * w;
            }
            // Only vertices marked here are overwritten below.
            moved[v] = true;
        }
    }
    // Copying the whole source first carries every other vertex element and every vertex no bone
    // influences into the destination unchanged; memmove allows the two ranges to overlap.
    if (src != dst) std::memmove(dst, src, static_cast<size_t>(m_nVertices) * layout.stride);
    for (DWORD v = 0; v < m_nVertices; ++v) {
        if (!moved[v]) continue;
        BYTE* to = dst + static_cast<size_t>(v) * layout.stride;
        // Only the position and, when present, the normal are replaced.
        std::memcpy(to, &positions[v], sizeof(D3DXVECTOR3));
        if (layout.normal >= 0) std::memcpy(to + layout.normal, &normals[v], sizeof(D3DXVECTOR3));
    }
    return D3D_OK;
}

}  // namespace

// The output is set to null before any later check, so the caller sees null on each failure; the
// FVF must be one LayoutFromFvf accepts.
HRESULT D3DXCreateSkinInfoFVF(DWORD numVertices, DWORD fvf, DWORD numBones, ID3DXSkinInfo** skinInfo) {
    if (!skinInfo) return D3DERR_INVALIDCALL;
    *skinInfo = nullptr;
    d3dx_mesh::VertexLayout layout;
    if (!d3dx_mesh::LayoutFromFvf(fvf, &layout)) return D3DERR_INVALIDCALL;
    try {
        *skinInfo = new SkinInfo(numVertices, fvf, numBones);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}
