// An X file's frame hierarchy played by its animation controller: frames and
// mesh containers made by the model's own allocator, each skinned mesh skinned
// in software (ID3DXSkinInfo::UpdateSkinnedMesh) into a copy that is drawn lit
// and textured, the other meshes drawn by their frames' matrices. Loaded for
// device blending instead, a skinned mesh is converted to an indexed blended
// mesh and drawn by the device's indexed vertex blending, one matrix palette
// per bone combination (then it has no skinned copy to pick).
#pragma once

#include <string>
#include <vector>

#include <d3dx9.h>

class AnimatedModel {
public:
    AnimatedModel() = default;
    ~AnimatedModel() { Release(); }
    AnimatedModel(const AnimatedModel&) = delete;
    AnimatedModel& operator=(const AnimatedModel&) = delete;

    // Loads the hierarchy of the file (textures read beside it) and puts the
    // first animation set in its pose at time 0. D3D_OK with IsAnimated() false
    // when the file has no animation sets (the model then holds nothing);
    // otherwise what the loader answered.
    HRESULT Load(IDirect3DDevice9* device, const char* fileName, bool deviceBlending = false);
    void Release();
    bool IsAnimated() const { return m_pController != nullptr; }

    // Plays on by `seconds` unless paused, then poses the frames and skins the meshes.
    void Advance(double seconds);
    void SetPaused(bool paused) { m_bPaused = paused; }
    bool IsPaused() const { return m_bPaused; }
    // Track 0 moves to the next animation set (after the last, the first), from its start.
    void NextSet();
    UINT GetSetIndex() const { return m_nSet; }
    UINT GetNumSets() const;
    const char* GetSetName() const;
    // Where track 0 is in its set, in seconds.
    double GetSetPosition() const;

    // The bounding sphere of the meshes as posed now, in the model's space.
    void GetBoundingSphere(D3DXVECTOR3* centre, float* radius) const;
    // Draws every mesh, the model placed by `world`.
    void Draw(IDirect3DDevice9* device, const D3DXMATRIX& world) const;
    // The nearest face that the ray (in world space) meets: the mesh as drawn
    // (skinned copy or the frame's mesh), its world matrix, face and distance.
    struct Hit {
        ID3DXMesh* mesh = nullptr;
        D3DXMATRIX world;
        DWORD face = 0;
        float distance = 0.0f;
    };
    bool Pick(const D3DXMATRIX& world, const D3DXVECTOR3& from, const D3DXVECTOR3& direction, Hit* hit) const;

    // The skinning matrices of the n-th skinned mesh (offset × frame), as last posed; empty when none.
    std::vector<D3DXMATRIX> GetBoneMatrices(size_t skin) const;
    DWORD GetNumFaces() const;
    DWORD GetNumVertices() const;
    DWORD GetNumBones() const;

    struct Frame;
    struct Container;

private:
    void Pose();

    D3DXFRAME* m_pRoot = nullptr;
    ID3DXAnimationController* m_pController = nullptr;
    std::vector<Frame*> m_Frames;          // every frame, for posing in order (parents first)
    std::vector<Container*> m_Containers;  // every mesh container with its frame
    UINT m_nSet = 0;
    bool m_bPaused = false;
    bool m_bDeviceBlending = false;
    std::string m_strFolder;
};
