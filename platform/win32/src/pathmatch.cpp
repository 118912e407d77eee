#include <cstring>

#include "shlwapi.h"

namespace {

// Lead bytes of a double-byte character in code page 932.
bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Length of the character at p (1 or 2 bytes; a lead byte at the end counts alone).
size_t CharLength(const char* p, const char* end) {
    return (IsLeadByte(static_cast<unsigned char>(*p)) && p + 1 < end) ? 2 : 1;
}

unsigned char FoldAscii(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

bool SameChar(const char* a, size_t lengthA, const char* b, size_t lengthB) {
    if (lengthA != lengthB) return false;
    if (lengthA == 1) return FoldAscii(static_cast<unsigned char>(*a)) == FoldAscii(static_cast<unsigned char>(*b));
    return std::memcmp(a, b, lengthA) == 0;
}

// Matches name [n, nEnd) against one pattern [p, pEnd), character by character,
// remembering the last '*' to retry from (no recursion, linear backtracking).
bool MatchOne(const char* n, const char* nEnd, const char* p, const char* pEnd) {
    const char* starP = nullptr;
    const char* starN = nullptr;
    while (n < nEnd) {
        if (p < pEnd && *p == '*') {
            starP = ++p;
            starN = n;
            continue;
        }
        size_t nLength = CharLength(n, nEnd);
        if (p < pEnd) {
            size_t pLength = CharLength(p, pEnd);
            if (*p == '?' || SameChar(n, nLength, p, pLength)) {
                n += nLength;
                p += pLength;
                continue;
            }
        }
        if (!starP) return false;
        // Let the last '*' swallow one more character and try again.
        starN += CharLength(starN, nEnd);
        n = starN;
        p = starP;
    }
    while (p < pEnd && *p == '*') ++p;
    return p == pEnd;
}

}  // namespace

BOOL PathMatchSpecA(LPCSTR file, LPCSTR pattern) {
    if (!file || !pattern) return FALSE;
    const char* nameEnd = file + std::strlen(file);
    const char* p = pattern;
    while (true) {
        while (*p == ' ') ++p;
        const char* end = std::strchr(p, ';');
        if (!end) end = p + std::strlen(p);
        const char* trimmed = end;
        while (trimmed > p && trimmed[-1] == ' ') --trimmed;
        if (trimmed > p && MatchOne(file, nameEnd, p, trimmed)) return TRUE;
        if (*end == 0) return FALSE;
        p = end + 1;
    }
}
