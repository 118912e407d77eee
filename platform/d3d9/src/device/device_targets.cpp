// IDirect3DDevice9: surfaces, the render target and depth-stencil surface drawn into,
// copies between surfaces, the scissor rectangle and user clip planes.
#include "device.h"

#include <failpoint.h>

#include <algorithm>
#include <cstring>

#include "raster/raster_pixel.h"
#include "surface_copy.h"

namespace d3d9impl {
namespace {

// Upper limit on each side of render targets, depth surfaces and offscreen plain surfaces created
// here.
constexpr UINT kMaxSurfaceSize = 16384;

// Returns null both for null and for a surface of any other implementation, so every caller
// rejects both alike.
Surface* AsSurface(IDirect3DSurface9* s) { return s ? dynamic_cast<Surface*>(s) : nullptr; }

// A format a render target is drawn in.
bool IsTargetFormat(D3DFORMAT f) { return f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8; }
// The depth formats this device draws with (kept as 24-bit depth and 8-bit stencil).
bool IsDrawnDepthFormat(D3DFORMAT f) {
    return f == D3DFMT_D16 || f == D3DFMT_D24X8 || f == D3DFMT_D24S8 || f == D3DFMT_D32;
}

// Returns a reference the caller must release; null stays null.
void SetOut(IDirect3DSurface9** out, Surface* s) {
    if (s) s->AddRef();
    *out = s;
}

// The part of `r` inside `bounds`.
RECT Intersect(const RECT& r, const RECT& bounds) {
    // With no overlap the result is inverted, with left > right or top > bottom. ScissorClip
    // collapses such a result to an empty rectangle.
    return RECT{std::max(r.left, bounds.left), std::max(r.top, bounds.top), std::min(r.right, bounds.right),
                std::min(r.bottom, bounds.bottom)};
}

}  // namespace

// ---- The buffers of the device ---------------------------------------------------

HRESULT Device::CreateSwapBuffers(const D3DPRESENT_PARAMETERS& params) {
    // Creates the back buffer first, then the depth surface if one is asked for, which reuses
    // `desc` with only the format and usage changed. E_OUTOFMEMORY is reported as
    // D3DERR_OUTOFVIDEOMEMORY. The old targets are released only after both new surfaces exist, so
    // a failure leaves the device's current buffers untouched.
    D3DSURFACE_DESC desc{params.BackBufferFormat, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                         D3DMULTISAMPLE_NONE, 0, params.BackBufferWidth, params.BackBufferHeight};
    HRESULT hr;
    Surface* back = Surface::Create(desc, (params.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0, this, &hr);
    if (!back) return hr == E_OUTOFMEMORY ? D3DERR_OUTOFVIDEOMEMORY : hr;
    Surface* depth = nullptr;
    if (params.EnableAutoDepthStencil) {
        desc.Format = params.AutoDepthStencilFormat;
        desc.Usage = D3DUSAGE_DEPTHSTENCIL;
        depth = Surface::Create(desc, false, this, &hr);
        if (!depth) {
            // Without this, the back buffer just created would leak when the depth surface fails.
            back->Release();
            return hr == E_OUTOFMEMORY ? D3DERR_OUTOFVIDEOMEMORY : hr;
        }
    }
    FillValues(back->Pixels32(), back->Storage().size(), 0xFF000000u);  // opaque black
    back->SetDrawQueue(m_Queue);
    if (depth) depth->SetDrawQueue(m_Queue);
    // This also drops the render-target and depth bindings; BindDefaultTargets binds the new
    // buffers afterwards. The references from Surface::Create become the device's own references
    // in m_BackBuffer and m_AutoDepth.
    ReleaseTargets();
    m_BackBuffer = back;
    m_AutoDepth = depth;
    // The front copy starts as an opaque black frame of the back buffer's size. m_FrontCopied
    // makes GetFrontBufferData read it instead of the back buffer.
    m_FrontBuffer.assign(back->Storage().size(), 0xFF000000u);
    m_FrontCopied = true;
    return D3D_OK;
}

void Device::ReleaseTargets() {
    // Each pointer is cleared after release, so a second call releases nothing twice.
    for (Surface** s : {&m_RenderTarget, &m_DepthStencil, &m_BackBuffer, &m_AutoDepth}) {
        if (*s) (*s)->Release();
        *s = nullptr;
    }
}

// The back buffer and the automatic depth surface bound, the viewport and scissor
// rectangle over the whole back buffer.
void Device::BindDefaultTargets() {
    // Flushes first so queued draws land in the old targets. SetRenderTarget adds the binding's
    // reference to the back buffer and resets the viewport and scissor. When the automatic depth
    // surface is already bound, its own reference in m_AutoDepth keeps the count above zero
    // between the Release and the AddRef.
    m_Queue->Flush();
    SetRenderTarget(0, m_BackBuffer);
    if (m_DepthStencil) m_DepthStencil->Release();
    m_DepthStencil = m_AutoDepth;
    if (m_DepthStencil) m_DepthStencil->AddRef();
}

bool Device::DepthCoversTarget() const {
    // Having no depth surface counts as covering. A depth surface larger than the target also
    // covers it.
    return !m_DepthStencil ||
           (m_DepthStencil->Width() >= m_RenderTarget->Width() && m_DepthStencil->Height() >= m_RenderTarget->Height());
}

// With the default targets bound: nothing of the default pool left, and the back buffer
// and automatic depth surface held by the device alone (its own reference and the binding).
bool Device::ResetAllowed() const {
    // The shared count of default-pool textures and surfaces must be zero. The back buffer and
    // automatic depth surface may hold only the two references ResetAllowed allows: the device's
    // own and the binding's.
    if (*m_DefaultPool != 0) return false;
    if (m_BackBuffer && m_BackBuffer->References() > 2) return false;
    if (m_AutoDepth && m_AutoDepth->References() > 2) return false;
    return true;
}

// When the scissor test is on, the clip is cut to m_Scissor, and edges that end up crossed are
// collapsed to zero width or height. For example, clip {0,0,100,100} with scissor {200,0,300,50}
// gives left 200 and right 100. Right is then set to 200, so nothing is drawn.
RECT Device::ScissorClip(RECT clip) const {
    if (m_States.render[D3DRS_SCISSORTESTENABLE] == FALSE) return clip;
    clip = Intersect(clip, m_Scissor);
    if (clip.left > clip.right) clip.right = clip.left;
    if (clip.top > clip.bottom) clip.bottom = clip.top;
    return clip;
}

// ---- Creating surfaces -------------------------------------------------------------

HRESULT Device::GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    // One swap chain; its back buffers are one surface drawn and presented in turn.
    if (swapChain != 0 || backBuffer >= m_Params.BackBufferCount || type != D3DBACKBUFFER_TYPE_MONO)
        return D3DERR_INVALIDCALL;
    // Every valid back-buffer index returns the same surface, with a reference for the caller.
    SetOut(surface, m_BackBuffer);
    return D3D_OK;
}

// Checks run in this order: the outputs, then the fail point, then size (D3DERR_INVALIDCALL), then
// format and multisampling (D3DERR_NOTAVAILABLE). The quality argument is ignored. The new target
// is counted in m_DefaultPool and so holds off a reset until it is released.
HRESULT Device::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                   DWORD, BOOL lockable, IDirect3DSurface9** surface, HANDLE* sharedHandle) {
    if (!surface || sharedHandle) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (HRESULT hr = FailPointCheck("CreateRenderTarget"); hr != S_OK) return hr;
    if (width == 0 || height == 0 || width > kMaxSurfaceSize || height > kMaxSurfaceSize) return D3DERR_INVALIDCALL;
    if (!IsTargetFormat(format) || multiSample != D3DMULTISAMPLE_NONE) return D3DERR_NOTAVAILABLE;
    HRESULT hr;
    Surface* s = Surface::Create(D3DSURFACE_DESC{format, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                                                 multiSample, 0, width, height},
                                 lockable != FALSE, this, &hr);
    if (!s) return hr;
    s->SetDrawQueue(m_Queue);
    s->CountIn(m_DefaultPool);
    *surface = s;
    return D3D_OK;
}

