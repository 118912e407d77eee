/*
 * Loads meshes from X files into records of a resource array and draws them with the global
 * device's fixed-function pipeline. Create fills the record's own mesh data with the mesh,
 * per-subset materials and textures; Duplicate makes a record that shares that mesh data but keeps
 * its own placement. The placement setters change one record, while SetDiffuse, SetAmbient and
 * SetTexture change the shared mesh data and so reach every identifier sharing it.
 */
#include "CXFileManager.h"

#include <cstdio>
#include <cstring>
#include <new>

#include <d3dx9.h>
#include <dxerr9.h>

#include "CD3D.h"
#include "ErrorLog.h"

extern CD3D g_D3D;

namespace {

// Degrees to radians, in float.
const float DEG_TO_RAD = 0.017453292f;
// The buffer the texture path is built in.
const size_t TEXTURE_PATH_SIZE = 256;

// The texture's path: fileName up to its first separator ('/' or '\'), or "."
// when it has none, then "/" and the texture name. False when the joined path
// would not fit the buffer.
bool MakeTexturePath(const char* fileName, const char* textureName, char* path) {
    char directory[TEXTURE_PATH_SIZE];
    // Example: "models/ship.x" with texture "hull.bmp" gives "models/hull.bmp", and "ship.x" gives
    // "./hull.bmp".
    size_t length = std::strcspn(fileName, "/\\");
    // No separator found means no directory part, so length drops to 0.
    if (fileName[length] == '\0') length = 0;
    if (length >= sizeof(directory)) return false;
    std::memcpy(directory, fileName, length);
    directory[length] = '\0';
    int written = std::snprintf(path, TEXTURE_PATH_SIZE, "%s/%s", length ? directory : ".", textureName);
    // snprintf reports the length it needed, so a result at or past the buffer size means the path
    // was cut.
    return written >= 0 && static_cast<size_t>(written) < TEXTURE_PATH_SIZE;
}

// Scale, then rotation (yaw, pitch, roll from degrees), then translation.
void MakeWorld(const CXFileData* data, float yawSign, D3DXMATRIX* world) {
    D3DXMATRIX rotation, scaling, translation, scaled;
    // yawSign lets callers negate the turn about Y; pitch and roll are used as stored.
    D3DXMatrixRotationYawPitchRoll(&rotation, yawSign * data->m_vRotation.y * DEG_TO_RAD,
                                   data->m_vRotation.x * DEG_TO_RAD, data->m_vRotation.z * DEG_TO_RAD);
    D3DXMatrixScaling(&scaling, data->m_vScale.x, data->m_vScale.y, data->m_vScale.z);
    D3DXMatrixTranslation(&translation, data->m_vPosition.x, data->m_vPosition.y, data->m_vPosition.z);
    // Row-vector order: scale first, then rotate, then translate.
    D3DXMatrixMultiply(&scaled, &scaling, &rotation);
    D3DXMatrixMultiply(world, &scaled, &translation);
}

D3DCOLORVALUE ColorValue(D3DCOLOR color) {
    D3DXCOLOR c(color);
    D3DCOLORVALUE value;
    value.r = c.r;
    value.g = c.g;
    value.b = c.b;
    value.a = c.a;
    return value;
}

}  // namespace

