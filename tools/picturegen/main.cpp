// The picture generator: writes the game's eight pictures into the folder
// given as its argument. Every picture is drawn here from fixed seeds.
#include <cstdio>
#include <string>

#include "canvas.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: picturegen <output folder>\n");
        return 2;
    }
    std::string dir = argv[1];
    bool ok = pg::MakeJet(dir) && pg::MakeWeapon(dir) && pg::MakeMeteo(dir) && pg::MakeFire(dir) &&
              pg::MakeBlast(dir) && pg::MakeStar(dir) && pg::MakeSpace(dir) && pg::MakeNumber(dir);
    return ok ? 0 : 1;
}