// A format that is not a depth-stencil format is a bad call (D3DERR_INVALIDCALL). A depth format
// this device does not draw with is reported as D3DERR_NOTAVAILABLE. The discard argument is
// ignored, and the surface is created not lockable.
HRESULT Device::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                          DWORD, BOOL, IDirect3DSurface9** surface, HANDLE* sharedHandle) {
    if (!surface || sharedHandle) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (HRESULT hr = FailPointCheck("CreateDepthStencilSurface"); hr != S_OK) return hr;
    if (width == 0 || height == 0 || width > kMaxSurfaceSize || height > kMaxSurfaceSize) return D3DERR_INVALIDCALL;
    if (!IsDepthStencilFormat(format)) return D3DERR_INVALIDCALL;
    if (!IsDrawnDepthFormat(format) || multiSample != D3DMULTISAMPLE_NONE) return D3DERR_NOTAVAILABLE;
    HRESULT hr;
    Surface* s = Surface::Create(D3DSURFACE_DESC{format, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT,
                                                 multiSample, 0, width, height},
                                 false, this, &hr);
    if (!s) return hr;
    s->SetDrawQueue(m_Queue);
    s->CountIn(m_DefaultPool);
    *surface = s;
    return D3D_OK;
}

// These surfaces are always created lockable. A colour format that ColorFormatBytes does not size
// (0 bytes) is reported as unavailable. System-memory A8R8G8B8 surfaces, the kind
// GetFrontBufferData accepts as a destination, are also counted in m_FrontReaders.
HRESULT Device::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                            IDirect3DSurface9** surface, HANDLE* sharedHandle) {
    if (!surface || sharedHandle) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (HRESULT hr = FailPointCheck("CreateOffscreenPlainSurface"); hr != S_OK) return hr;
    // D3DPOOL_MANAGED is not allowed for offscreen plain surfaces.
    if (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_SYSTEMMEM && pool != D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
    if (width == 0 || height == 0 || width > kMaxSurfaceSize || height > kMaxSurfaceSize) return D3DERR_INVALIDCALL;
    if (IsDepthStencilFormat(format)) return D3DERR_INVALIDCALL;
    if (ColorFormatBytes(format) == 0) return D3DERR_NOTAVAILABLE;
    HRESULT hr;
    Surface* s = Surface::Create(
        D3DSURFACE_DESC{format, D3DRTYPE_SURFACE, 0, pool, D3DMULTISAMPLE_NONE, 0, width, height}, true, this, &hr);
    if (!s) return hr;
    s->SetDrawQueue(m_Queue);
    if (pool == D3DPOOL_DEFAULT) s->CountIn(m_DefaultPool);
    if (pool == D3DPOOL_SYSTEMMEM && format == D3DFMT_A8R8G8B8) s->CountIn(m_FrontReaders);
    *surface = s;
    return D3D_OK;
}

// ---- Binding -----------------------------------------------------------------------

HRESULT Device::SetRenderTarget(DWORD renderTargetIndex, IDirect3DSurface9* renderTarget) {
    // One render target at a time (NumSimultaneousRTs), and never none.
    if (renderTargetIndex != 0 || !renderTarget) return D3DERR_INVALIDCALL;
    Surface* s = AsSurface(renderTarget);
    // Only render-target surfaces in A8R8G8B8 or X8R8G8B8 are accepted.
    if (!s || !s->IsRenderTarget() || !IsTargetFormat(s->Format())) return D3DERR_INVALIDCALL;
    // Draws queued for the old target are drawn first: the new one may sample it.
    m_Queue->Flush();
    // The new target is AddRef'd before the old one is released, so binding the same target again
    // keeps it alive. The old target is marked changed after the flush has drawn into it. The
    // viewport and scissor then cover the whole new target, which replaces any values set earlier.
    s->AddRef();
    if (m_RenderTarget) {
        m_RenderTarget->Changed();
        m_RenderTarget->Release();
    }
    m_RenderTarget = s;
    m_Viewport = D3DVIEWPORT9{0, 0, s->Width(), s->Height(), 0.0f, 1.0f};
    m_Scissor = RECT{0, 0, (LONG)s->Width(), (LONG)s->Height()};
    return D3D_OK;
}

HRESULT Device::GetRenderTarget(DWORD renderTargetIndex, IDirect3DSurface9** renderTarget) {
    if (!renderTarget || renderTargetIndex != 0) return D3DERR_INVALIDCALL;
    SetOut(renderTarget, m_RenderTarget);
    return D3D_OK;
}

// Null unbinds the depth surface; any other pointer must be a depth-stencil Surface. Queued draws
// are flushed before the binding changes.
HRESULT Device::SetDepthStencilSurface(IDirect3DSurface9* newZStencil) {
    Surface* s = AsSurface(newZStencil);
    if (newZStencil && (!s || !s->IsDepthStencil())) return D3DERR_INVALIDCALL;
    m_Queue->Flush();
    if (s) s->AddRef();
    if (m_DepthStencil) m_DepthStencil->Release();
    m_DepthStencil = s;
    return D3D_OK;
}

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface9** zStencilSurface) {
    if (!zStencilSurface) return D3DERR_INVALIDCALL;
    *zStencilSurface = nullptr;
    // With no depth surface bound, the call returns D3DERR_NOTFOUND and the output stays null.
    if (!m_DepthStencil) return D3DERR_NOTFOUND;
    SetOut(zStencilSurface, m_DepthStencil);
    return D3D_OK;
}

