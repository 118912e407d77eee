// IDirect3DDevice9 of the software device: creation and lifetime, device loss, reset and
// present. The rest of the interface: device_setters.cpp (states, transforms, lights,
// bindings), device_resources.cpp (textures, buffers, caps), device_draw.cpp (scene,
// clears and draws, which enter the vertex stage or go to the rasterizer directly).
#include "device.h"

#include <failpoint.h>
#include <win32_host.h>

#include <algorithm>
#include <chrono>
#include <new>
#include <thread>

#include "d3d9_test_hooks.h"

namespace d3d9impl {
namespace {

constexpr UINT kMaxBackBufferSize = 16384;

bool IsDepthFormat(D3DFORMAT f) {
    return f == D3DFMT_D16 || f == D3DFMT_D16_LOCKABLE || f == D3DFMT_D24S8 || f == D3DFMT_D24X8 ||
           f == D3DFMT_D24X4S4 || f == D3DFMT_D15S1 || f == D3DFMT_D32;
}

D3DMATRIX Identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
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

Device::~Device() {
    if (m_Queue) m_Queue->Discard();
    UnbindTextures();
    ReleaseStreams();
    ReleaseMoreStreams();
    if (m_Declaration) m_Declaration->Release();
    if (m_FvfDeclaration) m_FvfDeclaration->Release();
    ReleaseTargets();
    if (m_Parent) m_Parent->Release();
}

HRESULT Device::AllocateBuffers(const D3DPRESENT_PARAMETERS& params) {
    HRESULT hr = CreateSwapBuffers(params);
    if (FAILED(hr)) return hr;
    try {
        std::vector<D3DMATRIX> transforms(kTransformCount, Identity());
        m_Transforms.swap(transforms);
        m_Lights.clear();
    } catch (const std::bad_alloc&) {
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    m_Params = params;
    RestoreDefaults();
    return D3D_OK;
}

void Device::ReleaseStreams() {
    UnsetStream();
    if (m_IndexBuffer) m_IndexBuffer->Release();
    m_IndexBuffer = nullptr;
}

void Device::UnsetStream() {
    if (m_Stream) m_Stream->Release();
    m_Stream = nullptr;
    m_StreamOffset = m_StreamStride = 0;
}

void Device::UnbindTextures() {
    for (Texture*& t : m_Textures) {
        if (t) t->Release();
        t = nullptr;
    }
    for (CubeTexture*& c : m_Cubes) {
        if (c) c->Release();
        c = nullptr;
    }
}

// What a new or reset device starts with: every state at its default, nothing bound,
// the viewport over the whole back buffer.
void Device::RestoreDefaults() {
    SetDefaultStates(&m_States, m_Params.EnableAutoDepthStencil != FALSE);
    UnbindTextures();
    ReleaseStreams();
    ReleaseMoreStreams();
    if (m_Declaration) m_Declaration->Release();
    m_Declaration = nullptr;
    m_Fvf = 0;
    std::fill(m_Transforms.begin(), m_Transforms.end(), Identity());
    m_Material = D3DMATERIAL9{};
    m_Lights.clear();
    BindDefaultTargets();  // also the viewport and scissor rectangle over the whole back buffer
    std::fill(&m_ClipPlanes[0][0], &m_ClipPlanes[0][0] + kMaxUserClipPlanes * 4, 0.0f);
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
    m_Queue->Discard();  // drawn into buffers that are about to be replaced
    // Resources of the default pool, and the back buffer or depth surface held by the
    // program, must all be released first.
    UnbindTextures();
    ReleaseStreams();
    BindDefaultTargets();
    if (!ResetAllowed()) {
        m_Loss = Loss::NotReset;
        return D3DERR_INVALIDCALL;
    }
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
    m_Queue->Flush();  // a scene left open

    const int w = (int)m_Params.BackBufferWidth, h = (int)m_Params.BackBufferHeight;
    const std::vector<uint32_t>& color = m_BackBuffer->Storage();
    m_FrontCopied = *m_FrontReaders > 0;
    if (m_FrontCopied) m_FrontBuffer.assign(color.begin(), color.end());
    m_PresentedChanges = m_BackBuffer->Changes();
    ++hooks.presentCount;
    if (hooks.captureFrames) {
        hooks.lastFrame.resize(color.size());
        uint32_t alpha = m_Params.BackBufferFormat == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0u;
        for (size_t i = 0; i < color.size(); ++i) hooks.lastFrame[i] = color[i] | alpha;
        hooks.lastWidth = w;
        hooks.lastHeight = h;
    }
    HWND window = PresentWindow(destWindowOverride);
    // The device works in memory; whether a window shows the frame does not change its state.
    // With INTERVAL_ONE the window's renderer waits for the refresh where it can; where it
    // did not, the device keeps to the interval itself.
    const UINT interval = m_Params.PresentationInterval;
    const bool vsync = interval == D3DPRESENT_INTERVAL_ONE || interval == D3DPRESENT_INTERVAL_DEFAULT;
    bool pacedByDisplay = false;
    // The observers of a present may reset the device (a test's script does): the buffer is
    // read again after them, and nothing of it is touched once the window has taken it.
    if (hooks.onPresent) hooks.onPresent(color.data(), w, h, w * 4);
    if (window) {
        const int shownW = (int)m_Params.BackBufferWidth, shownH = (int)m_Params.BackBufferHeight;
        host::PresentFrame(window, m_BackBuffer->Storage().data(), shownW, shownH, shownW * 4, !m_Params.Windowed, vsync,
                           &pacedByDisplay);
    }
    if (!pacedByDisplay) WaitForRefresh(window);
    m_FrameStats.Presented();
    return D3D_OK;
}

// The presentation interval, as Direct3D honours it: INTERVAL_ONE (and DEFAULT) shows at
// most one frame per refresh of the display, TWO to FOUR one per as many refreshes,
// IMMEDIATE at once. Frames are paced on the real clock to the display's refresh rate
// (the wait comes after the frame was shown, and holds back the next one); the virtual
// clock of the tests is never waited for.
void Device::WaitForRefresh(HWND window) {
    const UINT interval = m_Params.PresentationInterval;
    if (interval == D3DPRESENT_INTERVAL_IMMEDIATE || host::IsClockVirtual()) return;
    int refreshes = 1;
    if (interval == D3DPRESENT_INTERVAL_TWO) refreshes = 2;
    if (interval == D3DPRESENT_INTERVAL_THREE) refreshes = 3;
    if (interval == D3DPRESENT_INTERVAL_FOUR) refreshes = 4;
    using Clock = std::chrono::steady_clock;
    const int rate = window ? host::GetRefreshRate(window) : 60;
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(refreshes / (double)rate));
    Clock::time_point now = Clock::now();
    if (now < m_NextRefresh) {
        std::this_thread::sleep_until(m_NextRefresh);
        now = m_NextRefresh;
    }
    // A frame later than one period starts the count again instead of catching up.
    m_NextRefresh = (now - m_NextRefresh < period ? m_NextRefresh : now) + period;
}

}  // namespace d3d9impl
