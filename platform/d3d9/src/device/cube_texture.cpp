// IDirect3DCubeTexture9 over six 2D textures.
#include "cube_texture.h"

#include <new>

namespace d3d9impl {

// Each face is made square, with edgeLength as both width and height. When a face fails, *result
// keeps that face's error and the cube is released; its destructor skips the faces still null.
CubeTexture* CubeTexture::Create(UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                 HRESULT* result) {
    CubeTexture* cube = new (std::nothrow) CubeTexture();
    if (!cube) {
        *result = E_OUTOFMEMORY;
        return nullptr;
    }
    // The loop takes each slot by reference so that the created face is written into m_Faces.
    for (Texture*& face : cube->m_Faces) {
        face = Texture::Create(edgeLength, edgeLength, levels, usage, format, pool, result);
        if (!face) {
            cube->Release();
            return nullptr;
        }
    }
    *result = D3D_OK;
    return cube;
}

CubeTexture::~CubeTexture() {
    // A face still read by a queued draw lives on until that draw is drawn.
    for (Texture* face : m_Faces)
        if (face) face->Release();
}

// Face 0 answers for the whole cube, since all six faces were made with the same arguments.
HRESULT CubeTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) { return m_Faces[0]->GetLevelDesc(level, desc); }

HRESULT CubeTexture::GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    // The cast to DWORD turns a negative face into a large value, so this one check keeps the
    // index within 0 to 5 of m_Faces.
    if ((DWORD)face > D3DCUBEMAP_FACE_NEGATIVE_Z) return D3DERR_INVALIDCALL;
    return m_Faces[face]->GetSurfaceLevel(level, surface);
}

HRESULT CubeTexture::LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect,
                              DWORD flags) {
    if ((DWORD)face > D3DCUBEMAP_FACE_NEGATIVE_Z) return D3DERR_INVALIDCALL;
    return m_Faces[face]->LockRect(level, lockedRect, rect, flags);
}

HRESULT CubeTexture::UnlockRect(D3DCUBEMAP_FACES face, UINT level) {
    if ((DWORD)face > D3DCUBEMAP_FACE_NEGATIVE_Z) return D3DERR_INVALIDCALL;
    return m_Faces[face]->UnlockRect(level);
}

// Every face gets the queue, so that locking any one of them draws what is queued first.
void CubeTexture::SetDrawQueue(const std::weak_ptr<DrawQueue>& queue) {
    for (Texture* face : m_Faces) face->SetDrawQueue(queue);
}

// Every face reports the same device.
void CubeTexture::SetDevice(IDirect3DDevice9* device) {
    for (Texture* face : m_Faces) face->SetDevice(device);
}

void CubeTexture::CountIn(const std::shared_ptr<std::atomic<long>>& counter) {
    // The cube counts once among the device's default-pool resources.
    m_Faces[0]->CountIn(counter);
}

}  // namespace d3d9impl