// ---- Copies ------------------------------------------------------------------------

HRESULT Device::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destSurface) {
    // Copies a whole render target into a system-memory surface of exactly the same size and
    // format that is not locked. The flush puts queued draws into the source before it is copied.
    Surface* src = AsSurface(renderTarget);
    Surface* dst = AsSurface(destSurface);
    if (!src || !dst || !src->IsRenderTarget() || dst->Desc().Pool != D3DPOOL_SYSTEMMEM) return D3DERR_INVALIDCALL;
    if (src->Width() != dst->Width() || src->Height() != dst->Height() || src->Format() != dst->Format())
        return D3DERR_INVALIDCALL;
    if (dst->Locked()) return D3DERR_INVALIDCALL;
    m_Queue->Flush();
    CopyRect(src, RECT{0, 0, (LONG)src->Width(), (LONG)src->Height()}, dst, 0, 0);
    return D3D_OK;
}

HRESULT Device::GetFrontBufferData(UINT swapChain, IDirect3DSurface9* destSurface) {
    Surface* dst = AsSurface(destSurface);
    // The destination must be an unlocked system-memory A8R8G8B8 surface. It must also be at least
    // as large as the back buffer (checked below); any pixels beyond that are left untouched.
    if (swapChain != 0 || !dst || dst->Format() != D3DFMT_A8R8G8B8 || dst->Desc().Pool != D3DPOOL_SYSTEMMEM ||
        dst->Locked())
        return D3DERR_INVALIDCALL;
    // The window's picture is placed at the surface's top-left corner; there is no desktop around it.
    const UINT w = m_Params.BackBufferWidth, h = m_Params.BackBufferHeight;
    if (dst->Width() < w || dst->Height() < h) return D3DERR_INVALIDCALL;
    // Without a copy taken at Present, the back buffer still holds the frame until it is
    // written again; after that the frame is gone.
    m_Queue->Flush();
    // Changes() counts writes to the back buffer. When it no longer equals the count recorded at
    // Present, the presented frame has been overwritten, so without a front copy the call fails.
    if (!m_FrontCopied && m_BackBuffer->Changes() != m_PresentedChanges) return D3DERR_INVALIDCALL;
    const std::vector<uint32_t>& front = m_FrontCopied ? m_FrontBuffer : m_BackBuffer->Storage();
    // For an X8R8G8B8 back buffer the unused top byte is forced to opaque. An A8R8G8B8 back buffer
    // keeps its stored alpha.
    const uint32_t alpha = m_Params.BackBufferFormat == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0u;
    for (UINT y = 0; y < h; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(dst->Bits() + (size_t)y * dst->Pitch());
        // The source is read as rows of exactly the back buffer's width, with no padding between
        // rows. The destination rows follow the surface's pitch.
        for (UINT x = 0; x < w; ++x) row[x] = front[(size_t)y * w + x] | alpha;
    }
    return D3D_OK;
}

