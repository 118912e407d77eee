// Building meshes in memory: positions, normals and triangles, then one
// ID3DXMesh (D3DFVF_XYZ | D3DFVF_NORMAL) with one subset, and the adjacency
// of faces that D3DX hands out with meshes.
#pragma once

#include <vector>

#include "d3dx9mesh.h"

namespace d3dx_mesh {

struct BuiltMesh {
    std::vector<D3DXVECTOR3> positions;
    std::vector<D3DXVECTOR3> normals;
    std::vector<DWORD> indices;  // three per face

    DWORD AddVertex(const D3DXVECTOR3& position, const D3DXVECTOR3& normal) {
        positions.push_back(position);
        normals.push_back(normal);
        return static_cast<DWORD>(positions.size() - 1);
    }
    void AddFace(DWORD a, DWORD b, DWORD c) { indices.insert(indices.end(), {a, b, c}); }
};

// A managed mesh of the built vertices (position and normal) and faces, all of
// attribute 0 in one subset; 32-bit indices when 16 bits do not reach.
// adjacency (may be null) receives three DWORDs per face (GenerateAdjacency, epsilon 0).
HRESULT CreateMeshFromBuilt(IDirect3DDevice9* device, const BuiltMesh& built, ID3DXMesh** mesh,
                            ID3DXBuffer** adjacency);

// For each vertex the lowest-numbered vertex whose position lies within
// epsilon of it on every axis (itself when none).
std::vector<DWORD> PointReps(const std::vector<D3DXVECTOR3>& positions, float epsilon);

// Three entries per face: the face across the edge from corner k to corner
// k + 1 (the edge used the other way round by the neighbour, vertices matched
// by their point representatives), 0xFFFFFFFF where there is none.
std::vector<DWORD> AdjacencyFromPointReps(const std::vector<DWORD>& pointReps, const std::vector<DWORD>& indices);

// Copies a vector of DWORDs into a new buffer.
HRESULT BufferFromDwords(const std::vector<DWORD>& values, ID3DXBuffer** buffer);

}  // namespace d3dx_mesh
