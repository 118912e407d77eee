/*
 * Loads textures from picture files into records of a resource array and hands them out by
 * identifier. Create reads the file through D3DX into the managed pool and records both the
 * picture's size and the top level's surface size; Duplicate makes another record holding an added
 * reference to the same texture, and each record releases its own reference when destroyed.
 */
#include "CTextureManager.h"

#include <cstring>

#include <dxerr9.h>

#include "CD3D.h"
#include "ErrorLog.h"

extern CD3D g_D3D;

CTextureData::CTextureData() : m_pTexture(nullptr), m_nSurfaceWidth(0), m_nSurfaceHeight(0) {
    // Zeroed so a record that never loads reports a 0x0 picture.
    std::memset(&m_ImageInfo, 0, sizeof(m_ImageInfo));
}

CTextureData::~CTextureData() {
    if (m_pTexture) {
        m_pTexture->Release();
        m_pTexture = nullptr;
    }
}

bool CTextureManager::Create(CResourceID* id, const char* fileName, D3DCOLOR colorKey) {
    CTextureData* data = m_TextureArray.Add(id);
    // Width and height 0 take the size from the file, and D3DX_FILTER_NONE keeps the picture
    // unscaled when the surface is larger.
    HRESULT hr = D3DXCreateTextureFromFileExA(g_D3D.GetDevice(), fileName, 0, 0, 0, 0, D3DFMT_UNKNOWN,
                                              D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_DEFAULT, colorKey,
                                              &data->m_ImageInfo, nullptr, &data->m_pTexture);
    if (FAILED(hr)) {
        ErrorLog("CTextureManager::Create() D3DXCreateTextureFromFileEx()\n\t\t%s\n\t\t%s", fileName,
                 DXGetErrorString9(hr));
        MsgBox("エラー", "%s の読み込みに失敗しました", fileName);
        // The record is released on failure so the identifier names no texture.
        m_TextureArray.Release(id);
        return false;
    }

    D3DSURFACE_DESC desc;
    std::memset(&desc, 0, sizeof(desc));
    // The surface may be larger than the picture, which is why sprite texture coordinates divide
    // by these values.
    data->m_pTexture->GetLevelDesc(0, &desc);
    data->m_nSurfaceWidth = desc.Width;
    data->m_nSurfaceHeight = desc.Height;
    return true;
}

bool CTextureManager::Duplicate(CResourceID* id, int sourceId) {
    if (id->Is(sourceId)) return true;
    CTextureData* source = m_TextureArray.Get(sourceId);
    if (!source) return false;

    CTextureData* data = m_TextureArray.Add(id);
    data->m_pTexture = source->m_pTexture;
    // The shared texture gets a reference of its own, released by this record's destructor.
    if (data->m_pTexture) data->m_pTexture->AddRef();
    data->m_ImageInfo = source->m_ImageInfo;
    data->m_nSurfaceWidth = source->m_nSurfaceWidth;
    data->m_nSurfaceHeight = source->m_nSurfaceHeight;
    return true;
}

bool CTextureManager::Release(CResourceID* id) { return m_TextureArray.Release(id); }

bool CTextureManager::IsValid(int id) const { return m_TextureArray.IsValid(id); }

IDirect3DTexture9* CTextureManager::GetTexture(int id) const {
    CTextureData* data = m_TextureArray.Get(id);
    return data ? data->m_pTexture : nullptr;
}

bool CTextureManager::GetImageSize(int id, SIZE* size) const {
    CTextureData* data = m_TextureArray.Get(id);
    if (!data) return false;
    size->cx = static_cast<LONG>(data->m_ImageInfo.Width);
    size->cy = static_cast<LONG>(data->m_ImageInfo.Height);
    return true;
}

bool CTextureManager::GetSurfaceSize(int id, SIZE* size) const {
    CTextureData* data = m_TextureArray.Get(id);
    if (!data) return false;
    size->cx = static_cast<LONG>(data->m_nSurfaceWidth);
    size->cy = static_cast<LONG>(data->m_nSurfaceHeight);
    return true;
}

void CTextureManager::SetFilter(D3DTEXTUREFILTERTYPE filter) {
    IDirect3DDevice9* device = g_D3D.GetDevice();
    device->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
}