// Filters other than NONE, POINT and LINEAR are refused. Only LINEAR filters; NONE and POINT copy
// the same way. Every check runs before the flush, so a refused call leaves queued draws and both
// surfaces as they were.
HRESULT Device::StretchRect(IDirect3DSurface9* sourceSurface, const RECT* sourceRect, IDirect3DSurface9* destSurface,
                            const RECT* destRect, D3DTEXTUREFILTERTYPE filter) {
    Surface* src = AsSurface(sourceSurface);
    Surface* dst = AsSurface(destSurface);
    if (!src || !dst) return D3DERR_INVALIDCALL;
    if (filter != D3DTEXF_NONE && filter != D3DTEXF_POINT && filter != D3DTEXF_LINEAR) return D3DERR_INVALIDCALL;
    // Both in the default pool; the destination a render target or an offscreen plain
    // surface; no depth surfaces here (they are copied only whole, outside a scene, which
    // this device does not offer).
    const D3DSURFACE_DESC& sd = src->Desc();
    const D3DSURFACE_DESC& dd = dst->Desc();
    if (sd.Pool != D3DPOOL_DEFAULT || dd.Pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
    if (src->IsDepthStencil() || dst->IsDepthStencil()) return D3DERR_INVALIDCALL;
    // A plain surface here is one that is neither a render target nor a level of a texture. A
    // texture level that is not a render target is refused as a destination.
    const bool dstPlain = !dst->IsRenderTarget() && !dst->ContainerTexture();
    if (dst->ContainerTexture() && !dst->IsRenderTarget()) return D3DERR_INVALIDCALL;
    if (src->Locked() || dst->Locked()) return D3DERR_INVALIDCALL;
    // A missing rectangle means the whole surface. Both rectangles must lie inside their surfaces.
    RECT sr = sourceRect ? *sourceRect : RECT{0, 0, (LONG)sd.Width, (LONG)sd.Height};
    RECT dr = destRect ? *destRect : RECT{0, 0, (LONG)dd.Width, (LONG)dd.Height};
    if (!RectInside(sr, sd.Width, sd.Height) || !RectInside(dr, dd.Width, dd.Height)) return D3DERR_INVALIDCALL;
    // Stretched means the two rectangles differ in width or height. A copy of equal size, for
    // example 64x64 to 64x64 at another position, is not stretched.
    const bool stretched = sr.right - sr.left != dr.right - dr.left || sr.bottom - sr.top != dr.bottom - dr.top;
    // No stretching within one surface, nor into an offscreen plain surface from another kind.
    if (src == dst && (stretched || RectsOverlap(sr, dr))) return D3DERR_INVALIDCALL;
    const bool srcPlain = !src->IsRenderTarget() && !src->ContainerTexture();
    // A plain destination takes only a plain source, and only without stretching.
    if (dstPlain && (!srcPlain || stretched)) return D3DERR_INVALIDCALL;
    if (!CanConvert(sd.Format, dd.Format)) return D3DERR_INVALIDCALL;
    m_Queue->Flush();
    StretchCopy(src, sr, dst, dr, filter == D3DTEXF_LINEAR);
    dst->Changed();
    return D3D_OK;
}

// Fills a default-pool colour surface that is not locked. A texture level is accepted only when it
// is a render target. A missing rectangle means the whole surface, and a rectangle outside the
// surface is refused.
HRESULT Device::ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) {
    Surface* s = AsSurface(surface);
    if (!s || s->Desc().Pool != D3DPOOL_DEFAULT || s->IsDepthStencil() || s->Locked()) return D3DERR_INVALIDCALL;
    // A render target, a level of a render-target texture, or an offscreen plain surface.
    if (s->ContainerTexture() && !s->IsRenderTarget()) return D3DERR_INVALIDCALL;
    RECT r = rect ? *rect : RECT{0, 0, (LONG)s->Width(), (LONG)s->Height()};
    if (!RectInside(r, s->Width(), s->Height())) return D3DERR_INVALIDCALL;
    m_Queue->Flush();
    FillRect(s, r, color);
    s->Changed();
    return D3D_OK;
}

