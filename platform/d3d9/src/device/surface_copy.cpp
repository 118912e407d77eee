// Pixel copies between surfaces.
#include "surface_copy.h"

#include <algorithm>
#include <cstring>

#include "raster/raster_pixel.h"

namespace d3d9impl {
namespace {

// Byte address of pixel (x, y): rows step by the surface's pitch and columns by the format's pixel
// size. The casts to size_t keep both products in the wide type.
uint8_t* PixelAt(Surface* s, LONG x, LONG y) {
    return s->Bits() + (size_t)y * s->Pitch() + (size_t)x * ColorFormatBytes(s->Format());
}

// 16.16 position, in source texels from the rectangle's left, of the centre of
// destination pixel i of n over a source span of m texels.
int32_t CentreToSource(LONG i, LONG n, LONG m) { return (int32_t)(((int64_t)(2 * i + 1) * m << 16) / (2 * n)); }

}  // namespace

// Rectangles are half-open, so right == width is accepted. The left >= 0 and left < right checks
// make right positive before it is cast to UINT.
bool RectInside(const RECT& r, UINT width, UINT height) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && (UINT)r.right <= width &&
           (UINT)r.bottom <= height;
}

// Half-open rectangles that only touch share no pixel: a.right == b.left counts as no overlap.
bool RectsOverlap(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// A format whose pixel size is 0 is refused, even when copying to itself. Different formats need
// at least two bytes per pixel on both sides.
bool CanConvert(D3DFORMAT from, D3DFORMAT to) {
    if (from == to) return ColorFormatBytes(from) != 0;
    auto rgb = [](D3DFORMAT f) { return ColorFormatBytes(f) >= 2; };
    return rgb(from) && rgb(to);
}

// The caller guarantees both rectangles fit. Each row is addressed on its own, so the two surfaces
// may have different pitches.
void CopyRect(Surface* src, const RECT& from, Surface* dst, LONG x, LONG y) {
    const LONG w = from.right - from.left, h = from.bottom - from.top;
    const D3DFORMAT sf = src->Format(), df = dst->Format();
    for (LONG j = 0; j < h; ++j) {
        const uint8_t* in = PixelAt(src, from.left, from.top + j);
        uint8_t* out = PixelAt(dst, x, y + j);
        // Equal formats copy a row as raw bytes, w times the pixel size. Other formats go through
        // 32-bit ARGB one pixel at a time.
        if (sf == df) {
            std::memmove(out, in, (size_t)w * ColorFormatBytes(sf));
            continue;
        }
        const UINT sb = ColorFormatBytes(sf), db = ColorFormatBytes(df);
        for (LONG i = 0; i < w; ++i) WriteArgb(df, out + (size_t)i * db, ReadArgb(sf, in + (size_t)i * sb));
    }
}

// Equal sizes take CopyRect with no filtering, so an unscaled copy returns the source pixels
// exactly whatever `linear` says.
void StretchCopy(Surface* src, const RECT& from, Surface* dst, const RECT& to, bool linear) {
    const LONG sw = from.right - from.left, sh = from.bottom - from.top;
    const LONG dw = to.right - to.left, dh = to.bottom - to.top;
    if (sw == dw && sh == dh) {
        CopyRect(src, from, dst, to.left, to.top);
        return;
    }
    const D3DFORMAT sf = src->Format(), df = dst->Format();
    const UINT db = ColorFormatBytes(df);
    // Coordinates are clamped into the source rectangle. Samples past an edge, such as i + 1 on
    // the last column, therefore repeat the edge texel instead of reading outside `from`.
    auto texel = [&](LONG i, LONG j) {
        i = std::clamp<LONG>(i, 0, sw - 1);
        j = std::clamp<LONG>(j, 0, sh - 1);
        return ReadArgb(sf, PixelAt(src, from.left + i, from.top + j));
    };
    // Rows are read first and written after, so that the result never depends on the order.
    std::vector<uint32_t> row((size_t)dw);
    for (LONG y = 0; y < dh; ++y) {
        // Source row of this output row, in 16.16. Halving 4 rows to 2 gives 1.0 for y = 0 and 3.0
        // for y = 1, which lies between the centres of the two source texels it covers.
        const int32_t tv = CentreToSource(y, dh, sh);
        for (LONG x = 0; x < dw; ++x) {
            const int32_t tu = CentreToSource(x, dw, sw);
            if (!linear) {
                row[x] = texel(PointTexel(tu), PointTexel(tv));
                continue;
            }
            // Linear filtering blends the texel at (i, j) with its right, lower and diagonal
            // neighbours, weighted by LinearWeight of tu and tv.
            const int i = LinearTexel(tu), j = LinearTexel(tv);
            row[x] = Bilinear(texel(i, j), texel(i + 1, j), texel(i, j + 1), texel(i + 1, j + 1), LinearWeight(tu),
                              LinearWeight(tv));
        }
        uint8_t* out = PixelAt(dst, to.left, to.top + y);
        for (LONG x = 0; x < dw; ++x) WriteArgb(df, out + (size_t)x * db, row[x]);
    }
}

// The colour is converted once into `value`, and that pixel's bytes are copied into every pixel of
// `r`. This relies on a format's pixel size being at most 4 bytes.
void FillRect(Surface* s, const RECT& r, D3DCOLOR color) {
    const D3DFORMAT f = s->Format();
    const UINT bytes = ColorFormatBytes(f);
    uint8_t value[4];
    WriteArgb(f, value, color);
    for (LONG y = r.top; y < r.bottom; ++y) {
        uint8_t* out = PixelAt(s, r.left, y);
        for (LONG x = r.left; x < r.right; ++x, out += bytes) std::memcpy(out, value, bytes);
    }
}

}  // namespace d3d9impl