bool CXFileManager::Create(CResourceID* id, const char* fileName) {
    // The new record comes with its own empty mesh data, which the loader fills in place.
    CXFileData* data = m_XFileArray.Add(id);
    CMeshData* mesh = data->m_pMeshData;
    IDirect3DDevice9* device = g_D3D.GetDevice();
    HRESULT hr = D3DXLoadMeshFromXA(fileName, D3DXMESH_MANAGED, device, nullptr, &mesh->m_pMaterialBuffer,
                                    nullptr, &mesh->m_dwNumMaterials, &mesh->m_pMesh);
    if (FAILED(hr)) {
        ErrorLog("CXFileManager::Create() : D3DXLoadMeshFromX()\n\t\t%s\n\t\t%s", fileName, DXGetErrorString9(hr));
        MsgBox("エラー", "%s の読み込みに失敗しました", fileName);
        // Releasing the record also drops the mesh data it made, with whatever the loader filled
        // in.
        m_XFileArray.Release(id);
        return false;
    }
    data->m_strFileName = fileName;

    const DWORD count = mesh->m_dwNumMaterials;
    mesh->m_pMaterials = new D3DMATERIAL9[count];
    mesh->m_ppTextures = new IDirect3DTexture9*[count];
    const D3DXMATERIAL* materials = static_cast<const D3DXMATERIAL*>(mesh->m_pMaterialBuffer->GetBufferPointer());
    for (DWORD i = 0; i < count; ++i) {
        mesh->m_pMaterials[i] = materials[i].MatD3D;
        // Ambient takes the diffuse colour, so each material answers ambient light in its own
        // colour.
        mesh->m_pMaterials[i].Ambient = mesh->m_pMaterials[i].Diffuse;
        // Each slot starts null so a skipped or failed texture leaves the subset untextured and
        // the destructor skips it.
        mesh->m_ppTextures[i] = nullptr;
        if (!materials[i].pTextureFilename) continue;

        char path[TEXTURE_PATH_SIZE];
        if (!MakeTexturePath(fileName, materials[i].pTextureFilename, path)) {
            // The joined path would be cut: the texture is refused rather than a wrong file opened.
            ErrorLog("CXFileManager::Create() : D3DXCreateTextureFromFile()\n\t\t%s\n\t\t%s",
                     materials[i].pTextureFilename, "パスが長すぎます");
            continue;
        }
        // Texture names are resolved against the directory part of fileName built above.
        hr = D3DXCreateTextureFromFileA(device, path, &mesh->m_ppTextures[i]);
        if (FAILED(hr)) {
            ErrorLog("CXFileManager::Create() : D3DXCreateTextureFromFile()\n\t\t%s\n\t\t%s", path,
                     DXGetErrorString9(hr));
            mesh->m_ppTextures[i] = nullptr;
        }
    }
    // Texture failures are logged but do not fail the load.
    return true;
}

bool CXFileManager::Duplicate(CResourceID* id, int sourceId) {
    if (id->Is(sourceId)) return true;
    CXFileData* source = m_XFileArray.Get(sourceId);
    if (!source) return false;
    CXFileData* data = m_XFileArray.Add(id);
    // The new record shares the source's mesh data, so material and texture changes through either
    // identifier show in both.
    data->ShareMeshData(source->m_pMeshData);
    data->m_vRotation = source->m_vRotation;
    data->m_vPosition = source->m_vPosition;
    data->m_vScale = source->m_vScale;
    data->m_strFileName = source->m_strFileName;
    return true;
}

bool CXFileManager::Release(CResourceID* id) { return m_XFileArray.Release(id); }

CXFileData* CXFileManager::Get(int id) { return m_XFileArray.Get(id); }

bool CXFileManager::Draw(int id) {
    CXFileData* data = m_XFileArray.Get(id);
    if (!data) return false;
    IDirect3DDevice9* device = g_D3D.GetDevice();
    // Lighting, depth writes and normal normalisation are switched on for every mesh draw; depth
    // writes go through g_D3D rather than the device directly.
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    g_D3D.SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);

    D3DXMATRIX world;
    // Yaw is negated here, so the model turns the opposite way about Y from the stored angle.
    MakeWorld(data, -1.0f, &world);
    device->SetTransform(D3DTS_WORLD, &world);

    CMeshData* mesh = data->m_pMeshData;
    // A record without a loaded mesh still sets the states and the transform, and reports success.
    if (!mesh->m_pMesh) return true;
    // Each subset gets its material and texture before DrawSubset; a null texture draws it
    // untextured, and a failed subset is logged while the rest are still drawn.
    for (DWORD i = 0; i < mesh->m_dwNumMaterials; ++i) {
        device->SetMaterial(&mesh->m_pMaterials[i]);
        device->SetTexture(0, mesh->m_ppTextures[i]);
        HRESULT hr = mesh->m_pMesh->DrawSubset(i);
        if (FAILED(hr)) ErrorLog("CXFileManager::Draw() : DrawSubset()\n\t\t%s", DXGetErrorString9(hr));
    }
    return true;
}

bool CXFileManager::SetRotation(int id, float x, float y, float z) {
    CXFileData* data = m_XFileArray.Get(id);
    if (!data) return false;
    data->m_vRotation = D3DXVECTOR3(x, y, z);
    return true;
}

bool CXFileManager::SetPosition(int id, float x, float y, float z) {
    CXFileData* data = m_XFileArray.Get(id);
    if (!data) return false;
    data->m_vPosition = D3DXVECTOR3(x, y, z);
    return true;
}

