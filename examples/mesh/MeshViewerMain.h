// The viewer's entry point: start-up in the framework's order with the mesh
// file's name as the window title, then the frame loop until the window is
// closed. Returns 0 (also when the mesh does not load: the mesh manager has
// logged it and shown its box), or 1 when start-up failed.
#pragma once

#include <windows.h>

int MeshViewerMain(HINSTANCE hInstance, const char* fileName);
