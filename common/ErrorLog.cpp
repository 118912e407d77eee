#include "ErrorLog.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

#include <windows.h>

namespace {

char s_szLogText[512];
char s_szBoxText[512];
char s_szTime[9];
FILE* s_pLastLogFile = nullptr;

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

}  // namespace

void ErrorLog(const char* format, ...) {
    // "a" only when the last open of this run succeeded: the first entry
    // (and the first after a failed open) empties the file.
    const char* mode = s_pLastLogFile ? "a" : "w";
    s_pLastLogFile = fopen("ErrorLog.txt", mode);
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
