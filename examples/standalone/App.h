// The program's entry point: the framework's start-up order, then the frame
// loop until the window is closed (Esc closes it). 0, or 1 when start-up failed.
#pragma once

#include <windows.h>

int StandaloneMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);
