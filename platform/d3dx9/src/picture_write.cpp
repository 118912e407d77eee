// BMP written by hand, PNG through libpng.
#include "picture_write.h"

#include <png.h>

namespace picture {
namespace {

// Lowest byte first, as BMP stores its fields.
void Put16(std::string* out, uint32_t v) {
    out->push_back((char)(v & 0xFF));
    out->push_back((char)((v >> 8) & 0xFF));
}
// 0x11223344 is written as 44 33 22 11.
void Put32(std::string* out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// libpng's write callback. The io pointer is the string that EncodePng passes to png_set_write_fn,
// so each chunk of output is appended to it.
void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}
// The output is a string in memory, so there is nothing to flush.
void NoFlush(png_structp) {}

}  // namespace

std::string EncodeBmp(const std::vector<uint32_t>& argb, uint32_t width, uint32_t height, bool alpha) {
    // A 14-byte file header, then a 40-byte info header, or the 108-byte version 4 header when an
    // alpha mask is needed.
    const uint32_t fileHeader = 14, infoHeader = alpha ? 108 : 40;
    // 24-bit rows are padded to a multiple of 4 bytes, so a width of 5 gives 15 bytes rounded up
    // to 16. 32-bit rows are already aligned.
    const uint32_t rowBytes = alpha ? width * 4 : (width * 3 + 3) / 4 * 4;
    const uint32_t imageBytes = rowBytes * height;
    std::string out;
    out.reserve(fileHeader + infoHeader + imageBytes);
    out += "BM";
    Put32(&out, fileHeader + infoHeader + imageBytes);
    Put32(&out, 0);
    // Offset of the pixel data: it starts straight after both headers.
    Put32(&out, fileHeader + infoHeader);
    Put32(&out, infoHeader);
    Put32(&out, width);
    Put32(&out, height);  // positive: bottom-up
    Put16(&out, 1);
    Put16(&out, alpha ? 32 : 24);
    Put32(&out, alpha ? 3 : 0);  // BI_BITFIELDS or BI_RGB
    Put32(&out, imageBytes);
    // Pixels per metre, horizontal then vertical.
    Put32(&out, 2835);  // 72 dots per inch
    Put32(&out, 2835);
    Put32(&out, 0);
    Put32(&out, 0);
    if (alpha) {
        // Red, green, blue and alpha masks of the little-endian DWORD; they match the B, G, R, A
        // bytes written below.
        Put32(&out, 0x00FF0000);
        Put32(&out, 0x0000FF00);
        Put32(&out, 0x000000FF);
        Put32(&out, 0xFF000000);
        Put32(&out, 0x73524742);  // LCS_sRGB
        // 40 + 16 mask bytes + 4 colour space bytes + 48 here = 108, the size written as
        // infoHeader.
        out.append(36 + 12, '\0');  // endpoints and gamma: unused with sRGB
    }
    // y-- > 0 runs y from height - 1 down to 0, so the top row of argb is written last.
    for (uint32_t y = height; y-- > 0;) {
        const uint32_t* row = argb.data() + (size_t)y * width;
        size_t start = out.size();
        for (uint32_t x = 0; x < width; ++x) {
            out.push_back((char)(row[x] & 0xFF));
            out.push_back((char)((row[x] >> 8) & 0xFF));
            out.push_back((char)((row[x] >> 16) & 0xFF));
            if (alpha) out.push_back((char)(row[x] >> 24));
        }
        // Zero padding up to rowBytes; for 32-bit rows it adds nothing.
        out.append(rowBytes - (out.size() - start), '\0');
    }
    return out;
}

std::string EncodePng(const std::vector<uint32_t>& argb, uint32_t width, uint32_t height, bool alpha) {
    std::string out;
    // No error callback is given, so libpng's own handler jumps back to the setjmp below.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return out;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return out;
    }
    const int channels = alpha ? 4 : 3;
    // One row buffer of width × channels bytes is refilled for each row.
    std::vector<png_byte> row((size_t)width * channels);
    // Any libpng error after this point returns here; the partial output is dropped and an empty
    // string is returned.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return std::string();
    }
    png_set_write_fn(png, &out, AppendBytes, NoFlush);
    // 8 bits per channel, not interlaced, so each png_write_row below writes one final row.
    png_set_IHDR(png, info, width, height, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t* src = argb.data() + (size_t)y * width;
        for (uint32_t x = 0; x < width; ++x) {
            png_byte* p = row.data() + (size_t)x * channels;
            // ARGB texels are reordered into the R, G, B(, A) bytes that PNG stores.
            p[0] = (png_byte)(src[x] >> 16);
            p[1] = (png_byte)(src[x] >> 8);
            p[2] = (png_byte)src[x];
            if (alpha) p[3] = (png_byte)(src[x] >> 24);
        }
        png_write_row(png, row.data());
    }
    // Finishes the file after the last row; no extra info is written.
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace picture
