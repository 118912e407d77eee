// The Direct3D 9 object and its one rendering device, with the managers whose
// resources live on that device. Creates the device (hardware vertex
// processing first, software second), clears, begins and presents frames, and
// carries the device through loss and reset.
#pragma once

#include <d3d9.h>

#include "CCamera.h"
#include "CDXSpriteManager.h"
#include "CFont.h"
#include "CLightManager.h"
#include "CSpriteManager.h"
#include "CTextureManager.h"
#include "CXFileManager.h"

class CD3D {
public:
    CD3D();
    virtual ~CD3D();
    CD3D(const CD3D&) = delete;
    CD3D& operator=(const CD3D&) = delete;

    // Creates the Direct3D object and the device for the window; a null
    // depth-stencil format means D3DFMT_D24S8. Logs and shows a box on failure.
    bool Create(HWND hWnd, int nWidth, int nHeight, D3DFORMAT* pDepthStencilFormat, bool bWindowed);
    // The device from the active present parameters: hardware vertex
    // processing, else software.
    bool CreateDevice();
    // The viewport over the whole active back buffer, depth 0 to 1.
    bool SetViewport();
    // Set-up of the device-dependent managers, once after the window is shown.
    bool Init();
    // Border addressing on sampler 0.
    void SetSamplerStates();

    // False while the device is lost (no frame runs then); resets it when it can be.
    bool CheckDevice();
    // Clears the render target to the colour, depth to 1.0, stencil to 0.
    void Clear(D3DCOLOR color);
    bool BeginScene();
    // Ends the scene and presents; a failed present marks the device lost.
    void Present();

    // Writes the size into both templates (not the active set).
    void SetBackBufferSize(int nWidth, int nHeight);
    // Copies the windowed or fullscreen template into the active set.
    void SetWindowMode(bool bWindowed);
    // Resets the device with the active set, telling the managers before and after.
    bool Reset();

    IDirect3D9* GetDirect3D() { return m_pD3D; }
    IDirect3DDevice9* GetDevice() { return m_pDevice; }
    // Copies the active present parameters to the caller.
    void GetPresentParameters(D3DPRESENT_PARAMETERS* pParams);
    bool SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
    // On texture stage 0.
    bool SetTexture(IDirect3DBaseTexture9* pTexture);
    bool SetMaterial(D3DMATERIAL9* pMaterial);

    // The notices of a reset, before and after.
    void OnLostDevice();
    void OnResetDevice();

    // Vertical sync; read only by Create.
    void SetVSync(bool bVSync) { m_bVSync = bVSync; }
    bool IsVSync() const { return m_bVSync; }
    // Set at construction and after each successful reset; the pump clears it.
    bool IsDeviceReset() const { return m_bDeviceReset; }
    void SetDeviceReset(bool bDeviceReset) { m_bDeviceReset = bDeviceReset; }
    bool IsLost() const { return m_bLost; }

private:
    HWND m_hWnd;
    IDirect3D9* m_pD3D;
    IDirect3DDevice9* m_pDevice;
    D3DPRESENT_PARAMETERS m_d3dpp;
    D3DPRESENT_PARAMETERS m_d3dppWindow;
    D3DPRESENT_PARAMETERS m_d3dppFull;
    bool m_bLost;
    bool m_bDeviceReset;
    bool m_bVSync;

public:
    // The managers, constructed in this order and destroyed in reverse.
    CTextureManager m_TextureManager;
    CSpriteManager m_SpriteManager;
    CDXSpriteManager m_DXSpriteManager;
    CFont m_Font;
    CCamera m_Camera;
    CXFileManager m_XFileManager;
    CLightManager m_LightManager;
};
