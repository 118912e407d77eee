// Error-name stand-in: the symbolic names of DirectX and system result codes.
#pragma once

#include <windows.h>

// The name of the constant whose value is `hr` ("D3DERR_DEVICELOST", "S_OK"),
// or "Unknown". Where several constants share a value, one fixed name is
// returned: the system's name for system values. The text is static.
const char* DXGetErrorString9(HRESULT hr);
