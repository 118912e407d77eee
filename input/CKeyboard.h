// The keyboard through DirectInput: a state per key for the current frame,
// from the immediate state and one buffered event per update.
#pragma once

#include <dinput.h>

#include "KeyState.h"

class CKeyboard {
public:
    CKeyboard();
    ~CKeyboard();
    CKeyboard(const CKeyboard&) = delete;
    CKeyboard& operator=(const CKeyboard&) = delete;

    // Creates and configures the device (foreground, non-exclusive, 100 buffered
    // events) and acquires it. A device obtained before a failing step stays.
    bool Create(HWND hWnd, LPDIRECTINPUT8A pDI);
    // Rewrites the 256 key states; false when the device could not be read.
    bool Update();
    // Acquires the device if there is one (result ignored).
    void Acquire();
    // Unacquires and releases the device if there is one.
    void Release();
    // The 256 key states indexed by DIK_ code, valid for the object's life.
    BYTE* GetState();

private:
    LPDIRECTINPUTDEVICE8A m_pDIDevice;
    BYTE m_KeyState[256];
    DIDEVICEOBJECTDATA m_Event;
    DWORD m_dwEvents;
};
