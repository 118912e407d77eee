// The skinning templates of a Mesh object: XSkinMeshHeader and SkinWeights.
#pragma once

#include <string>
#include <vector>

#include "d3dx9mesh.h"
#include "xfile_budget.h"
#include "xfile_reader.h"

namespace xfile {

// One SkinWeights object: the frame that is the bone, the vertices it moves
// (indices into the Mesh's own vertex list) with their weights, and the offset
// matrix from mesh space to bone space.
struct BoneData {
    std::string name;
    std::vector<DWORD> vertices;
    std::vector<float> weights;
    D3DXMATRIX offset;
};

// Reads the skin of a Mesh object with `vertexCount` vertices; no SkinWeights
// leaves `bones` empty. D3DXFERR_BADARRAYSIZE for counts larger than the
// values left, D3DXFERR_BADVALUE for a vertex index out of range, a weight or
// offset that is not finite, a bone without a name, more bones than the
// XSkinMeshHeader declares or a vertex moved by more bones than it allows,
// D3DXFERR_PARSEERROR for a count that is not a whole number, E_OUTOFMEMORY
// past the budget.
HRESULT ReadSkin(const Object& mesh, size_t vertexCount, Budget* budget, std::vector<BoneData>* bones);

}  // namespace xfile
