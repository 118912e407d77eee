// Converting a skinned mesh into meshes for the device's vertex blending
// (skin_blend.cpp), reached through ID3DXSkinInfo's two Convert methods.
#pragma once

#include "d3dx9mesh.h"

namespace d3dx_skin {

// Where a blended mesh's vertices get their matrices from.
enum class BlendKind { Plain, Indexed };

struct BlendRequest {
    BlendKind kind;
    DWORD paletteSize;  // bones per combination (Indexed); Plain: up to 4
};

struct BlendResult {
    DWORD* adjacencyOut;
    DWORD* faceRemap;
    ID3DXBuffer** vertexRemap;
    DWORD* maxInfluences;  // Plain: per face; Indexed: per vertex
    DWORD* numCombinations;
    ID3DXBuffer** combinationTable;
    ID3DXMesh** mesh;
};

HRESULT ConvertToBlended(ID3DXSkinInfo* skin, ID3DXMesh* mesh, DWORD options, const BlendRequest& request,
                         const BlendResult& result);

}  // namespace d3dx_skin
