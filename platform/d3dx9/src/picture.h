// Picture decoding for the texture loader: BMP, JPEG, PNG and TGA, told apart
// by their content, each read from a block in memory with every read checked
// against its end. Every decoder checks the size a file claims against the
// limits below before it allocates or decodes, so a damaged or hostile file
// costs at most a bounded amount of memory and time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "d3dx9tex.h"

namespace picture {

// The largest picture side where the device does not tell its own.
constexpr UINT MAX_SIDE = 8192;
// The loader's budget: at most this many pixels per picture (64 MB as ARGB).
constexpr uint64_t MAX_PIXELS = 16u * 1024 * 1024;
// Files above this size are not read at all.
constexpr size_t MAX_FILE_BYTES = 128u * 1024 * 1024;

// A decoded picture as ARGB texels, row after row, no padding.
struct Picture {
    UINT width = 0;
    UINT height = 0;
    bool hasAlpha = false;
    D3DXIMAGE_FILEFORMAT fileFormat = D3DXIFF_BMP;
    std::vector<DWORD> texels;
};

// The bytes of one file, and the largest picture the device can take.
struct Bytes {
    const uint8_t* data;
    size_t size;
    UINT maxWidth = MAX_SIDE;
    UINT maxHeight = MAX_SIDE;
};

// Whether a picture of w×h fits the device and the budget, and whether the
// file can hold it when each byte codes at most `pixelsPerByte` pixels in its
// format.
bool SizeAllowed(uint64_t w, uint64_t h, const Bytes& file, uint64_t pixelsPerByte);

// Each decoder: true with the picture filled, false for a file it cannot read
// or that claims more than the limits allow.
bool IsPng(Bytes file);
bool DecodePng(Bytes file, Picture* picture);
bool IsJpeg(Bytes file);
bool DecodeJpeg(Bytes file, Picture* picture);
bool IsBmp(Bytes file);
bool DecodeBmp(Bytes file, Picture* picture);
// TGA has no signature: a header whose fields are all plausible counts.
bool IsTga(Bytes file);
bool DecodeTga(Bytes file, Picture* picture);

// Detects the format from the content and decodes; false for anything else.
bool Decode(Bytes file, Picture* picture);

}  // namespace picture
