// IDirect3DDevice9 of the software device.
#include "device.h"

#include <failpoint.h>
#include <win32_host.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "d3d9_test_hooks.h"

namespace d3d9impl {
namespace {

constexpr UINT kMaxBackBufferSize = 16384;

bool IsDepthFormat(D3DFORMAT f) {
    return f == D3DFMT_D16 || f == D3DFMT_D16_LOCKABLE || f == D3DFMT_D24S8 || f == D3DFMT_D24X8 ||
           f == D3DFMT_D24X4S4 || f == D3DFMT_D15S1 || f == D3DFMT_D32;
}

bool HasStencil(D3DFORMAT f) { return f == D3DFMT_D24S8 || f == D3DFMT_D24X4S4 || f == D3DFMT_D15S1; }

D3DMATRIX Identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

bool ValidTransform(DWORD state) {
    return state == D3DTS_VIEW || state == D3DTS_PROJECTION || (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) ||
           (state >= 256 && state < 512);
}

// Where the parts of one vertex are, for a vertex format with pre-transformed positions.
struct VertexLayout {
    UINT size;
    int diffuse;   // byte offsets, -1 when absent
    int specular;
    int texCoord;  // of the set that stage 0 reads
    int texComponents;
};

bool LayoutOf(DWORD fvf, DWORD texCoordIndex, VertexLayout* layout) {
    // Only pre-transformed positions are drawn: the program sends screen-space vertices.
    if ((fvf & D3DFVF_POSITION_MASK) != D3DFVF_XYZRHW) return false;
    UINT offset = 16;
    if (fvf & D3DFVF_NORMAL) offset += 12;
    if (fvf & D3DFVF_PSIZE) offset += 4;
    layout->diffuse = (fvf & D3DFVF_DIFFUSE) ? (int)offset : -1;
    if (fvf & D3DFVF_DIFFUSE) offset += 4;
    layout->specular = (fvf & D3DFVF_SPECULAR) ? (int)offset : -1;
    if (fvf & D3DFVF_SPECULAR) offset += 4;
    UINT sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    if (sets > 8) return false;
    layout->texCoord = -1;
    layout->texComponents = 0;
    for (UINT i = 0; i < sets; ++i) {
        // Two bits per set from bit 16: 0 two floats, 1 three, 2 four, 3 one.
        static const int kComponents[4] = {2, 3, 4, 1};
        int n = kComponents[(fvf >> (16 + 2 * i)) & 3];
        if (i == (texCoordIndex & 0xFFFF)) {
            layout->texCoord = (int)offset;
            layout->texComponents = n;
        }
        offset += 4 * n;
    }
    layout->size = offset;
    return true;
}

UINT VertexCount(D3DPRIMITIVETYPE type, UINT primitives) {
    switch (type) {
        case D3DPT_TRIANGLELIST: return primitives * 3;
        case D3DPT_TRIANGLESTRIP:
        case D3DPT_TRIANGLEFAN: return primitives + 2;
        default: return 0;
    }
}

}  // namespace

HRESULT ResolvePresentParameters(const D3DPRESENT_PARAMETERS& in, HWND focusWindow, D3DPRESENT_PARAMETERS* out) {
    D3DPRESENT_PARAMETERS p = in;
    if (p.hDeviceWindow == nullptr) p.hDeviceWindow = focusWindow;
    if (p.BackBufferCount == 0) p.BackBufferCount = 1;
    if (p.BackBufferCount > 3) return D3DERR_INVALIDCALL;
    if (p.SwapEffect < D3DSWAPEFFECT_DISCARD || p.SwapEffect > D3DSWAPEFFECT_COPY) return D3DERR_INVALIDCALL;
    if (p.MultiSampleType != D3DMULTISAMPLE_NONE) return D3DERR_INVALIDCALL;
    if (p.EnableAutoDepthStencil && !IsDepthFormat(p.AutoDepthStencilFormat)) return D3DERR_INVALIDCALL;
    if (p.Windowed) {
        // A size of 0 takes the window's client area; no window gives 1 x 1.
        if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0) {
            RECT client{0, 0, 0, 0};
            if (p.hDeviceWindow) GetClientRect(p.hDeviceWindow, &client);
            if (p.BackBufferWidth == 0) p.BackBufferWidth = (UINT)std::max<LONG>(1, client.right - client.left);
            if (p.BackBufferHeight == 0) p.BackBufferHeight = (UINT)std::max<LONG>(1, client.bottom - client.top);
        }
        if (p.BackBufferFormat == D3DFMT_UNKNOWN) p.BackBufferFormat = D3DFMT_X8R8G8B8;
    } else if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0) {
        return D3DERR_INVALIDCALL;
    }
    if (p.BackBufferFormat != D3DFMT_X8R8G8B8 && p.BackBufferFormat != D3DFMT_A8R8G8B8) return D3DERR_INVALIDCALL;
    if (p.BackBufferWidth > kMaxBackBufferSize || p.BackBufferHeight > kMaxBackBufferSize) return D3DERR_INVALIDCALL;
    *out = p;
    return D3D_OK;
}

