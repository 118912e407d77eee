/*
 * Creates and keeps the Direct3D object and its device. Create builds a windowed and a fullscreen
 * template of present parameters, copies one into the active set and creates the device from it;
 * Init then sets up the managers that need the device. Each frame CheckDevice runs before Clear,
 * BeginScene and Present. A failed Present marks the device lost; CheckDevice then polls it and
 * calls Reset, which surrounds the device reset with the managers' lost and reset notices and
 * restores the viewport and sampler states.
 */
#include "CD3D.h"

#include <cstring>

#include <dxerr9.h>

#include "ErrorLog.h"

namespace {

// The SDK version passed to Direct3DCreate9.
const UINT SDK_VERSION = 2480;

}  // namespace

// The reset flag starts raised, as after a successful reset, and vertical sync starts on.
CD3D::CD3D()
    : m_hWnd(nullptr),
      m_pD3D(nullptr),
      m_pDevice(nullptr),
      m_d3dpp(),
      m_d3dppWindow(),
      m_d3dppFull(),
      m_bLost(false),
      m_bDeviceReset(true),
      m_bVSync(true) {}

// The device goes before the Direct3D object that created it.
CD3D::~CD3D() {
    if (m_pDevice) {
        m_pDevice->Release();
        m_pDevice = nullptr;
    }
    if (m_pD3D) {
        m_pD3D->Release();
        m_pD3D = nullptr;
    }
}

bool CD3D::Create(HWND hWnd, int nWidth, int nHeight, D3DFORMAT* pDepthStencilFormat, bool bWindowed) {
    m_hWnd = hWnd;
    m_pD3D = Direct3DCreate9(SDK_VERSION);
    if (!m_pD3D) {
        ErrorLog("CD3D::Create() : Direct3DCreate9()");
        MsgBox("エラー", "Direct3D の作成に失敗しました");
        return false;
    }

    // Zeroed first so a failed query still leaves a defined mode; the windowed back buffer takes
    // the desktop's format.
    D3DDISPLAYMODE mode;
    std::memset(&mode, 0, sizeof(mode));
    m_pD3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode);

    std::memset(&m_d3dppWindow, 0, sizeof(m_d3dppWindow));
    m_d3dppWindow.BackBufferWidth = static_cast<UINT>(nWidth);
    m_d3dppWindow.BackBufferHeight = static_cast<UINT>(nHeight);
    m_d3dppWindow.BackBufferFormat = mode.Format;
    m_d3dppWindow.BackBufferCount = 1;
    m_d3dppWindow.MultiSampleType = D3DMULTISAMPLE_NONE;
    m_d3dppWindow.MultiSampleQuality = 0;
    m_d3dppWindow.SwapEffect = D3DSWAPEFFECT_DISCARD;
    m_d3dppWindow.hDeviceWindow = hWnd;
    m_d3dppWindow.Windowed = TRUE;
    m_d3dppWindow.EnableAutoDepthStencil = TRUE;
    m_d3dppWindow.AutoDepthStencilFormat = pDepthStencilFormat ? *pDepthStencilFormat : D3DFMT_D24S8;
    m_d3dppWindow.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    m_d3dppWindow.FullScreen_RefreshRateInHz = 0;
    m_d3dppWindow.PresentationInterval = m_bVSync ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;

    // The fullscreen template differs only in the windowed flag and a fixed 32-bit format with an
    // unused alpha byte.
    m_d3dppFull = m_d3dppWindow;
    m_d3dppFull.Windowed = FALSE;
    m_d3dppFull.BackBufferFormat = D3DFMT_X8R8G8B8;

    // Must come before CreateDevice, which reads only the active set.
    SetWindowMode(bWindowed);

    if (!CreateDevice()) {
        ErrorLog("CD3D::Create() : CreateDevice()");
        return false;
    }
    if (!SetViewport()) {
        ErrorLog("CD3D::Create() : SetViewport()");
        MsgBox("エラー", "ビューポートの設定に失敗しました");
        return false;
    }
    return true;
}

bool CD3D::CreateDevice() {
    // On failure the same parameters are tried with software vertex processing, and only a second
    // failure shows the box.
    HRESULT hr = m_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_hWnd,
                                      D3DCREATE_HARDWARE_VERTEXPROCESSING, &m_d3dpp, &m_pDevice);
    if (SUCCEEDED(hr)) return true;

    ErrorLog("CD3D::CreateDevice() : CreateDevice() T&L HAL\n\t\t%s", DXGetErrorString9(hr));
    hr = m_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_hWnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                              &m_d3dpp, &m_pDevice);
    if (SUCCEEDED(hr)) return true;

    ErrorLog("CD3D::CreateDevice() : CreateDevice() HAL\n\t\t%s", DXGetErrorString9(hr));
    MsgBox("エラー", "Direct3D デバイスの作成に失敗しました");
    return false;
}

