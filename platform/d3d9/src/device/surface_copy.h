// Copies, stretches and fills between surfaces, converting between the colour formats
// surfaces hold. The callers check the rules of the Direct3D call; these only move pixels.
#pragma once

#include <d3d9.h>

#include "surface.h"

namespace d3d9impl {

// Non-empty and inside a surface of the given size.
bool RectInside(const RECT& r, UINT width, UINT height);
bool RectsOverlap(const RECT& a, const RECT& b);
// Whether a copy may convert between the two formats (colour formats of 16 and 32 bits,
// or the same format).
bool CanConvert(D3DFORMAT from, D3DFORMAT to);
// The pixels of `from` in `src` to (x, y) of `dst`, same size.
void CopyRect(Surface* src, const RECT& from, Surface* dst, LONG x, LONG y);
// The pixels of `from` in `src` onto `to` in `dst`, scaled with point or linear filtering
// (texel centres at (i + 0.5), edges clamped to the source rectangle).
void StretchCopy(Surface* src, const RECT& from, Surface* dst, const RECT& to, bool linear);
// `r` of `s` set to `color`, converted to its format.
void FillRect(Surface* s, const RECT& r, D3DCOLOR color);

}  // namespace d3d9impl
