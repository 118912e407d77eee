// PNG through libpng, read from memory. Palettes and low bit depths are
// expanded, tRNS becomes alpha, 16-bit channels keep their high byte, grey is
// spread to RGB; no gamma correction.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "picture.h"

namespace picture {
namespace {

// Deflate packs at most 1032 bytes into one; a PNG byte of a 1-bit picture
// holds 8 pixels.
constexpr uint64_t PNG_PIXELS_PER_BYTE = 1032 * 8;
// Ancillary chunks (text, profiles) are never larger than this in a picture
// the loader takes, and at most this many are kept.
constexpr png_alloc_size_t MAX_CHUNK_BYTES = 8u * 1024 * 1024;
constexpr png_uint_32 MAX_CACHED_CHUNKS = 128;

struct Reader {
    Bytes file;
    size_t at;
};

// A read past the end of the file fails the decode instead of waiting for more.
void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto* reader = static_cast<Reader*>(png_get_io_ptr(png));
    if (count > reader->file.size - reader->at) png_error(png, "read past the end of the file");
    std::memcpy(out, reader->file.data + reader->at, count);
    reader->at += count;
}

void IgnoreWarning(png_structp, png_const_charp) {}

void FailDecode(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Fills rows that already point into the picture; false on a decode error.
bool ReadRows(png_structp png, png_infop info, png_bytep* rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    png_read_end(png, info);
    return true;
}

// Reads the header and sets up the transforms; false on an error.
bool ReadHeader(png_structp png, png_infop info, Reader* reader, png_uint_32* w, png_uint_32* h, bool* alpha) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, reader, ReadFromMemory);
    png_set_user_limits(png, reader->file.maxWidth, reader->file.maxHeight);
    png_set_chunk_malloc_max(png, MAX_CHUNK_BYTES);
    png_set_chunk_cache_max(png, MAX_CACHED_CHUNKS);
    png_read_info(png, info);
    *w = png_get_image_width(png, info);
    *h = png_get_image_height(png, info);
    int colorType = png_get_color_type(png, info);
    *alpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_set_expand(png);
    png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);  // B, G, R, A in memory: one little-endian ARGB texel
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return png_get_rowbytes(png, info) == static_cast<png_size_t>(*w) * 4;
}

}  // namespace

bool IsPng(Bytes file) {
    return file.size >= 8 && std::memcmp(file.data, "\x89PNG\r\n\x1a\n", 8) == 0;
}

bool DecodePng(Bytes file, Picture* picture) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, FailDecode, IgnoreWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    Reader reader{file, 0};
    png_uint_32 w = 0, h = 0;
    bool alpha = false;
    bool ok = ReadHeader(png, info, &reader, &w, &h, &alpha) && SizeAllowed(w, h, file, PNG_PIXELS_PER_BYTE);
    if (ok) {
        picture->width = w;
        picture->height = h;
        picture->hasAlpha = alpha;
        picture->fileFormat = D3DXIFF_PNG;
        picture->texels.assign(static_cast<size_t>(w) * h, 0);
        std::vector<png_bytep> rows(h);
        for (png_uint_32 y = 0; y < h; ++y)
            rows[y] = reinterpret_cast<png_bytep>(&picture->texels[static_cast<size_t>(y) * w]);
        ok = ReadRows(png, info, rows.data());
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return ok;
}

}  // namespace picture
