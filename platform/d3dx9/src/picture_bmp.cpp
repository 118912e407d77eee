// BMP (and the DIB inside it): the OS/2 core header and the Windows headers
// of 40 to 124 bytes; 1, 4 and 8 bits through a palette, 16 and 32 bits with
// or without bit-field masks, 24 bits; bottom-up and top-down rows.
// Run-length coded files are not read.
#include <bit>
#include <cstring>

#include "picture.h"

namespace picture {
namespace {

constexpr size_t FILE_HEADER = 14;
constexpr uint32_t BI_RGB = 0, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6;

uint32_t U16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t U32(const uint8_t* p) { return U16(p) | U16(p + 2) << 16; }

// One channel's mask: where it starts and how many bits it has.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;

    explicit Channel(uint32_t m = 0) : mask(m) {
        if (!m) return;
        shift = std::countr_zero(m);
        max = m >> shift;
    }
    // The channel of a pixel scaled to 0…255; `absent` without a mask.
    uint32_t Get(uint32_t pixel, uint32_t absent) const {
        if (!mask) return absent;
        uint64_t v = (pixel & mask) >> shift;
        return static_cast<uint32_t>((v * 255 + max / 2) / max);
    }
};

struct Header {
    uint64_t width = 0;
    uint64_t height = 0;
    bool topDown = false;
    uint32_t bits = 0;
    uint32_t compression = BI_RGB;
    uint32_t colorsUsed = 0;
    size_t headerSize = 0;
    uint32_t masks[4] = {};  // red, green, blue, alpha
};

bool ReadHeader(Bytes file, Header* h) {
    if (file.size < FILE_HEADER + 12) return false;
    const uint8_t* p = file.data + FILE_HEADER;
    h->headerSize = U32(p);
    if (h->headerSize == 12) {
        h->width = U16(p + 4);
        h->height = U16(p + 6);
        if (U16(p + 8) != 1) return false;
        h->bits = U16(p + 10);
        return true;
    }
    if (h->headerSize < 40 || h->headerSize > 124 || file.size < FILE_HEADER + h->headerSize) return false;
    int32_t w = static_cast<int32_t>(U32(p + 4)), hh = static_cast<int32_t>(U32(p + 8));
    if (w <= 0 || hh == 0 || hh == INT32_MIN || U16(p + 12) != 1) return false;
    h->width = static_cast<uint64_t>(w);
    h->topDown = hh < 0;
    h->height = static_cast<uint64_t>(hh < 0 ? -static_cast<int64_t>(hh) : hh);
    h->bits = U16(p + 14);
    h->compression = U32(p + 16);
    h->colorsUsed = U32(p + 32);
    if (h->compression == BI_BITFIELDS || h->compression == BI_ALPHABITFIELDS) {
        // Masks inside a longer header, or right behind a 40-byte one.
        size_t count = h->compression == BI_ALPHABITFIELDS ? 4 : 3;
        if (h->headerSize >= 56) count = 4;
        const uint8_t* m = p + 40;
        if (file.size < FILE_HEADER + 40 + count * 4) return false;
        for (size_t i = 0; i < count; ++i) h->masks[i] = U32(m + 4 * i);
    } else if (h->headerSize >= 56) {
        h->masks[3] = U32(p + 52);  // an alpha mask may come with plain RGB too
    }
    return true;
}

bool MasksValid(const uint32_t* masks, uint32_t bits) {
    uint32_t used = 0;
    for (int i = 0; i < 4; ++i) {
        uint32_t m = masks[i];
        if (!m) continue;
        if (bits < 32 && (m >> bits) != 0) return false;
        // Contiguous and not overlapping another channel.
        uint32_t run = m >> std::countr_zero(m);
        if ((run & (run + 1)) != 0 || (used & m) != 0) return false;
        used |= m;
    }
    return masks[0] || masks[1] || masks[2];
}

}  // namespace

bool IsBmp(Bytes file) { return file.size >= 2 && file.data[0] == 'B' && file.data[1] == 'M'; }

