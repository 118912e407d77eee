// The C run-time's file opening as a Windows program sees it: file names are
// given in the ANSI code page (932); on disk the same name is its UTF-8 form.
#pragma once

#include <cstdio>

// fopen for a code page 932 name; null when the file cannot be opened, and for reading
// when it is not a regular file (a FIFO or a device is refused without waiting).
std::FILE* OpenFileAnsi(const char* fileName, const char* mode);
