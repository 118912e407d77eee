// The mouse through DirectInput: a state per button for the current frame
// from the immediate state and all pending buffered events, the motion of the
// last update, and the cursor position reported by the window.
#pragma once

#include <dinput.h>

#include "KeyState.h"

class CMouse {
public:
    CMouse();
    ~CMouse();
    CMouse(const CMouse&) = delete;
    CMouse& operator=(const CMouse&) = delete;

    // Creates and configures the device (foreground, non-exclusive, 16 buffered
    // events) and acquires it. A device obtained before a failing step stays.
    bool Create(HWND hWnd, LPDIRECTINPUT8A pDI);
    // Rewrites the 8 button states and the motion; false when the device could not be read.
    bool Update();
    // Acquires the device if there is one (result ignored).
    void Acquire();
    // Unacquires and releases the device if there is one.
    void Release();

    // The 8 button states.
    BYTE* GetButtons();
    // The cursor position in client coordinates (from WM_MOUSEMOVE).
    void SetPosition(int x, int y);
    POINT GetPosition();
    // Motion of the last update on axis 0 (X), 1 (Y) or 2 (wheel); 0 for other axes.
    LONG GetMovement(int axis);

private:
    LPDIRECTINPUTDEVICE8A m_pDIDevice;
    DIDEVICEOBJECTDATA m_Events[16];
    DIMOUSESTATE2 m_MouseState;
    DWORD m_dwEvents;
    POINT m_Position;
    LONG m_Movement[3];
};
