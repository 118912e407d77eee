// The font object's typeface is the platform's shared one (fontconfig and
// FreeType), also used by the window system's message boxes.
#pragma once

#include <host_font.h>

namespace d3dx_font {

using host_font::FaceRequest;
using host_font::FontFace;
using host_font::GlyphImage;

}  // namespace d3dx_font
