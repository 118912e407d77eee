/*
 * Reads the mouse each frame: Update takes the immediate state, drains the buffered events to mark
 * presses and releases, then copies the axis deltas. m_Position is separate, set only through
 * SetPosition and never touched by Update.
 */
#include "CMouse.h"

#include "CreateInputDevice.h"

#include <cstring>

namespace {

const DWORD MOUSE_BUFFER_SIZE = 16;

}  // namespace

CMouse::CMouse() : m_pDIDevice(nullptr), m_Events(), m_MouseState(), m_dwEvents(0), m_Position{0, 0}, m_Movement() {}

CMouse::~CMouse() { Release(); }

bool CMouse::Create(HWND hWnd, LPDIRECTINPUT8A pDI) {
    return CreateInputDevice(pDI, GUID_SysMouse, &c_dfDIMouse2, hWnd, MOUSE_BUFFER_SIZE, &m_pDIDevice);
}

bool CMouse::Update() {
    // Zeroed first so a failed read leaves every button KEY_UP; m_Movement is not cleared and
    // keeps the motion of the last successful update.
    memset(&m_MouseState, 0, sizeof(m_MouseState));
    if (m_pDIDevice == nullptr) return false;

    HRESULT hr = m_pDIDevice->GetDeviceState(sizeof(DIMOUSESTATE2), &m_MouseState);
    if (FAILED(hr)) {
        if (hr == DIERR_INPUTLOST) m_pDIDevice->Acquire();
        return false;
    }

    // Every pending event (up to 16) is applied each frame.
    m_dwEvents = MOUSE_BUFFER_SIZE;
    // On return m_dwEvents holds the number of events actually read, at most 16, which bounds the
    // loop below.
    hr = m_pDIDevice->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), m_Events, &m_dwEvents, 0);
    if (FAILED(hr)) {
        if (hr == DIERR_INPUTLOST) m_pDIDevice->Acquire();
        return false;
    }

    for (BYTE& button : m_MouseState.rgbButtons) button = button ? KEY_HELD : KEY_UP;
    // In order, so a later event for a button overrides an earlier one.
    for (DWORD i = 0; i < m_dwEvents; ++i) {
        const DWORD offset = m_Events[i].dwOfs;
        // Axis events lie outside the button offsets and are skipped; the button offsets are
        // consecutive bytes, so DIMOFS_BUTTON2 minus DIMOFS_BUTTON0 gives index 2.
        if (offset < DIMOFS_BUTTON0 || offset > DIMOFS_BUTTON7) continue;
        m_MouseState.rgbButtons[offset - DIMOFS_BUTTON0] = (m_Events[i].dwData & 0x80) ? KEY_PRESSED : KEY_RELEASED;
    }

    m_Movement[0] = m_MouseState.lX;
    m_Movement[1] = m_MouseState.lY;
    m_Movement[2] = m_MouseState.lZ;
    return true;
}

void CMouse::Acquire() {
    if (m_pDIDevice) m_pDIDevice->Acquire();
}

void CMouse::Release() {
    if (m_pDIDevice) {
        m_pDIDevice->Unacquire();
        m_pDIDevice->Release();
        m_pDIDevice = nullptr;
    }
}

BYTE* CMouse::GetButtons() { return m_MouseState.rgbButtons; }

void CMouse::SetPosition(int x, int y) {
    m_Position.x = x;
    m_Position.y = y;
}

POINT CMouse::GetPosition() { return m_Position; }

LONG CMouse::GetMovement(int axis) {
    // Only three axes exist; any other index would read past the array.
    if (axis < 0 || axis > 2) return 0;
    return m_Movement[axis];
}
