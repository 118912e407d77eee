// Screenshots of the examples: the back buffer saved as a PNG file next to where the
// program runs, screenshot_000.png, screenshot_001.png and so on (never over an old one).
#pragma once

#include <d3d9.h>

// Saves the back buffer as it is now; the name written, or null when it failed.
const char* SaveScreenshot(IDirect3DDevice9* device);
