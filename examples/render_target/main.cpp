// hk_example_render_target: render to texture, stencil mirror, scissored inset.
#include <windows.h>

#include "TargetMain.h"

int main() { return TargetMain(GetModuleHandleA(nullptr)); }
