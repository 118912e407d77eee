// TGA: colour-mapped, true-colour and grey pictures, plain or run-length
// coded, in either row order; reads stop at the end of the file.
#include "picture.h"

namespace picture {
namespace {

// The fixed TGA header is 18 bytes. ReadHeader reads offsets 0 to 17, and the optional ID field
// follows directly after it.
constexpr size_t HEADER = 18;
// A run-length packet of two bytes repeats one 8-bit pixel up to 128 times.
constexpr uint64_t TGA_PIXELS_PER_BYTE = 64;

// Little-endian 16-bit field: the bytes 0x34, 0x12 give 0x1234.
uint32_t U16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

// Every header field is widened to 32 bits, so sums and products of them are not done in 8 or 16
// bits.
struct Header {
    uint32_t idLength, mapType, imageType, mapFirst, mapLength, mapBits, width, height, bits, descriptor;
};

// The caller must supply at least HEADER bytes; IsTga checks this before calling. Bytes 8 to 11
// are not read.
Header ReadHeader(const uint8_t* p) {
    return Header{p[0], p[1], p[2], U16(p + 3), U16(p + 5), p[7], U16(p + 12), U16(p + 14), p[16], p[17]};
}

// TGA has no signature, so this field-by-field test is the whole detection. After the mask on the
// next line, the kind (low three bits) can only be 1 (colour-mapped), 2 (true-colour) or 3 (grey).
bool Plausible(const Header& h) {
    const uint32_t kind = h.imageType & 7;
    if (h.imageType & ~0xBu) return false;  // 1, 2, 3, 9, 10, 11 only
    // Descriptor bits 6 and 7 must be clear, and an empty picture is rejected here.
    if (kind == 0 || h.width == 0 || h.height == 0 || (h.descriptor & 0xC0) != 0) return false;
    // A colour-mapped picture must carry a map. A true-colour or grey picture may also carry one;
    // it is still read, and the pixels do not use it.
    if (h.mapType > 1 || (kind == 1 && h.mapType != 1)) return false;
    if (h.mapType == 1 && h.mapBits != 15 && h.mapBits != 16 && h.mapBits != 24 && h.mapBits != 32) return false;
    if (kind == 1) return h.bits == 8 || h.bits == 16;
    if (kind == 2) return h.bits == 15 || h.bits == 16 || h.bits == 24 || h.bits == 32;
    return h.bits == 8 || h.bits == 16;  // grey, grey and alpha
}

// A 15/16-bit, 24-bit or 32-bit colour as ARGB.
DWORD Colour(const uint8_t* p, uint32_t bits, bool alpha) {
    // 5-5-5 colour with the top bit as alpha. expand copies the top bits into the low ones, so 31
    // becomes 255 and 16 becomes 132. The alpha bit counts only for 16-bit data when alpha is
    // wanted; otherwise the texel is opaque.
    if (bits == 15 || bits == 16) {
        uint32_t v = U16(p);
        auto expand = [](uint32_t c) { return (c << 3) | (c >> 2); };
        DWORD a = (alpha && bits == 16) ? ((v & 0x8000) ? 0xFFu : 0u) : 0xFFu;
        return a << 24 | expand((v >> 10) & 31) << 16 | expand((v >> 5) & 31) << 8 | expand(v & 31);
    }
    // 24- and 32-bit data is stored as B, G, R(, A); 24-bit data always gets an alpha of 0xFF.
    DWORD a = bits == 32 && alpha ? p[3] : 0xFFu;
    return a << 24 | DWORD(p[2]) << 16 | DWORD(p[1]) << 8 | p[0];
}

}  // namespace

// The size test comes first, so ReadHeader never reads past a short file.
bool IsTga(Bytes file) { return file.size >= HEADER && Plausible(ReadHeader(file.data)); }

bool DecodeTga(Bytes file, Picture* picture) {
    if (!IsTga(file)) return false;
    const Header h = ReadHeader(file.data);
    const uint32_t kind = h.imageType & 7;
    const bool rle = (h.imageType & 8) != 0;
    const uint32_t alphaBits = h.descriptor & 15;
    // The alpha flag also goes to Colour, so 16-bit and map colours keep their top bit only when
    // the descriptor counts alpha bits.
    const bool alpha = alphaBits > 0 || (kind == 2 && h.bits == 32) || (kind == 3 && h.bits == 16);

    size_t at = HEADER + h.idLength;
    std::vector<DWORD> map;
    if (h.mapType == 1) {
        // Whole bytes per map entry: 15 or 16 bits take 2 bytes, 24 take 3.
        const size_t entry = (h.mapBits + 7) / 8;
        if (at + static_cast<size_t>(h.mapLength) * entry > file.size) return false;
        for (uint32_t i = 0; i < h.mapLength; ++i) map.push_back(Colour(file.data + at + i * entry, h.mapBits, alpha));
        at += static_cast<size_t>(h.mapLength) * entry;
    }
    const size_t pixelBytes = (h.bits + 7) / 8;
    const uint64_t count = uint64_t(h.width) * h.height;
    // Plain data must be whole in the file; coded data can at most repeat.
    if (at > file.size) return false;
    if (!rle && count * pixelBytes > file.size - at) return false;
    // Coded data can expand at most 64 times, so a 1000-byte coded file is allowed at most 64000
    // pixels.
    if (!SizeAllowed(h.width, h.height, file, rle ? TGA_PIXELS_PER_BYTE : 1)) return false;

    auto decode = [&](const uint8_t* p) -> DWORD {
        if (kind == 1) {
            uint32_t index = (pixelBytes == 2 ? U16(p) : p[0]);
            // An index before mapFirst or beyond the map gives opaque black instead of failing.
            if (index < h.mapFirst || index - h.mapFirst >= map.size()) return 0xFF000000u;
            return map[index - h.mapFirst];
        }
        // Grey is copied to R, G and B (0x80 becomes 0x808080). In 16-bit grey the second byte is
        // the alpha.
        if (kind == 3) return (pixelBytes == 2 ? DWORD(p[1]) : 0xFFu) << 24 | p[0] * 0x010101u;
        return Colour(p, h.bits, alpha);
    };

    std::vector<DWORD> texels(count);
    uint64_t done = 0;
    while (done < count) {
        uint32_t run = 1;
        bool repeat = false;
        if (rle) {
            // A packet byte of 0x83 repeats the next pixel 4 times; 0x03 copies the next 4 pixels
            // as they are.
            if (at >= file.size) return false;
            repeat = (file.data[at] & 0x80) != 0;
            run = (file.data[at] & 0x7F) + 1u;
            ++at;
        }
        // A run that would go past the last pixel fails the decode instead of being clipped.
        if (run > count - done) return false;
        if (repeat) {
            if (pixelBytes > file.size - at) return false;
            DWORD texel = decode(file.data + at);
            at += pixelBytes;
            for (uint32_t i = 0; i < run; ++i) texels[done++] = texel;
        } else {
            if (uint64_t(run) * pixelBytes > file.size - at) return false;
            for (uint32_t i = 0; i < run; ++i, at += pixelBytes) texels[done++] = decode(file.data + at);
        }
    }

    // Rows are stored from the bottom unless the descriptor says top first;
    // bit 4 stores each row from the right.
    const bool topFirst = (h.descriptor & 0x20) != 0, rightFirst = (h.descriptor & 0x10) != 0;
    // The picture is written only after every pixel has decoded, so each failure above leaves it
    // untouched.
    picture->width = h.width;
    picture->height = h.height;
    picture->hasAlpha = alpha;
    picture->fileFormat = D3DXIFF_TGA;
    picture->texels.assign(count, 0);
    for (uint32_t y = 0; y < h.height; ++y) {
        // By default the stored rows run bottom first, so output row y comes from stored row
        // height - 1 - y.
        const DWORD* src = &texels[static_cast<size_t>(topFirst ? y : h.height - 1 - y) * h.width];
        DWORD* dst = &picture->texels[static_cast<size_t>(y) * h.width];
        for (uint32_t x = 0; x < h.width; ++x) dst[x] = src[rightFirst ? h.width - 1 - x : x];
    }
    return true;
}

// Detection: signatures first, TGA (no signature) last.
bool Decode(Bytes file, Picture* picture) {
    // The signature tests come first because IsTga only checks header fields for plausibility, and
    // a file in another format could pass it.
    if (IsPng(file)) return DecodePng(file, picture);
    if (IsJpeg(file)) return DecodeJpeg(file, picture);
    if (IsBmp(file)) return DecodeBmp(file, picture);
    if (IsTga(file)) return DecodeTga(file, picture);
    return false;
}

// Rejects zero sizes, sizes over the file's width and height limits, totals over MAX_PIXELS, and
// more pixels than the file's bytes could hold at pixelsPerByte.
bool SizeAllowed(uint64_t w, uint64_t h, const Bytes& file, uint64_t pixelsPerByte) {
    if (w == 0 || h == 0 || w > file.maxWidth || h > file.maxHeight) return false;
    const uint64_t pixels = w * h;
    return pixels <= MAX_PIXELS && pixels <= uint64_t(file.size) * pixelsPerByte;
}

}  // namespace picture
