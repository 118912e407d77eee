// The executable: the command line (--version, --help), what the system does
// when it starts a program (its icon, its folder), then the program's entry point.
#include <cstdio>

#include <windows.h>
#include <win32_host.h>

#include <program_icon.h>

#include "CommandLine.h"
#include "DataFolder.h"
#include "WinMain.h"

int main(int argc, char** argv) {
    int answered = AnswerCommandLine(argc, argv, stdout, stderr);
    if (answered >= 0) return answered;
    host::SetProgramIcon(PROGRAM_ICON, PROGRAM_ICON_WIDTH, PROGRAM_ICON_HEIGHT);
    // Started from another folder, the game still finds pictures/ and sounds/
    // beside itself, as when it is started from its own folder, or in the
    // data folder of its installation.
    EnterDataFolder(HK_INSTALLED_DATA);
    return WinMain(GetModuleHandleA(nullptr), nullptr, nullptr, 0);
}
