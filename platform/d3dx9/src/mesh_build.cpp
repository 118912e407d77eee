// Meshes built in memory, point representatives and face adjacency.
#include "mesh_build.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <unordered_map>

#include "mesh_object.h"

namespace d3dx_mesh {

namespace {

// Marks an adjacency entry whose edge has no neighbouring face.
constexpr DWORD kNoFace = 0xFFFFFFFF;

// Writes vertex i at byte i * 24: its position in bytes 0 to 11 and its normal in bytes 12 to 23,
// matching the D3DFVF_XYZ | D3DFVF_NORMAL layout that CreateMeshFromBuilt requests. For example,
// vertex 2 starts at byte 48. It reads normals[i] for every position, so it relies on both arrays
// having the same length, as AddVertex keeps them.
HRESULT WriteVertices(ID3DXMesh* mesh, const BuiltMesh& built) {
    BYTE* out = nullptr;
    HRESULT hr = mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&out));
    if (FAILED(hr)) return hr;
    for (size_t i = 0; i < built.positions.size(); ++i) {
        std::memcpy(out + i * 24, &built.positions[i], 12);
        std::memcpy(out + i * 24 + 12, &built.normals[i], 12);
    }
    return mesh->UnlockVertexBuffer();
}

HRESULT WriteIndices(ID3DXMesh* mesh, const BuiltMesh& built) {
    void* out = nullptr;
    HRESULT hr = mesh->LockIndexBuffer(0, &out);
    if (FAILED(hr)) return hr;
    // The index width follows the mesh's D3DXMESH_32BIT option. In the 16-bit case each index is
    // narrowed to a WORD; CreateMeshFromBuilt chooses that case only when there are at most 0xFFFF
    // vertices.
    bool wide = (mesh->GetOptions() & D3DXMESH_32BIT) != 0;
    for (size_t i = 0; i < built.indices.size(); ++i) {
        if (wide)
            static_cast<DWORD*>(out)[i] = built.indices[i];
        else
            static_cast<WORD*>(out)[i] = static_cast<WORD>(built.indices[i]);
    }
    return mesh->UnlockIndexBuffer();
}

}  // namespace

HRESULT BufferFromDwords(const std::vector<DWORD>& values, ID3DXBuffer** buffer) {
    // The buffer is exactly four bytes per value. The copy is skipped for an empty vector, which
    // leaves a zero-size buffer.
    HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(values.size() * sizeof(DWORD)), buffer);
    if (FAILED(hr)) return hr;
    if (!values.empty()) std::memcpy((*buffer)->GetBufferPointer(), values.data(), values.size() * sizeof(DWORD));
    return D3D_OK;
}

HRESULT CreateMeshFromBuilt(IDirect3DDevice9* device, const BuiltMesh& built, ID3DXMesh** mesh,
                            ID3DXBuffer** adjacency) {
    // Integer division: with 7 indices there are 2 faces.
    const DWORD faces = static_cast<DWORD>(built.indices.size() / 3);
    const DWORD vertices = static_cast<DWORD>(built.positions.size());
    // Switches to 32-bit indices above 65535 vertices. With exactly 65535 vertices the highest
    // index is 65534, which still fits in a WORD.
    DWORD options = D3DXMESH_MANAGED | (vertices > 0xFFFF ? D3DXMESH_32BIT : 0);
    ID3DXMesh* created = nullptr;
    HRESULT hr = D3DXCreateMeshFVF(faces, vertices, options, D3DFVF_XYZ | D3DFVF_NORMAL, device, &created);
    if (FAILED(hr)) return hr;
    // Short-circuit order: indices are written only if the vertices were written. On any failure
    // the half-filled mesh is released, so *mesh is left untouched.
    if (FAILED(hr = WriteVertices(created, built)) || FAILED(hr = WriteIndices(created, built))) {
        created->Release();
        return hr;
    }
    // One subset, attribute 0, covers every face and every vertex.
    SetAttributeTable(created, {D3DXATTRIBUTERANGE{0, 0, faces, 0, vertices}});
    // *adjacency is cleared first, so it stays null if the buffer cannot be made.
    if (adjacency) {
        *adjacency = nullptr;
        // Epsilon 0 shares only exactly equal positions. Two vertex entries at one point, such as
        // a point with split normals, still join their faces.
        hr = BufferFromDwords(AdjacencyFromPointReps(PointReps(built.positions, 0.0f), built.indices), adjacency);
        if (FAILED(hr)) {
            created->Release();
            return hr;
        }
    }
    *mesh = created;
    return D3D_OK;
}

