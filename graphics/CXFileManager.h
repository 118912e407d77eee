// Meshes loaded from X files with their materials and textures, drawn with
// the fixed-function pipeline, each identifier with its own rotation,
// position and scale. Duplicates share one loaded copy of the mesh.
#pragma once

#include <d3d9.h>
#include <d3dx9math.h>

#include "CResourceArray.h"
#include "CResourceID.h"
#include "CXFileData.h"

class CXFileManager {
public:
    // Loads the X file and the textures its materials name (looked up beside
    // the first directory of fileName). A mesh that does not load is logged
    // and shown in a box, and the identifier ends at -1; a texture that does
    // not load is only logged.
    bool Create(CResourceID* id, const char* fileName);
    // A new identifier sharing the mesh of sourceId, with its placement.
    bool Duplicate(CResourceID* id, int sourceId);
    bool Release(CResourceID* id);
    CXFileData* Get(int id);

    // Draws every subset with the record's world transform; inside a scene.
    bool Draw(int id);

    bool SetRotation(int id, float x, float y, float z);
    bool SetPosition(int id, float x, float y, float z);
    bool SetScale(int id, float x, float y, float z);
    bool GetRotation(int id, D3DXVECTOR3* out);
    bool GetPosition(int id, D3DXVECTOR3* out);
    bool GetScale(int id, D3DXVECTOR3* out);

    // Every material's colour (shared by every identifier of the mesh).
    bool SetDiffuse(int id, D3DCOLOR color);
    bool SetAmbient(int id, D3DCOLOR color);
    // Every subset gets its own texture loaded from fileName, used as given.
    bool SetTexture(int id, const char* fileName);

    // The ray (in world space) against the mesh placed as Draw places it, but
    // turned by +rotation.y; the distance is in the mesh's own space.
    bool Intersect(int id, D3DXVECTOR3 rayPos, D3DXVECTOR3 rayDir, bool* hit, DWORD* faceIndex, float* u,
                   float* v, float* dist);

    // The name given to Create, or null.
    const char* GetFileName(int id);

private:
    CResourceArray<CXFileData> m_XFileArray;
};
