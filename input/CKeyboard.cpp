#include "CKeyboard.h"

#include "CreateInputDevice.h"

#include <cstring>

namespace {

const DWORD KEYBOARD_BUFFER_SIZE = 100;

}  // namespace

CKeyboard::CKeyboard() : m_pDIDevice(nullptr), m_KeyState(), m_Event(), m_dwEvents(0) {}

CKeyboard::~CKeyboard() { Release(); }

bool CKeyboard::Create(HWND hWnd, LPDIRECTINPUT8A pDI) {
    return CreateInputDevice(pDI, GUID_SysKeyboard, &c_dfDIKeyboard, hWnd, KEYBOARD_BUFFER_SIZE, &m_pDIDevice);
}

bool CKeyboard::Update() {
    memset(m_KeyState, 0, sizeof(m_KeyState));
    if (m_pDIDevice == nullptr) return false;

    HRESULT hr = m_pDIDevice->GetDeviceState(sizeof(m_KeyState), m_KeyState);
    if (FAILED(hr)) {
        // The array stays all KEY_UP.
        if (hr == DIERR_INPUTLOST) m_pDIDevice->Acquire();
        return false;
    }

    // Exactly one buffered event per frame: pending events lag one frame each.
    m_dwEvents = 1;
    hr = m_pDIDevice->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), &m_Event, &m_dwEvents, 0);
    if (FAILED(hr)) {
        if (hr == DIERR_INPUTLOST) m_pDIDevice->Acquire();
        // The raw device bytes of this frame stay (0x80 for keys down).
        return false;
    }

    for (BYTE& key : m_KeyState) key = key ? KEY_HELD : KEY_UP;
    if (m_dwEvents == 1) m_KeyState[m_Event.dwOfs] = (m_Event.dwData & 0x80) ? KEY_PRESSED : KEY_RELEASED;
    return true;
}

void CKeyboard::Acquire() {
    if (m_pDIDevice) m_pDIDevice->Acquire();
}

void CKeyboard::Release() {
    if (m_pDIDevice) {
        m_pDIDevice->Unacquire();
        m_pDIDevice->Release();
        m_pDIDevice = nullptr;
    }
}

BYTE* CKeyboard::GetState() { return m_KeyState; }
