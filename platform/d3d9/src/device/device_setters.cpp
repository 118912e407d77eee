// IDirect3DDevice9: setting and reading states, transforms, the viewport, the material,
// lights, textures and the streams a draw reads.
#include "device.h"

#include <failpoint.h>

#include <algorithm>

namespace d3d9impl {
namespace {

// Accepts the view and projection matrices, the eight texture matrices and the 256 world matrices
// (256 to 511). m_Transforms is indexed directly by the state, so it must have an entry for every
// value accepted here, up to 511.
bool ValidTransform(DWORD state) {
    return state == D3DTS_VIEW || state == D3DTS_PROJECTION || (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) ||
           (state >= 256 && state < 512);
}

}  // namespace

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    if (!matrix || !ValidTransform(state)) return D3DERR_INVALIDCALL;
    m_Transforms[state] = *matrix;
    return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    if (!matrix || !ValidTransform(state)) return D3DERR_INVALIDCALL;
    *matrix = m_Transforms[state];
    return D3D_OK;
}

// The null check runs before the fail point. The right and bottom edges are summed in 64 bits so a
// huge X or Y cannot wrap around and pass the bounds check. For example, X = 0xFFFFFFF0 with Width
// = 0x20 gives 0x100000010, not 0x10. MinZ and MaxZ are stored without any check.
HRESULT Device::SetViewport(const D3DVIEWPORT9* viewport) {
    if (!viewport) return D3DERR_INVALIDCALL;
    if (HRESULT hr = FailPointCheck("SetViewport"); hr != S_OK) return hr;
    // The viewport must lie inside the render target.
    uint64_t right = (uint64_t)viewport->X + viewport->Width, bottom = (uint64_t)viewport->Y + viewport->Height;
    if (viewport->Width == 0 || viewport->Height == 0 || right > m_RenderTarget->Width() ||
        bottom > m_RenderTarget->Height())
        return D3DERR_INVALIDCALL;
    m_Viewport = *viewport;
    return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT9* viewport) {
    if (!viewport) return D3DERR_INVALIDCALL;
    *viewport = m_Viewport;
    return D3D_OK;
}

HRESULT Device::SetMaterial(const D3DMATERIAL9* material) {
    if (!material) return D3DERR_INVALIDCALL;
    m_Material = *material;
    return D3D_OK;
}

HRESULT Device::GetMaterial(D3DMATERIAL9* material) {
    if (!material) return D3DERR_INVALIDCALL;
    *material = m_Material;
    return D3D_OK;
}

// Accepts point, spot and directional lights, that is every type from D3DLIGHT_POINT to
// D3DLIGHT_DIRECTIONAL. m_Lights is keyed by index, so no upper bound applies. Setting a light
// leaves its enabled flag as it was.
HRESULT Device::SetLight(DWORD index, const D3DLIGHT9* light) {
    if (!light || light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL) return D3DERR_INVALIDCALL;
    LightSlot& slot = m_Lights[index];  // any index: a new slot starts disabled
    slot.light = *light;
    slot.set = true;
    return D3D_OK;
}

// Fails for any index that neither SetLight nor LightEnable has reached.
HRESULT Device::GetLight(DWORD index, D3DLIGHT9* light) {
    auto it = m_Lights.find(index);
    if (!light || it == m_Lights.end() || !it->second.set) return D3DERR_INVALIDCALL;
    *light = it->second.light;
    return D3D_OK;
}

// Even a call that disables a light never set installs the default light. After that, GetLight and
// GetLightEnable succeed for that index.
HRESULT Device::LightEnable(DWORD index, BOOL enable) {
    LightSlot& slot = m_Lights[index];
    if (!slot.set) {
        // Enabling a light never set gives it Direct3D's default: white, directional, along +z.
        slot.light = D3DLIGHT9{};
        slot.light.Type = D3DLIGHT_DIRECTIONAL;
        slot.light.Diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 0.0f};
        slot.light.Direction = D3DVECTOR{0.0f, 0.0f, 1.0f};
        slot.set = true;
    }
    slot.enabled = enable != FALSE;
    return D3D_OK;
}

HRESULT Device::GetLightEnable(DWORD index, BOOL* enable) {
    auto it = m_Lights.find(index);
    if (!enable || it == m_Lights.end() || !it->second.set) return D3DERR_INVALIDCALL;
    *enable = it->second.enabled ? TRUE : FALSE;
    return D3D_OK;
}

// IsRenderState is the only guard before indexing m_States.render. It must reject every value at
// or above kRenderStateCount (256).
HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    if (!IsRenderState(state)) return D3DERR_INVALIDCALL;
    m_States.render[state] = value;
    return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    if (!value || !IsRenderState(state)) return D3DERR_INVALIDCALL;
    *value = m_States.render[state];
    return D3D_OK;
}

// The returned reference is the caller's to release. When a cube is bound it is returned.
// SetTexture leaves at most one of m_Textures and m_Cubes set for a stage.
HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) {
    if (!texture || stage >= kStageCount) return D3DERR_INVALIDCALL;
    *texture = m_Textures[stage];
    if (m_Cubes[stage]) *texture = m_Cubes[stage];
    if (*texture) (*texture)->AddRef();
    return D3D_OK;
}

