#include "hostile_xfiles.h"

#include "xfile_writer.h"

namespace xhostile {
namespace {

constexpr size_t kBlock = 32768;  // the largest MSZIP block

// Mesh { 3; three vertices; <faces> ... }: the vertices of one triangle.
void MeshStart(xtest::BinaryWriter* w) {
    w->Name("Mesh").Open();
    w->Ints({3}).Floats({0, 0, 0, 1, 0, 0, 0, 1, 0});
}

}  // namespace

std::string ManyLists(uint32_t faces) {
    xtest::BinaryWriter w;
    MeshStart(&w);
    w.Ints({faces});
    for (uint32_t f = 0; f < faces; ++f) w.Ints({3, 0, 1, 2});
    w.Close();
    return xtest::Compress(w.Body(), kBlock);
}

std::string ReferenceFlood(size_t count) {
    xtest::BinaryWriter w;
    w.Name("Frame").Open();
    for (size_t i = 0; i < count; ++i) w.Open().Close();
    w.Close();
    return xtest::Compress(w.Body(), kBlock);
}

std::string EmptyFaceFlood(uint32_t empty) {
    xtest::BinaryWriter w;
    MeshStart(&w);
    // One list: the face count, a zero corner count per empty face, then the triangle.
    std::vector<uint32_t> faces(empty + 1, 0);
    faces[0] = empty + 1;
    faces.insert(faces.end(), {3, 0, 1, 2});
    w.Ints(faces).Close();
    return xtest::Compress(w.Body(), kBlock);
}

std::string InflationFlood(size_t bytes) {
    std::string body = "\nMesh {\n";
    body.reserve(bytes + 16);
    while (body.size() + 2 < bytes) body += "0,";
    body += "0;\n}\n";
    std::string file = xtest::Compress(body, kBlock);
    file.replace(8, 4, "tzip");  // the same blocks, holding the text form
    return file;
}

std::string FaceCountClaim(uint32_t faces) {
    xtest::BinaryWriter w;
    MeshStart(&w);
    w.Ints({faces, 3, 0, 1, 2}).Close();
    return w.File();
}

// The floods at a small part of the tests' sizes: the same shapes, each run
// costing the fuzzer a fraction of a second (on a busy machine, under its
// instrumentation) instead of the whole budget.
std::vector<std::pair<std::string, std::string>> SeedSet() {
    return {
        {"many-lists.x", ManyLists(20000)},
        {"reference-flood.x", ReferenceFlood(1u << 14)},
        {"empty-face-flood.x", EmptyFaceFlood(1u << 16)},
        {"inflation-flood.x", InflationFlood(1u << 20)},
        {"face-count-claim.x", FaceCountClaim(1u << 24)},
    };
}

}  // namespace xhostile
