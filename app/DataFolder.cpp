/*
 * Changes the working folder to the one holding `pictures/`. The installed data folder is tried
 * only when `host::EnterProgramFolderUnless(MARKER)` returns true.
 */
#include "DataFolder.h"

#include <unistd.h>

#include <string>

#include <win32_host.h>

namespace {

const char* const MARKER = "pictures";

}  // namespace

void EnterDataFolder(const char* installedData) {
    if (host::EnterProgramFolderUnless(MARKER)) EnterInstalledDataFolder(installedData);
}

bool EnterInstalledDataFolder(const char* installedData) {
    // Nothing moves when the current folder already has `pictures/`.
    if (access(MARKER, F_OK) == 0) return false;
    std::string marker = std::string(installedData) + "/" + MARKER;
    if (access(marker.c_str(), F_OK) != 0) return false;
    return chdir(installedData) == 0;
}
