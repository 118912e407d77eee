// A counting allocator for the test program that links counting_allocator.cpp:
// every operator new and delete of the process goes through it, so a test can
// read the bytes in use, the peak since a mark and the bytes ever allocated.
#pragma once

#include <cstddef>

namespace counting {

struct Figures {
    size_t peakBytes;   // most bytes in use at once since the mark, above what was in use at it
    size_t totalBytes;  // bytes allocated since the mark, freed or not
    size_t allocations;  // blocks allocated since the mark
};

// Starts a measurement: the peak falls to what is in use now.
void Mark();
// The figures since the last Mark.
Figures Since();

}  // namespace counting
