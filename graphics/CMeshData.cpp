/*
 * Owns a loaded mesh with its per-subset materials and textures and releases each of them on
 * destruction; m_nRefCount is left to its users to keep.
 */
#include "CMeshData.h"

CMeshData::CMeshData()
    : m_nRefCount(1), m_pMesh(nullptr), m_ppTextures(nullptr), m_pMaterials(nullptr), m_dwNumMaterials(0),
      m_pMaterialBuffer(nullptr) {}

CMeshData::~CMeshData() {
    if (m_ppTextures) {
        // The loop relies on m_dwNumMaterials matching the length of m_ppTextures.
        for (DWORD i = 0; i < m_dwNumMaterials; ++i)
            if (m_ppTextures[i]) m_ppTextures[i]->Release();
        delete[] m_ppTextures;
        m_ppTextures = nullptr;
    }
    delete[] m_pMaterials;
    m_pMaterials = nullptr;
    if (m_pMaterialBuffer) {
        m_pMaterialBuffer->Release();
        m_pMaterialBuffer = nullptr;
    }
    if (m_pMesh) {
        m_pMesh->Release();
        m_pMesh = nullptr;
    }
}