// A pointer that is neither a Texture nor a CubeTexture is refused, and the stage's binding stays
// as it was. The new texture is AddRef'd before the old one is released, so binding the same
// texture again never drops its last reference in between. Passing null unbinds both kinds.
HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
    if (stage >= kStageCount) return D3DERR_INVALIDCALL;
    Texture* t = nullptr;
    CubeTexture* cube = nullptr;
    if (texture) {
        t = dynamic_cast<Texture*>(texture);
        cube = t ? nullptr : dynamic_cast<CubeTexture*>(texture);
        if (!t && !cube) return D3DERR_INVALIDCALL;
        texture->AddRef();  // the device holds what is bound
    }
    if (m_Textures[stage]) m_Textures[stage]->Release();
    if (m_Cubes[stage]) m_Cubes[stage]->Release();
    m_Textures[stage] = t;
    m_Cubes[stage] = cube;
    return D3D_OK;
}

// Stage states are read from a table of kStageCount by kStageStateCount entries. The type is
// checked by IsStageState before it is used as an index.
HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
    if (!value || stage >= kStageCount || !IsStageState(type)) return D3DERR_INVALIDCALL;
    *value = m_States.stage[stage][type];
    return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    if (stage >= kStageCount || !IsStageState(type)) return D3DERR_INVALIDCALL;
    m_States.stage[stage][type] = value;
    return D3D_OK;
}

HRESULT Device::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
    if (!value || sampler >= kSamplerCount || !IsSamplerState(type)) return D3DERR_INVALIDCALL;
    *value = m_States.sampler[sampler][type];
    return D3D_OK;
}

// Any DWORD value is stored as given; only the sampler index and the state type are checked.
HRESULT Device::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    if (sampler >= kSamplerCount || !IsSamplerState(type)) return D3DERR_INVALIDCALL;
    m_States.sampler[sampler][type] = value;
    return D3D_OK;
}

// The FVF itself is not checked. Releasing the declaration makes later draws use the FVF layout
// instead.
HRESULT Device::SetFVF(DWORD fvf) {
    m_Fvf = fvf;
    if (m_Declaration) m_Declaration->Release();  // the FVF's own layout is current now
    m_Declaration = nullptr;
    return D3D_OK;
}

HRESULT Device::GetFVF(DWORD* fvf) {
    if (!fvf) return D3DERR_INVALIDCALL;
    *fvf = m_Fvf;
    return D3D_OK;
}

// Stream 0 is kept in its own fields, and other streams go in m_MoreStreams at their own index. As
// with textures, the new buffer is AddRef'd before the old one is released. Offset and stride are
// stored unchecked, and a null buffer unbinds the stream.
HRESULT Device::SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer9* streamData, UINT offsetInBytes,
                                UINT stride) {
    if (streamNumber >= kMaxStreams) return D3DERR_INVALIDCALL;
    VertexBuffer* buffer = nullptr;
    if (streamData) {
        buffer = dynamic_cast<VertexBuffer*>(streamData);
        if (!buffer) return D3DERR_INVALIDCALL;
        buffer->AddRef();  // the device holds what is bound
    }
    if (streamNumber != 0) {
        StreamSlot& slot = m_MoreStreams[streamNumber];
        if (slot.buffer) slot.buffer->Release();
        slot = StreamSlot{buffer, offsetInBytes, stride};
        return D3D_OK;
    }
    if (m_Stream) m_Stream->Release();
    m_Stream = buffer;
    m_StreamOffset = offsetInBytes;
    m_StreamStride = stride;
    return D3D_OK;
}

HRESULT Device::GetStreamSource(UINT streamNumber, IDirect3DVertexBuffer9** streamData, UINT* offsetInBytes,
                                UINT* stride) {
    // All three outputs are required. The returned buffer carries a reference the caller must
    // release, and null is returned when nothing is bound.
    if (streamNumber >= kMaxStreams || !streamData || !offsetInBytes || !stride) return D3DERR_INVALIDCALL;
    if (streamNumber != 0) {
        const StreamSlot& slot = m_MoreStreams[streamNumber];
        *streamData = slot.buffer;
        if (slot.buffer) slot.buffer->AddRef();
        *offsetInBytes = slot.offset;
        *stride = slot.stride;
        return D3D_OK;
    }
    *streamData = m_Stream;
    if (m_Stream) m_Stream->AddRef();
    *offsetInBytes = m_StreamOffset;
    *stride = m_StreamStride;
    return D3D_OK;
}

// A null pointer unbinds the index buffer, and a pointer that is not an IndexBuffer leaves the old
// binding in place. The new buffer is AddRef'd before the old one is released.
HRESULT Device::SetIndices(IDirect3DIndexBuffer9* indexData) {
    IndexBuffer* buffer = nullptr;
    if (indexData) {
        buffer = dynamic_cast<IndexBuffer*>(indexData);
        if (!buffer) return D3DERR_INVALIDCALL;
        buffer->AddRef();
    }
    if (m_IndexBuffer) m_IndexBuffer->Release();
    m_IndexBuffer = buffer;
    return D3D_OK;
}

// Returns the bound index buffer, or null when none is bound. A non-null result carries an added
// reference the caller must release.
HRESULT Device::GetIndices(IDirect3DIndexBuffer9** indexData) {
    if (!indexData) return D3DERR_INVALIDCALL;
    *indexData = m_IndexBuffer;
    if (m_IndexBuffer) m_IndexBuffer->AddRef();
    return D3D_OK;
}

}  // namespace d3d9impl
