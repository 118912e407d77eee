// Hostile X files, made in code: each is a few kilobytes that once cost the
// loader minutes or gigabytes. The tests load them; xfile_hostile_seeds writes
// them out to seed the fuzzer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace xhostile {

// A compressed binary mesh of one triangle's vertices and `faces` faces, each
// face written as a number list of its own (3; 0, 1, 2).
std::string ManyLists(uint32_t faces);

// A compressed binary frame holding `count` nameless references ({ }).
std::string ReferenceFlood(size_t count);

// A compressed binary mesh of `empty` faces without corners, then one triangle.
std::string EmptyFaceFlood(uint32_t empty);

// A compressed text mesh whose body inflates to about `bytes` bytes of
// numbers ("0,0,0,..."): every block within its stated size.
std::string InflationFlood(size_t bytes);

// A binary mesh that claims `faces` faces (legal on its own) but holds one.
std::string FaceCountClaim(uint32_t faces);

// Each of the above with a name, at sizes that fit a fuzzer's largest input.
std::vector<std::pair<std::string, std::string>> SeedSet();

}  // namespace xhostile
