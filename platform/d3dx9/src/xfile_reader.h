// Reading X files into a tree of data objects: the 16-byte header, MSZIP
// decompression, the text and binary token forms, and the object syntax.
// Templates declared in the file are skipped; the meaning of each object's
// values is left to the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

#include "xfile_budget.h"

namespace xfile {

// One data object, or a reference to one by name (`reference` set, nothing else).
struct Object {
    std::string type;  // template name ("Mesh", "Frame", ...); empty for a reference
    std::string name;  // optional object name, or the referenced name
    bool reference = false;
    std::vector<double> numbers;      // every integer and float, in file order
    std::vector<std::string> strings;  // every string, in file order
    std::vector<Object> children;     // nested objects and references, in file order
};

// Deepest nesting of objects accepted; deeper files are refused, not recursed into.
constexpr int kMaxDepth = 64;
// Largest decompressed size accepted.
constexpr size_t kMaxDataBytes = 64u << 20;

// Parses a whole file held in memory into its top-level objects, charging the
// inflated body (given back before it returns) and the tree to `budget`.
// D3D_OK, E_OUTOFMEMORY past the budget, or a D3DXFERR_* code (bad header,
// broken compression, bad syntax, a count larger than the bytes left, truncation).
HRESULT Parse(const uint8_t* data, size_t size, Budget* budget, std::vector<Object>* objects);

}  // namespace xfile
