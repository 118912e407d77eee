// The D3DX sprite object: quads collected between Begin and End, drawn as
// pre-transformed vertices so that a sprite drawn 1:1 covers the same pixels
// (and samples the same texels) as a quad built by hand with the 0.5 shift.
#include <algorithm>
#include <functional>
#include <iterator>
#include <new>
#include <vector>

#include <failpoint.h>

#include "d3dx9core.h"
#include "sprite_object.h"

namespace d3dx_sprite {
namespace {

// Position with reciprocal w, one colour, one texture coordinate pair.
struct Vertex {
    // Screen-space position with rhw, then colour, then one coordinate pair, in the order
    // kVertexFormat declares, so DrawPrimitiveUP can read the corners directly.
    float x, y, z, rhw;
    D3DCOLOR diffuse;
    float u, v;
};
constexpr DWORD kVertexFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// One Draw call's sprite, kept in the batch until Flush.
struct Quad {
    IDirect3DTexture9* texture;  // one reference while batched
    Vertex corners[4];           // top-left, top-right, bottom-right, bottom-left
    // The first corner's transformed z, the key for the depth sorts.
    float depth;
};

// Device states the sprite sets in Begin and gives back in End.
constexpr D3DRENDERSTATETYPE kRenderStates[] = {
    D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND, D3DRS_DESTBLEND, D3DRS_BLENDOP,
    D3DRS_ALPHATESTENABLE, D3DRS_CULLMODE,
};
// Stage-0 states saved and restored as a table; stage 1 has only its colour and alpha operations
// saved, in separate fields.
constexpr D3DTEXTURESTAGESTATETYPE kStageStates[] = {
    D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_COLORARG2, D3DTSS_ALPHAOP,
    D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2, D3DTSS_TEXCOORDINDEX, D3DTSS_TEXTURETRANSFORMFLAGS,
};
constexpr D3DSAMPLERSTATETYPE kSamplerStates[] = {
    D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV, D3DSAMP_MAGFILTER, D3DSAMP_MINFILTER,
};

// Each array holds one value per entry of the matching table, at the same index.
struct SavedStates {
    DWORD render[std::size(kRenderStates)];
    DWORD stage0[std::size(kStageStates)];
    DWORD stage1ColorOp, stage1AlphaOp;
    DWORD sampler[std::size(kSamplerStates)];
    DWORD fvf;
    IDirect3DBaseTexture9* texture;  // one reference while saved
};

class Sprite final : public ComObject<ID3DXSprite> {
public:
    // The sprite holds a device reference for its whole life and releases it in the destructor.
    explicit Sprite(IDirect3DDevice9* device) : m_pDevice(device) {
        m_pDevice->AddRef();
        m_Transform = Identity();
    }


    HRESULT GetDevice(IDirect3DDevice9** device) override {
        if (!device) return D3DERR_INVALIDCALL;
        // The caller gets its own reference and must release it.
        m_pDevice->AddRef();
        *device = m_pDevice;
        return D3D_OK;
    }
    HRESULT GetTransform(D3DXMATRIX* transform) override {
        if (!transform) return D3DERR_INVALIDCALL;
        *transform = m_Transform;
        return D3D_OK;
    }
    HRESULT SetTransform(const D3DXMATRIX* transform) override {
        if (!transform) return D3DERR_INVALIDCALL;
        m_Transform = *transform;
        return D3D_OK;
    }

    HRESULT Begin(DWORD flags) override;
    HRESULT Draw(IDirect3DTexture9* texture, const RECT* srcRect, const D3DXVECTOR3* center,
                 const D3DXVECTOR3* position, D3DCOLOR color) override;
    HRESULT Flush() override;
    HRESULT End() override;

    HRESULT OnLostDevice() override {
        // A failing fail point returns before anything is dropped.
        if (HRESULT hr = FailPointCheck("OnLostDevice.Sprite"); FAILED(hr)) return hr;
        // A batch open across a reset cannot be drawn; the reset restores the states.
        DropBatch();
        ForgetSavedStates();
        m_bBegun = false;
        return D3D_OK;
    }
    HRESULT OnResetDevice() override { return FailPointCheck("OnResetDevice.Sprite"); }

private:
    // Releases the texture references held by unflushed quads and by saved states before the
    // device.
    ~Sprite() override {
        DropBatch();
        ForgetSavedStates();
        m_pDevice->Release();
    }

    static D3DXMATRIX Identity() {
        D3DXMATRIX m;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) m.m[r][c] = r == c ? 1.0f : 0.0f;
        return m;
    }

    void SaveStates();
    void SetStates();
    void RestoreStates();
    void ForgetSavedStates();
    void SortBatch();
    void DropBatch();

