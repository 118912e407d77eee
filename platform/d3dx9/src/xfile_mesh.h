// One Mesh object of an X file's tree made into an ID3DXMesh of its own, for
// the hierarchy loader (the whole-file loader is D3DXLoadMeshFromX).
#pragma once

#include <vector>

#include "d3dx9mesh.h"
#include "xfile_budget.h"
#include "xfile_reader.h"

namespace xfile {

// The mesh in its own space (no frame transform), its materials as a
// D3DXMATERIAL buffer, and for each of its vertices the index of the file's
// vertex it came from (vertices split for their normals name their original).
// `all` is the whole tree, for materials named by reference.
HRESULT BuildMeshObject(const Object& meshObject, const std::vector<Object>& all, DWORD options,
                        IDirect3DDevice9* device, Budget* budget, ID3DXMesh** mesh, ID3DXBuffer** materials,
                        DWORD* numMaterials, std::vector<DWORD>* sourceVertex);

}  // namespace xfile
