// Shell path helpers: the wildcard match of file names.
#pragma once

#include "windows.h"

// True when the file name matches the pattern: '*' matches any run of
// characters, '?' one character, letters match in either case. Several
// patterns may be given separated by ';'. Names are code page 932: a
// double-byte character counts as one and its bytes are never case-folded.
BOOL PathMatchSpecA(LPCSTR file, LPCSTR pattern);
