// A mesh loaded from an X file with its materials and textures, shared by
// every identifier that shows it and freed with the last one.
#pragma once

#include <d3d9.h>
#include <d3dx9mesh.h>

class CMeshData {
public:
    CMeshData();
    // Releases the textures, the arrays, the material buffer and the mesh.
    virtual ~CMeshData();
    CMeshData(const CMeshData&) = delete;
    CMeshData& operator=(const CMeshData&) = delete;

    int m_nRefCount;                    // records using it; 1 when made
    ID3DXMesh* m_pMesh;                 // null until loaded
    IDirect3DTexture9** m_ppTextures;   // one per subset; null entry: drawn untextured
    D3DMATERIAL9* m_pMaterials;         // one per subset
    DWORD m_dwNumMaterials;             // the number of materials the loader reported
    ID3DXBuffer* m_pMaterialBuffer;     // the loader's D3DXMATERIAL array
};
