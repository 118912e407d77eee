// D3DXWeldVertices: the copies of a point that the adjacency joins become one
// vertex where their other members agree within the epsilons.
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

#include "mesh_build.h"
#include "mesh_object.h"

namespace {

constexpr UINT kTexCoordFloats[4] = {2, 3, 4, 1};

// Whether every float of the two members differs by at most epsilon.
bool FloatsNear(const BYTE* a, const BYTE* b, UINT count, float epsilon) {
    for (UINT i = 0; i < count; ++i) {
        float x, y;
        std::memcpy(&x, a + i * 4, 4);
        std::memcpy(&y, b + i * 4, 4);
        if (!(std::fabs(x - y) <= epsilon)) return false;
    }
    return true;
}

// Whether every channel of the two colours differs by at most epsilon (as 0..1).
bool ColoursNear(const BYTE* a, const BYTE* b, float epsilon) {
    for (int i = 0; i < 4; ++i)
        if (std::fabs(static_cast<float>(a[i]) - static_cast<float>(b[i])) / 255.0f > epsilon) return false;
    return true;
}

// Whether the members other than the position agree within the epsilons.
bool Matches(const BYTE* a, const BYTE* b, DWORD fvf, const d3dx_mesh::VertexLayout& layout,
             const D3DXWELDEPSILONS& e) {
    if (layout.normal >= 0 && !FloatsNear(a + layout.normal, b + layout.normal, 3, e.Normal)) return false;
    if (layout.diffuse >= 0 && !ColoursNear(a + layout.diffuse, b + layout.diffuse, e.Diffuse)) return false;
    if (layout.specular >= 0 && !ColoursNear(a + layout.specular, b + layout.specular, e.Specular)) return false;
    UINT sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT, offset = layout.tex0 >= 0 ? layout.tex0 : 0;
    for (UINT s = 0; s < sets && s < 8; ++s) {
        UINT floats = kTexCoordFloats[(fvf >> (16 + 2 * s)) & 3];
        if (!FloatsNear(a + offset, b + offset, floats, e.Texcoord[s])) return false;
        offset += floats * 4;
    }
    return true;
}

}  // namespace

HRESULT D3DXWeldVertices(ID3DXMesh* mesh, DWORD flags, const D3DXWELDEPSILONS* epsilons, const DWORD* adjacencyIn,
                         DWORD* adjacencyOut, DWORD* faceRemap, ID3DXBuffer** vertexRemap) {
    if (vertexRemap) *vertexRemap = nullptr;
    if (!mesh) return D3DERR_INVALIDCALL;
    if (flags & D3DXWELDEPSILONS_WELDPARTIALMATCHES) return E_NOTIMPL;
    D3DXWELDEPSILONS e{};
    if (epsilons) e = *epsilons;
    if (!(e.Position >= 0)) return D3DERR_INVALIDCALL;
    d3dx_mesh::VertexLayout layout;
    if (!d3dx_mesh::LayoutFromFvf(mesh->GetFVF(), &layout)) return D3DERR_INVALIDCALL;
    const DWORD faces = mesh->GetNumFaces(), vertices = mesh->GetNumVertices();

    // Which vertices are copies of one point.
    std::vector<DWORD> adjacency(static_cast<size_t>(faces) * 3), reps(vertices);
    HRESULT hr = adjacencyIn ? D3D_OK : mesh->GenerateAdjacency(e.Position, adjacency.data());
    if (FAILED(hr)) return hr;
    if (FAILED(hr = mesh->ConvertAdjacencyToPointReps(adjacencyIn ? adjacencyIn : adjacency.data(), reps.data())))
        return hr;

    // Each vertex goes to the first earlier copy of its point it matches (itself when none).
    std::vector<DWORD> target(vertices);
    std::iota(target.begin(), target.end(), 0u);
    {
        BYTE* data = nullptr;
        if (FAILED(hr = mesh->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&data)))) return hr;
        std::vector<std::vector<DWORD>> copies(vertices);
        for (DWORD v = 0; v < vertices; ++v) {
            for (DWORD earlier : copies[reps[v]]) {
                if ((flags & D3DXWELDEPSILONS_WELDALL) ||
                    Matches(data + static_cast<size_t>(v) * layout.stride,
                            data + static_cast<size_t>(earlier) * layout.stride, mesh->GetFVF(), layout, e)) {
                    target[v] = earlier;
                    break;
                }
            }
            if (target[v] == v) copies[reps[v]].push_back(v);
        }
        mesh->UnlockVertexBuffer();
    }

    void* indices = nullptr;
    if (FAILED(hr = mesh->LockIndexBuffer(0, &indices))) return hr;
    const bool wide = (mesh->GetOptions() & D3DXMESH_32BIT) != 0;
    for (DWORD i = 0; i < faces * 3; ++i) {
        if (wide) {
            DWORD& index = static_cast<DWORD*>(indices)[i];
            if (index < vertices) index = target[index];
        } else {
            WORD& index = static_cast<WORD*>(indices)[i];
            if (index < vertices) index = static_cast<WORD>(target[index]);
        }
    }
    mesh->UnlockIndexBuffer();

    if (faceRemap) std::iota(faceRemap, faceRemap + faces, 0u);
    if (adjacencyOut) {
        std::vector<DWORD> welded(static_cast<size_t>(faces) * 3);
        if (FAILED(hr = mesh->GenerateAdjacency(e.Position, welded.data()))) return hr;
        std::copy(welded.begin(), welded.end(), adjacencyOut);
    }
    if (flags & D3DXWELDEPSILONS_DONOTREMOVEVERTICES) {
        if (!vertexRemap) return D3D_OK;
        std::vector<DWORD> same(vertices);
        std::iota(same.begin(), same.end(), 0u);
        return d3dx_mesh::BufferFromDwords(same, vertexRemap);
    }
    // Dropping the unused vertices keeps the faces in their order (no attribute sort).
    return mesh->OptimizeInplace(D3DXMESHOPT_COMPACT, nullptr, nullptr, nullptr, vertexRemap);
}
