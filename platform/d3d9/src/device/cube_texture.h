// IDirect3DCubeTexture9: six square faces, each kept as a 2D texture of its own (so that
// locking, level surfaces and sampling work face by face as for any texture).
#pragma once

#include <d3d9.h>

#include <memory>

#include "texture.h"

namespace d3d9impl {

class CubeTexture final : public ComObject<IDirect3DCubeTexture9, IDirect3DBaseTexture9> {
public:
    // Creates the texture; null (with *result set) when the arguments are refused.
    static CubeTexture* Create(UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                               HRESULT* result);

    DWORD GetLevelCount() override { return m_Faces[0]->GetLevelCount(); }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_CUBETEXTURE; }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** surface) override;
    HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect,
                     DWORD flags) override;
    HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) override;

    // Face f (D3DCUBEMAP_FACES order) as a texture; held by the cube while it lives.
    Texture* Face(int f) const { return m_Faces[f]; }
    void SetDrawQueue(const std::weak_ptr<DrawQueue>& queue);
    void SetDevice(IDirect3DDevice9* device);
    void CountIn(const std::shared_ptr<std::atomic<long>>& counter);

private:
    CubeTexture() = default;
    ~CubeTexture() override;

    Texture* m_Faces[6] = {};
};

}  // namespace d3d9impl
