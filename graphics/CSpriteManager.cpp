/*
 * Keeps sprites as records in a resource array and draws each as one pre-transformed textured quad
 * on the global device. Each sprite holds a texture identifier of its own, loaded from a file or
 * sharing another identifier's texture, and releases it when the record dies. The setters only
 * change the record; Draw reads all of it at once, computing texture coordinates against the
 * surface size, transforming four corners on the CPU and setting blend states before drawing.
 */
#include "CSpriteManager.h"

#include "CD3D.h"
#include "ErrorLog.h"

extern CD3D g_D3D;

namespace {

// Degrees to radians, as the sprite angle is converted at each draw.
const float DEG_TO_RAD = 0.017453292f;

// Pre-transformed vertex with two colours and one texture coordinate pair.
struct SpriteVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse;
    D3DCOLOR specular;
    float tu, tv;
};
const DWORD SPRITE_FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;
static_assert(SPRITE_FVF == 0x1C4 && sizeof(SpriteVertex) == 32, "sprite vertex layout");

}  // namespace

CSpriteData::CSpriteData()
    : m_nSrcLeft(0),
      m_nSrcTop(0),
      m_nSrcWidth(0),
      m_nSrcHeight(0),
      m_Color{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
      m_fAngle(0.0f),
      m_vRotCenter(0.0f, 0.0f),
      m_vScale(1.0f, 1.0f),
      m_vCenter(0.0f, 0.0f),
      m_nBlendMode(0),
      m_bFlipH(false),
      m_bFlipV(false) {}

// Only this sprite's identifier is released; a texture shared through the texture manager's
// Duplicate keeps the reference each other identifier added.
CSpriteData::~CSpriteData() { g_D3D.m_TextureManager.Release(&m_Texture); }

// The source rectangle becomes the whole picture of the sprite's texture.
static void ShowWholePicture(CSpriteData* data) {
    SIZE size;
    // Uses the picture's size from the file rather than the possibly larger surface, so only the
    // picture's own pixels are shown by default.
    g_D3D.m_TextureManager.GetImageSize(data->m_Texture.Get(), &size);
    data->m_nSrcLeft = 0;
    data->m_nSrcTop = 0;
    data->m_nSrcWidth = size.cx;
    data->m_nSrcHeight = size.cy;
}

bool CSpriteManager::Create(CResourceID* id, const char* fileName, D3DCOLOR colorKey) {
    CSpriteData* data = m_SpriteArray.Add(id);
    if (!g_D3D.m_TextureManager.Create(&data->m_Texture, fileName, colorKey)) {
        // On load failure the new record is released at once, so id is left without a sprite.
        m_SpriteArray.Release(id);
        ErrorLog("CSpriteManager::Create() : Create()\n\t\t%s", fileName);
        return false;
    }
    ShowWholePicture(data);
    return true;
}

bool CSpriteManager::Create(CResourceID* id, int textureId) {
    // The sprite gets a new texture identifier sharing textureId's texture, so releasing the
    // sprite leaves textureId valid.
    CSpriteData* data = m_SpriteArray.Add(id);
    if (!g_D3D.m_TextureManager.Duplicate(&data->m_Texture, textureId)) {
        ErrorLog("CSpriteManager::Create() : Duplicate()");
        m_SpriteArray.Release(id);
        return false;
    }
    ShowWholePicture(data);
    return true;
}

bool CSpriteManager::Duplicate(CResourceID* id, int sourceId) {
    // Duplicating onto the identifier that already names the source does nothing.
    if (id->Is(sourceId)) return true;
    CSpriteData* source = m_SpriteArray.Get(sourceId);
    if (!source) return false;

    CSpriteData* data = m_SpriteArray.Add(id);
    CResourceID texture;
    // The texture is shared under a new identifier instead of being read from the file again.
    g_D3D.m_TextureManager.Duplicate(&texture, source->m_Texture.Get());

    data->m_nSrcLeft = source->m_nSrcLeft;
    data->m_nSrcTop = source->m_nSrcTop;
    data->m_nSrcWidth = source->m_nSrcWidth;
    data->m_nSrcHeight = source->m_nSrcHeight;
    for (int i = 0; i < 4; ++i) data->m_Color[i] = source->m_Color[i];
    data->m_fAngle = source->m_fAngle;
    data->m_vRotCenter = source->m_vRotCenter;
    data->m_vScale = source->m_vScale;
    data->m_vCenter = source->m_vCenter;
    data->m_nBlendMode = source->m_nBlendMode;
    data->m_bFlipH = source->m_bFlipH;
    data->m_bFlipV = source->m_bFlipV;
    data->m_Texture = texture;
    return true;
}

bool CSpriteManager::Release(CResourceID* id) { return m_SpriteArray.Release(id); }

CSpriteData* CSpriteManager::Get(int id) { return m_SpriteArray.Get(id); }

bool CSpriteManager::Draw(int id, float x, float y, float z) {
    CSpriteData* data = m_SpriteArray.Get(id);
    if (!data) return false;

    // Texture coordinates: picture pixels over the texture's surface size.
    SIZE surface = {1, 1};
    // surface starts at 1x1 so a failed lookup still leaves nonzero divisors.
    g_D3D.m_TextureManager.GetSurfaceSize(data->m_Texture.Get(), &surface);
    float uL = static_cast<float>(data->m_nSrcLeft) / static_cast<float>(surface.cx);
    float vT = static_cast<float>(data->m_nSrcTop) / static_cast<float>(surface.cy);
    // Example: left 32 and width 64 on a 256-wide surface give uL 0.125 and uR 0.375.
    float uR = uL + static_cast<float>(data->m_nSrcWidth) / static_cast<float>(surface.cx);
    float vB = vT + static_cast<float>(data->m_nSrcHeight) / static_cast<float>(surface.cy);

    // Local corners, the centre at the origin.
    float w = static_cast<float>(data->m_nSrcWidth), h = static_cast<float>(data->m_nSrcHeight);
    float cx = data->m_vCenter.x, cy = data->m_vCenter.y;
    // Corners run clockwise from top-left, matching the order of m_Color, so each corner takes its
    // own colour.
    D3DXVECTOR2 corners[4] = {
        D3DXVECTOR2(-cx, -cy), D3DXVECTOR2(w - cx, -cy), D3DXVECTOR2(w - cx, h - cy), D3DXVECTOR2(-cx, h - cy)};

    // Scale about the centre, rotate about the rotation centre, move to (x, y).
    D3DXMATRIX matrix;
    D3DXVECTOR2 translation(x, y);
    // The angle is negated before conversion to radians; both centres are taken in the same space
    // as the corners.
    D3DXMatrixTransformation2D(&matrix, &data->m_vCenter, 0.0f, &data->m_vScale, &data->m_vRotCenter,
                               -(data->m_fAngle * DEG_TO_RAD), &translation);

    // Flipping swaps the texture coordinates of opposite edges, not the corner positions, so the
    // quad keeps its place and corner colours.
    float left = data->m_bFlipH ? uR : uL, right = data->m_bFlipH ? uL : uR;
    float top = data->m_bFlipV ? vB : vT, bottom = data->m_bFlipV ? vT : vB;
    const float tu[4] = {left, right, right, left};
    const float tv[4] = {top, top, bottom, bottom};

    SpriteVertex vertices[4];
    for (int i = 0; i < 4; ++i) {
        D3DXVECTOR2 p;
        // Each corner is transformed on the CPU; the vertex gets rhw 1 and no specular colour.
        D3DXVec2TransformCoord(&p, &corners[i], &matrix);
        // Half a pixel back so texel centres meet pixel centres.
        vertices[i] = {p.x - 0.5f, p.y - 0.5f, z, 1.0f, data->m_Color[i], 0, tu[i], tv[i]};
    }

    IDirect3DDevice9* device = g_D3D.GetDevice();
    // Alpha blending is switched on only for this draw and switched off again after it.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // Stage 0 alpha is modulated and the colour arguments are texture and diffuse; the colour
    // operation is left as the device has it.
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    // Mode 0 blends by source alpha over the background; mode 1 adds the source weighted by its
    // alpha; any other value keeps the blend factors last set.
    if (data->m_nBlendMode == 0) {
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    } else if (data->m_nBlendMode == 1) {
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    }
    device->SetTexture(0, g_D3D.m_TextureManager.GetTexture(data->m_Texture.Get()));
    device->SetFVF(SPRITE_FVF);
    // Two triangles fanned from corner 0 cover the quad, read straight from the local vertex
    // array.
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, vertices, sizeof(SpriteVertex));
    // The texture is unbound so stage 0 no longer holds it after the draw.
    device->SetTexture(0, nullptr);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    return true;
}

