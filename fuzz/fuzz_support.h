// Shared by the fuzz targets: the input as a file (the readers take names),
// and a software device without a window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct IDirect3DDevice9;

namespace fuzz {

// Writes the input to this process's scratch file (on a memory file system
// where there is one) and returns its name.
const char* InputAsFile(const uint8_t* data, size_t size, const char* extension);

// A windowed 800×600 device on the software rasterizer, made once.
IDirect3DDevice9* Device();

}  // namespace fuzz