std::vector<DWORD> PointReps(const std::vector<D3DXVECTOR3>& positions, float epsilon) {
    const DWORD count = static_cast<DWORD>(positions.size());
    std::vector<DWORD> reps(count);
    std::iota(reps.begin(), reps.end(), 0u);
    // Sorted by x, each vertex only meets the ones within epsilon of its x.
    std::vector<DWORD> order(reps);
    // The stable sort keeps vertices with equal x in index order.
    std::stable_sort(order.begin(), order.end(), [&](DWORD a, DWORD b) { return positions[a].x < positions[b].x; });
    for (size_t i = 0; i < order.size(); ++i) {
        const D3DXVECTOR3& p = positions[order[i]];
        // Because the order is sorted by x, the scan can stop at the first vertex more than
        // epsilon to the right; every later one is further still.
        for (size_t k = i + 1; k < order.size() && positions[order[k]].x - p.x <= epsilon; ++k) {
            const D3DXVECTOR3& q = positions[order[k]];
            if (std::fabs(q.y - p.y) > epsilon || std::fabs(q.z - p.z) > epsilon) continue;
            // Both vertices take the lower of their current representatives, so a representative
            // only ever decreases.
            DWORD low = std::min(reps[order[i]], reps[order[k]]);
            reps[order[i]] = std::min(reps[order[i]], low);
            reps[order[k]] = std::min(reps[order[k]], low);
        }
    }
    // Chains (a near b near c) end at the lowest index of the chain.
    for (DWORD v = 0; v < count; ++v) reps[v] = reps[reps[v]];
    return reps;
}

std::vector<DWORD> AdjacencyFromPointReps(const std::vector<DWORD>& pointReps, const std::vector<DWORD>& indices) {
    const size_t faces = indices.size() / 3;
    // Packs a directed edge into 64 bits with from in the high half, so edges (1,2) and (2,1) get
    // different keys.
    auto key = [](DWORD from, DWORD to) { return (static_cast<uint64_t>(from) << 32) | to; };
    // Indices beyond the point-representative array stand for themselves.
    auto rep = [&](DWORD index) { return index < pointReps.size() ? pointReps[index] : index; };
    // The first face to use each directed edge.
    std::unordered_map<uint64_t, DWORD> owner;
    owner.reserve(indices.size());
    for (size_t f = 0; f < faces; ++f)
        for (int k = 0; k < 3; ++k)
            owner.emplace(key(rep(indices[f * 3 + k]), rep(indices[f * 3 + (k + 1) % 3])), static_cast<DWORD>(f));
    std::vector<DWORD> adjacency(indices.size(), kNoFace);
    for (size_t f = 0; f < faces; ++f) {
        for (int k = 0; k < 3; ++k) {
            DWORD from = rep(indices[f * 3 + k]), to = rep(indices[f * 3 + (k + 1) % 3]);
            if (from == to) continue;  // a degenerate edge meets nothing
            auto found = owner.find(key(to, from));
            // Looks up the reversed edge. The check against f stops a face from being listed as
            // its own neighbour.
            if (found != owner.end() && found->second != f) adjacency[f * 3 + k] = found->second;
        }
    }
    return adjacency;
}

}  // namespace d3dx_mesh
