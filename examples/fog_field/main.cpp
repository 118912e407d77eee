// hk_example_fog_field: fog, a light-mapped floor and an environment-mapped teapot.
#include <windows.h>

#include "FieldMain.h"

int main() { return FieldMain(GetModuleHandleA(nullptr)); }
