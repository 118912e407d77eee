// Process start: the folder a program runs in.
#include <unistd.h>

#include <string>
#include <vector>

#include "win32_host.h"

namespace host {

// Changes to the executable's folder only when a marker is given and is not found from the current
// folder; returns true just when that change succeeds.
bool EnterProgramFolderUnless(const char* marker) {
    if (!marker || access(marker, F_OK) == 0) return false;
    std::vector<char> path(4096);
    ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0) return false;
    std::string folder(path.data(), size_t(length));
    size_t slash = folder.rfind('/');
    if (slash == std::string::npos) return false;
    // For "/app" the slash is at 0, so the folder becomes "/" rather than an empty string.
    folder.resize(slash == 0 ? 1 : slash);
    return chdir(folder.c_str()) == 0;
}

}  // namespace host
