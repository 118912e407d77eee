// hk_example_shapes: the D3DX shapes lit and turning, outlined with lines.
#include <windows.h>

#include "ShapesMain.h"

int main() { return ShapesMain(GetModuleHandleA(nullptr)); }
