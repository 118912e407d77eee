// The executable: what the system does when it starts a program (its icon,
// its folder), then the program's entry point.
#include <windows.h>
#include <win32_host.h>

#include <program_icon.h>

#include "WinMain.h"

int main() {
    host::SetProgramIcon(PROGRAM_ICON, PROGRAM_ICON_WIDTH, PROGRAM_ICON_HEIGHT);
    // Started from another folder, the game still finds pictures/ and sounds/
    // beside itself, as when it is started from its own folder.
    host::EnterProgramFolderUnless("pictures");
    return WinMain(GetModuleHandleA(nullptr), nullptr, nullptr, 0);
}
