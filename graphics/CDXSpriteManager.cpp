/*
 * Keeps one D3DX sprite object and a resource array of sprite records, each with a transform,
 * colour, blend mode, source rectangle and its own texture identifier from the texture manager.
 * Init must run after the device exists. Create and Duplicate add records, and the setters only
 * change a record. Draw builds the matrix from the record, sets the blend factors on the device
 * and draws between Begin and End. CD3D's lost and reset notices are passed on to the sprite
 * object.
 */
#include "CDXSpriteManager.h"

#include <dxerr9.h>

#include "CD3D.h"
#include "ErrorLog.h"

extern CD3D g_D3D;

CDXSpriteManager::CDXSpriteManager() : m_pSprite(nullptr) {}

CDXSpriteManager::~CDXSpriteManager() {
    if (m_pSprite) {
        m_pSprite->Release();
        m_pSprite = nullptr;
    }
}

// Needs the device from CD3D::Create. On failure the pointer stays null, so Begin, End, Draw and
// GetSprite fail from then on.
bool CDXSpriteManager::Init() {
    HRESULT hr = D3DXCreateSprite(g_D3D.GetDevice(), &m_pSprite);
    if (FAILED(hr)) {
        m_pSprite = nullptr;
        ErrorLog("CDXSpriteManager::Init() : D3DXCreateSprite()\n\t\t%s", DXGetErrorString9(hr));
        MsgBox("エラー", "DXスプライトの初期化に失敗しました");
        return false;
    }
    return true;
}

bool CDXSpriteManager::OnLostDevice() {
    // When Init never made the object there is nothing to tell.
    if (!m_pSprite) return true;
    HRESULT hr = m_pSprite->OnLostDevice();
    if (FAILED(hr)) {
        ErrorLog("CDXSpriteManager::OnLostDevice() : OnLostDevice()\n\t\t%s", DXGetErrorString9(hr));
        MsgBox("エラー", "DXスプライト・デバイスの消失に失敗しました");
        return false;
    }
    return true;
}

bool CDXSpriteManager::OnResetDevice() {
    if (!m_pSprite) return true;
    HRESULT hr = m_pSprite->OnResetDevice();
    if (FAILED(hr)) {
        ErrorLog("CDXSpriteManager::OnResetDevice() : OnResetDevice()\n\t\t%s", DXGetErrorString9(hr));
        MsgBox("エラー", "DXスプライト・デバイスの復元に失敗しました");
        return false;
    }
    return true;
}

bool CDXSpriteManager::GetSprite(ID3DXSprite** ppSprite) {
    if (!m_pSprite) return false;
    *ppSprite = m_pSprite;
    return true;
}

// Without a sprite object (Init not run or failed) there is no batch to open.
bool CDXSpriteManager::Begin() {
    if (!m_pSprite) return false;
    // The alpha-blend flag sets translucent factors when the batch opens; Draw then overrides them
    // for each sprite.
    return SUCCEEDED(m_pSprite->Begin(D3DXSPRITE_ALPHABLEND | D3DXSPRITE_SORT_DEPTH_FRONTTOBACK));
}

bool CDXSpriteManager::End() {
    if (!m_pSprite) return false;
    return SUCCEEDED(m_pSprite->End());
}

bool CDXSpriteManager::Create(CResourceID* id, const char* fileName, D3DCOLOR colorKey) {
    CTextureManager& textures = g_D3D.m_TextureManager;
    // The record is added before the texture loads, so a failed load must release it again, which
    // leaves the identifier invalid.
    CDXSpriteData* data = m_SpriteArray.Add(id);
    if (!textures.Create(&data->m_TextureID, fileName, colorKey)) {
        m_SpriteArray.Release(id);
        ErrorLog("CDXSpriteManager::Create() : Create()\n\t\t%s", fileName);
        return false;
    }
    SIZE size = {0, 0};
    // The source rectangle covers the whole picture: a 64 by 32 image gives {0, 0, 64, 32}.
    textures.GetImageSize(data->m_TextureID.Get(), &size);
    data->m_SrcRect = RECT{0, 0, size.cx, size.cy};
    return true;
}

