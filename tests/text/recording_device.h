// A device that draws nothing but records states and draw calls, and a texture
// that only has a size: enough to see what a sprite object sends to the device.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include <d3d9.h>

#include "../common/d3d9_fake_bases.h"

// Stands in for a texture whose only real data is its size: it reports a single A8R8G8B8 level of
// the given size and refuses every lock. Its reference count is only counted and never frees the
// object, so the count stays readable after a test ends. That lets a test see whether the sprite
// object took and gave back references.
class FakeTexture final : public fake_bases::Texture {
public:
    FakeTexture(UINT width, UINT height) : m_Width(width), m_Height(height) {}
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++m_Refs; }
    ULONG Release() override { return --m_Refs; }  // lives on the test's stack
    DWORD GetLevelCount() override { return 1; }
    // The level argument is ignored. Every field the code does not set is left zero by the memset.
    HRESULT GetLevelDesc(UINT, D3DSURFACE_DESC* desc) override {
        std::memset(desc, 0, sizeof(*desc));
        desc->Width = m_Width;
        desc->Height = m_Height;
        desc->Format = D3DFMT_A8R8G8B8;
        return D3D_OK;
    }
    // Locking always fails, so any code that tries to read or fill this texture gets
    // D3DERR_INVALIDCALL instead of memory.
    HRESULT LockRect(UINT, D3DLOCKED_RECT*, const RECT*, DWORD) override { return D3DERR_INVALIDCALL; }
    HRESULT UnlockRect(UINT) override { return D3DERR_INVALIDCALL; }
    ULONG Refs() const { return m_Refs; }

private:
    UINT m_Width, m_Height;
    // Starts at 1 for the creator's own reference. A test that reads 1 after a batch knows every
    // AddRef was matched by a Release.
    ULONG m_Refs = 1;
};

// A texture with texels in memory (one level), for objects that fill textures.
class MemoryTexture final : public fake_bases::Texture {
public:
    // Every texel starts with the same fill value, so texels that nothing wrote keep it and stand
    // apart from written ones.
    MemoryTexture(UINT width, UINT height) : m_Width(width), m_Height(height), m_Texels(size_t(width) * height, 0xDEADBEEF) {}
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++m_Refs; }
    // Frees itself at zero, unlike FakeTexture, because CreateTexture allocates it with new and
    // hands that first reference to the caller.
    ULONG Release() override {
        ULONG refs = --m_Refs;
        if (refs == 0) delete this;
        return refs;
    }
    DWORD GetLevelCount() override { return 1; }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override {
        if (level != 0) return D3DERR_INVALIDCALL;
        std::memset(desc, 0, sizeof(*desc));
        desc->Width = m_Width;
        desc->Height = m_Height;
        desc->Format = D3DFMT_A8R8G8B8;
        desc->Pool = D3DPOOL_MANAGED;
        return D3D_OK;
    }
    // Allows one lock at a time, on level 0 only, and ignores the flags. The pitch is always the
    // full row (width × 4 bytes), and pBits points at the rectangle's top-left texel. For width 16
    // and a rect starting at (2, 3), pBits is texel 3 × 16 + 2 = 50 and the pitch is 64.
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD) override {
        if (level != 0 || m_bLocked) return D3DERR_INVALIDCALL;
        RECT r = rect ? *rect : RECT{0, 0, LONG(m_Width), LONG(m_Height)};
        // Right and bottom are exclusive, so a rectangle equal to the whole level passes.
        if (r.left < 0 || r.top < 0 || r.right > LONG(m_Width) || r.bottom > LONG(m_Height)) return D3DERR_INVALIDCALL;
        locked->Pitch = INT(m_Width * 4);
        locked->pBits = &m_Texels[size_t(r.top) * m_Width + r.left];
        m_bLocked = true;
        return D3D_OK;
    }
    HRESULT UnlockRect(UINT) override {
        if (!m_bLocked) return D3DERR_INVALIDCALL;
        m_bLocked = false;
        return D3D_OK;
    }
    // Reads without a lock; x and y must lie inside the texture.
    uint32_t Texel(int x, int y) const { return m_Texels[size_t(y) * m_Width + x]; }
    ULONG Refs() const { return m_Refs; }

