// IDirect3DDevice9: the resources it creates and what it can do (its caps).
#include "device.h"

#include <failpoint.h>

#include "vertex/vertex_blend.h"

namespace d3d9impl {
// Fails with D3DERR_INVALIDCALL when there is nowhere to return the texture, or when a shared
// handle is requested. `*texture` is cleared before Texture::Create runs, so every failure leaves
// the caller holding null, and Create's own error code is returned unchanged. On success the
// texture is tied to the device's draw queue and to the device. The reference Create returned goes
// to the caller; no AddRef is added here.
HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DTexture9** texture, HANDLE* sharedHandle) {
    if (!texture || sharedHandle) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    HRESULT hr;
    Texture* created = Texture::Create(width, height, levels, usage, format, pool, &hr);
    if (!created) return hr;
    created->SetDrawQueue(m_Queue);
    created->SetDevice(this);
    // Default-pool textures raise the count behind m_DefaultPool. ResetAllowed refuses while that
    // count is above zero, so each such texture holds off a reset until it is gone.
    if (pool == D3DPOOL_DEFAULT) created->CountIn(m_DefaultPool);
    *texture = created;
    return D3D_OK;
}

// Same steps as CreateTexture, for a cube of `edgeLength` texels per face. The result is tied to
// the queue and the device, and is counted in m_DefaultPool only when its pool is D3DPOOL_DEFAULT.
HRESULT Device::CreateCubeTexture(UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DCubeTexture9** cubeTexture, HANDLE* sharedHandle) {
    if (!cubeTexture || sharedHandle) return D3DERR_INVALIDCALL;
    *cubeTexture = nullptr;
    HRESULT hr;
    CubeTexture* created = CubeTexture::Create(edgeLength, levels, usage, format, pool, &hr);
    if (!created) return hr;
    created->SetDrawQueue(m_Queue);
    created->SetDevice(this);
    if (pool == D3DPOOL_DEFAULT) created->CountIn(m_DefaultPool);
    *cubeTexture = created;
    return D3D_OK;
}