// Copies from system memory into the default pool, between surfaces of the same format with
// neither being a depth surface. The destination rectangle is the source rectangle's size placed
// at `destPoint`, or at 0,0 without one. A negative point is refused, and so is a rectangle that
// goes past the destination's edges.
HRESULT Device::UpdateSurface(IDirect3DSurface9* sourceSurface, const RECT* sourceRect,
                              IDirect3DSurface9* destinationSurface, const POINT* destPoint) {
    Surface* src = AsSurface(sourceSurface);
    Surface* dst = AsSurface(destinationSurface);
    if (!src || !dst || src->Desc().Pool != D3DPOOL_SYSTEMMEM || dst->Desc().Pool != D3DPOOL_DEFAULT)
        return D3DERR_INVALIDCALL;
    if (src->Format() != dst->Format() || src->IsDepthStencil() || dst->IsDepthStencil()) return D3DERR_INVALIDCALL;
    if (src->Locked() || dst->Locked()) return D3DERR_INVALIDCALL;
    RECT sr = sourceRect ? *sourceRect : RECT{0, 0, (LONG)src->Width(), (LONG)src->Height()};
    if (!RectInside(sr, src->Width(), src->Height())) return D3DERR_INVALIDCALL;
    LONG dx = destPoint ? destPoint->x : 0, dy = destPoint ? destPoint->y : 0;
    RECT dr{dx, dy, dx + (sr.right - sr.left), dy + (sr.bottom - sr.top)};
    if (dx < 0 || dy < 0 || !RectInside(dr, dst->Width(), dst->Height())) return D3DERR_INVALIDCALL;
    m_Queue->Flush();
    CopyRect(src, sr, dst, dx, dy);
    dst->Changed();
    return D3D_OK;
}

