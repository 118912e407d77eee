// The fog-field example's entry point: start-up in the framework's order, then the frame
// loop until the window is closed. Returns 0, or 1 when start-up or the scene's creation
// failed.
#pragma once

#include <windows.h>

int FieldMain(HINSTANCE hInstance);
