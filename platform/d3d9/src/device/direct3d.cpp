// IDirect3D9: the one adapter and device creation.
#include <d3d9.h>
#include <failpoint.h>
#include <win32_host.h>

#include <new>

#include "device.h"

namespace d3d9impl {
namespace {

class Direct3D final : public ComObject<IDirect3D9> {
public:

    // The desktop's mode: its size (800 x 600 without a display), 32-bit XRGB.
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override {
        if (adapter != D3DADAPTER_DEFAULT || !mode) return D3DERR_INVALIDCALL;
        int width = 800, height = 600;
        host::GetDesktopSize(&width, &height);
        mode->Width = (UINT)width;
        mode->Height = (UINT)height;
        mode->RefreshRate = 60;
        mode->Format = D3DFMT_X8R8G8B8;
        return D3D_OK;
    }

    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviour,
                         D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) override {
        if (!device) return D3DERR_INVALIDCALL;
        *device = nullptr;
        if (!params || adapter != D3DADAPTER_DEFAULT) return D3DERR_INVALIDCALL;
        // A device needs a window: the focus window or the parameters' device window.
        if (!focusWindow && !params->hDeviceWindow) return D3DERR_INVALIDCALL;
        if (deviceType != D3DDEVTYPE_HAL && deviceType != D3DDEVTYPE_REF) return D3DERR_NOTAVAILABLE;
        // Exactly one kind of vertex processing.
        DWORD processing = behaviour & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                        D3DCREATE_MIXED_VERTEXPROCESSING);
        if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
            processing != D3DCREATE_MIXED_VERTEXPROCESSING)
            return D3DERR_INVALIDCALL;
        const char* failPoint = processing == D3DCREATE_HARDWARE_VERTEXPROCESSING   ? "CreateDevice.HARDWARE"
                                : processing == D3DCREATE_SOFTWARE_VERTEXPROCESSING ? "CreateDevice.SOFTWARE"
                                                                                   : "CreateDevice.MIXED";
        if (HRESULT hr = FailPointCheck(failPoint); hr != S_OK) return hr;

        D3DPRESENT_PARAMETERS resolved;
        HRESULT hr = ResolvePresentParameters(*params, focusWindow, &resolved);
        if (FAILED(hr)) return hr;
        Device* created = nullptr;
        hr = Device::Create(this, focusWindow, behaviour, resolved, &created);
        if (FAILED(hr)) return hr;
        // As Direct3D does, the caller's parameters receive the sizes and format chosen.
        params->BackBufferWidth = resolved.BackBufferWidth;
        params->BackBufferHeight = resolved.BackBufferHeight;
        params->BackBufferFormat = resolved.BackBufferFormat;
        params->BackBufferCount = resolved.BackBufferCount;
        *device = created;
        return D3D_OK;
    }

private:
    ~Direct3D() override = default;
};

}  // namespace
}  // namespace d3d9impl

// Any SDK version is accepted: the program passes its own number.
IDirect3D9* Direct3DCreate9(UINT) {
    if (FailPointCheck("Direct3DCreate9") != S_OK) return nullptr;
    return new (std::nothrow) d3d9impl::Direct3D();
}
