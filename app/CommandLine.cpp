/*
 * Decides from `argv` whether the program only answers and then ends. Exactly one argument,
 * `-V`/`--version` or `-h`/`--help`, prints to `out` and returns 0. No argument returns -1 so the
 * game starts. Anything else writes a two-line complaint to `err` and returns 2.
 */
#include "CommandLine.h"

#include <cstring>

namespace {

// Plain ASCII: this source is compiled to code page 932, the terminal is UTF-8.
const char* const HELP_TEXT =
    "Usage: hoshikudaki [OPTION]\n"
    "A small action game: fly your jet along the bottom of the window and shoot\n"
    "down the meteors that fall from above. Play starts at once; the game ends\n"
    "when the last of three lives is lost, or when the window is closed.\n"
    "\n"
    "Keys:\n"
    "  Left, Right    move the jet\n"
    "  Space (hold)   fire the selected weapon\n"
    "  Z              switch between the machine gun and the missile launcher\n"
    "  1              switch between window and fullscreen\n"
    "Game controller: d-pad or left stick moves, the south button (A) fires,\n"
    "the west button (X) switches weapons, back/select switches fullscreen.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help and end\n"
    "  -V, --version  show the version and end\n"
    "\n"
    "Files: the pictures/ and sounds/ folders of the working folder, else those\n"
    "beside the program, else those of its installed data folder\n"
    "(share/hoshikudaki). ErrorLog.txt, written only when something fails, goes\n"
    "to the folder the game runs in, or where that is not writable to\n"
    "$XDG_STATE_HOME/hoshikudaki/ (~/.local/state/hoshikudaki/).\n";

// Exact matches only: no prefixes, no combined short flags and no `--help=` forms.
bool Is(const char* argument, const char* shortForm, const char* longForm) {
    return std::strcmp(argument, shortForm) == 0 || std::strcmp(argument, longForm) == 0;
}

}  // namespace

int AnswerCommandLine(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
    if (argc < 2) return -1;
    const char* option = argv[1];
    // Both answers require `argc == 2`, so a known option followed by anything extra falls through
    // to the error below.
    if (argc == 2 && Is(option, "-V", "--version")) {
        std::fprintf(out, "hoshikudaki %s\n", HK_VERSION);
        return 0;
    }
    if (argc == 2 && Is(option, "-h", "--help")) {
        std::fputs(HELP_TEXT, out);
        return 0;
    }
    // Picks the argument to complain about. With "-h foo", foo is reported because the first
    // argument is a known option. With "foo bar" or a lone "foo", foo the first is reported.
    const char* unexpected = argc == 2 || !(Is(option, "-V", "--version") || Is(option, "-h", "--help"))
                                 ? option
                                 : argv[2];
    std::fprintf(err, "hoshikudaki: unexpected argument '%s'\nTry 'hoshikudaki --help' for more information.\n",
                 unexpected);
    return 2;
}
