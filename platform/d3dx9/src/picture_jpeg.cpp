// JPEG through libjpeg(-turbo), read from memory: baseline, progressive, grey
// and CMYK/YCCK pictures, all opaque.
#include <cstdio>  // jpeglib.h needs FILE and size_t first

#include <jpeglib.h>

#include <csetjmp>
#include <cstring>

#include "picture.h"

namespace picture {
namespace {

// Every 8×8 block of every component takes at least one bit of Huffman code,
// so one byte holds at most 512 pixels.
constexpr uint64_t JPEG_PIXELS_PER_BYTE = 512;
// A progressive file of endless tiny scans costs time, not memory: cap them.
constexpr int MAX_SCANS = 256;
// Working memory of the decoder (coefficient buffers of progressive files).
constexpr long MAX_DECODER_MEMORY = 256L * 1024 * 1024;

struct ErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
};

void FailDecode(j_common_ptr cinfo) { longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1); }

// Warnings (corrupt data, a missing end) are not printed; the decode goes on.
void IgnoreMessage(j_common_ptr, int) {}

void CountScans(j_common_ptr cinfo) {
    auto* decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (decompress->input_scan_number > MAX_SCANS) FailDecode(cinfo);
}

// CMYK as Adobe writes it (inverted) or as plain ink; K darkens all three.
DWORD ArgbFromCmyk(const JSAMPLE* p, bool inverted) {
    unsigned c = p[0], m = p[1], y = p[2], k = p[3];
    if (!inverted) {
        c = 255 - c;
        m = 255 - m;
        y = 255 - y;
        k = 255 - k;
    }
    unsigned r = c * k / 255, g = m * k / 255, b = y * k / 255;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

// Runs the whole decode; false on any error. Locals that change after setjmp
// are not used after a jump.
// `cmykRow` belongs to the caller: a jump out of libjpeg runs no destructor here.
bool Run(jpeg_decompress_struct* cinfo, ErrorManager* errors, jpeg_progress_mgr* progress, Bytes file,
         Picture* picture, std::vector<JSAMPLE>* cmykRow) {
    if (setjmp(errors->jump)) return false;
    jpeg_create_decompress(cinfo);
    cinfo->progress = progress;
    cinfo->mem->max_memory_to_use = MAX_DECODER_MEMORY;
    jpeg_mem_src(cinfo, file.data, static_cast<unsigned long>(file.size));
    if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) return false;
    if (!SizeAllowed(cinfo->image_width, cinfo->image_height, file, JPEG_PIXELS_PER_BYTE)) return false;
    bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    // B, G, R, A in memory: one little-endian ARGB texel.
    cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(cinfo);
    if (cinfo->output_width != cinfo->image_width || cinfo->output_height != cinfo->image_height ||
        cinfo->output_components != 4)
        return false;

    const UINT w = cinfo->output_width, h = cinfo->output_height;
    picture->width = w;
    picture->height = h;
    picture->hasAlpha = false;
    picture->fileFormat = D3DXIFF_JPG;
    picture->texels.assign(static_cast<size_t>(w) * h, 0xFF000000u);
    cmykRow->resize(cmyk ? static_cast<size_t>(w) * 4 : 0);
    while (cinfo->output_scanline < h) {
        DWORD* out = &picture->texels[static_cast<size_t>(cinfo->output_scanline) * w];
        JSAMPROW row = cmyk ? cmykRow->data() : reinterpret_cast<JSAMPROW>(out);
        if (jpeg_read_scanlines(cinfo, &row, 1) != 1) return false;
        if (cmyk)
            for (UINT x = 0; x < w; ++x) out[x] = ArgbFromCmyk(&(*cmykRow)[static_cast<size_t>(x) * 4], cinfo->saw_Adobe_marker);
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

}  // namespace

bool IsJpeg(Bytes file) { return file.size >= 3 && std::memcmp(file.data, "\xFF\xD8\xFF", 3) == 0; }

bool DecodeJpeg(Bytes file, Picture* picture) {
    jpeg_decompress_struct cinfo{};
    ErrorManager errors{};
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = FailDecode;
    errors.base.emit_message = IgnoreMessage;
    jpeg_progress_mgr progress{};
    progress.progress_monitor = CountScans;
    std::vector<JSAMPLE> cmykRow;
    bool ok = Run(&cinfo, &errors, &progress, file, picture, &cmykRow);
    jpeg_destroy_decompress(&cinfo);
    if (!ok) picture->texels.clear();
    return ok;
}

}  // namespace picture
