// The DirectInput object: DirectInput8Create and CreateDevice, with the
// identifiers and data formats that name the system keyboard and mouse.
#include <failpoint.h>

#include "device.h"

// CreateDevice compares the requested identifier against these two by value; any other identifier
// gets DIERR_DEVICENOTREG.
const GUID GUID_SysKeyboard = {0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_SysMouse = {0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID IID_IDirectInput8A = {0xBF798030, 0x483A, 0x4DA2, {0xAA, 0x99, 0x5D, 0x64, 0xED, 0x36, 0x97, 0x00}};
// Property 1 of the device, as an identifier.
const GUID DIPROP_BUFFERSIZE = {0x00000001, 0x0000, 0x0000, {0, 0, 0, 0, 0, 0, 0, 0}};

// Only the identity and the state size of the two formats matter.
const DIDATAFORMAT c_dfDIKeyboard = {sizeof(DIDATAFORMAT), 16, 0x2, 256, 256, nullptr};
const DIDATAFORMAT c_dfDIMouse2 = {sizeof(DIDATAFORMAT), 16, 0x2, sizeof(DIMOUSESTATE2), 11, nullptr};

namespace {

class DirectInput8 : public IDirectInput8A {
public:
    // Only IID_IDirectInput8A is answered; a hit adds a reference the caller must release, a miss
    // clears the out pointer.
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (riid != IID_IDirectInput8A) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        *object = this;
        return S_OK;
    }

    ULONG AddRef() override { return ++m_nRefCount; }

    ULONG Release() override {
        ULONG count = --m_nRefCount;
        if (count == 0) delete this;
        return count;
    }

    HRESULT CreateDevice(REFGUID guid, LPDIRECTINPUTDEVICE8A* device, LPUNKNOWN outer) override {
        // The out pointer is cleared right after the null check, so every later failure leaves it
        // null.
        if (device == nullptr) return DIERR_INVALIDPARAM;
        *device = nullptr;
        if (outer != nullptr) return DIERR_NOAGGREGATION;
        if (guid == GUID_SysKeyboard) {
            // The fail point is consulted only once the identifier matches, so an unknown
            // identifier reports DIERR_DEVICENOTREG whatever the fail points say. The returned
            // device starts with the one reference the caller owns.
            if (HRESULT hr = FailPointCheck("CreateDevice.Keyboard")) return hr;
            *device = dinput_impl::CreateKeyboardDevice();
            return DI_OK;
        }
        if (guid == GUID_SysMouse) {
            if (HRESULT hr = FailPointCheck("CreateDevice.Mouse")) return hr;
            *device = dinput_impl::CreateMouseDevice();
            return DI_OK;
        }
        return DIERR_DEVICENOTREG;
    }

private:
    // Private, so Release reaching zero is the only way the object ends.
    ~DirectInput8() override = default;

    ULONG m_nRefCount = 1;
};

}  // namespace

HRESULT DirectInput8Create(HINSTANCE, DWORD version, REFIID riid, LPVOID* out, LPUNKNOWN outer) {
    if (out == nullptr) return DIERR_INVALIDPARAM;
    *out = nullptr;
    // The order decides which error wins: a set fail point is reported before aggregation, version
    // or interface errors.
    if (HRESULT hr = FailPointCheck("DirectInput8Create")) return hr;
    if (outer != nullptr) return DIERR_NOAGGREGATION;
    // Only version 0x0800 passes; lower and higher values get different errors.
    if (version < 0x0800) return DIERR_OLDDIRECTINPUTVERSION;
    if (version > 0x0800) return DIERR_BETADIRECTINPUTVERSION;
    if (riid != IID_IDirectInput8A) return DIERR_NOINTERFACE;
    *out = static_cast<IDirectInput8A*>(new DirectInput8());
    return DI_OK;
}
