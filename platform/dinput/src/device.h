// What the keyboard and the mouse share: acquisition under the cooperative
// level, the foreground rule, the event buffer and its capacity. The two
// devices add their immediate state and turn window-system events into it.
#pragma once

#include <deque>
#include <string>

#include <dinput.h>
#include <dinput_host.h>
#include <win32_host.h>

namespace dinput_impl {

class DeviceBase : public IDirectInputDevice8A {
public:
    // `name` ("Keyboard", "Mouse") completes the fail-point names;
    // `format` is the one data format the device accepts.
    DeviceBase(const char* name, const DIDATAFORMAT* format);

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT SetDataFormat(LPCDIDATAFORMAT format) override;
    HRESULT SetCooperativeLevel(HWND hwnd, DWORD flags) override;
    HRESULT SetProperty(REFGUID property, LPCDIPROPHEADER header) override;
    HRESULT Acquire() override;
    HRESULT Unacquire() override;
    HRESULT GetDeviceState(DWORD size, LPVOID data) override;
    HRESULT GetDeviceData(DWORD objectDataSize, LPDIDEVICEOBJECTDATA data, LPDWORD inOut,
                          DWORD flags) override;

    // One event from the window system (all devices see every event).
    void OnEvent(const host::InputEvent& event);

protected:
    ~DeviceBase() override;

    // Device part: follow the event in the immediate state; queue it with
    // PushEvent when it is a change that the buffer records.
    virtual void HandleEvent(const host::InputEvent& event) = 0;
    // Device part: copy the immediate state (the data format's size) and
    // restart whatever is counted between reads.
    virtual void ReadState(void* data) = 0;
    // Device part: forget everything that is down (focus lost).
    virtual void ClearState() = 0;
    // Device part: restart what is counted between reads (on acquisition).
    virtual void RestartCounting() = 0;

    bool IsAcquired() const { return m_bAcquired; }
    // Appends an event to the buffer while acquired; a full buffer drops it
    // and remembers the overflow.
    void PushEvent(DWORD offset, DWORD data, DWORD timeMs);

private:
    HRESULT FailPoint(const char* call) const;
    // Pumps the window system, then loses the device if its window left the foreground.
    void CheckForeground();
    void Lose();
    // Result for a read that cannot be served, or DI_OK.
    HRESULT ReadableResult() const;

    ULONG m_nRefCount = 1;
    std::string m_Name;
    const DIDATAFORMAT* m_pAcceptedFormat;
    const DIDATAFORMAT* m_pFormat = nullptr;
    HWND m_hWnd = nullptr;
    DWORD m_dwCoopFlags = DISCL_NONEXCLUSIVE | DISCL_BACKGROUND;
    DWORD m_dwBufferSize = 0;
    bool m_bAcquired = false;
    bool m_bLost = false;  // acquired when the window left the foreground
    bool m_bOverflow = false;
    DWORD m_dwSequence = 0;
    std::deque<DIDEVICEOBJECTDATA> m_Buffer;
};

// The devices (keyboard.cpp, mouse.cpp).
DeviceBase* CreateKeyboardDevice();
DeviceBase* CreateMouseDevice();

// The DIK_ code of an SDL scancode, 0 for keys without one (dik.cpp).
int DikFromScancode(int scancode);

// The window system in use and the registry of live devices (host_link.cpp).
const dinput_host::WindowSystem& ActiveWindowSystem();
void RegisterDevice(DeviceBase* device);
void UnregisterDevice(DeviceBase* device);

}  // namespace dinput_impl
