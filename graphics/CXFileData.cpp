/*
 * Counts the records sharing one mesh data and deletes it with the last.
 */
#include "CXFileData.h"

namespace {

void ReleaseMeshData(CMeshData* data) {
    if (--data->m_nRefCount == 0) delete data;
}

}  // namespace

CXFileData::CXFileData()
    : m_pMeshData(new CMeshData()), m_vRotation(0, 0, 0), m_vPosition(0, 0, 0), m_vScale(1, 1, 1) {}

CXFileData::~CXFileData() {
    ReleaseMeshData(m_pMeshData);
    m_pMeshData = nullptr;
}

void CXFileData::ShareMeshData(CMeshData* data) {
    // Incrementing first keeps data alive when it is already the one held.
    ++data->m_nRefCount;
    ReleaseMeshData(m_pMeshData);
    m_pMeshData = data;
}
