// A hand-written two-bone X file and an allocator that records what the
// loader asks of it, for the animation tests.
//
// Bone1 (identity bind) moves up: translation keys (0,0,0) at tick 0 and
// (0,2,0) at tick 20, 10 ticks a second, so the set "Walk" is 2 s long.
// Bone2, child of Bone1 at (2,0,0), turns about z from 0 at tick 0 to 90
// degrees at tick 10, then holds. The skin: v0 (0,0,0) Bone1 alone, v1 (2,0,0)
// half each, v2 (4,0,0) and v3 (4,1,0) Bone2 alone; Bone2's offset is the
// inverse of its bind placement, a translation by (-2,0,0).
// "Still" holds Bone1 at (0,0,4) and Bone2 unturned at (2,0,0).
#pragma once

#include <d3dx9.h>

#include <cstring>
#include <string>
#include <vector>

inline const char kTwoBoneX[] = R"(xof 0303txt 0032
AnimTicksPerSecond { 10; }
Frame Root {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
  Frame Bone1 {
    FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
    Frame Bone2 {
      FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 2,0,0,1;; }
    }
  }
  Mesh Skin {
    4;
    0;0;0;, 2;0;0;, 4;0;0;, 4;1;0;;
    2;
    3;0,1,3;, 3;1,2,3;;
    MeshMaterialList { 1; 2; 0, 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } }
    XSkinMeshHeader { 2; 2; 2; }
    SkinWeights { "Bone1"; 2; 0, 1; 1.0, 0.5; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
    SkinWeights { "Bone2"; 3; 1, 2, 3; 0.5, 1.0, 1.0; 1,0,0,0, 0,1,0,0, 0,0,1,0, -2,0,0,1;; }
  }
}
AnimationSet Walk {
  Animation { { Bone1 } AnimationKey { 2; 2; 0;3;0,0,0;;, 20;3;0,2,0;;; } }
  Animation {
    { Bone2 }
    AnimationKey { 0; 2; 0;4;1,0,0,0;;, 10;4;0.70710678,0,0,-0.70710678;;; }
    AnimationKey { 2; 2; 0;3;2,0,0;;, 20;3;2,0,0;;; }
  }
}
AnimationSet Still {
  Animation { { Bone1 } AnimationKey { 2; 2; 0;3;0,0,4;;, 20;3;0,0,4;;; } }
  Animation { { Bone2 } AnimationKey { 2; 2; 0;3;2,0,0;;, 20;3;2,0,0;;; } }
}
)";

// Frames and containers made with new, names copied, the mesh and skin
// referenced; every call counted so that a test can check that all is given back.
class RecordingAllocator : public ID3DXAllocateHierarchy {
public:
    HRESULT CreateFrame(LPCSTR name, D3DXFRAME** frame) override {
        if (failFramesAfter >= 0 && framesMade >= failFramesAfter) return E_OUTOFMEMORY;
        ++framesMade;
        auto* f = new D3DXFRAME{};
        f->Name = Copy(name);
        *frame = f;
        return S_OK;
    }
    HRESULT CreateMeshContainer(LPCSTR name, const D3DXMESHDATA* data, const D3DXMATERIAL* materials,
                                const D3DXEFFECTINSTANCE*, DWORD numMaterials, const DWORD* adjacency,
                                ID3DXSkinInfo* skin, D3DXMESHCONTAINER** container) override {
        ++containersMade;
        auto* c = new D3DXMESHCONTAINER{};
        c->Name = Copy(name);
        c->MeshData = *data;
        c->MeshData.pMesh->AddRef();
        c->NumMaterials = numMaterials;
        c->pMaterials = new D3DXMATERIAL[numMaterials];
        std::memcpy(c->pMaterials, materials, numMaterials * sizeof(D3DXMATERIAL));
        c->pAdjacency = new DWORD[data->pMesh->GetNumFaces() * 3];
        std::memcpy(c->pAdjacency, adjacency, data->pMesh->GetNumFaces() * 3 * sizeof(DWORD));
        c->pSkinInfo = skin;
        if (skin) skin->AddRef();
        *container = c;
        return S_OK;
    }
    HRESULT DestroyFrame(D3DXFRAME* frame) override {
        ++framesFreed;
        delete[] frame->Name;
        delete frame;
        return S_OK;
    }
    HRESULT DestroyMeshContainer(D3DXMESHCONTAINER* c) override {
        ++containersFreed;
        delete[] c->Name;
        c->MeshData.pMesh->Release();
        if (c->pSkinInfo) c->pSkinInfo->Release();
        delete[] c->pMaterials;
        delete[] c->pAdjacency;
        delete c;
        return S_OK;
    }

    int framesMade = 0, framesFreed = 0, containersMade = 0, containersFreed = 0;
    int failFramesAfter = -1;  // refuse frames past this many (-1: never)

private:
    static char* Copy(LPCSTR name) {
        if (!name) return nullptr;
        char* out = new char[std::strlen(name) + 1];
        std::strcpy(out, name);
        return out;
    }
};

// The skinning matrix of each bone: its offset times its frame's combined matrix.
inline void CombineFrames(D3DXFRAME* frame, const D3DXMATRIX& parent, std::vector<std::pair<D3DXFRAME*, D3DXMATRIX>>* out) {
    for (; frame; frame = frame->pFrameSibling) {
        D3DXMATRIX combined;
        D3DXMatrixMultiply(&combined, &frame->TransformationMatrix, &parent);
        out->emplace_back(frame, combined);
        CombineFrames(frame->pFrameFirstChild, combined, out);
    }
}

inline std::vector<D3DXMATRIX> BoneMatrices(D3DXFRAME* root, ID3DXSkinInfo* skin) {
    std::vector<std::pair<D3DXFRAME*, D3DXMATRIX>> frames;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    CombineFrames(root, identity, &frames);
    std::vector<D3DXMATRIX> bones(skin->GetNumBones());
    for (DWORD b = 0; b < skin->GetNumBones(); ++b) {
        D3DXMatrixIdentity(&bones[b]);
        for (auto& [frame, combined] : frames)
            if (frame->Name && std::string(frame->Name) == skin->GetBoneName(b))
                D3DXMatrixMultiply(&bones[b], skin->GetBoneOffsetMatrix(b), &combined);
    }
    return bones;
}
