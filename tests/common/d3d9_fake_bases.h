// Bases of the tests' stand-in devices and textures: the calls those stand-ins have no
// use for (surfaces, render targets, scissor rectangle, clip planes, vertex declarations, cube
// textures) refuse as a device without them would, so that each stand-in writes only what its test needs.
#pragma once

#include <d3d9.h>

namespace fake_bases {

// Overrides only the listed calls, so the rest of IDirect3DDevice9, IUnknown included, is left for
// a test's own device class that derives from this one.
class Device : public IDirect3DDevice9 {
public:
    // Surface and render-target getters and setters answer D3DERR_INVALIDCALL and leave any output
    // pointer unset, so callers that check the result see a refusal.
    HRESULT GetBackBuffer(UINT, UINT, D3DBACKBUFFER_TYPE, IDirect3DSurface9**) override { return D3DERR_INVALIDCALL; }
    // Creation calls answer D3DERR_NOTAVAILABLE rather than D3DERR_INVALIDCALL, and likewise hand
    // back no object.
    HRESULT CreateRenderTarget(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, DWORD, BOOL, IDirect3DSurface9**,
                               HANDLE*) override {
        return D3DERR_NOTAVAILABLE;
    }
    HRESULT CreateDepthStencilSurface(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, DWORD, BOOL, IDirect3DSurface9**,
                                      HANDLE*) override {
        return D3DERR_NOTAVAILABLE;
    }
    HRESULT CreateOffscreenPlainSurface(UINT, UINT, D3DFORMAT, D3DPOOL, IDirect3DSurface9**, HANDLE*) override {
        return D3DERR_NOTAVAILABLE;
    }
    HRESULT SetRenderTarget(DWORD, IDirect3DSurface9*) override { return D3DERR_INVALIDCALL; }
    HRESULT GetRenderTarget(DWORD, IDirect3DSurface9**) override { return D3DERR_INVALIDCALL; }
    HRESULT SetDepthStencilSurface(IDirect3DSurface9*) override { return D3DERR_INVALIDCALL; }
    // This getter alone answers D3DERR_NOTFOUND, the result for a device with no depth-stencil
    // surface set.
    HRESULT GetDepthStencilSurface(IDirect3DSurface9**) override { return D3DERR_NOTFOUND; }
    HRESULT GetRenderTargetData(IDirect3DSurface9*, IDirect3DSurface9*) override { return D3DERR_INVALIDCALL; }
    HRESULT GetFrontBufferData(UINT, IDirect3DSurface9*) override { return D3DERR_INVALIDCALL; }
    HRESULT StretchRect(IDirect3DSurface9*, const RECT*, IDirect3DSurface9*, const RECT*,
                        D3DTEXTUREFILTERTYPE) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT ColorFill(IDirect3DSurface9*, const RECT*, D3DCOLOR) override { return D3DERR_INVALIDCALL; }
    HRESULT UpdateSurface(IDirect3DSurface9*, const RECT*, IDirect3DSurface9*, const POINT*) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT UpdateTexture(IDirect3DBaseTexture9*, IDirect3DBaseTexture9*) override { return D3DERR_INVALIDCALL; }
    // The scissor rectangle and clip planes are refused in both directions, so nothing can be set
    // and then read back.
    HRESULT SetScissorRect(const RECT*) override { return D3DERR_INVALIDCALL; }
    HRESULT GetScissorRect(RECT*) override { return D3DERR_INVALIDCALL; }
    HRESULT SetClipPlane(DWORD, const float*) override { return D3DERR_INVALIDCALL; }
    HRESULT GetClipPlane(DWORD, float*) override { return D3DERR_INVALIDCALL; }
    // No vertex declaration can be created, so setting, reading and processing with one are
    // refused as well.
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9*, IDirect3DVertexDeclaration9**) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9*) override { return D3DERR_INVALIDCALL; }
    HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9**) override { return D3DERR_INVALIDCALL; }
    HRESULT ProcessVertices(UINT, UINT, UINT, IDirect3DVertexBuffer9*, IDirect3DVertexDeclaration9*, DWORD) override {
        return D3DERR_INVALIDCALL;
    }
    // Cube textures are refused with D3DERR_NOTAVAILABLE like the other creation calls.
    HRESULT CreateCubeTexture(UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DCubeTexture9**, HANDLE*) override {
        return D3DERR_NOTAVAILABLE;
    }
};

// Supplies only surface access and the type; a test's texture class writes the remaining methods.
class Texture : public IDirect3DTexture9 {
public:
    // Every level index is refused, as this texture exposes no surfaces.
    HRESULT GetSurfaceLevel(UINT, IDirect3DSurface9**) override { return D3DERR_INVALIDCALL; }
    // Reports D3DRTYPE_TEXTURE so code that checks a resource's type treats derived textures as
    // ordinary 2D textures.
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
};

}  // namespace fake_bases
