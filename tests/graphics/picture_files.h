// Writes small picture files for the loader tests (PNG with alpha, JPEG, BMP).
#pragma once

#include <d3d9.h>

#include <functional>
#include <string>

namespace pictures {

// A picture of w×h texels, each the ARGB value texel(x, y).
using TexelFn = std::function<DWORD(int x, int y)>;

// Write the picture; false when the file could not be written.
bool WritePng(const std::string& path, int w, int h, const TexelFn& texel);
bool WriteJpg(const std::string& path, int w, int h, const TexelFn& texel);
bool WriteBmp(const std::string& path, int w, int h, const TexelFn& texel);
// Write raw bytes.
bool WriteBytes(const std::string& path, const std::string& bytes);

// An opaque pattern that differs at every position of small pictures.
inline DWORD Pattern(int x, int y) {
    return 0xFF000000u | static_cast<DWORD>((x * 37 + y * 11) & 0xFF) << 16 |
           static_cast<DWORD>((y * 53 + 7) & 0xFF) << 8 | static_cast<DWORD>((x * 5 + y * 3 + 1) & 0xFF);
}

}  // namespace pictures
