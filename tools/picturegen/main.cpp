// The picture generator: writes the game's eight pictures and the program's
// icon into the folder given as its argument (and the icon as a C++ header
// where a second argument names one, and at the desktop's icon sizes into the
// icon theme folder a third names). Every picture is drawn here from fixed seeds.
#include <cstdio>
#include <string>

#include "canvas.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: picturegen <output folder> [<icon header> [<icon theme folder>]]\n");
        return 2;
    }
    std::string dir = argv[1], iconHeader = argc >= 3 ? argv[2] : "", themeDir = argc == 4 ? argv[3] : "";
    bool ok = pg::MakeJet(dir) && pg::MakeWeapon(dir) && pg::MakeMeteo(dir) && pg::MakeFire(dir) &&
              pg::MakeBlast(dir) && pg::MakeStar(dir) && pg::MakeSpace(dir) && pg::MakeNumber(dir) &&
              pg::MakeIcon(dir, iconHeader) && (themeDir.empty() || pg::MakeThemeIcons(themeDir));
    return ok ? 0 : 1;
}
