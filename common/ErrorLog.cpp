#include "ErrorLog.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include <windows.h>

namespace {

char s_szLogText[512];
char s_szBoxText[512];
char s_szTime[9];
FILE* s_pLastLogFile = nullptr;
bool s_bStatePathSaid = false;

// Formats into a 512-byte buffer with a limit of 511 bytes; a text that does
// not fit is cut (the last byte stays 0). False on any other formatting error.
bool FormatLimited(char* buffer, const char* format, va_list args) {
    buffer[511] = 0;
    int n = vsnprintf(buffer, 512, format, args);
    return n >= 0;
}

void FormatTimeOfDay() {
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    strftime(s_szTime, sizeof(s_szTime), "%H:%M:%S", &local);
}

// The log's place when the working folder cannot take it (an installation's
// data folder): $XDG_STATE_HOME/hoshikudaki/ErrorLog.txt, where a relative
// $XDG_STATE_HOME counts as unset, else ~/.local/state/hoshikudaki/.
// The folders are made as needed, private to the user. Empty without a home.
std::string StateLogPath() {
    const char* state = getenv("XDG_STATE_HOME");
    std::string folder;
    if (state && state[0] == '/') {
        folder = state;
    } else {
        const char* home = getenv("HOME");
        if (!home || home[0] != '/') return std::string();
        folder = std::string(home) + "/.local/state";
    }
    folder += "/hoshikudaki";
    for (size_t slash = folder.find('/', 1); ; slash = folder.find('/', slash + 1)) {
        mkdir(folder.substr(0, slash).c_str(), 0700);
        if (slash == std::string::npos) break;
    }
    return folder + "/ErrorLog.txt";
}

// Opens "ErrorLog.txt" in the working folder; where the folder does not let
// the user write there, the log in the state folder instead, whose path is
// said once on standard error. A log that cannot be opened otherwise (a
// folder in its place) stays unopened.
FILE* OpenLog(const char* mode) {
    FILE* file = fopen("ErrorLog.txt", mode);
    if (file || (errno != EACCES && errno != EPERM && errno != EROFS && errno != ENOENT)) return file;
    std::string path = StateLogPath();
    if (path.empty()) return nullptr;
    file = fopen(path.c_str(), mode);
    if (file && !s_bStatePathSaid) {
        fprintf(stderr, "The working folder is not writable: ErrorLog.txt is written to %s\n", path.c_str());
        s_bStatePathSaid = true;
    }
    return file;
}

}  // namespace

void ErrorLog(const char* format, ...) {
    // "a" only when the last open of this run succeeded: the first entry
    // (and the first after a failed open) empties the file.
    const char* mode = s_pLastLogFile ? "a" : "w";
    s_pLastLogFile = OpenLog(mode);
    FILE* file = s_pLastLogFile;
    if (!file) return;

    va_list args;
    va_start(args, format);
    bool formatted = FormatLimited(s_szLogText, format, args);
    va_end(args);
    if (!formatted) {
        fclose(file);
        return;
    }
    FormatTimeOfDay();
    fprintf(file, "%s - %s\n", s_szTime, s_szLogText);
    fclose(file);
}

int MsgBox(const char* caption, const char* format, ...) {
    va_list args;
    va_start(args, format);
    bool formatted = FormatLimited(s_szBoxText, format, args);
    va_end(args);
    if (!formatted) return 0;
    return MessageBoxA(nullptr, s_szBoxText, caption, MB_OK);
}