bool CD3D::SetViewport() {
    D3DVIEWPORT9 viewport;
    viewport.X = 0;
    viewport.Y = 0;
    // Sized from the active set, so after a mode change and reset it follows the new back buffer.
    viewport.Width = m_d3dpp.BackBufferWidth;
    viewport.Height = m_d3dpp.BackBufferHeight;
    viewport.MinZ = 0.0f;
    viewport.MaxZ = 1.0f;
    return SUCCEEDED(m_pDevice->SetViewport(&viewport));
}

bool CD3D::Init() {
    // The camera reads the active present parameters, and the sprite manager and font need the
    // device, so Create must have succeeded.
    m_Camera.Init();
    if (!m_DXSpriteManager.Init()) return false;
    if (!m_Font.Init()) return false;
    SetSamplerStates();
    return true;
}

// Texture coordinates outside 0 to 1 sample the border colour instead of wrapping. Reset calls
// this again because a device reset returns sampler states to their defaults.
void CD3D::SetSamplerStates() {
    m_pDevice->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_BORDER);
    m_pDevice->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_BORDER);
}

bool CD3D::CheckDevice() {
    if (!m_bLost) return true;

    // Waits a tenth of a second per check so a lost device is not polled in a tight loop.
    Sleep(100);
    HRESULT hr = m_pDevice->TestCooperativeLevel();
    if (hr == D3DERR_DEVICENOTRESET) {
        // Reset clears the lost flag when it succeeds.
        return Reset();
    }
    // Still lost: the caller skips the frame and asks again later.
    if (hr == D3DERR_DEVICELOST) return false;
    // Any other result, success included, counts as restored.
    m_bLost = false;
    return true;
}

void CD3D::Clear(D3DCOLOR color) {
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, color, 1.0f, 0);
}

bool CD3D::BeginScene() { return SUCCEEDED(m_pDevice->BeginScene()); }

void CD3D::Present() {
    m_pDevice->EndScene();
    // CheckDevice acts on the raised flag before the next frame.
    if (FAILED(m_pDevice->Present(nullptr, nullptr, nullptr, nullptr))) m_bLost = true;
}

// Takes effect only once SetWindowMode copies a template into the active set and Reset runs, e.g.
// SetBackBufferSize(1024, 768), then SetWindowMode(true), then Reset().
void CD3D::SetBackBufferSize(int nWidth, int nHeight) {
    m_d3dppWindow.BackBufferWidth = static_cast<UINT>(nWidth);
    m_d3dppWindow.BackBufferHeight = static_cast<UINT>(nHeight);
    m_d3dppFull.BackBufferWidth = static_cast<UINT>(nWidth);
    m_d3dppFull.BackBufferHeight = static_cast<UINT>(nHeight);
}

void CD3D::SetWindowMode(bool bWindowed) { m_d3dpp = bWindowed ? m_d3dppWindow : m_d3dppFull; }

bool CD3D::Reset() {
    // A window that asks for a reset before its device exists gets a plain failure.
    if (!m_pDevice) return false;

    // D3DX fonts and sprites must give up their device resources before the device resets, and get
    // them back after it.
    OnLostDevice();
    // Only "lost" stops the reset; any other failure goes on to rebuild.
    if (m_pDevice->Reset(&m_d3dpp) == D3DERR_DEVICELOST) return false;
    if (!SetViewport()) return false;
    // The light manager gets only this notice, and it uses it to send its lights again.
    OnResetDevice();
    m_bLost = false;
    m_bDeviceReset = true;
    SetSamplerStates();
    return true;
}

void CD3D::GetPresentParameters(D3DPRESENT_PARAMETERS* pParams) { *pParams = m_d3dpp; }

bool CD3D::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    return SUCCEEDED(m_pDevice->SetRenderState(state, value));
}

bool CD3D::SetTexture(IDirect3DBaseTexture9* pTexture) { return SUCCEEDED(m_pDevice->SetTexture(0, pTexture)); }

bool CD3D::SetMaterial(D3DMATERIAL9* pMaterial) { return SUCCEEDED(m_pDevice->SetMaterial(pMaterial)); }

void CD3D::OnLostDevice() {
    m_Font.OnLostDevice();
    m_DXSpriteManager.OnLostDevice();
}

void CD3D::OnResetDevice() {
    m_LightManager.OnResetDevice();
    m_Font.OnResetDevice();
    m_DXSpriteManager.OnResetDevice();
}