bool CXFileManager::SetScale(int id, float x, float y, float z) {
    CXFileData* data = m_XFileArray.Get(id);
    if (!data) return false;
    data->m_vScale = D3DXVECTOR3(x, y, z);
    return true;
}

bool CXFileManager::GetRotation(int id, D3DXVECTOR3* out) {
    CXFileData* data = m_XFileArray.Get(id);
    if (!data) return false;
    *out = data->m_vRotation;
    return true;
}

bool CXFileManager::GetPosition(int id, D3DXVECTOR3* out) {
    CXFileData* data = m_XFileArray.Get(id);
    if (!data) return false;
    *out = data->m_vPosition;
    return true;
}

bool CXFileManager::GetScale(int id, D3DXVECTOR3* out) {
    CXFileData* data = m_XFileArray.Get(id);
    if (!data) return false;
    *out = data->m_vScale;
    return true;
}

bool CXFileManager::SetDiffuse(int id, D3DCOLOR color) {
    CXFileData* data = m_XFileArray.Get(id);
    if (!data) return false;
    CMeshData* mesh = data->m_pMeshData;
    // Materials belong to the shared mesh data, so every identifier sharing it changes colour.
    for (DWORD i = 0; i < mesh->m_dwNumMaterials; ++i) mesh->m_pMaterials[i].Diffuse = ColorValue(color);
    return true;
}

bool CXFileManager::SetAmbient(int id, D3DCOLOR color) {
    CXFileData* data = m_XFileArray.Get(id);
    if (!data) return false;
    CMeshData* mesh = data->m_pMeshData;
    for (DWORD i = 0; i < mesh->m_dwNumMaterials; ++i) mesh->m_pMaterials[i].Ambient = ColorValue(color);
    return true;
}

bool CXFileManager::SetTexture(int id, const char* fileName) {
    CXFileData* data = m_XFileArray.Get(id);
    if (!data) return false;
    CMeshData* mesh = data->m_pMeshData;
    // Every subset gets its own load of the same file, each released later by the mesh data's
    // destructor.
    for (DWORD i = 0; i < mesh->m_dwNumMaterials; ++i) {
        if (mesh->m_ppTextures[i]) {
            mesh->m_ppTextures[i]->Release();
            mesh->m_ppTextures[i] = nullptr;
        }
        // A failure leaves that subset untextured, since its old texture was already released.
        HRESULT hr = D3DXCreateTextureFromFileA(g_D3D.GetDevice(), fileName, &mesh->m_ppTextures[i]);
        if (FAILED(hr)) {
            ErrorLog("CXFileManager::SetTexture() : D3DXCreateTextureFromFile()\n\t\t%s\n\t\t%s", fileName,
                     DXGetErrorString9(hr));
            mesh->m_ppTextures[i] = nullptr;
        }
    }
    return true;
}

bool CXFileManager::Intersect(int id, D3DXVECTOR3 rayPos, D3DXVECTOR3 rayDir, bool* hit, DWORD* faceIndex,
                              float* u, float* v, float* dist) {
    CXFileData* data = m_XFileArray.Get(id);
    if (!data || !data->m_pMeshData->m_pMesh) return false;
    D3DXMATRIX world, inverse;
    MakeWorld(data, 1.0f, &world);
    // The ray is brought into the mesh's local space by the inverse world matrix, so the mesh
    // itself is tested untransformed.
    D3DXMatrixInverse(&inverse, nullptr, &world);
    D3DXVECTOR3 localPos, localDir;
    D3DXVec3TransformCoord(&localPos, &rayPos, &inverse);
    // TransformNormal leaves out the translation, which a direction must not receive.
    D3DXVec3TransformNormal(&localDir, &rayDir, &inverse);
    BOOL found = FALSE;
    HRESULT hr = D3DXIntersect(data->m_pMeshData->m_pMesh, &localPos, &localDir, &found, faceIndex, u, v, dist,
                               nullptr, nullptr);
    if (FAILED(hr)) return false;
    *hit = found != FALSE;
    return true;
}

const char* CXFileManager::GetFileName(int id) {
    CXFileData* data = m_XFileArray.Get(id);
    // The pointer stays valid only while the record lives and its file name is unchanged.
    return data ? data->m_strFileName.c_str() : nullptr;
}
