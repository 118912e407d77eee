// Finding and reading the files that D3DX is named: names come in code page
// 932 and are never cut to fit, '\' is a separator as well as '/', names match
// whatever their case (a file naming "Tiger.BMP" opens tiger.bmp), and only
// regular files are read (a FIFO or a device is never opened for reading).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace d3dx_file {

// The longest path handed to the file system, in UTF-8 bytes.
constexpr size_t kMaxPathBytes = 4095;

// The UTF-8 form of a code page 932 name; false (and nothing) for a name whose
// UTF-8 form is longer than kMaxPathBytes: such a name is refused, never
// shortened into the name of another file.
bool Utf8Name(const char* cp932, std::string* utf8);

// The path of an existing file that the UTF-8 path names: the path itself when
// it exists as written, else the first directory entry at each level whose
// name equals the wanted one when case is ignored (entries compared in sorted
// order, so the answer never depends on the directory's order). An empty
// string when no file matches.
std::string FindFile(const char* utf8Path);

enum class ReadResult { Read, NotFound, NotRegular, TooLarge, Failed };

// Reads the whole regular file at `path` (at most maxBytes, refused before
// anything is allocated when it is larger). The file is opened without
// blocking and checked to be a regular file before a byte is read.
ReadResult ReadRegularFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>* bytes);

}  // namespace d3dx_file
