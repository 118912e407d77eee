// The mesh object behind ID3DXMesh, for the loaders of this library.
#pragma once

#include <vector>

#include "d3dx9mesh.h"

namespace d3dx_mesh {

// Offsets of the members of an FVF vertex; -1 where the format has none.
struct VertexLayout {
    UINT stride;
    UINT betas;  // floats after the position (XYZBn: n; blend weights and packed indices)
    int normal;
    int diffuse;
    int specular;
    int tex0;
};
// False for a format this library does not keep in meshes (no XYZ or XYZBn position).
bool LayoutFromFvf(DWORD fvf, VertexLayout* layout);

// Replaces the mesh's attribute table (the loader knows its subsets).
void SetAttributeTable(ID3DXMesh* mesh, const std::vector<D3DXATTRIBUTERANGE>& table);

// Gives the mesh new vertex buffer contents (numVertices × stride bytes), new
// indices (as many as before), attributes and table.
HRESULT ReplaceContents(ID3DXMesh* mesh, const std::vector<BYTE>& vertices, DWORD numVertices,
                        const std::vector<DWORD>& indices, const std::vector<DWORD>& attributes,
                        const std::vector<D3DXATTRIBUTERANGE>& table);

// The mesh methods that tidy a mesh (mesh_tidy.cpp).
HRESULT GenerateAdjacency(ID3DXBaseMesh* mesh, float epsilon, DWORD* adjacency);
HRESULT ConvertAdjacencyToPointReps(ID3DXBaseMesh* mesh, const DWORD* adjacency, DWORD* pointReps);
HRESULT ConvertPointRepsToAdjacency(ID3DXBaseMesh* mesh, const DWORD* pointReps, DWORD* adjacency);
HRESULT OptimizeInplace(ID3DXMesh* mesh, DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut,
                        DWORD* faceRemap, ID3DXBuffer** vertexRemap);

}  // namespace d3dx_mesh