HRESULT Device::Create(IDirect3D9* parent, HWND focusWindow, DWORD behaviour, const D3DPRESENT_PARAMETERS& params,
                       Device** device) {
    *device = nullptr;
    Device* d = new (std::nothrow) Device();
    if (!d) return E_OUTOFMEMORY;
    d->m_FocusWindow = focusWindow;
    d->m_Behaviour = behaviour;
    HRESULT hr = d->AllocateBuffers(params);
    if (FAILED(hr)) {
        delete d;
        return hr;
    }
    d->m_Parent = parent;
    parent->AddRef();
    *device = d;
    return D3D_OK;
}

Device::~Device() {
    UnbindTextures();
    if (m_Parent) m_Parent->Release();
}

HRESULT Device::QueryInterface(REFIID, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG Device::AddRef() { return ++m_RefCount; }

ULONG Device::Release() {
    ULONG count = --m_RefCount;
    if (count == 0) delete this;
    return count;
}

HRESULT Device::AllocateBuffers(const D3DPRESENT_PARAMETERS& params) {
    try {
        size_t n = (size_t)params.BackBufferWidth * params.BackBufferHeight;
        std::vector<uint32_t> color(n, 0xFF000000u);
        std::vector<uint32_t> depth;
        if (params.EnableAutoDepthStencil) depth.assign(n, 0xFFFFFF00u);
        std::vector<D3DMATRIX> transforms(kTransformCount, Identity());
        std::vector<uint8_t> uniform(params.BackBufferHeight, 1);
        m_Color.swap(color);
        m_Depth.swap(depth);
        m_DepthRowUniform.swap(uniform);
        m_Transforms.swap(transforms);
        m_Lights.clear();
    } catch (const std::bad_alloc&) {
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    m_Params = params;
    RestoreDefaults();
    return D3D_OK;
}

void Device::UnbindTextures() {
    for (Texture*& t : m_Textures) {
        if (t) t->Release();
        t = nullptr;
    }
}

// What a new or reset device starts with: every state at its default, nothing bound,
// the viewport over the whole back buffer.
void Device::RestoreDefaults() {
    SetDefaultStates(&m_States, m_Params.EnableAutoDepthStencil != FALSE);
    UnbindTextures();
    m_Fvf = 0;
    std::fill(m_Transforms.begin(), m_Transforms.end(), Identity());
    m_Material = D3DMATERIAL9{};
    m_Lights.clear();
    m_Viewport = D3DVIEWPORT9{0, 0, m_Params.BackBufferWidth, m_Params.BackBufferHeight, 0.0f, 1.0f};
    m_InScene = false;
}

bool Device::WindowInFront() const {
    HWND window = m_Params.hDeviceWindow ? m_Params.hDeviceWindow : m_FocusWindow;
    if (!window) return true;  // nothing on screen to lose
    return host::IsWindowForeground(window) && !host::IsWindowMinimized(window);
}

// A fullscreen device is lost while its window is not the one in front.
bool Device::LostNow() const { return !m_Params.Windowed && !WindowInFront(); }

HWND Device::PresentWindow(HWND overrideWindow) const {
    if (overrideWindow) return overrideWindow;
    return m_Params.hDeviceWindow ? m_Params.hDeviceWindow : m_FocusWindow;
}

HRESULT Device::TestCooperativeLevel() {
    if (m_Loss == Loss::None) {
        if (!LostNow()) return D3D_OK;
        m_Loss = Loss::Lost;
    }
    if (m_Loss == Loss::Lost) {
        if (m_ForcedLostChecks > 0) {
            --m_ForcedLostChecks;
            return D3DERR_DEVICELOST;
        }
        if (LostNow()) return D3DERR_DEVICELOST;
        m_Loss = Loss::NotReset;
    }
    return D3DERR_DEVICENOTRESET;
}

HRESULT Device::Reset(D3DPRESENT_PARAMETERS* params) {
    if (!params) return D3DERR_INVALIDCALL;
    if (HRESULT hr = FailPointCheck("Reset"); hr != S_OK) {
        // A reset refused for another reason than loss leaves a device that needs a reset.
        if (hr != D3DERR_DEVICELOST) m_Loss = Loss::NotReset;
        return hr;
    }
    // Still lost: the device cannot be reset yet.
    if (m_Loss == Loss::Lost && (m_ForcedLostChecks > 0 || LostNow())) return D3DERR_DEVICELOST;
    D3DPRESENT_PARAMETERS resolved;
    HRESULT hr = ResolvePresentParameters(*params, m_FocusWindow, &resolved);
    if (FAILED(hr)) return hr;
    hr = AllocateBuffers(resolved);
    if (FAILED(hr)) {
        m_Loss = Loss::NotReset;
        return hr;
    }
    m_Loss = Loss::None;
    m_ForcedLostChecks = 0;
    // As Direct3D does, the caller's parameters receive the sizes and format chosen.
    params->BackBufferWidth = resolved.BackBufferWidth;
    params->BackBufferHeight = resolved.BackBufferHeight;
    params->BackBufferFormat = resolved.BackBufferFormat;
    params->BackBufferCount = resolved.BackBufferCount;
    d3d9_hooks::State& hooks = d3d9_hooks::Get();
    ++hooks.resetCount;
    hooks.lastReset = resolved;
    return D3D_OK;
}

HRESULT Device::Present(const RECT*, const RECT*, HWND destWindowOverride, const RGNDATA*) {
    d3d9_hooks::State& hooks = d3d9_hooks::Get();
    if (hooks.forceLostPending) {
        hooks.forceLostPending = false;
        m_Loss = Loss::Lost;
        m_ForcedLostChecks = hooks.forcedLostChecks;
        return D3DERR_DEVICELOST;
    }
    if (m_Loss != Loss::None) return D3DERR_DEVICELOST;
    if (LostNow()) {
        m_Loss = Loss::Lost;
        return D3DERR_DEVICELOST;
    }
    if (HRESULT hr = FailPointCheck("Present"); hr != S_OK) return hr;

    const int w = (int)m_Params.BackBufferWidth, h = (int)m_Params.BackBufferHeight;
    HWND window = PresentWindow(destWindowOverride);
    // The device works in memory; whether a window shows the frame does not change its state.
    if (window) host::PresentFrame(window, m_Color.data(), w, h, w * 4, !m_Params.Windowed);

    ++hooks.presentCount;
    if (hooks.captureFrames) {
        hooks.lastFrame.resize(m_Color.size());
        uint32_t alpha = m_Params.BackBufferFormat == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0u;
        for (size_t i = 0; i < m_Color.size(); ++i) hooks.lastFrame[i] = m_Color[i] | alpha;
        hooks.lastWidth = w;
        hooks.lastHeight = h;
    }
    if (hooks.onPresent) hooks.onPresent(m_Color.data(), w, h, w * 4);
    return D3D_OK;
}

HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DTexture9** texture, HANDLE* sharedHandle) {
    if (!texture || sharedHandle) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    HRESULT hr;
    Texture* created = Texture::Create(width, height, levels, usage, format, pool, &hr);
    if (!created) return hr;
    *texture = created;
    return D3D_OK;
}

HRESULT Device::BeginScene() {
    if (m_InScene) return D3DERR_INVALIDCALL;
    if (HRESULT hr = FailPointCheck("BeginScene"); hr != S_OK) return hr;
    m_InScene = true;
    return D3D_OK;
}

HRESULT Device::EndScene() {
    if (!m_InScene) return D3DERR_INVALIDCALL;
    m_InScene = false;
    return D3D_OK;
}

HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
    if ((flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0) return D3DERR_INVALIDCALL;
    if (count > 0 && !rects) return D3DERR_INVALIDCALL;
    bool hasDepth = !m_Depth.empty();
    if ((flags & D3DCLEAR_ZBUFFER) && !hasDepth) return D3DERR_INVALIDCALL;
    if ((flags & D3DCLEAR_STENCIL) && !(hasDepth && HasStencil(m_Params.AutoDepthStencilFormat)))
        return D3DERR_INVALIDCALL;
    if (!(z >= 0.0f && z <= 1.0f)) return D3DERR_INVALIDCALL;

    const LONG vx0 = (LONG)m_Viewport.X, vy0 = (LONG)m_Viewport.Y;
    const LONG vx1 = vx0 + (LONG)m_Viewport.Width, vy1 = vy0 + (LONG)m_Viewport.Height;
    uint32_t depthValue = (uint32_t)std::lround((double)z * 16777215.0) << 8;
    uint32_t keep = 0;  // bits of the depth/stencil value left alone
    if (!(flags & D3DCLEAR_ZBUFFER)) keep |= 0xFFFFFF00u;
    if (!(flags & D3DCLEAR_STENCIL)) keep |= 0xFFu;
    uint32_t depthStencil = depthValue | (stencil & 0xFF);
    const int pitch = (int)m_Params.BackBufferWidth;

    // No rectangles: the whole viewport. Rectangles are cut to the viewport.
    D3DRECT whole{vx0, vy0, vx1, vy1};
    const D3DRECT* list = count ? rects : &whole;
    DWORD n = count ? count : 1;
    for (DWORD i = 0; i < n; ++i) {
        LONG x0 = std::max(list[i].x1, vx0), y0 = std::max(list[i].y1, vy0);
        LONG x1 = std::min(list[i].x2, vx1), y1 = std::min(list[i].y2, vy1);
        for (LONG y = y0; y < y1; ++y) {
            if (flags & D3DCLEAR_TARGET) std::fill_n(m_Color.data() + (size_t)y * pitch + x0, x1 - x0, color);
            if (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) {
                uint32_t* row = m_Depth.data() + (size_t)y * pitch;
                // A row cleared whole holds one value when what is kept of it was alike.
                bool wholeRow = x0 == 0 && x1 == pitch;
                if (keep == 0 || (wholeRow && m_DepthRowUniform[y])) {
                    std::fill(row + x0, row + x1, (row[x0] & keep) | (depthStencil & ~keep));
                    m_DepthRowUniform[y] = wholeRow;
                    continue;
                }
                uint32_t kept = row[x0] & keep;
                bool alike = true;
                for (LONG x = x0; x < x1; ++x) {
                    alike &= (row[x] & keep) == kept;
                    row[x] = (row[x] & keep) | (depthStencil & ~keep);
                }
                m_DepthRowUniform[y] = wholeRow && alike;
            }
        }
    }
    return D3D_OK;
}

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

HRESULT Device::SetViewport(const D3DVIEWPORT9* viewport) {
    if (!viewport) return D3DERR_INVALIDCALL;
    if (HRESULT hr = FailPointCheck("SetViewport"); hr != S_OK) return hr;
    // The viewport must lie inside the back buffer.
    uint64_t right = (uint64_t)viewport->X + viewport->Width, bottom = (uint64_t)viewport->Y + viewport->Height;
    if (viewport->Width == 0 || viewport->Height == 0 || right > m_Params.BackBufferWidth ||
        bottom > m_Params.BackBufferHeight)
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

HRESULT Device::SetLight(DWORD index, const D3DLIGHT9* light) {
    if (!light || light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL || index >= kLightCount)
        return D3DERR_INVALIDCALL;
    if (m_Lights.size() <= index) m_Lights.resize(index + 1, LightSlot{D3DLIGHT9{}, false, false});
    m_Lights[index].light = *light;
    m_Lights[index].set = true;
    return D3D_OK;
}

HRESULT Device::GetLight(DWORD index, D3DLIGHT9* light) {
    if (!light || index >= m_Lights.size() || !m_Lights[index].set) return D3DERR_INVALIDCALL;
    *light = m_Lights[index].light;
    return D3D_OK;
}

HRESULT Device::LightEnable(DWORD index, BOOL enable) {
    if (index >= kLightCount) return D3DERR_INVALIDCALL;
    if (m_Lights.size() <= index) m_Lights.resize(index + 1, LightSlot{D3DLIGHT9{}, false, false});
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
    if (!enable || index >= m_Lights.size() || !m_Lights[index].set) return D3DERR_INVALIDCALL;
    *enable = m_Lights[index].enabled ? TRUE : FALSE;
    return D3D_OK;
}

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

HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) {
    if (!texture || stage >= kStageCount) return D3DERR_INVALIDCALL;
    *texture = m_Textures[stage];
    if (m_Textures[stage]) m_Textures[stage]->AddRef();
    return D3D_OK;
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
    if (stage >= kStageCount) return D3DERR_INVALIDCALL;
    Texture* t = nullptr;
    if (texture) {
        t = dynamic_cast<Texture*>(texture);
        if (!t) return D3DERR_INVALIDCALL;
        t->AddRef();  // the device holds what is bound
    }
    if (m_Textures[stage]) m_Textures[stage]->Release();
    m_Textures[stage] = t;
    return D3D_OK;
}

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

HRESULT Device::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    if (sampler >= kSamplerCount || !IsSamplerState(type)) return D3DERR_INVALIDCALL;
    m_States.sampler[sampler][type] = value;
    return D3D_OK;
}

