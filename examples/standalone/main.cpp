// The executable: runs the program in the folder of its pictures and meshes.
#include <unistd.h>

#include <cstdio>

#include "App.h"

int main() {
    if (chdir(STANDALONE_ASSETS) != 0) {
        std::perror(STANDALONE_ASSETS);
        return 1;
    }
    return StandaloneMain(GetModuleHandleA(nullptr), nullptr, nullptr, 0);
}
