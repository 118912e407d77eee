// Textures loaded from picture files, handed out by identifier. Every Create
// reads the file again; sharing happens only through Duplicate.
#pragma once

#include <d3d9.h>
#include <d3dx9tex.h>

#include "CResourceArray.h"
#include "CResourceID.h"

// One texture identifier: a counted reference to a texture, what the file
// held, and the size of the texture's top level.
class CTextureData {
public:
    CTextureData();
    virtual ~CTextureData();
    CTextureData(const CTextureData&) = delete;
    CTextureData& operator=(const CTextureData&) = delete;

    IDirect3DTexture9* m_pTexture;
    D3DXIMAGE_INFO m_ImageInfo;
    UINT m_nSurfaceWidth;
    UINT m_nSurfaceHeight;
};

class CTextureManager {
public:
    // Loads the picture (colorKey: exact ARGB value made transparent, 0 = none)
    // into a new identifier; logs and shows a box on failure (id ends at -1).
    bool Create(CResourceID* id, const char* fileName, D3DCOLOR colorKey);
    // A new identifier sharing the texture of sourceId.
    bool Duplicate(CResourceID* id, int sourceId);
    bool Release(CResourceID* id);
    bool IsValid(int id) const;

    // The texture (no reference added), or null.
    IDirect3DTexture9* GetTexture(int id) const;
    // The picture's size in its file.
    bool GetImageSize(int id, SIZE* size) const;
    // The size of the texture's top level (may be larger than the picture).
    bool GetSurfaceSize(int id, SIZE* size) const;
    // Minification and magnification filter of sampler 0.
    void SetFilter(D3DTEXTUREFILTERTYPE filter);

private:
    CResourceArray<CTextureData> m_TextureArray;
};
