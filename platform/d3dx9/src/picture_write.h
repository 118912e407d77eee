// Picture encoding for the save functions: ARGB rows to the bytes of a BMP or PNG file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace picture {

// A BMP file: 24-bit BI_RGB, or with alpha 32-bit BI_BITFIELDS behind a version 4 header
// whose masks include the alpha byte. Rows bottom-up, as BMP stores them.
std::string EncodeBmp(const std::vector<uint32_t>& argb, uint32_t width, uint32_t height, bool alpha);
// A PNG file: 8-bit RGB, or RGBA with alpha. Empty when libpng fails.
std::string EncodePng(const std::vector<uint32_t>& argb, uint32_t width, uint32_t height, bool alpha);

}  // namespace picture
