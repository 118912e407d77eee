// Shared set-up of the graphics tests: a hidden test window, the global CD3D
// of the test program created on it (256×256, windowed), the error log read
// back without its time stamps, and the presented back buffer.
#pragma once

#include <d3d9.h>

#include <string>
#include <vector>

#include "CD3D.h"

extern CD3D g_D3D;

namespace gfx_test {

const int BACK_WIDTH = 256;
const int BACK_HEIGHT = 256;

// The test window (created once per program).
HWND TestWindow();
// Creates g_D3D on the test window and initialises it, once; false on failure.
bool CreateGlobalDevice();

// Deletes "ErrorLog.txt" so that the next entries start a fresh file.
void ClearErrorLog();
// "ErrorLog.txt" with the "hh:mm:ss - " in front of each entry removed.
std::string ReadErrorLog();

// A presented frame, 32-bit XRGB, top row first.
struct Frame {
    int width = 0, height = 0;
    std::vector<DWORD> pixels;
    DWORD At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x] & 0x00FFFFFF; }
};
// Clears g_D3D's back buffer to `background` and begins the scene.
bool BeginFrame(D3DCOLOR background);
// Presents and reads the frame back.
Frame EndFrame();

}  // namespace gfx_test
