// The creation steps that the keyboard and the mouse share.
#pragma once

#include <dinput.h>

// Creates the device into *device, sets its data format, the foreground
// non-exclusive level with the window and its event buffer size, then
// acquires it (result ignored). False at the first failing call; a device
// already obtained stays in *device.
bool CreateInputDevice(LPDIRECTINPUT8A pDI, REFGUID guid, LPCDIDATAFORMAT format, HWND hWnd,
                       DWORD bufferSize, LPDIRECTINPUTDEVICE8A* device);
