// The shared part of the keyboard and mouse devices.
#include "device.h"

#include <failpoint.h>

namespace dinput_impl {

// Registration makes the device reachable by DeliverEvent until the destructor unregisters it.
// `format` is the only format that SetDataFormat will accept.
DeviceBase::DeviceBase(const char* name, const DIDATAFORMAT* format)
    : m_Name(name), m_pAcceptedFormat(format) {
    RegisterDevice(this);
}

DeviceBase::~DeviceBase() { UnregisterDevice(this); }

HRESULT DeviceBase::QueryInterface(REFIID, void** object) {
    // No other interface is offered.
    if (object) *object = nullptr;
    return E_NOINTERFACE;
}

ULONG DeviceBase::AddRef() { return ++m_nRefCount; }

// The count is returned from the local variable because the object may already be deleted.
ULONG DeviceBase::Release() {
    ULONG count = --m_nRefCount;
    if (count == 0) delete this;
    return count;
}

// The failpoint key is the call name, a dot, then the device name; any nonzero result is returned
// by the caller before it does any work.
HRESULT DeviceBase::FailPoint(const char* call) const {
    return FailPointCheck((std::string(call) + "." + m_Name).c_str());
}

HRESULT DeviceBase::SetDataFormat(LPCDIDATAFORMAT format) {
    if (HRESULT hr = FailPoint("SetDataFormat")) return hr;
    // Formats are compared by address, not by content.
    if (format != m_pAcceptedFormat) return DIERR_INVALIDPARAM;
    // Format, cooperative level and buffer size can only change while the device is not acquired.
    if (m_bAcquired) return DIERR_ACQUIRED;
    m_pFormat = format;
    return DI_OK;
}

HRESULT DeviceBase::SetCooperativeLevel(HWND hwnd, DWORD flags) {
    if (HRESULT hr = FailPoint("SetCooperativeLevel")) return hr;
    // Exactly one of each pair.
    const DWORD sharing = flags & (DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE);
    const DWORD focus = flags & (DISCL_FOREGROUND | DISCL_BACKGROUND);
    if (sharing == 0 || sharing == (DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE)) return DIERR_INVALIDPARAM;
    if (focus == 0 || focus == (DISCL_FOREGROUND | DISCL_BACKGROUND)) return DIERR_INVALIDPARAM;
    if ((flags & DISCL_FOREGROUND) && hwnd == nullptr) return E_HANDLE;
    if (m_bAcquired) return DIERR_ACQUIRED;
    m_hWnd = hwnd;
    m_dwCoopFlags = flags;
    return DI_OK;
}

HRESULT DeviceBase::SetProperty(REFGUID property, LPCDIPROPHEADER header) {
    if (HRESULT hr = FailPoint("SetProperty")) return hr;
    if (header == nullptr) return DIERR_INVALIDPARAM;
    if (property != DIPROP_BUFFERSIZE) return DIERR_UNSUPPORTED;
    if (header->dwHeaderSize != sizeof(DIPROPHEADER) || header->dwSize != sizeof(DIPROPDWORD))
        return DIERR_INVALIDPARAM;
    // The buffer size belongs to the whole device.
    if (header->dwHow != DIPH_DEVICE || header->dwObj != 0) return DIERR_INVALIDPARAM;
    if (m_bAcquired) return DIERR_ACQUIRED;
    // The cast holds because dwSize was checked against sizeof(DIPROPDWORD). A size of 0 makes
    // GetDeviceData return DIERR_NOTBUFFERED and makes PushEvent drop every event.
    m_dwBufferSize = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
    return DI_OK;
}

HRESULT DeviceBase::Acquire() {
    if (HRESULT hr = FailPoint("Acquire")) return hr;
    if (m_pFormat == nullptr) return DIERR_INVALIDPARAM;
    // The foreground test comes before the already-acquired test, so re-acquiring a device whose
    // window lost the foreground marks it lost.
    if ((m_dwCoopFlags & DISCL_FOREGROUND) && !ActiveWindowSystem().isWindowForeground(m_hWnd)) {
        if (m_bAcquired) Lose();
        return DIERR_OTHERAPPHASPRIO;
    }
    if (m_bAcquired) return DI_NOEFFECT;
    // A newly acquired device starts with an empty buffer.
    m_bAcquired = true;
    m_bLost = false;
    m_bOverflow = false;
    m_Buffer.clear();
    RestartCounting();
    return DI_OK;
}

HRESULT DeviceBase::Unacquire() {
    // A lost device is not acquired but still has state to clear, so Unacquire also resets
    // m_bLost.
    if (!m_bAcquired && !m_bLost) return DI_NOEFFECT;
    m_bAcquired = false;
    m_bLost = false;
    m_Buffer.clear();
    return DI_OK;
}

void DeviceBase::Lose() {
    m_bAcquired = false;
    m_bLost = true;
    m_Buffer.clear();
    m_bOverflow = false;
}

void DeviceBase::CheckForeground() {
    const dinput_host::WindowSystem& system = ActiveWindowSystem();
    // Pumping first delivers pending events, including FocusLost, before the foreground test and
    // the read.
    system.pumpEvents();
    if (m_bAcquired && (m_dwCoopFlags & DISCL_FOREGROUND) && !system.isWindowForeground(m_hWnd)) Lose();
}

HRESULT DeviceBase::ReadableResult() const {
    // Lost is checked first because Lose also clears m_bAcquired.
    if (m_bLost) return DIERR_INPUTLOST;
    if (!m_bAcquired) return DIERR_NOTACQUIRED;
    return DI_OK;
}

HRESULT DeviceBase::GetDeviceState(DWORD size, LPVOID data) {
    if (HRESULT hr = FailPoint("GetDeviceState")) return hr;
    if (data == nullptr) return DIERR_INVALIDPARAM;
    CheckForeground();
    if (HRESULT hr = ReadableResult()) return hr;
    // m_pFormat is set here because acquiring requires a format.
    if (size != m_pFormat->dwDataSize) return DIERR_INVALIDPARAM;
    ReadState(data);
    return DI_OK;
}

HRESULT DeviceBase::GetDeviceData(DWORD objectDataSize, LPDIDEVICEOBJECTDATA data, LPDWORD inOut,
                                  DWORD flags) {
    if (HRESULT hr = FailPoint("GetDeviceData")) return hr;
    if (inOut == nullptr || objectDataSize != sizeof(DIDEVICEOBJECTDATA) || (flags & ~DIGDD_PEEK))
        return DIERR_INVALIDPARAM;
    CheckForeground();
    if (HRESULT hr = ReadableResult()) return hr;
    if (m_dwBufferSize == 0) return DIERR_NOTBUFFERED;

    DWORD count = *inOut;
    // For example, a request for 10 with 3 buffered copies 3 and writes 3 back.
    if (count > m_Buffer.size()) count = static_cast<DWORD>(m_Buffer.size());
    // A null record array with a count takes the events without copying them.
    if (data)
        for (DWORD i = 0; i < count; ++i) data[i] = m_Buffer[i];
    *inOut = count;
    // The flag is taken before it is cleared; a peek leaves both the buffer and the flag as they
    // were.
    const bool overflow = m_bOverflow;
    if (!(flags & DIGDD_PEEK)) {
        m_Buffer.erase(m_Buffer.begin(), m_Buffer.begin() + count);
        m_bOverflow = false;
    }
    return overflow ? DI_BUFFEROVERFLOW : DI_OK;
}

void DeviceBase::OnEvent(const host::InputEvent& event) {
    if (event.kind == host::InputEvent::FocusLost) {
        // Nothing that was down can be followed while another window has the focus.
        ClearState();
        // Held state is always cleared; only an acquired foreground device is marked lost.
        if (m_bAcquired && (m_dwCoopFlags & DISCL_FOREGROUND)) Lose();
        return;
    }
    HandleEvent(event);
}

void DeviceBase::PushEvent(DWORD offset, DWORD data, DWORD timeMs) {
    if (!m_bAcquired || m_dwBufferSize == 0) return;
    // A full buffer keeps the older events and drops this one.
    if (m_Buffer.size() >= m_dwBufferSize) {
        m_bOverflow = true;
        return;
    }
    DIDEVICEOBJECTDATA record{};
    record.dwOfs = offset;
    record.dwData = data;
    record.dwTimeStamp = timeMs;
    // Sequence numbers advance only for stored events, so dropped events use no number.
    record.dwSequence = ++m_dwSequence;
    m_Buffer.push_back(record);
}

}  // namespace dinput_impl
