// Finding files the way Windows does: '\' is a separator as well as '/', and
// names match whatever their case (a file naming "Tiger.BMP" opens tiger.bmp).
#pragma once

#include <cstddef>
#include <string>

namespace d3dx_file {

// The path of an existing file that the UTF-8 path names: the path itself when
// it exists as written, else the first directory entry at each level whose
// name equals the wanted one when case is ignored (entries compared in sorted
// order, so the answer never depends on the directory's order). An empty
// string when no file matches.
std::string FindFile(const char* utf8Path);

}  // namespace d3dx_file
