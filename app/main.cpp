// The executable: runs the program's entry point.
#include <windows.h>

#include "WinMain.h"

int main() { return WinMain(GetModuleHandleA(nullptr), nullptr, nullptr, 0); }