    IDirect3DDevice9* m_pDevice;
    D3DXMATRIX m_Transform;
    // True from a successful Begin until End or OnLostDevice; Draw and Flush fail while it is
    // false.
    bool m_bBegun = false;
    DWORD m_dwFlags = 0;
    // True only while m_Saved holds values from SaveStates, including a texture reference.
    bool m_bSaved = false;
    SavedStates m_Saved{};
    std::vector<Quad> m_Batch;
};

HRESULT Sprite::Begin(DWORD flags) {
    // Begin cannot be nested. States are saved before they are set so End can restore them; with
    // D3DXSPRITE_DONOTSAVESTATE End restores nothing.
    if (m_bBegun) return D3DERR_INVALIDCALL;
    // Sprites placed in the 3D scene are not offered by this stand-in.
    if (flags & (D3DXSPRITE_OBJECTSPACE | D3DXSPRITE_BILLBOARD)) return E_NOTIMPL;
    m_dwFlags = flags;
    if (!(flags & D3DXSPRITE_DONOTSAVESTATE)) SaveStates();
    if (!(flags & D3DXSPRITE_DONOTMODIFY_RENDERSTATE)) SetStates();
    m_bBegun = true;
    return D3D_OK;
}

HRESULT Sprite::Draw(IDirect3DTexture9* texture, const RECT* srcRect, const D3DXVECTOR3* center,
                     const D3DXVECTOR3* position, D3DCOLOR color) {
    if (HRESULT hr = FailPointCheck("Draw.Sprite"); FAILED(hr)) return hr;
    if (!m_bBegun || !texture) return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc;
    // Only level 0's size is used, and a zero size is rejected before it can become a divisor
    // below.
    if (FAILED(texture->GetLevelDesc(0, &desc)) || desc.Width == 0 || desc.Height == 0) return D3DERR_INVALIDCALL;
    RECT rect = srcRect ? *srcRect : RECT{0, 0, LONG(desc.Width), LONG(desc.Height)};

    // Texture coordinates as a hand-built quad computes them: left edge, then width.
    float w = float(rect.right - rect.left), h = float(rect.bottom - rect.top);
    float uL = float(rect.left) / float(desc.Width), vT = float(rect.top) / float(desc.Height);
    // A rect starting at x 16, 32 wide, in a 64-wide texture gives uL 0.25 and uR 0.75.
    float uR = uL + w / float(desc.Width), vB = vT + h / float(desc.Height);

    D3DXVECTOR3 c = center ? *center : D3DXVECTOR3(0, 0, 0);
    D3DXVECTOR3 p = position ? *position : D3DXVECTOR3(0, 0, 0);
    // Corner offsets in pixels of the source rect, before the centre is subtracted and the
    // position added.
    const float local[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    const float uv[4][2] = {{uL, vT}, {uR, vT}, {uR, vB}, {uL, vB}};
    const D3DXMATRIX& m = m_Transform;

    Quad quad;
    quad.texture = texture;
    for (int i = 0; i < 4; ++i) {
        // With centre (16,16,0) and position (100,50,0), the top-left corner lands at (84,34)
        // before the transform.
        float x = local[i][0] - c.x + p.x, y = local[i][1] - c.y + p.y, z = p.z - c.z;
        Vertex& v = quad.corners[i];
        // Pixel centres lie on integer coordinates: the quad's edges go half a pixel up and left.
        v.x = x * m._11 + y * m._21 + z * m._31 + m._41 - 0.5f;
        v.y = x * m._12 + y * m._22 + z * m._32 + m._42 - 0.5f;
        v.z = x * m._13 + y * m._23 + z * m._33 + m._43;
        // An rhw of 1 keeps the corners in screen space with no perspective divide.
        v.rhw = 1.0f;
        v.diffuse = color;
        v.u = uv[i][0];
        v.v = uv[i][1];
    }
    quad.depth = quad.corners[0].z;
    // The batch holds its own reference until Flush or DropBatch, so the caller may release the
    // texture right after Draw.
    texture->AddRef();
    m_Batch.push_back(quad);
    return D3D_OK;
}

// Stable sorts keep the order of drawing among equal keys.
void Sprite::SortBatch() {
    // With both depth flags set, front-to-back wins because it is tested first; the texture order
    // only breaks depth ties and groups quads by texture address, so Flush rebinds less often.
    bool frontToBack = m_dwFlags & D3DXSPRITE_SORT_DEPTH_FRONTTOBACK;
    bool backToFront = m_dwFlags & D3DXSPRITE_SORT_DEPTH_BACKTOFRONT;
    bool byTexture = m_dwFlags & D3DXSPRITE_SORT_TEXTURE;
    if (!frontToBack && !backToFront && !byTexture) return;
    std::less<const void*> textureOrder;
    std::stable_sort(m_Batch.begin(), m_Batch.end(), [&](const Quad& a, const Quad& b) {
        if (frontToBack && a.depth != b.depth) return a.depth < b.depth;
        if (backToFront && a.depth != b.depth) return a.depth > b.depth;
        return byTexture && textureOrder(a.texture, b.texture);
    });
}

HRESULT Sprite::Flush() {
    // Sorts, draws, unbinds stage 0 and empties the batch even when draws fail, returning the
    // first failing result. The vertex format is set on every flush.
    if (!m_bBegun) return D3DERR_INVALIDCALL;
    SortBatch();
    HRESULT result = D3D_OK;
    m_pDevice->SetFVF(kVertexFormat);
    // Tracks the bound texture so consecutive quads sharing one skip SetTexture.
    IDirect3DTexture9* bound = nullptr;
    for (const Quad& quad : m_Batch) {
        if (quad.texture != bound) m_pDevice->SetTexture(0, bound = quad.texture);
        // Each quad is a fan of two triangles, as a hand-built sprite quad is.
        HRESULT hr = m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad.corners, sizeof(Vertex));
        if (FAILED(hr) && SUCCEEDED(result)) result = hr;
    }
    // Stage 0 is left empty; End puts back the saved texture when states were saved.
    m_pDevice->SetTexture(0, nullptr);
    DropBatch();
    return result;
}

// Restores states and clears m_bBegun even when Flush fails, and returns Flush's result.
HRESULT Sprite::End() {
    if (!m_bBegun) return D3DERR_INVALIDCALL;
    HRESULT result = Flush();
    RestoreStates();
    m_bBegun = false;
    return result;
}

// D3D9's GetTexture adds a reference to the texture it returns, which ForgetSavedStates releases.
// The pointer is nulled first so it stays null if GetTexture fails.
void Sprite::SaveStates() {
    for (size_t i = 0; i < std::size(kRenderStates); ++i) m_pDevice->GetRenderState(kRenderStates[i], &m_Saved.render[i]);
    for (size_t i = 0; i < std::size(kStageStates); ++i) m_pDevice->GetTextureStageState(0, kStageStates[i], &m_Saved.stage0[i]);
    m_pDevice->GetTextureStageState(1, D3DTSS_COLOROP, &m_Saved.stage1ColorOp);
    m_pDevice->GetTextureStageState(1, D3DTSS_ALPHAOP, &m_Saved.stage1AlphaOp);
    for (size_t i = 0; i < std::size(kSamplerStates); ++i) m_pDevice->GetSamplerState(0, kSamplerStates[i], &m_Saved.sampler[i]);
    m_pDevice->GetFVF(&m_Saved.fvf);
    m_Saved.texture = nullptr;
    m_pDevice->GetTexture(0, &m_Saved.texture);
    m_bSaved = true;
}

// Textured, coloured quads: colour and alpha are texture × vertex colour.
void Sprite::SetStates() {
    // Without D3DXSPRITE_ALPHABLEND blending is switched off and the blend factors are left as
    // they were.
    bool blend = m_dwFlags & D3DXSPRITE_ALPHABLEND;
    m_pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, blend ? TRUE : FALSE);
    if (blend) {
        m_pDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        m_pDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        m_pDevice->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    }
    m_pDevice->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    m_pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    m_pDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_pDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    m_pDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    m_pDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    m_pDevice->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    m_pDevice->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    m_pDevice->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    m_pDevice->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    m_pDevice->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    m_pDevice->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    m_pDevice->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    m_pDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    m_pDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
}

