// The record of one mesh identifier: the shared mesh data and this
// identifier's own placement (rotation in degrees, position, scale).
#pragma once

#include <string>

#include <d3dx9math.h>

#include "CMeshData.h"

class CXFileData {
public:
    // A fresh, empty mesh data of its own, no rotation, no offset, scale 1.
    CXFileData();
    // Lowers the mesh data's count; the last user frees it.
    virtual ~CXFileData();
    CXFileData(const CXFileData&) = delete;
    CXFileData& operator=(const CXFileData&) = delete;

    // Drops the mesh data held and shares `data` instead (its count + 1).
    void ShareMeshData(CMeshData* data);

    CMeshData* m_pMeshData;
    D3DXVECTOR3 m_vRotation;
    D3DXVECTOR3 m_vPosition;
    D3DXVECTOR3 m_vScale;
    std::string m_strFileName;
};