HRESULT Device::SetFVF(DWORD fvf) {
    m_Fvf = fvf;
    return D3D_OK;
}

HRESULT Device::GetFVF(DWORD* fvf) {
    if (!fvf) return D3DERR_INVALIDCALL;
    *fvf = m_Fvf;
    return D3D_OK;
}

RenderTarget Device::Target() {
    RenderTarget t{};
    t.color = m_Color.data();
    t.pitch = (int)m_Params.BackBufferWidth;
    t.hasAlpha = m_Params.BackBufferFormat == D3DFMT_A8R8G8B8;
    t.depth = m_Depth.empty() ? nullptr : m_Depth.data();
    t.depthPitch = t.pitch;
    t.depthRowUniform = m_DepthRowUniform.data();
    t.width = t.pitch;
    t.clip = RECT{(LONG)m_Viewport.X, (LONG)m_Viewport.Y, (LONG)(m_Viewport.X + m_Viewport.Width),
                  (LONG)(m_Viewport.Y + m_Viewport.Height)};
    return t;
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData,
                                UINT vertexStride) {
    if (!vertexData || primitiveCount == 0 || vertexStride == 0) return D3DERR_INVALIDCALL;
    if (!m_InScene) return D3DERR_INVALIDCALL;
    // Triangles only: no Part draws points or lines.
    if (type != D3DPT_TRIANGLELIST && type != D3DPT_TRIANGLESTRIP && type != D3DPT_TRIANGLEFAN)
        return D3DERR_NOTAVAILABLE;
    // As many primitives per call as hardware of the time allowed.
    if (primitiveCount > 0xFFFFF) return D3DERR_INVALIDCALL;
    VertexLayout layout;
    if (!LayoutOf(m_Fvf, m_States.stage[0][D3DTSS_TEXCOORDINDEX], &layout) || vertexStride < layout.size)
        return D3DERR_INVALIDCALL;

    UINT count = VertexCount(type, primitiveCount);
    try {
        m_Vertices.resize(count);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    const unsigned char* base = static_cast<const unsigned char*>(vertexData);
    for (UINT i = 0; i < count; ++i) {
        const unsigned char* src = base + (size_t)i * vertexStride;
        RasterVertex& v = m_Vertices[i];
        std::memcpy(&v.x, src, 16);  // x, y, z, rhw
        v.diffuse = 0xFFFFFFFFu;    // no diffuse colour in the format: opaque white
        v.specular = 0;
        v.u = v.v = 0.0f;
        if (layout.diffuse >= 0) std::memcpy(&v.diffuse, src + layout.diffuse, 4);
        if (layout.specular >= 0) std::memcpy(&v.specular, src + layout.specular, 4);
        if (layout.texCoord >= 0) {
            std::memcpy(&v.u, src + layout.texCoord, 4);
            if (layout.texComponents > 1) std::memcpy(&v.v, src + layout.texCoord + 4, 4);
        }
    }

    RasterStates states{m_States.render, m_States.sampler[0], m_States.stage[0], m_Textures[0],
                        d3d9_hooks::Get().fastPathEnabled};
    RenderTarget target = Target();
    switch (type) {
        case D3DPT_TRIANGLELIST: DrawTriangleList(target, states, m_Vertices.data(), (int)count); break;
        case D3DPT_TRIANGLESTRIP: DrawTriangleStrip(target, states, m_Vertices.data(), (int)count); break;
        default: DrawTriangleFan(target, states, m_Vertices.data(), (int)count); break;
    }
    return D3D_OK;
}

}  // namespace d3d9impl
