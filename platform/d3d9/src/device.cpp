// IDirect3DDevice9 of the software device.
#include "device.h"

#include <failpoint.h>
#include <win32_host.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <chrono>
#include <functional>
#include <new>
#include <thread>

#include "d3d9_test_hooks.h"
#include "raster_pixel.h"
#include "vertex_stage.h"

namespace d3d9impl {
namespace {

// Upper limit for each side of the back buffer. At 16384 x 16384 the colour buffer alone holds
// 268,435,456 pixels, or 1 GiB at four bytes each.
constexpr UINT kMaxBackBufferSize = 16384;

// Formats accepted for the automatic depth/stencil buffer. Whichever is asked for, the device
// stores every depth value packed as depth << 8 | stencil, the way AllocateBuffers and Clear fill
// it.
bool IsDepthFormat(D3DFORMAT f) {
    return f == D3DFMT_D16 || f == D3DFMT_D16_LOCKABLE || f == D3DFMT_D24S8 || f == D3DFMT_D24X8 ||
           f == D3DFMT_D24X4S4 || f == D3DFMT_D15S1 || f == D3DFMT_D32;
}

// Only these formats let Clear touch the stencil bits. The other depth formats reject
// D3DCLEAR_STENCIL.
bool HasStencil(D3DFORMAT f) { return f == D3DFMT_D24S8 || f == D3DFMT_D24X4S4 || f == D3DFMT_D15S1; }

D3DMATRIX Identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// The state value is used directly as the index into m_Transforms, so every value accepted here
// must fall inside that table. 256 to 511 are the world matrices.
bool ValidTransform(DWORD state) {
    return state == D3DTS_VIEW || state == D3DTS_PROJECTION || (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) ||
           (state >= 256 && state < 512);
}

// Vertices (or indices) that a triangle primitive count needs. For example, 4 list triangles need
// 12 and 4 strip or fan triangles need 6. Non-triangle types give 0, but Draw refuses those types
// before the count matters.
UINT VertexCount(D3DPRIMITIVETYPE type, UINT primitives) {
    switch (type) {
        case D3DPT_TRIANGLELIST: return primitives * 3;
        case D3DPT_TRIANGLESTRIP:
        case D3DPT_TRIANGLEFAN: return primitives + 2;
        default: return 0;
    }
}

}  // namespace

// Fills in the defaults Direct3D would choose and checks the rest. Only X8R8G8B8 and A8R8G8B8 back
// buffers without multisampling pass, in either mode. *out is written only when the result is
// D3D_OK.
HRESULT ResolvePresentParameters(const D3DPRESENT_PARAMETERS& in, HWND focusWindow, D3DPRESENT_PARAMETERS* out) {
    D3DPRESENT_PARAMETERS p = in;
    if (p.hDeviceWindow == nullptr) p.hDeviceWindow = focusWindow;
    if (p.BackBufferCount == 0) p.BackBufferCount = 1;
    // A count of 0 becomes 1 on the line above, so the accepted range is 1 to 3.
    if (p.BackBufferCount > 3) return D3DERR_INVALIDCALL;
    // Accepts only DISCARD, FLIP and COPY.
    if (p.SwapEffect < D3DSWAPEFFECT_DISCARD || p.SwapEffect > D3DSWAPEFFECT_COPY) return D3DERR_INVALIDCALL;
    if (p.MultiSampleType != D3DMULTISAMPLE_NONE) return D3DERR_INVALIDCALL;
    if (p.EnableAutoDepthStencil && !IsDepthFormat(p.AutoDepthStencilFormat)) return D3DERR_INVALIDCALL;
    if (p.Windowed) {
        // A size of 0 takes the window's client area; no window gives 1 x 1.
        if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0) {
            RECT client{0, 0, 0, 0};
            // With no window, client stays all zero. Together with the max below, that gives the 1
            // x 1 back buffer.
            if (p.hDeviceWindow) GetClientRect(p.hDeviceWindow, &client);
            // A minimised window can have an empty client area. The max keeps the size at 1 or
            // more.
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

// The workers are made before the queue because the queue is given a pointer to them. m_Parent is
// set and AddRef'd only after the buffers succeed. On failure, delete runs the destructor while
// m_Parent is still null, so the parent is never released without having been AddRef'd.
HRESULT Device::Create(IDirect3D9* parent, HWND focusWindow, DWORD behaviour, const D3DPRESENT_PARAMETERS& params,
                       Device** device) {
    *device = nullptr;
    Device* d = new (std::nothrow) Device();
    if (!d) return E_OUTOFMEMORY;
    d->m_FocusWindow = focusWindow;
    d->m_Behaviour = behaviour;
    // The hook is read only here. Changing rasterThreads later affects only devices created
    // afterwards.
    int threads = d3d9_hooks::Get().rasterThreads;
    d->m_Workers = std::make_unique<Workers>(threads > 0 ? threads : Workers::DefaultCount());
    d->m_Queue = std::make_shared<DrawQueue>(d->m_Workers.get());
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

// The queued draws are dropped first, before the textures and streams they may refer to are
// released.
Device::~Device() {
    if (m_Queue) m_Queue->Discard();
    UnbindTextures();
    ReleaseStreams();
    if (m_Parent) m_Parent->Release();
}

// Every interface ID is refused, IUnknown included. The out pointer is nulled first, as COM
// requires.
HRESULT Device::QueryInterface(REFIID, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG Device::AddRef() { return ++m_RefCount; }

// The decremented count is returned, and the device deletes itself when that count reaches 0. A
// caller must not touch the device after the Release that returns 0.
ULONG Device::Release() {
    ULONG count = --m_RefCount;
    if (count == 0) delete this;
    return count;
}

// All new buffers are built first and swapped in only once every allocation has succeeded. A
// bad_alloc therefore leaves the old buffers, parameters and states in place. Colour starts as
// opaque black. Depth starts as 0xFFFFFF00, which is depth 1.0 and stencil 0.
HRESULT Device::AllocateBuffers(const D3DPRESENT_PARAMETERS& params) {
    try {
        // Multiplied in size_t, so a width times height above 32 bits cannot wrap.
        size_t n = (size_t)params.BackBufferWidth * params.BackBufferHeight;
        std::vector<uint32_t> color(n, 0xFF000000u);
        // Without an automatic depth buffer, m_Depth stays empty. Target then reports no depth,
        // and Clear refuses ZBUFFER and STENCIL.
        std::vector<uint32_t> depth;
        if (params.EnableAutoDepthStencil) depth.assign(n, 0xFFFFFF00u);
        std::vector<D3DMATRIX> transforms(kTransformCount, Identity());
        // One flag per row saying the whole depth row holds a single value. Fresh rows are filled
        // alike, so every flag starts at 1.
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

// Drops the device's references to the bound vertex and index buffers and zeroes the offset and
// stride that go with them.
void Device::ReleaseStreams() {
    if (m_Stream) m_Stream->Release();
    if (m_IndexBuffer) m_IndexBuffer->Release();
    m_Stream = nullptr;
    m_IndexBuffer = nullptr;
    m_StreamOffset = m_StreamStride = 0;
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
    // The second argument tells SetDefaultStates whether this device has an automatic depth
    // buffer.
    SetDefaultStates(&m_States, m_Params.EnableAutoDepthStencil != FALSE);
    UnbindTextures();
    ReleaseStreams();
    m_Fvf = 0;
    std::fill(m_Transforms.begin(), m_Transforms.end(), Identity());
    m_Material = D3DMATERIAL9{};
    m_Lights.clear();
    // MinZ 0 and MaxZ 1 over the whole back buffer. After a Reset to a new size, the viewport
    // therefore follows the new size.
    m_Viewport = D3DVIEWPORT9{0, 0, m_Params.BackBufferWidth, m_Params.BackBufferHeight, 0.0f, 1.0f};
    m_InScene = false;
}

// Uses the device window if one was given, otherwise the focus window. A minimised window counts
// as not in front even if it is the foreground window.
bool Device::WindowInFront() const {
    HWND window = m_Params.hDeviceWindow ? m_Params.hDeviceWindow : m_FocusWindow;
    if (!window) return true;  // nothing on screen to lose
    return host::IsWindowForeground(window) && !host::IsWindowMinimized(window);
}

// A fullscreen device is lost while its window is not the one in front.
bool Device::LostNow() const { return !m_Params.Windowed && !WindowInFront(); }

// The override from Present wins, then the device window, then the focus window. The result can be
// null, and Present then shows nothing but still counts and captures the frame.
HWND Device::PresentWindow(HWND overrideWindow) const {
    if (overrideWindow) return overrideWindow;
    return m_Params.hDeviceWindow ? m_Params.hDeviceWindow : m_FocusWindow;
}

// Moves the loss state None → Lost → NotReset, at most one step per state per call. Forced checks
// are used up one per call, even with the window in front. For example, with forcedLostChecks of 2
// the answers are LOST, LOST, then NOTRESET. NotReset stays until a Reset succeeds.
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
    // Failure-injection point for tests. Any answer other than S_OK is returned as the result of
    // Reset.
    if (HRESULT hr = FailPointCheck("Reset"); hr != S_OK) {
        // A reset refused for another reason than loss leaves a device that needs a reset.
        if (hr != D3DERR_DEVICELOST) m_Loss = Loss::NotReset;
        return hr;
    }
    // Still lost: the device cannot be reset yet.
    if (m_Loss == Loss::Lost && (m_ForcedLostChecks > 0 || LostNow())) return D3DERR_DEVICELOST;
    D3DPRESENT_PARAMETERS resolved;
    HRESULT hr = ResolvePresentParameters(*params, m_FocusWindow, &resolved);
    // Invalid parameters leave the loss state and all buffers as they were.
    if (FAILED(hr)) return hr;
    m_Queue->Discard();  // drawn into buffers that are about to be replaced
    hr = AllocateBuffers(resolved);
    // AllocateBuffers kept the old buffers, but the device is still marked as needing a reset.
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

// Checked in this order: a forced loss from the test hooks, which applies even if the device is
// already lost; then an existing loss; then a live loss; then the failure point. Only after these
// does the queue flush. The source and destination rectangles and the dirty region are ignored,
// and the whole back buffer is shown.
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
    // Queued draws must land in m_Color before it is shown, copied or handed to onPresent.
    m_Queue->Flush();  // a scene left open

    const int w = (int)m_Params.BackBufferWidth, h = (int)m_Params.BackBufferHeight;
    HWND window = PresentWindow(destWindowOverride);
    // The device works in memory; whether a window shows the frame does not change its state.
    // With INTERVAL_ONE the window's renderer waits for the refresh where it can; where it
    // did not, the device keeps to the interval itself.
    const UINT interval = m_Params.PresentationInterval;
    // Only ONE and DEFAULT are passed to the host as vsync. TWO to FOUR, and any frame the host
    // did not pace, are timed by WaitForRefresh instead.
    const bool vsync = interval == D3DPRESENT_INTERVAL_ONE || interval == D3DPRESENT_INTERVAL_DEFAULT;
    bool pacedByDisplay = false;
    if (window) host::PresentFrame(window, m_Color.data(), w, h, w * 4, !m_Params.Windowed, vsync, &pacedByDisplay);
    // With no window, pacedByDisplay stays false, so the frame is paced at WaitForRefresh's 60 Hz
    // fallback.
    if (!pacedByDisplay) WaitForRefresh(window);

    ++hooks.presentCount;
    if (hooks.captureFrames) {
        // The pitch equals the width, so the copy is the same size as m_Color and tightly packed.
        hooks.lastFrame.resize(m_Color.size());
        // For A8R8G8B8 the stored alpha is kept as drawn. Only X8R8G8B8 has its unused byte forced
        // to 0xFF.
        uint32_t alpha = m_Params.BackBufferFormat == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0u;
        for (size_t i = 0; i < m_Color.size(); ++i) hooks.lastFrame[i] = m_Color[i] | alpha;
        hooks.lastWidth = w;
        hooks.lastHeight = h;
    }
    // The callback receives the device's own buffer, not the captured copy. The pitch is in bytes,
    // four per pixel.
    if (hooks.onPresent) hooks.onPresent(m_Color.data(), w, h, w * 4);
    return D3D_OK;
}

// The presentation interval, as Direct3D honours it: INTERVAL_ONE (and DEFAULT) shows at
// most one frame per refresh of the display, TWO to FOUR one per as many refreshes,
// IMMEDIATE at once. Frames are paced on the real clock to the display's refresh rate
// (the wait comes after the frame was shown, and holds back the next one); the virtual
// clock of the tests is never waited for.
void Device::WaitForRefresh(HWND window) {
    // IMMEDIATE and the virtual test clock return at once, without touching the deadline.
    const UINT interval = m_Params.PresentationInterval;
    if (interval == D3DPRESENT_INTERVAL_IMMEDIATE || host::IsClockVirtual()) return;
    int refreshes = 1;
    if (interval == D3DPRESENT_INTERVAL_TWO) refreshes = 2;
    if (interval == D3DPRESENT_INTERVAL_THREE) refreshes = 3;
    if (interval == D3DPRESENT_INTERVAL_FOUR) refreshes = 4;
    using Clock = std::chrono::steady_clock;
    // Without a window the display rate is taken as 60 Hz.
    const int rate = window ? host::GetRefreshRate(window) : 60;
    // The period is refreshes / rate seconds. For example, TWO at 60 Hz gives 1/30 s, about 33.3
    // ms.
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(refreshes / (double)rate));
    Clock::time_point now = Clock::now();
    // An early frame sleeps until the deadline and is then treated as arriving exactly on it. The
    // difference below is then 0, and the next deadline is one period later.
    if (now < m_NextRefresh) {
        std::this_thread::sleep_until(m_NextRefresh);
        now = m_NextRefresh;
    }
    // A frame later than one period starts the count again instead of catching up.
    m_NextRefresh = (now - m_NextRefresh < period ? m_NextRefresh : now) + period;
}

HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DTexture9** texture, HANDLE* sharedHandle) {
    // Shared handles are not supported. *texture is set to null only after the pointer check.
    if (!texture || sharedHandle) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    HRESULT hr;
    // Texture::Create validates the arguments itself and reports why it failed through hr.
    Texture* created = Texture::Create(width, height, levels, usage, format, pool, &hr);
    if (!created) return hr;
    // Each texture of this device gets the device's shared draw queue.
    created->SetDrawQueue(m_Queue);
    *texture = created;
    return D3D_OK;
}

HRESULT Device::BeginScene() {
    // Scenes do not nest. A second BeginScene before EndScene fails.
    if (m_InScene) return D3DERR_INVALIDCALL;
    if (HRESULT hr = FailPointCheck("BeginScene"); hr != S_OK) return hr;
    m_InScene = true;
    return D3D_OK;
}

// Closing the scene draws everything queued during it.
HRESULT Device::EndScene() {
    if (!m_InScene) return D3DERR_INVALIDCALL;
    m_InScene = false;
    m_Queue->Flush();
    return D3D_OK;
}

// Rejects unknown flags, a count without rectangles, depth or stencil clears the buffer cannot
// hold, and any z outside 0 to 1. The negated test also catches NaN. Queued draws are flushed
// first so they come before the clear.
HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
    if ((flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0) return D3DERR_INVALIDCALL;
    if (count > 0 && !rects) return D3DERR_INVALIDCALL;
    bool hasDepth = !m_Depth.empty();
    if ((flags & D3DCLEAR_ZBUFFER) && !hasDepth) return D3DERR_INVALIDCALL;
    if ((flags & D3DCLEAR_STENCIL) && !(hasDepth && HasStencil(m_Params.AutoDepthStencilFormat)))
        return D3DERR_INVALIDCALL;
    if (!(z >= 0.0f && z <= 1.0f)) return D3DERR_INVALIDCALL;
    m_Queue->Flush();  // the draws before the clear come first

    const LONG vx0 = (LONG)m_Viewport.X, vy0 = (LONG)m_Viewport.Y;
    const LONG vx1 = vx0 + (LONG)m_Viewport.Width, vy1 = vy0 + (LONG)m_Viewport.Height;
    // The 24-bit depth goes into the top three bytes. For example, z = 0.5 gives lround(8388607.5)
    // = 8388608, which is 0x800000, stored as 0x80000000.
    uint32_t depthValue = (uint32_t)std::lround((double)z * 16777215.0) << 8;
    uint32_t keep = 0;  // bits of the depth/stencil value left alone
    // A depth-only clear keeps the low stencil byte. A stencil-only clear keeps the 24 depth bits.
    // Clearing both keeps nothing.
    if (!(flags & D3DCLEAR_ZBUFFER)) keep |= 0xFFFFFF00u;
    if (!(flags & D3DCLEAR_STENCIL)) keep |= 0xFFu;
    uint32_t depthStencil = depthValue | (stencil & 0xFF);
    const int pitch = (int)m_Params.BackBufferWidth;

    // No rectangles: the whole viewport. Rectangles are cut to the viewport.
    D3DRECT whole{vx0, vy0, vx1, vy1};
    const D3DRECT* list = count ? rects : &whole;
    DWORD n = count ? count : 1;
    for (DWORD i = 0; i < n; ++i) {
        // Each rectangle is cut to the viewport. Empty or inverted results are skipped.
        LONG x0 = std::max(list[i].x1, vx0), y0 = std::max(list[i].y1, vy0);
        LONG x1 = std::min(list[i].x2, vx1), y1 = std::min(list[i].y2, vy1);
        if (x0 >= x1 || y0 >= y1) continue;
        auto clearRows = [&](LONG top, LONG bottom) {
            for (LONG y = top; y < bottom; ++y) {
                // The colour is written as given, alpha byte included.
                if (flags & D3DCLEAR_TARGET) FillValues(m_Color.data() + (size_t)y * pitch + x0, x1 - x0, color);
                if (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) {
                    uint32_t* row = m_Depth.data() + (size_t)y * pitch;
                    // A row cleared whole holds one value when what is kept of it was alike.
                    bool wholeRow = x0 == 0 && x1 == pitch;
                    // When nothing is kept, or the row is cleared whole and was uniform, one fill
                    // is enough. In the second case row[x0] stands for the kept bits of every
                    // pixel. A clear that is not full width always leaves the row marked as not
                    // uniform.
                    if (keep == 0 || (wholeRow && m_DepthRowUniform[y])) {
                        FillValues(row + x0, x1 - x0, (row[x0] & keep) | (depthStencil & ~keep));
                        m_DepthRowUniform[y] = wholeRow;
                        continue;
                    }
                    // The slow path compares each pixel's kept bits with those of the first pixel,
                    // while writing the new bits.
                    uint32_t kept = row[x0] & keep;
                    bool alike = true;
                    for (LONG x = x0; x < x1; ++x) {
                        alike &= (row[x] & keep) == kept;
                        row[x] = (row[x] & keep) | (depthStencil & ~keep);
                    }
                    m_DepthRowUniform[y] = wholeRow && alike;
                }
            }
        };
        // Large clears are shared out in bands of rows like large draws.
        const LONG rows = y1 - y0;
        // Small clears, and devices with one worker, clear on the calling thread.
        if ((double)(x1 - x0) * rows < DrawQueue::kSplitPixels || m_Workers->Count() == 1) {
            clearRows(y0, y1);
            continue;
        }
        const int bands = m_Workers->Count();
        // The lambda uses this iteration's locals by reference, so all bands must be finished
        // before the loop moves on. The bands cover disjoint rows, so no two threads write the
        // same pixel or row flag.
        m_Workers->Run(bands, [&](int band) {
            // Band edges are rows * band / bands, computed in 64 bits. For example, 10 rows in 4
            // bands split at 0, 2, 5, 7 and 10.
            clearRows(y0 + (LONG)((int64_t)rows * band / bands), y0 + (LONG)((int64_t)rows * (band + 1) / bands));
        });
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

// The failure point comes before validation. MinZ and MaxZ are stored unchecked.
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

// m_Lights is keyed by index, so any DWORD is accepted. Setting a light leaves its enabled flag as
// it was.
HRESULT Device::SetLight(DWORD index, const D3DLIGHT9* light) {
    if (!light || light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL) return D3DERR_INVALIDCALL;
    LightSlot& slot = m_Lights[index];  // any index: a new slot starts disabled
    slot.light = *light;
    slot.set = true;
    return D3D_OK;
}

// A slot created only by LightEnable counts as set, so its defaults can be read back.
HRESULT Device::GetLight(DWORD index, D3DLIGHT9* light) {
    auto it = m_Lights.find(index);
    if (!light || it == m_Lights.end() || !it->second.set) return D3DERR_INVALIDCALL;
    *light = it->second.light;
    return D3D_OK;
}

HRESULT Device::LightEnable(DWORD index, BOOL enable) {
    // Creates the slot if it is missing. Disabling a light never set therefore also gives it the
    // defaults below and makes GetLight succeed for it.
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

// The state value indexes the render-state table directly, so IsRenderState must accept only
// values inside it.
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
    // The caller receives its own reference and must release it, as COM requires.
    if (m_Textures[stage]) m_Textures[stage]->AddRef();
    return D3D_OK;
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
    if (stage >= kStageCount) return D3DERR_INVALIDCALL;
    Texture* t = nullptr;
    if (texture) {
        // Only the device's own Texture class can be bound. Any other implementation is refused.
        t = dynamic_cast<Texture*>(texture);
        if (!t) return D3DERR_INVALIDCALL;
        // The new texture is AddRef'd before the old one is released. Binding the same texture
        // again therefore never drops its count to 0 in between.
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
    // Any value is stored. DecodeVertexFormat judges it only when a draw uses it.
    m_Fvf = fvf;
    return D3D_OK;
}

HRESULT Device::GetFVF(DWORD* fvf) {
    if (!fvf) return D3DERR_INVALIDCALL;
    *fvf = m_Fvf;
    return D3D_OK;
}

// Colour and depth share one pitch, which is the back-buffer width in pixels. The clip rectangle
// is the viewport as it is when the draw is made.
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

HRESULT Device::GetDeviceCaps(D3DCAPS9* caps) {
    if (!caps) return D3DERR_INVALIDCALL;
    *caps = D3DCAPS9{};
    caps->DeviceType = D3DDEVTYPE_HAL;
    caps->AdapterOrdinal = D3DADAPTER_DEFAULT;
    caps->DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    caps->PrimitiveMiscCaps = D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW;
    caps->VertexProcessingCaps = D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                                 D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER;
    caps->MaxTextureWidth = caps->MaxTextureHeight = 8192;
    caps->MaxActiveLights = kMaxActiveLights;
    caps->MaxPrimitiveCount = kMaxPrimitives;
    caps->MaxVertexIndex = 0xFFFFFF;
    caps->MaxStreams = 1;
    caps->MaxStreamStride = 255;
    caps->MaxSimultaneousTextures = 1;
    caps->MaxTextureBlendStages = 1;
    caps->GuardBandLeft = caps->GuardBandTop = -16000.0f;
    caps->GuardBandRight = caps->GuardBandBottom = 16000.0f;
    return D3D_OK;
}

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                   IDirect3DVertexBuffer9** vertexBuffer, HANDLE* sharedHandle) {
    if (!vertexBuffer || sharedHandle) return D3DERR_INVALIDCALL;
    *vertexBuffer = nullptr;
    if (HRESULT hr = FailPointCheck("CreateVertexBuffer"); hr != S_OK) return hr;
    // Checked after the failure point, so an injected failure wins over this refusal.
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
    // The format and pool are checked after the failure point, as for vertex buffers.
    if ((format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) || pool == D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
    HRESULT hr;
    IndexBuffer* buffer =
        IndexBuffer::Create(length, D3DINDEXBUFFER_DESC{format, D3DRTYPE_INDEXBUFFER, usage, pool, 0}, &hr);
    if (!buffer) return hr;
    *indexBuffer = buffer;
    return D3D_OK;
}

HRESULT Device::SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer9* streamData, UINT offsetInBytes,
                                UINT stride) {
    // One stream: every vertex format here fits in one.
    if (streamNumber != 0) return D3DERR_INVALIDCALL;
    VertexBuffer* buffer = nullptr;
    if (streamData) {
        buffer = dynamic_cast<VertexBuffer*>(streamData);
        if (!buffer) return D3DERR_INVALIDCALL;
        buffer->AddRef();  // the device holds what is bound
    }
    if (m_Stream) m_Stream->Release();
    m_Stream = buffer;
    m_StreamOffset = offsetInBytes;
    // A stride of 0 and any offset are stored here. The draw calls refuse a zero stride and an
    // offset beyond the buffer.
    m_StreamStride = stride;
    return D3D_OK;
}

HRESULT Device::GetStreamSource(UINT streamNumber, IDirect3DVertexBuffer9** streamData, UINT* offsetInBytes,
                                UINT* stride) {
    // All three out pointers are required, even though only the buffer gets a reference.
    if (streamNumber != 0 || !streamData || !offsetInBytes || !stride) return D3DERR_INVALIDCALL;
    *streamData = m_Stream;
    if (m_Stream) m_Stream->AddRef();
    *offsetInBytes = m_StreamOffset;
    *stride = m_StreamStride;
    return D3D_OK;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer9* indexData) {
    IndexBuffer* buffer = nullptr;
    if (indexData) {
        buffer = dynamic_cast<IndexBuffer*>(indexData);
        if (!buffer) return D3DERR_INVALIDCALL;
        // As in SetStreamSource, the new buffer is referenced before the old one is released.
        buffer->AddRef();
    }
    if (m_IndexBuffer) m_IndexBuffer->Release();
    m_IndexBuffer = buffer;
    return D3D_OK;
}

HRESULT Device::GetIndices(IDirect3DIndexBuffer9** indexData) {
    if (!indexData) return D3DERR_INVALIDCALL;
    *indexData = m_IndexBuffer;
    if (m_IndexBuffer) m_IndexBuffer->AddRef();
    return D3D_OK;
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData,
                                UINT vertexStride) {
    if (!vertexData || vertexStride == 0) return D3DERR_INVALIDCALL;
    // Clamping keeps primitives * 3 from wrapping a UINT. Draw still sees the unclamped count and
    // refuses anything above kMaxPrimitives. The caller's memory is assumed to hold exactly the
    // vertices the primitives need, so this count is both the range and the limit.
    UINT count = VertexCount(type, std::min(primitiveCount, kMaxPrimitives + 1));
    return Draw(DrawCall{type, primitiveCount, static_cast<const uint8_t*>(vertexData), vertexStride, count, 0,
                         nullptr, false, 0, count});
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
    // The offset is checked before it is subtracted from the size, so the subtraction cannot wrap.
    if (!m_Stream || m_StreamStride == 0 || m_StreamOffset > m_Stream->Size()) return D3DERR_INVALIDCALL;
    UINT count = VertexCount(type, std::min(primitiveCount, kMaxPrimitives + 1));
    // Whole vertices after the offset. For example, a 1000-byte buffer with offset 40 and stride
    // 24 holds 960 / 24 = 40 vertices.
    uint64_t available = (m_Stream->Size() - m_StreamOffset) / m_StreamStride;
    return Draw(DrawCall{type, primitiveCount, m_Stream->Data() + m_StreamOffset, m_StreamStride, available,
                         (int64_t)startVertex, nullptr, false, 0, count});
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex,
                                     UINT numVertices, UINT startIndex, UINT primitiveCount) {
    if (!m_Stream || !m_IndexBuffer || m_StreamStride == 0 || m_StreamOffset > m_Stream->Size())
        return D3DERR_INVALIDCALL;
    const bool index32 = m_IndexBuffer->Description().Format == D3DFMT_INDEX32;
    const UINT indexSize = index32 ? 4 : 2;
    uint64_t indexCount = VertexCount(type, std::min(primitiveCount, kMaxPrimitives + 1));
    // The indices read must lie inside the index buffer.
    if (((uint64_t)startIndex + indexCount) * indexSize > m_IndexBuffer->Size()) return D3DERR_INVALIDCALL;
    uint64_t available = (m_Stream->Size() - m_StreamOffset) / m_StreamStride;
    return Draw(DrawCall{type, primitiveCount, m_Stream->Data() + m_StreamOffset, m_StreamStride, available,
                         (int64_t)baseVertexIndex, m_IndexBuffer->Data() + (size_t)startIndex * indexSize, index32,
                         minVertexIndex, numVertices});
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertices,
                                       UINT primitiveCount, const void* indexData, D3DFORMAT indexDataFormat,
                                       const void* vertexStreamZeroData, UINT vertexStreamZeroStride) {
    if (!indexData || !vertexStreamZeroData || vertexStreamZeroStride == 0) return D3DERR_INVALIDCALL;
    if (indexDataFormat != D3DFMT_INDEX16 && indexDataFormat != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
    // The caller's memory holds vertices 0 .. minVertexIndex + numVertices - 1.
    uint64_t available = (uint64_t)minVertexIndex + numVertices;
    return Draw(DrawCall{type, primitiveCount, static_cast<const uint8_t*>(vertexStreamZeroData),
                         vertexStreamZeroStride, available, 0, static_cast<const uint8_t*>(indexData),
                         indexDataFormat == D3DFMT_INDEX32, minVertexIndex, numVertices});
}

namespace {

// The vertex index of corner `k` of the index list (or of the plain sequence).
struct IndexReader {
    const uint8_t* indices;
    bool index32;
    // Reads through memcpy, so indices need not be aligned.
    uint32_t operator()(UINT k) const {
        if (index32) {
            uint32_t i;
            std::memcpy(&i, indices + (size_t)k * 4, 4);
            return i;
        }
        uint16_t i;
        std::memcpy(&i, indices + (size_t)k * 2, 2);
        return i;
    }
};

// Calls emit(a, b, c) with the corner numbers of every triangle of a list, strip or fan,
// each in the winding of the first (every other strip triangle is taken in reverse).
template <typename Emit>
void ForEachTriangle(D3DPRIMITIVETYPE type, UINT primitives, Emit emit) {
    for (UINT i = 0; i < primitives; ++i) {
        switch (type) {
            case D3DPT_TRIANGLELIST: emit(3 * i, 3 * i + 1, 3 * i + 2); break;
            case D3DPT_TRIANGLESTRIP:
                if (i % 2) emit(i + 1, i, i + 2);
                else emit(i, i + 1, i + 2);
                break;
            default: emit(0, i + 1, i + 2); break;
        }
    }
}

}  // namespace

// Parameters are checked in a fixed order: scene open, a non-zero count, a triangle type, the
// count limit, a vertex format that decodes, a stride large enough for that format, then the
// vertex range. Allocation failures while drawing come back as E_OUTOFMEMORY.
HRESULT Device::Draw(const DrawCall& call) {
    if (!m_InScene) return D3DERR_INVALIDCALL;
    if (call.primitiveCount == 0) return D3DERR_INVALIDCALL;
    // Triangles only: lines and points are not drawn by this device.
    if (call.type != D3DPT_TRIANGLELIST && call.type != D3DPT_TRIANGLESTRIP && call.type != D3DPT_TRIANGLEFAN)
        return D3DERR_NOTAVAILABLE;
    // As many primitives per call as hardware of the time allowed.
    if (call.primitiveCount > kMaxPrimitives) return D3DERR_INVALIDCALL;
    VertexFormat format;
    // Texture coordinates are decoded using stage 0's TEXCOORDINDEX.
    if (!DecodeVertexFormat(m_Fvf, m_States.stage[0][D3DTSS_TEXCOORDINDEX], &format) || call.stride < format.size)
        return D3DERR_INVALIDCALL;
    // The vertices the draw may use must all be there.
    int64_t first = call.baseVertex + (int64_t)call.firstVertex;
    if (call.vertexCount == 0 || first < 0 || (uint64_t)first + call.vertexCount > call.vertexLimit)
        return D3DERR_INVALIDCALL;
    try {
        return format.pretransformed ? DrawPretransformed(call, format) : DrawUntransformed(call, format);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

RasterStates Device::States() {
    // Only sampler 0, stage 0 and texture 0 take part in drawing. The fast-path switch is read
    // again on every draw.
    return RasterStates{m_States.render, m_States.sampler[0], m_States.stage[0], m_Textures[0],
                        d3d9_hooks::Get().fastPathEnabled};
}

HRESULT Device::DrawPretransformed(const DrawCall& call, const VertexFormat& format) {
    // Draw has already checked this start, so it is not negative here.
    const uint8_t* base = call.vertices + (size_t)(call.baseVertex + call.firstVertex) * call.stride;
    m_Vertices.resize(call.vertexCount);
    for (UINT i = 0; i < call.vertexCount; ++i) {
        const unsigned char* src = base + (size_t)i * call.stride;
        RasterVertex& v = m_Vertices[i];
        // The first 16 bytes are copied straight into v.x onward. RasterVertex must keep x, y, z
        // and rhw adjacent in that order.
        std::memcpy(&v.x, src, 16);  // x, y, z, rhw
        v.diffuse = 0xFFFFFFFFu;    // no diffuse colour in the format: opaque white
        v.specular = 0;
        v.u = v.v = 0.0f;
        if (format.diffuse >= 0) std::memcpy(&v.diffuse, src + format.diffuse, 4);
        if (format.specular >= 0) std::memcpy(&v.specular, src + format.specular, 4);
        if (format.texCoord >= 0) {
            std::memcpy(&v.u, src + format.texCoord, 4);
            if (format.texComponents > 1) std::memcpy(&v.v, src + format.texCoord + 4, 4);
        }
    }
    RasterStates states = States();
    if (!call.indices) {
        // Unindexed strips and fans are passed on in their own order, without being turned into a
        // list.
        Rasterize(call.type, &m_Vertices, states);
        return D3D_OK;
    }
    // Indexed: the triangles are gathered as a list; a corner outside the declared range
    // drops its triangle instead of reading elsewhere.
    IndexReader index{call.indices, call.index32};
    m_Triangles.clear();
    ForEachTriangle(call.type, call.primitiveCount, [&](UINT a, UINT b, UINT c) {
        // Indices are made relative to the first vertex. An index below it wraps to a huge value,
        // so the same check drops it. For example, with min 10 and 4 vertices, index 12 gives slot
        // 2 and index 9 is dropped.
        uint32_t ia = index(a) - call.firstVertex, ib = index(b) - call.firstVertex, ic = index(c) - call.firstVertex;
        if (ia >= call.vertexCount || ib >= call.vertexCount || ic >= call.vertexCount) return;
        m_Triangles.insert(m_Triangles.end(), {m_Vertices[ia], m_Vertices[ib], m_Vertices[ic]});
    });
    Rasterize(D3DPT_TRIANGLELIST, &m_Triangles, states);
    return D3D_OK;
}

HRESULT Device::DrawUntransformed(const DrawCall& call, const VertexFormat& format) {
    VertexStageState state;
    state.render = m_States.render;
    state.world = m_Transforms[D3DTS_WORLD];
    state.view = m_Transforms[D3DTS_VIEW];
    state.projection = m_Transforms[D3DTS_PROJECTION];
    state.material = m_Material;
    // The enabled lights, lowest index first, as many as the pipeline takes at once.
    for (const auto& [index, slot] : m_Lights) {
        if (state.lights.size() == kMaxActiveLights) break;
        if (slot.enabled) state.lights.push_back(&slot.light);
    }
    state.viewport = m_Viewport;
    // Begin takes the state gathered above and the decoded format, and Reserve makes room for this
    // call's vertices before they are processed.
    m_VertexStage.Begin(state, format);
    m_VertexStage.Reserve(call.vertexCount);
    const uint8_t* first = call.vertices + (size_t)(call.baseVertex + call.firstVertex) * call.stride;
    const UINT count = call.vertexCount;
    // Many vertices are shared out over the threads, each its own run of them.
    if (count < kSplitVertices || m_Workers->Count() == 1) {
        m_VertexStage.Process(first, call.stride, 0, count);
    } else {
        // Each part processes its own range [count * part / parts, count * (part + 1) / parts),
        // computed in 64 bits. The parts cover every vertex exactly once.
        const int parts = m_Workers->Count() * kBandsPerThread;
        m_Workers->Run(parts, [&](int part) {
            m_VertexStage.Process(first, call.stride, (UINT)((uint64_t)count * part / parts),
                                  (UINT)((uint64_t)count * (part + 1) / parts));
        });
    }

    m_Triangles.clear();
    IndexReader index{call.indices, call.index32};
    ForEachTriangle(call.type, call.primitiveCount, [&](UINT a, UINT b, UINT c) {
        // Unindexed corners are already relative to the first vertex. Indexed ones are rebased and
        // range-checked as in the pretransformed path.
        uint32_t ia = a, ib = b, ic = c;
        if (call.indices) {
            ia = index(a) - call.firstVertex;
            ib = index(b) - call.firstVertex;
            ic = index(c) - call.firstVertex;
            if (ia >= call.vertexCount || ib >= call.vertexCount || ic >= call.vertexCount) return;
        }
        // Triangles are emitted on the calling thread, after all vertex processing has finished.
        m_VertexStage.EmitTriangle(ia, ib, ic, &m_Triangles);
    });
    Rasterize(D3DPT_TRIANGLELIST, &m_Triangles, States());
    return D3D_OK;
}

// With helper threads the draw is queued and drawn with the rest of the scene's draws
// (see DrawQueue); alone, the calling thread draws it at once.
void Device::Rasterize(D3DPRIMITIVETYPE type, std::vector<RasterVertex>* vertices, const RasterStates& states) {
    // With one worker, the draw goes straight into the back buffer. Otherwise it waits in the
    // queue until a Flush from EndScene, Present or Clear, or until Reset or the destructor
    // discards it.
    if (m_Workers->Count() == 1) {
        DrawVertices(type, Target(), states, vertices->data(), (int)vertices->size());
        return;
    }
    m_Queue->Add(Target(), states, type, vertices);
}

}  // namespace d3d9impl