bool CDXSpriteManager::Create(CResourceID* id, int textureId) {
    CTextureManager& textures = g_D3D.m_TextureManager;
    // Checked before adding, so an invalid texture identifier leaves no record behind.
    if (!textures.IsValid(textureId)) return false;
    CDXSpriteData* data = m_SpriteArray.Add(id);
    // The sprite gets its own identifier on the same texture, which the record's destructor gives
    // back.
    if (!textures.Duplicate(&data->m_TextureID, textureId)) {
        m_SpriteArray.Release(id);
        ErrorLog("CDXSpriteManager::Create() : Duplicate()");
        return false;
    }
    SIZE size = {0, 0};
    textures.GetImageSize(data->m_TextureID.Get(), &size);
    data->m_SrcRect = RECT{0, 0, size.cx, size.cy};
    return true;
}

bool CDXSpriteManager::Duplicate(CResourceID* id, int sourceId) {
    if (id->Is(sourceId)) return true;
    CDXSpriteData* source = m_SpriteArray.Get(sourceId);
    if (!source) return false;
    CDXSpriteData* data = m_SpriteArray.Add(id);
    CResourceID texture;
    // Made in a holder of its own first; if that fails, the new record is released and the source
    // is untouched.
    if (!g_D3D.m_TextureManager.Duplicate(&texture, source->m_TextureID.Get())) {
        m_SpriteArray.Release(id);
        return false;
    }
    // The copied holder names the source's texture: drop it without releasing.
    *data = *source;
    data->m_TextureID = texture;
    return true;
}

bool CDXSpriteManager::Release(CResourceID* id) { return m_SpriteArray.Release(id); }

CDXSpriteData* CDXSpriteManager::Get(int id) { return m_SpriteArray.Get(id); }

bool CDXSpriteManager::Draw(int id, float x, float y, float z) {
    CDXSpriteData* data = m_SpriteArray.Get(id);
    if (!data || !m_pSprite) return false;
    IDirect3DDevice9* device = g_D3D.GetDevice();
    // The factors go straight to the device, so a mode other than 0 or 1 draws with whatever the
    // previous sprite or Begin left set.
    if (data->m_nBlendMode == 0) {
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    } else if (data->m_nBlendMode == 1) {
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    }

    D3DXMATRIX matrix;
    D3DXVECTOR2 translation(x, y);
    // Scales about m_vCenter with no scaling rotation, rotates about m_vRotationCenter, then moves
    // to (x, y).
    D3DXMatrixTransformation2D(&matrix, &data->m_vCenter, 0.0f, &data->m_vScale, &data->m_vRotationCenter,
                               data->m_fRotation, &translation);
    m_pSprite->SetTransform(&matrix);

    D3DXVECTOR3 center(data->m_vCenter.x, data->m_vCenter.y, 0.0f);
    // Placement in x and y comes from the translation; this position carries only the depth that
    // the front-to-back sort uses.
    D3DXVECTOR3 position(0.0f, 0.0f, z);
    HRESULT hr = m_pSprite->Draw(g_D3D.m_TextureManager.GetTexture(data->m_TextureID.Get()), &data->m_SrcRect,
                                 &center, &position, data->m_Color);
    if (FAILED(hr)) {
        ErrorLog("CDXSpriteManager::Draw() : Draw()\n\t\t%s", DXGetErrorString9(hr));
        return false;
    }
    // Flushing draws this sprite now, while its blend factors are set, before the next Draw
    // changes them.
    m_pSprite->Flush();
    return true;
}

bool CDXSpriteManager::SetRotation(int id, float degrees, float centerX, float centerY) {
    CDXSpriteData* data = m_SpriteArray.Get(id);
    if (!data) return false;
    // Example: 90 degrees gives about 1.5707963 radians.
    data->m_fRotation = degrees * 0.017453292f;
    data->m_vRotationCenter = D3DXVECTOR2(centerX, centerY);
    return true;
}

bool CDXSpriteManager::SetScale(int id, float scaleX, float scaleY, float centerX, float centerY) {
    CDXSpriteData* data = m_SpriteArray.Get(id);
    if (!data) return false;
    data->m_vScale = D3DXVECTOR2(scaleX, scaleY);
    data->m_vCenter = D3DXVECTOR2(centerX, centerY);
    return true;
}

bool CDXSpriteManager::SetColor(int id, int blendMode, D3DCOLOR color) {
    CDXSpriteData* data = m_SpriteArray.Get(id);
    if (!data) return false;
    data->m_nBlendMode = blendMode;
    data->m_Color = color;
    return true;
}

bool CDXSpriteManager::SetSrcRect(int id, int left, int top, int right, int bottom) {
    CDXSpriteData* data = m_SpriteArray.Get(id);
    if (!data) return false;
    // Edges, not width and height: left 32 and right 64 select a strip 32 pixels wide.
    data->m_SrcRect = RECT{left, top, right, bottom};
    return true;
}
