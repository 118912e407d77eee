#include "CKeyboard.h"

#include <cstring>

namespace {

const DWORD KEYBOARD_BUFFER_SIZE = 100;

}  // namespace

CKeyboard::CKeyboard() : m_pDIDevice(nullptr), m_KeyState(), m_Event(), m_dwEvents(0) {}

CKeyboard::~CKeyboard() { Release(); }

bool CKeyboard::Create(HWND hWnd, LPDIRECTINPUT8A pDI) {
    if (FAILED(pDI->CreateDevice(GUID_SysKeyboard, &m_pDIDevice, nullptr))) return false;
    if (FAILED(m_pDIDevice->SetDataFormat(&c_dfDIKeyboard))) return false;
    if (FAILED(m_pDIDevice->SetCooperativeLevel(hWnd, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND))) return false;
    DIPROPDWORD dipdw;
    dipdw.diph.dwSize = sizeof(DIPROPDWORD);
    dipdw.diph.dwHeaderSize = sizeof(DIPROPHEADER);
    dipdw.diph.dwObj = 0;
    dipdw.diph.dwHow = DIPH_DEVICE;
    dipdw.dwData = KEYBOARD_BUFFER_SIZE;
    if (FAILED(m_pDIDevice->SetProperty(DIPROP_BUFFERSIZE, &dipdw.diph))) return false;
    m_pDIDevice->Acquire();
    return true;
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
