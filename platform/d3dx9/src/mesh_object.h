// The mesh object behind ID3DXMesh, for the loaders of this library.
#pragma once

#include <vector>

#include "d3dx9mesh.h"

namespace d3dx_mesh {

// Offsets of the members of an FVF vertex; -1 where the format has none.
struct VertexLayout {
    UINT stride;
    int normal;
    int diffuse;
    int specular;
    int tex0;
};
// False for a format this library does not keep in meshes (no XYZ position).
bool LayoutFromFvf(DWORD fvf, VertexLayout* layout);

// Replaces the mesh's attribute table (the loader knows its subsets).
void SetAttributeTable(ID3DXMesh* mesh, const std::vector<D3DXATTRIBUTERANGE>& table);

}  // namespace d3dx_mesh
