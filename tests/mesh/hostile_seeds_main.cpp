// Writes the hostile X files (hostile_xfiles.h) into a folder, as seeds for
// the X-file fuzzer:  xfile_hostile_seeds FOLDER
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "hostile_xfiles.h"
#include "xfile_writer.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    mkdir(folder.c_str(), 0755);
    for (const auto& [name, bytes] : xhostile::SeedSet()) {
        if (!xtest::WriteFile(folder + "/" + name, bytes)) {
            std::fprintf(stderr, "cannot write %s/%s\n", folder.c_str(), name.c_str());
            return 1;
        }
    }
    return 0;
}
