// Makes Ogg Vorbis files at test time with libvorbisenc.
#pragma once

#include <string>
#include <vector>

namespace oggtest {

// Encodes planar float channels (all the same length, values in -1..1) at `rate`
// into an Ogg Vorbis file; appends to the file when `append` (a chained stream).
bool WriteOgg(const std::string& path, const std::vector<std::vector<float>>& channels, int rate,
              bool append = false);

// A sine of `hz` at `amplitude`, `frames` long.
std::vector<float> Sine(double hz, int rate, int frames, double amplitude);

}  // namespace oggtest
