// Keyboard and mouse through DirectInput 8: owns the DirectInput interface and
// the two devices.
#pragma once

#include <dinput.h>

#include "CKeyboard.h"
#include "CMouse.h"

class CInput {
public:
    CInput();
    ~CInput();
    CInput(const CInput&) = delete;
    CInput& operator=(const CInput&) = delete;

    // Creates DirectInput and both devices. False only when DirectInput cannot
    // be created; a device that fails shows its box and the rest goes on.
    bool Create(HWND hWnd, HINSTANCE hInstance);
    // Acquires the keyboard, then the mouse (on activation of the application).
    void Acquire();

    CKeyboard* GetKeyboard();
    CMouse* GetMouse();

private:
    LPDIRECTINPUT8A m_pDI;
    CKeyboard m_Keyboard;
    CMouse m_Mouse;
};