private:
    UINT m_Width, m_Height;
    std::vector<uint32_t> m_Texels;
    ULONG m_Refs = 1;
    bool m_bLocked = false;
};

// Matches a vertex of FVF XYZRHW|DIFFUSE|TEX1: four floats, a colour and two floats, 28 bytes.
// DrawPrimitiveUP copies exactly this many bytes from each vertex, so the stride it is given must
// be at least 28.
struct RecordedVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse;
    float u, v;
};

// One DrawPrimitiveUP call. The texture is the raw pointer bound at the time of the draw, held
// with no reference of its own.
struct RecordedDraw {
    D3DPRIMITIVETYPE type;
    UINT primitives;
    DWORD fvf;
    IDirect3DBaseTexture9* texture;
    std::vector<RecordedVertex> vertices;
    std::map<DWORD, DWORD> renderStates;  // at the time of the draw
};

// Keeps every render, stage and sampler state in a map, and turns each DrawPrimitiveUP into a
// RecordedDraw. Calls that draw from vertex or index buffers return E_NOTIMPL, so only
// user-pointer drawing can be seen. Its reference count, like FakeTexture's, is only counted.
class RecordingDevice final : public fake_bases::Device {
public:
    // Seeds the states that the sprite object changes. A test can then check that End restores
    // these values and not merely zero.
    RecordingDevice() {
        // A few of the device's documented defaults.
        m_Render[D3DRS_ALPHABLENDENABLE] = FALSE;
        m_Render[D3DRS_SRCBLEND] = D3DBLEND_ONE;
        m_Render[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
        m_Render[D3DRS_CULLMODE] = D3DCULL_CCW;
        m_Sampler[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
        m_Sampler[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
    }

    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++m_Refs; }
    ULONG Release() override { return --m_Refs; }
    ULONG Refs() const { return m_Refs; }

    HRESULT TestCooperativeLevel() override { return D3D_OK; }
    HRESULT Reset(D3DPRESENT_PARAMETERS*) override { return D3D_OK; }
    HRESULT Present(const RECT*, const RECT*, HWND, const RGNDATA*) override { return D3D_OK; }
    // Only one-level A8R8G8B8 textures are made; anything else gets D3DERR_NOTAVAILABLE. The new
    // MemoryTexture's single reference belongs to the caller.
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD, D3DFORMAT format, D3DPOOL,
                          IDirect3DTexture9** texture, HANDLE*) override {
        if (levels != 1 || format != D3DFMT_A8R8G8B8 || !texture) return D3DERR_NOTAVAILABLE;
        *texture = new MemoryTexture(width, height);
        ++m_nTexturesCreated;
        return D3D_OK;
    }
    HRESULT BeginScene() override { return D3D_OK; }
    HRESULT EndScene() override { return D3D_OK; }
    HRESULT Clear(DWORD, const D3DRECT*, DWORD, D3DCOLOR, float, DWORD) override { return D3D_OK; }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*) override { return D3D_OK; }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE, D3DMATRIX*) override { return D3D_OK; }
    HRESULT SetViewport(const D3DVIEWPORT9*) override { return D3D_OK; }
    HRESULT GetViewport(D3DVIEWPORT9*) override { return D3D_OK; }
    HRESULT SetMaterial(const D3DMATERIAL9*) override { return D3D_OK; }
    HRESULT GetMaterial(D3DMATERIAL9*) override { return D3D_OK; }
    HRESULT SetLight(DWORD, const D3DLIGHT9*) override { return D3D_OK; }
    HRESULT GetLight(DWORD, D3DLIGHT9*) override { return D3D_OK; }
    HRESULT LightEnable(DWORD, BOOL) override { return D3D_OK; }
    HRESULT GetLightEnable(DWORD, BOOL*) override { return D3D_OK; }

    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
        m_Render[state] = value;
        return D3D_OK;
    }
    // operator[] inserts 0 for a state never set, so reading an unknown state yields 0.
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override {
        *value = m_Render[state];
        return D3D_OK;
    }
    // Adds a reference as the real device does. A caller that saves the texture this way must
    // Release it again.
    HRESULT GetTexture(DWORD, IDirect3DBaseTexture9** texture) override {
        *texture = m_pTexture;
        if (m_pTexture) m_pTexture->AddRef();
        return D3D_OK;
    }
    // Stores the pointer without AddRef, so binding a texture does not change its count.
    HRESULT SetTexture(DWORD, IDirect3DBaseTexture9* texture) override {
        m_pTexture = texture;
        return D3D_OK;
    }
    // Keyed by (stage, type). The sampler maps below ignore the sampler index, so all samplers
    // share one set of values.
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override {
        *value = m_Stage[{stage, type}];
        return D3D_OK;
    }
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override {
        m_Stage[{stage, type}] = value;
        return D3D_OK;
    }
    HRESULT GetSamplerState(DWORD, D3DSAMPLERSTATETYPE type, DWORD* value) override {
        *value = m_Sampler[type];
        return D3D_OK;
    }
    HRESULT SetSamplerState(DWORD, D3DSAMPLERSTATETYPE type, DWORD value) override {
        m_Sampler[type] = value;
        return D3D_OK;
    }
    // Derives the vertex count from the primitive count: three per triangle for a list, count + 2
    // otherwise. A two-triangle fan gives 4 vertices. The FVF, the bound texture and a copy of the
    // render states are taken at the time of the call, so later changes do not alter earlier
    // records.
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* data, UINT stride) override {
        RecordedDraw draw{type, count, m_FVF, m_pTexture, {}, m_Render};
        UINT vertices = type == D3DPT_TRIANGLELIST ? 3 * count : count + 2;
        for (UINT i = 0; i < vertices; ++i) {
            RecordedVertex v;
            // Reads vertex i at byte i × stride of data, so data must hold that many vertices at
            // that stride.
            std::memcpy(&v, static_cast<const char*>(data) + i * stride, sizeof(v));
            draw.vertices.push_back(v);
        }
        m_Stride = stride;
        m_Draws.push_back(std::move(draw));
        return D3D_OK;
    }
    HRESULT SetFVF(DWORD fvf) override {
        m_FVF = fvf;
        return D3D_OK;
    }
    HRESULT GetFVF(DWORD* fvf) override {
        *fvf = m_FVF;
        return D3D_OK;
    }
    // From here on every call fails with E_NOTIMPL, so code that needs caps or buffers fails
    // openly instead of drawing unrecorded.
    HRESULT GetDeviceCaps(D3DCAPS9*) override { return E_NOTIMPL; }
    HRESULT CreateVertexBuffer(UINT, DWORD, DWORD, D3DPOOL, IDirect3DVertexBuffer9**, HANDLE*) override { return E_NOTIMPL; }
    HRESULT CreateIndexBuffer(UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DIndexBuffer9**, HANDLE*) override { return E_NOTIMPL; }
    HRESULT SetStreamSource(UINT, IDirect3DVertexBuffer9*, UINT, UINT) override { return E_NOTIMPL; }
    HRESULT GetStreamSource(UINT, IDirect3DVertexBuffer9**, UINT*, UINT*) override { return E_NOTIMPL; }
    HRESULT SetIndices(IDirect3DIndexBuffer9*) override { return E_NOTIMPL; }
    HRESULT GetIndices(IDirect3DIndexBuffer9**) override { return E_NOTIMPL; }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE, UINT, UINT) override { return E_NOTIMPL; }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE, INT, UINT, UINT, UINT, UINT) override { return E_NOTIMPL; }
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE, UINT, UINT, UINT, const void*, D3DFORMAT, const void*, UINT) override {
        return E_NOTIMPL;
    }

    // Public so tests can seed and read states directly, without calls that would themselves be
    // recorded.
    std::map<DWORD, DWORD> m_Render;
    std::map<std::pair<DWORD, DWORD>, DWORD> m_Stage;
    std::map<DWORD, DWORD> m_Sampler;
    IDirect3DBaseTexture9* m_pTexture = nullptr;
    DWORD m_FVF = 0;
    UINT m_Stride = 0;
    std::vector<RecordedDraw> m_Draws;
    // Counts CreateTexture calls that succeeded.
    int m_nTexturesCreated = 0;

private:
    ULONG m_Refs = 1;
};
