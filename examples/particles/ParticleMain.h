// The particles example's entry point: start-up in the framework's order, then the frame
// loop until the window is closed. Returns 0, or 1 when start-up or the scene failed.
#pragma once

#include <windows.h>

int ParticleMain(HINSTANCE hInstance);