bool DecodeBmp(Bytes file, Picture* picture) {
    Header h;
    if (!ReadHeader(file, &h)) return false;
    const uint32_t bits = h.bits;
    const bool paletted = bits == 1 || bits == 4 || bits == 8;
    if (!paletted && bits != 16 && bits != 24 && bits != 32) return false;

    // Masks: given, or the fixed layouts of plain RGB.
    bool bitfields = h.compression == BI_BITFIELDS || h.compression == BI_ALPHABITFIELDS;
    if (bitfields) {
        if ((bits != 16 && bits != 32) || !MasksValid(h.masks, bits)) return false;
    } else if (h.compression != BI_RGB) {
        return false;  // run-length coding, embedded JPEG or PNG
    } else if (bits == 16) {
        h.masks[0] = 0x7C00, h.masks[1] = 0x03E0, h.masks[2] = 0x001F, h.masks[3] = 0;
    } else if (bits == 32) {
        h.masks[0] = 0xFF0000, h.masks[1] = 0xFF00, h.masks[2] = 0xFF, h.masks[3] = 0;  // X8R8G8B8
    }
    if (h.masks[3] && !MasksValid(h.masks, bits)) return false;

    // The palette follows the header (and the masks behind a 40-byte header).
    const size_t entry = h.headerSize == 12 ? 3 : 4;
    size_t paletteAt = FILE_HEADER + h.headerSize;
    if (h.headerSize == 40 && bitfields) paletteAt += h.compression == BI_ALPHABITFIELDS ? 16 : 12;
    std::vector<DWORD> palette;
    if (paletted) {
        uint64_t count = h.colorsUsed && h.colorsUsed < (1u << bits) ? h.colorsUsed : (1u << bits);
        if (paletteAt + count * entry > file.size) return false;
        for (uint64_t i = 0; i < count; ++i) {
            const uint8_t* e = file.data + paletteAt + i * entry;
            palette.push_back(0xFF000000u | DWORD(e[2]) << 16 | DWORD(e[1]) << 8 | e[0]);
        }
    }

    // Every row must be in the file before anything is allocated.
    const uint64_t offset = U32(file.data + 10);
    const uint64_t stride = (h.width * bits + 31) / 32 * 4;
    if (!SizeAllowed(h.width, h.height, file, 8)) return false;
    if (offset > file.size || stride * h.height > file.size - offset) return false;

    const UINT w = static_cast<UINT>(h.width), height = static_cast<UINT>(h.height);
    const Channel red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]), alpha(h.masks[3]);
    picture->width = w;
    picture->height = height;
    picture->hasAlpha = h.masks[3] != 0;
    picture->fileFormat = D3DXIFF_BMP;
    picture->texels.assign(static_cast<size_t>(w) * height, 0);
    for (UINT y = 0; y < height; ++y) {
        const uint8_t* row = file.data + offset + stride * (h.topDown ? y : height - 1 - y);
        DWORD* out = &picture->texels[static_cast<size_t>(y) * w];
        for (UINT x = 0; x < w; ++x) {
            if (paletted) {
                uint32_t index = (row[x * bits / 8] >> (8 - bits - (x * bits) % 8)) & ((1u << bits) - 1);
                out[x] = index < palette.size() ? palette[index] : 0xFF000000u;
            } else if (bits == 24) {
                const uint8_t* p = row + 3 * static_cast<size_t>(x);
                out[x] = 0xFF000000u | DWORD(p[2]) << 16 | DWORD(p[1]) << 8 | p[0];
            } else {
                uint32_t pixel = bits == 16 ? U16(row + 2 * static_cast<size_t>(x)) : U32(row + 4 * static_cast<size_t>(x));
                out[x] = alpha.Get(pixel, 255) << 24 | red.Get(pixel, 0) << 16 | green.Get(pixel, 0) << 8 |
                         blue.Get(pixel, 0);
            }
        }
    }
    return true;
}

}  // namespace picture