void Sprite::RestoreStates() {
    // Does nothing when no states were saved. Writes each saved value back, then drops the saved
    // texture reference after SetTexture has rebound the texture.
    if (!m_bSaved) return;
    for (size_t i = 0; i < std::size(kRenderStates); ++i) m_pDevice->SetRenderState(kRenderStates[i], m_Saved.render[i]);
    for (size_t i = 0; i < std::size(kStageStates); ++i) m_pDevice->SetTextureStageState(0, kStageStates[i], m_Saved.stage0[i]);
    m_pDevice->SetTextureStageState(1, D3DTSS_COLOROP, m_Saved.stage1ColorOp);
    m_pDevice->SetTextureStageState(1, D3DTSS_ALPHAOP, m_Saved.stage1AlphaOp);
    for (size_t i = 0; i < std::size(kSamplerStates); ++i) m_pDevice->SetSamplerState(0, kSamplerStates[i], m_Saved.sampler[i]);
    m_pDevice->SetFVF(m_Saved.fvf);
    m_pDevice->SetTexture(0, m_Saved.texture);
    ForgetSavedStates();
}

void Sprite::ForgetSavedStates() {
    // A second call finds m_bSaved false and releases nothing.
    if (m_bSaved && m_Saved.texture) m_Saved.texture->Release();
    m_Saved.texture = nullptr;
    m_bSaved = false;
}

void Sprite::DropBatch() {
    // Releases the reference each quad took in Draw.
    for (Quad& quad : m_Batch) quad.texture->Release();
    m_Batch.clear();
}

}  // namespace

ID3DXSprite* CreateSpriteObject(IDirect3DDevice9* device) {
    // Returns null when allocation fails; the device gains a reference only when construction
    // runs.
    return new (std::nothrow) Sprite(device);
}

}  // namespace d3dx_sprite

HRESULT D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** sprite) {
    // Arguments are checked before the fail point, so null arguments give D3DERR_INVALIDCALL even
    // when the fail point is set.
    if (!device || !sprite) return D3DERR_INVALIDCALL;
    if (HRESULT hr = FailPointCheck("D3DXCreateSprite"); FAILED(hr)) return hr;
    *sprite = d3dx_sprite::CreateSpriteObject(device);
    return *sprite ? D3D_OK : E_OUTOFMEMORY;
}
