// The example executable: finds the pictures and runs the example.
#include <unistd.h>

#include <windows.h>
#include <win32_host.h>

#include <program_icon.h>

#include "ExampleMain.h"

int main() {
    host::SetProgramIcon(PROGRAM_ICON, PROGRAM_ICON_WIDTH, PROGRAM_ICON_HEIGHT);
    // The pictures are the game's, generated into the build folder.
    if (access("pictures/space.jpg", R_OK) != 0 && chdir(HK_EXAMPLE_ASSET_DIR) != 0) return 1;
    return ExampleMain(GetModuleHandleA(nullptr), nullptr, nullptr, 0);
}
