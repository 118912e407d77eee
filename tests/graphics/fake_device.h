// A device that only makes textures in memory, for testing the texture loader
// apart from the rasterizer. It records what CreateTexture was asked for.
#pragma once

#include <d3d9.h>

#include "../common/d3d9_fake_bases.h"

#include <algorithm>
#include <vector>

namespace fake {

// Keeps every mip level as a plain vector of 32-bit texels, with a reference count that starts at
// 1 for the creator and deletes the object when it reaches 0.
class Texture : public fake_bases::Texture {
public:
    // Each level halves the previous size but never goes below 1, so 5×3 with 3 levels gives 5×3,
    // 2×1 and 1×1. The count is used as given, so 0 levels makes a texture with no levels.
    Texture(UINT width, UINT height, UINT levels, DWORD usage, D3DPOOL pool) {
        for (UINT i = 0; i < levels; ++i) {
            Level level;
            level.width = std::max(1u, width >> i);
            level.height = std::max(1u, height >> i);
            // Filled with a pattern so that unwritten texels show up.
            level.texels.assign(static_cast<size_t>(level.width) * level.height, 0xDEADBEEF);
            m_Levels.push_back(level);
        }
        // Usage and pool are only stored so that GetLevelDesc can report them back.
        m_Usage = usage;
        m_Pool = pool;
    }

    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++m_nRef; }
    // Once the count reaches 0 the object is deleted, so the caller must not use the pointer after
    // that Release.
    ULONG Release() override {
        ULONG n = --m_nRef;
        if (n == 0) delete this;
        return n;
    }
    DWORD GetLevelCount() override { return static_cast<DWORD>(m_Levels.size()); }
    // Always reports A8R8G8B8, whatever format CreateTexture was asked for. A level past the end
    // gives D3DERR_INVALIDCALL.
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override {
        if (level >= m_Levels.size()) return D3DERR_INVALIDCALL;
        *desc = {};
        desc->Format = D3DFMT_A8R8G8B8;
        desc->Type = D3DRTYPE_SURFACE;
        desc->Usage = m_Usage;
        desc->Pool = m_Pool;
        desc->Width = m_Levels[level].width;
        desc->Height = m_Levels[level].height;
        return D3D_OK;
    }
    // The rectangle and flags are ignored and the whole level is handed out. A second lock before
    // an unlock fails, which lets tests catch double locks. The pitch has no padding: width 5
    // gives 20 bytes.
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* rect, const RECT*, DWORD) override {
        if (level >= m_Levels.size() || m_Levels[level].locked) return D3DERR_INVALIDCALL;
        m_Levels[level].locked = true;
        rect->pBits = m_Levels[level].texels.data();
        rect->Pitch = static_cast<INT>(m_Levels[level].width * 4);
        return D3D_OK;
    }
    // Only a locked level can be unlocked; anything else is refused, like an out-of-range level.
    HRESULT UnlockRect(UINT level) override {
        if (level >= m_Levels.size() || !m_Levels[level].locked) return D3DERR_INVALIDCALL;
        m_Levels[level].locked = false;
        return D3D_OK;
    }

    // Reads row-major with no bounds check. AnyLocked lets a test confirm the loader unlocked
    // every level it locked.
    DWORD At(UINT level, UINT x, UINT y) const { return m_Levels[level].texels[y * m_Levels[level].width + x]; }
    bool AnyLocked() const {
        return std::any_of(m_Levels.begin(), m_Levels.end(), [](const Level& l) { return l.locked; });
    }
    ULONG RefCount() const { return m_nRef; }

private:
    struct Level {
        UINT width = 0, height = 0;
        bool locked = false;
        std::vector<DWORD> texels;
    };
    std::vector<Level> m_Levels;
    DWORD m_Usage = 0;
    D3DPOOL m_Pool = D3DPOOL_DEFAULT;
    ULONG m_nRef = 1;
};

// Only CreateTexture does work; every other method answers E_NOTIMPL. AddRef and Release always
// return 1 and never delete, so the test owns the device's lifetime.
class Device : public fake_bases::Device {
public:
    struct Request {
        UINT width, height, levels;
        DWORD usage;
        D3DFORMAT format;
        D3DPOOL pool;
    };
    // Every CreateTexture call is appended in order, including calls that then fail.
    std::vector<Request> requests;
    // Set this to a failure code to make CreateTexture fail after recording the request; *texture
    // is then left untouched.
    HRESULT createResult = D3D_OK;

    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture, HANDLE*) override {
        requests.push_back({width, height, levels, usage, format, pool});
        if (FAILED(createResult)) return createResult;
        *texture = new Texture(width, height, levels, usage, pool);
        return D3D_OK;
    }

    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT TestCooperativeLevel() override { return E_NOTIMPL; }
    HRESULT Reset(D3DPRESENT_PARAMETERS*) override { return E_NOTIMPL; }
    HRESULT Present(const RECT*, const RECT*, HWND, const RGNDATA*) override { return E_NOTIMPL; }
    HRESULT BeginScene() override { return E_NOTIMPL; }
    HRESULT EndScene() override { return E_NOTIMPL; }
    HRESULT Clear(DWORD, const D3DRECT*, DWORD, D3DCOLOR, float, DWORD) override { return E_NOTIMPL; }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*) override { return E_NOTIMPL; }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE, D3DMATRIX*) override { return E_NOTIMPL; }
    HRESULT SetViewport(const D3DVIEWPORT9*) override { return E_NOTIMPL; }
    HRESULT GetViewport(D3DVIEWPORT9*) override { return E_NOTIMPL; }
    HRESULT SetMaterial(const D3DMATERIAL9*) override { return E_NOTIMPL; }
    HRESULT GetMaterial(D3DMATERIAL9*) override { return E_NOTIMPL; }
    HRESULT SetLight(DWORD, const D3DLIGHT9*) override { return E_NOTIMPL; }
    HRESULT GetLight(DWORD, D3DLIGHT9*) override { return E_NOTIMPL; }
    HRESULT LightEnable(DWORD, BOOL) override { return E_NOTIMPL; }
    HRESULT GetLightEnable(DWORD, BOOL*) override { return E_NOTIMPL; }
    HRESULT SetRenderState(D3DRENDERSTATETYPE, DWORD) override { return E_NOTIMPL; }
    HRESULT GetRenderState(D3DRENDERSTATETYPE, DWORD*) override { return E_NOTIMPL; }
    HRESULT GetTexture(DWORD, IDirect3DBaseTexture9**) override { return E_NOTIMPL; }
    HRESULT SetTexture(DWORD, IDirect3DBaseTexture9*) override { return E_NOTIMPL; }
    HRESULT GetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD*) override { return E_NOTIMPL; }
    HRESULT SetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD) override { return E_NOTIMPL; }
    HRESULT GetSamplerState(DWORD, D3DSAMPLERSTATETYPE, DWORD*) override { return E_NOTIMPL; }
    HRESULT SetSamplerState(DWORD, D3DSAMPLERSTATETYPE, DWORD) override { return E_NOTIMPL; }
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE, UINT, const void*, UINT) override { return E_NOTIMPL; }
    HRESULT SetFVF(DWORD) override { return E_NOTIMPL; }
    HRESULT GetFVF(DWORD*) override { return E_NOTIMPL; }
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
};

}  // namespace fake
