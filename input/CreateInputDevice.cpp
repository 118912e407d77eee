/*
 * Shared setup of the keyboard and mouse devices.
 */
#include "CreateInputDevice.h"

bool CreateInputDevice(LPDIRECTINPUT8A pDI, REFGUID guid, LPCDIDATAFORMAT format, HWND hWnd,
                       DWORD bufferSize, LPDIRECTINPUTDEVICE8A* device) {
    if (FAILED(pDI->CreateDevice(guid, device, nullptr))) return false;
    if (FAILED((*device)->SetDataFormat(format))) return false;
    if (FAILED((*device)->SetCooperativeLevel(hWnd, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND))) return false;
    DIPROPDWORD dipdw;
    dipdw.diph.dwSize = sizeof(DIPROPDWORD);
    dipdw.diph.dwHeaderSize = sizeof(DIPROPHEADER);
    dipdw.diph.dwObj = 0;
    dipdw.diph.dwHow = DIPH_DEVICE;
    dipdw.dwData = bufferSize;
    // Must come before Acquire: DirectInput takes the buffer size only while the device is
    // unacquired, and without it GetDeviceData returns no events.
    if (FAILED((*device)->SetProperty(DIPROP_BUFFERSIZE, &dipdw.diph))) return false;
    (*device)->Acquire();
    return true;
}
