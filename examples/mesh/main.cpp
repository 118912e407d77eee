// hk_example_mesh FILE.x: runs the viewer from the file's folder, so that the
// textures its materials name are found beside it.
#include <unistd.h>

#include <cstdio>
#include <string>

#include <windows.h>

#include "MeshViewerMain.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE.x\n", argv[0]);
        return 2;
    }
    std::string path = argv[1];
    size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (slash != std::string::npos) {
        std::string folder = slash == 0 ? "/" : path.substr(0, slash);
        // A folder that cannot be entered leaves the name to fail with the mesh manager's box.
        if (chdir(folder.c_str()) != 0) name = path;
    }
    return MeshViewerMain(GetModuleHandleA(nullptr), name.c_str());
}