// The whole structure is zeroed first, so any capability not set below reads as unsupported or
// zero. The later `|=` lines only add bits to fields already filled above.
HRESULT Device::GetDeviceCaps(D3DCAPS9* caps) {
    if (!caps) return D3DERR_INVALIDCALL;
    *caps = D3DCAPS9{};
    caps->DeviceType = D3DDEVTYPE_HAL;
    caps->AdapterOrdinal = D3DADAPTER_DEFAULT;
    caps->DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    caps->PrimitiveMiscCaps =
        D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW | D3DPMISCCAPS_COLORWRITEENABLE;
    caps->RasterCaps = D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_SCISSORTEST | D3DPRASTERCAPS_DEPTHBIAS |
                       D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS;
    caps->StencilCaps = D3DSTENCILCAPS_KEEP | D3DSTENCILCAPS_ZERO | D3DSTENCILCAPS_REPLACE | D3DSTENCILCAPS_INCRSAT |
                        D3DSTENCILCAPS_DECRSAT | D3DSTENCILCAPS_INVERT | D3DSTENCILCAPS_INCR | D3DSTENCILCAPS_DECR |
                        D3DSTENCILCAPS_TWOSIDED;
    caps->MaxUserClipPlanes = kMaxUserClipPlanes;
    caps->NumSimultaneousRTs = 1;
    caps->StretchRectFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MAGFPOINT |
                                  D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFLINEAR;
    caps->DevCaps2 = D3DDEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES;
    caps->VertexProcessingCaps = D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                                 D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER;
    // Textures are reported as at most 8192 texels on each side.
    caps->MaxTextureWidth = caps->MaxTextureHeight = 8192;
    caps->MaxActiveLights = kMaxActiveLights;
    caps->MaxPrimitiveCount = kMaxPrimitives;
    // Indices up to 0xFFFFFF are reported as usable in indexed draws.
    caps->MaxVertexIndex = 0xFFFFFF;
    caps->MaxStreams = kMaxStreams;
    caps->MaxStreamStride = 255;
    // Eight stages, each with its own texture; every operation but PREMODULATE and the
    // bump-mapping ones.
    caps->MaxSimultaneousTextures = kStageCount;
    caps->MaxTextureBlendStages = kStageCount;
    caps->TextureOpCaps = 0x03FFFFFFu & ~(DWORD)(D3DTEXOPCAPS_PREMODULATE | D3DTEXOPCAPS_BUMPENVMAP |
                                                  D3DTEXOPCAPS_BUMPENVMAPLUMINANCE);
    caps->TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_PROJECTED |
                        D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_MIPCUBEMAP;
    caps->TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
                              D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR;
    caps->TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP |
                               D3DPTADDRESSCAPS_BORDER | D3DPTADDRESSCAPS_INDEPENDENTUV | D3DPTADDRESSCAPS_MIRRORONCE;
    caps->CubeTextureFilterCaps = caps->TextureFilterCaps;
    caps->VertexProcessingCaps |= D3DVTXPCAPS_TEXGEN;
    caps->PrimitiveMiscCaps |= D3DPMISCCAPS_TSSARGTEMP;
    caps->RasterCaps |= D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_FOGRANGE |
                        D3DPRASTERCAPS_WFOG | D3DPRASTERCAPS_ZFOG | D3DPRASTERCAPS_MIPMAPLODBIAS;
    // Primitives reaching out to plus or minus 16000 pixels on either axis are reported as
    // drawable without clipping against the screen.
    caps->GuardBandLeft = caps->GuardBandTop = -16000.0f;
    caps->GuardBandRight = caps->GuardBandBottom = 16000.0f;
    caps->MaxVertexBlendMatrices = kMaxBlendMatrices;
    caps->MaxVertexBlendMatrixIndex = kMaxBlendMatrixIndex;
    caps->MaxPointSize = kMaxPointSize;
    // Per-vertex point sizes; as many coordinate sets at once as textures are blended.
    caps->FVFCaps = D3DFVFCAPS_PSIZE | (caps->MaxSimultaneousTextures & D3DFVFCAPS_TEXCOORDCOUNTMASK);
    return D3D_OK;
}

// Uses the same output rules as CreateTexture. The fail point is checked only after
// `*vertexBuffer` is cleared, so an injected failure also returns null. Unlike textures and
// surfaces, a buffer is never counted in m_DefaultPool, even when it is in D3DPOOL_DEFAULT.
HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                   IDirect3DVertexBuffer9** vertexBuffer, HANDLE* sharedHandle) {
    if (!vertexBuffer || sharedHandle) return D3DERR_INVALIDCALL;
    *vertexBuffer = nullptr;
    if (HRESULT hr = FailPointCheck("CreateVertexBuffer"); hr != S_OK) return hr;
    // D3DPOOL_SCRATCH is refused for vertex buffers.
    if (pool == D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
    HRESULT hr;
    VertexBuffer* buffer =
        VertexBuffer::Create(length, D3DVERTEXBUFFER_DESC{D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage, pool, 0, fvf}, &hr);
    if (!buffer) return hr;
    *vertexBuffer = buffer;
    return D3D_OK;
}

HRESULT Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DIndexBuffer9** indexBuffer, HANDLE* sharedHandle) {
    if (!indexBuffer || sharedHandle) return D3DERR_INVALIDCALL;
    *indexBuffer = nullptr;
    if (HRESULT hr = FailPointCheck("CreateIndexBuffer"); hr != S_OK) return hr;
    // Only 16-bit and 32-bit index formats are accepted, and the scratch pool is refused. The
    // format chosen here later decides whether a draw reads each index as 2 or 4 bytes.
    if ((format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) || pool == D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
    HRESULT hr;
    IndexBuffer* buffer =
        IndexBuffer::Create(length, D3DINDEXBUFFER_DESC{format, D3DRTYPE_INDEXBUFFER, usage, pool, 0}, &hr);
    if (!buffer) return hr;
    *indexBuffer = buffer;
    return D3D_OK;
}

}  // namespace d3d9impl