// Both textures must be plain Textures of the same format, one in system memory and one in the
// default pool. Cube textures and other types are refused.
HRESULT Device::UpdateTexture(IDirect3DBaseTexture9* sourceTexture, IDirect3DBaseTexture9* destinationTexture) {
    Texture* src = sourceTexture ? dynamic_cast<Texture*>(sourceTexture) : nullptr;
    Texture* dst = destinationTexture ? dynamic_cast<Texture*>(destinationTexture) : nullptr;
    if (!src || !dst || src->Pool() != D3DPOOL_SYSTEMMEM || dst->Pool() != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
    if (src->Format() != dst->Format()) return D3DERR_INVALIDCALL;
    // The destination's first level matches a level of the source, and the source has
    // a level for each of the destination's from there (an automatic chain takes level 0).
    const UINT srcLevels = src->GetLevelCount();
    // For an automatic mip chain only level 0 is copied.
    const UINT dstLevels = (dst->Usage() & D3DUSAGE_AUTOGENMIPMAP) ? 1 : dst->GetLevelCount();
    UINT first = 0;
    // Looks for the first source level with the same size as the destination's level 0. For
    // example, a 256x256 source with 9 levels and a 64x64 destination with 7 levels gives first =
    // 2, since the source levels run 256, 128, 64. That leaves 7 source levels, enough for the 7
    // destination levels.
    while (first < srcLevels &&
           (src->LevelWidth(first) != dst->LevelWidth(0) || src->LevelHeight(first) != dst->LevelHeight(0)))
        ++first;
    if (first == srcLevels || srcLevels - first < dstLevels) return D3DERR_INVALIDCALL;
    for (UINT i = 0; i < dstLevels; ++i)
        if (src->LevelLocked(first + i) || dst->LevelLocked(i)) return D3DERR_INVALIDCALL;
    m_Queue->Flush();
    for (UINT i = 0; i < dstLevels; ++i) {
        const size_t n = (size_t)dst->LevelWidth(i) * dst->LevelHeight(i);
        // Each level is copied as width × height texels of 4 bytes each, with no padding between
        // rows.
        std::memcpy(dst->LevelTexels(i), src->LevelTexels(first + i), n * 4);
    }
    // Marks the destination's texels as changed once all of its levels have been copied.
    dst->TexelsChanged();
    return D3D_OK;
}

// ---- Scissor rectangle and user clip planes ------------------------------------------

HRESULT Device::SetScissorRect(const RECT* rect) {
    // The rectangle is stored unchecked. An inverted or out-of-target scissor is handled by
    // ScissorClip, which collapses it to an empty clip.
    if (!rect) return D3DERR_INVALIDCALL;
    m_Scissor = *rect;
    return D3D_OK;
}

HRESULT Device::GetScissorRect(RECT* rect) {
    if (!rect) return D3DERR_INVALIDCALL;
    *rect = m_Scissor;
    return D3D_OK;
}

// `plane` must point to four floats, which are stored as given. The index must be below
// kMaxUserClipPlanes, the same count GetDeviceCaps reports.
HRESULT Device::SetClipPlane(DWORD index, const float* plane) {
    if (!plane || index >= kMaxUserClipPlanes) return D3DERR_INVALIDCALL;
    std::copy(plane, plane + 4, m_ClipPlanes[index]);
    return D3D_OK;
}

HRESULT Device::GetClipPlane(DWORD index, float* plane) {
    if (!plane || index >= kMaxUserClipPlanes) return D3DERR_INVALIDCALL;
    std::copy(m_ClipPlanes[index], m_ClipPlanes[index] + 4, plane);
    return D3D_OK;
}

}  // namespace d3d9impl