bool CSpriteManager::SetSrcRect(int id, int left, int top, int width, int height) {
    CSpriteData* data = m_SpriteArray.Get(id);
    if (!data) return false;
    data->m_nSrcLeft = left;
    data->m_nSrcTop = top;
    data->m_nSrcWidth = width;
    data->m_nSrcHeight = height;
    return true;
}

bool CSpriteManager::GetSrcRect(int id, RECT* rect) {
    CSpriteData* data = m_SpriteArray.Get(id);
    if (!data) return false;
    rect->left = data->m_nSrcLeft;
    rect->top = data->m_nSrcTop;
    // right and bottom receive width and height, not edges; callers must read them that way.
    rect->right = data->m_nSrcWidth;
    rect->bottom = data->m_nSrcHeight;
    return true;
}

bool CSpriteManager::SetRotation(int id, float degrees, float centerX, float centerY) {
    CSpriteData* data = m_SpriteArray.Get(id);
    if (!data) return false;
    data->m_fAngle = degrees;
    data->m_vRotCenter = D3DXVECTOR2(centerX, centerY);
    return true;
}

bool CSpriteManager::SetScale(int id, float scaleX, float scaleY, float centerX, float centerY) {
    CSpriteData* data = m_SpriteArray.Get(id);
    if (!data) return false;
    data->m_vScale = D3DXVECTOR2(scaleX, scaleY);
    data->m_vCenter = D3DXVECTOR2(centerX, centerY);
    return true;
}

bool CSpriteManager::SetColor(int id, int blendMode, D3DCOLOR color) {
    return SetColor(id, blendMode, color, color, color, color);
}

bool CSpriteManager::SetColor(int id, int blendMode, D3DCOLOR topLeft, D3DCOLOR topRight, D3DCOLOR bottomRight,
                              D3DCOLOR bottomLeft) {
    CSpriteData* data = m_SpriteArray.Get(id);
    if (!data) return false;
    // Among the shown setters, the blend mode changes only here.
    data->m_nBlendMode = blendMode;
    data->m_Color[0] = topLeft;
    data->m_Color[1] = topRight;
    data->m_Color[2] = bottomRight;
    data->m_Color[3] = bottomLeft;
    return true;
}

bool CSpriteManager::SetFlip(int id, bool horizontal, bool vertical) {
    CSpriteData* data = m_SpriteArray.Get(id);
    if (!data) return false;
    data->m_bFlipH = horizontal;
    data->m_bFlipV = vertical;
    return true;
}
