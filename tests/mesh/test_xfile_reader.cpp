// The X-file reader: the same cube in text, binary and compressed form gives
// the same mesh; normals split vertices, materials become subsets, frames
// place meshes; broken and lying files fail cleanly.
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <d3dx9.h>

#include "device_fixture.h"
#include "xfile_writer.h"

namespace {

using xtest::Loaded;

// The cube exercises both comment kinds, a template declaration, and an unknown template whose
// instance inside Mesh must be skipped. It also includes a top-level material referenced by name
// from the material list. Each face is a quad.
const char kCubeTextBody[] = R"(
# a comment of the hash kind
template Mesh {
 <3D82AB44-62DA-11cf-AB39-0020AF71E433>
 DWORD nVertices;
 array Vector vertices[nVertices];
 DWORD nFaces;
 array MeshFace faces[nFaces];
 [...]
}
template Unknown { <11111111-2222-3333-4444-555555555555> DWORD x; }

Material Blue {            // referenced below
 0.0;0.0;1.0;1.0;;
 8.0;
 0.5;0.5;0.5;;
 0.0;0.0;0.0;;
}

Mesh Cube {
 8;
 -1.0;-1.0;-1.0;, -1.0;1.0;-1.0;, 1.0;1.0;-1.0;, 1.0;-1.0;-1.0;,
 -1.0;-1.0;1.0;, -1.0;1.0;1.0;, 1.0;1.0;1.0;, 1.0;-1.0;1.0;;
 6;
 4;0,1,2,3;, 4;7,6,5,4;, 4;4,5,1,0;, 4;3,2,6,7;, 4;1,5,6,2;, 4;4,0,3,7;;
 Unknown { 7; }
 MeshNormals {
  6;
  0.0;0.0;-1.0;, 0.0;0.0;1.0;, -1.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;, 0.0;-1.0;0.0;;
  6;
  4;0,0,0,0;, 4;1,1,1,1;, 4;2,2,2,2;, 4;3,3,3,3;, 4;4,4,4,4;, 4;5,5,5,5;;
 }
 MeshTextureCoords {
  8;
  0.0;1.0;, 0.1;0.9;, 0.2;0.8;, 0.3;0.7;, 0.4;0.6;, 0.5;0.5;, 0.6;0.4;, 0.7;0.3;;
 }
 MeshMaterialList {
  2;
  6;
  0,1,0,1,0,1;
  Material Red {
   1.0;0.0;0.0;1.0;;
   4.0;
   1.0;1.0;1.0;;
   0.0;0.0;0.0;;
   TextureFilename { "red.bmp"; }
  }
  { Blue }
 }
}
)";

// The header declares version 0303, text format, and 32-bit floats.
std::string CubeText() { return std::string("xof 0303txt 0032") + kCubeTextBody; }

// The same cube token by token; every list as the binary writers put it.
std::string CubeBinaryBody(bool doubles = false) {
    xtest::BinaryWriter w(doubles);
    // Writes the Mesh template declaration as tokens, so the binary reader must skip it just as
    // the text reader does.
    w.Token(31).Name("Mesh").Open().Guid().Token(41).Name("nVertices").Token(20).Close();
    w.Name("Material").Name("Blue").Open().Floats({0, 0, 1, 1, 8, 0.5, 0.5, 0.5, 0, 0, 0}).Close();
    w.Name("Mesh").Name("Cube").Open();
    // Eight vertices as 24 coordinates, in the text form's order.
    w.Ints({8}).Floats({-1, -1, -1, -1, 1, -1, 1, 1, -1, 1, -1, -1, -1, -1, 1, -1, 1, 1, 1, 1, 1, 1, -1, 1});
    // The face count, then six faces of one corner count and four indices each: 1 + 6 × 5 = 31
    // numbers.
    w.Ints({6, 4, 0, 1, 2, 3, 4, 7, 6, 5, 4, 4, 4, 5, 1, 0, 4, 3, 2, 6, 7, 4, 1, 5, 6, 2, 4, 4, 0, 3, 7});
    w.Name("Unknown").Open().Ints({7}).Close();
    w.Name("MeshNormals").Open().Ints({6}).Floats({0, 0, -1, 0, 0, 1, -1, 0, 0, 1, 0, 0, 0, 1, 0, 0, -1, 0});
    w.Ints({6, 4, 0, 0, 0, 0, 4, 1, 1, 1, 1, 4, 2, 2, 2, 2, 4, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5}).Close();
    w.Name("MeshTextureCoords").Open().Ints({8});
    w.Floats({0.0, 1.0, 0.1, 0.9, 0.2, 0.8, 0.3, 0.7, 0.4, 0.6, 0.5, 0.5, 0.6, 0.4, 0.7, 0.3}).Close();
    w.Name("MeshMaterialList").Open().Ints({2, 6, 0, 1, 0, 1, 0, 1});
    w.Name("Material").Name("Red").Open().Floats({1, 0, 0, 1, 4, 1, 1, 1, 0, 0, 0});
    w.Name("TextureFilename").Open().String("red.bmp").Close().Close();
    // The reference "{ Blue }" is written as an open brace, a name and a close brace.
    w.Open().Name("Blue").Close();
    // Closes MeshMaterialList and then Mesh.
    w.Close().Close();
    return w.Body();
}

// A decoded vertex, not the mesh's own layout. Members the mesh lacks stay zero.
struct Vertex {
    D3DXVECTOR3 p, n;
    float u, v;
};

// The vertices whatever the format holds (missing members are zero).
std::vector<Vertex> Vertices(const Loaded& m) {
    std::vector<uint8_t> bytes = m.VertexBytes();
    const DWORD fvf = m.mesh->GetFVF(), stride = m.mesh->GetNumBytesPerVertex();
    // The vertex count is recovered from the byte count divided by the stride.
    std::vector<Vertex> out(bytes.size() / stride);
    for (size_t i = 0; i < out.size(); ++i) {
        const uint8_t* v = bytes.data() + i * stride;
        Vertex& o = out[i];
        std::memset(&o, 0, sizeof(o));
        // Position is always the first 12 bytes. Normal, diffuse and the first texture pair follow
        // in that order when the FVF has them. For XYZ|NORMAL|TEX1 the stride is 32 and u, v start
        // at byte 24.
        std::memcpy(&o.p, v, 12);
        size_t at = 12;
        if (fvf & D3DFVF_NORMAL) {
            std::memcpy(&o.n, v + at, 12);
            at += 12;
        }
        // Diffuse is skipped only so the texture coordinates are read from the right offset.
        if (fvf & D3DFVF_DIFFUSE) at += 4;
        if (fvf & D3DFVF_TEX1) {
            std::memcpy(&o.u, v + at, 4);
            std::memcpy(&o.v, v + at + 4, 4);
        }
    }
    return out;
}

void ExpectVector(const D3DXVECTOR3& want, const D3DXVECTOR3& got, float tolerance = 1e-5f) {
    EXPECT_NEAR(want.x, got.x, tolerance);
    EXPECT_NEAR(want.y, got.y, tolerance);
    EXPECT_NEAR(want.z, got.z, tolerance);
}

class XFileReaderTest : public DeviceTest {};

// The cube as every form must give it.
void ExpectCube(const Loaded& cube) {
    ASSERT_EQ(D3D_OK, cube.hr);
    ASSERT_NE(nullptr, cube.mesh);
    // The file has both normals and texture coordinates, so both appear. Twenty-four vertices fit
    // in 16-bit indices.
    EXPECT_EQ(static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1), cube.mesh->GetFVF());
    EXPECT_EQ(0u, cube.mesh->GetOptions() & D3DXMESH_32BIT);
    // Each of the six quads is fanned into two triangles.
    EXPECT_EQ(12u, cube.mesh->GetNumFaces());
    // 8 corners, each used by three faces with three normals: 2 more copies each.
    ASSERT_EQ(24u, cube.mesh->GetNumVertices());
    // Fans of the quads in file order, grouped by material (faces 0, 2, 4 red, then 1, 3, 5 blue);
    // the copies of a vertex come after the file's 8, in the order the corners first need them.
    const std::vector<DWORD> indices = {
        0, 1, 2, 0, 2, 3,  8, 9, 10, 8, 10, 11,  16, 17, 18, 16, 18, 19,    // red
        7, 6, 5, 7, 5, 4,  12, 13, 14, 12, 14, 15,  20, 21, 22, 20, 22, 23};  // blue
    // The index order is checked exactly, so any change to face grouping or to vertex-copy order
    // shows up here.
    EXPECT_EQ(indices, cube.Indices());
    std::vector<Vertex> v = Vertices(cube);
    // Vertex 8 is file vertex 4 with the left face's normal and vertex 4's texture coordinates.
    ExpectVector(D3DXVECTOR3(-1, -1, 1), v[8].p);
    ExpectVector(D3DXVECTOR3(-1, 0, 0), v[8].n);
    EXPECT_NEAR(0.4f, v[8].u, 1e-6f);
    EXPECT_NEAR(0.6f, v[8].v, 1e-6f);
    // File vertex 4 keeps the first normal a face gave it (the back face).
    ExpectVector(D3DXVECTOR3(0, 0, 1), v[4].n);
    // Vertex 23 is file vertex 7 under the bottom face.
    ExpectVector(D3DXVECTOR3(1, -1, 1), v[23].p);
    ExpectVector(D3DXVECTOR3(0, -1, 0), v[23].n);
    EXPECT_NEAR(0.7f, v[23].u, 1e-6f);

    ASSERT_EQ(2u, cube.numMaterials);
    const D3DXMATERIAL* red = cube.Material(0);
    EXPECT_FLOAT_EQ(1.0f, red->MatD3D.Diffuse.r);
    EXPECT_FLOAT_EQ(0.0f, red->MatD3D.Diffuse.b);
    EXPECT_FLOAT_EQ(4.0f, red->MatD3D.Power);
    EXPECT_FLOAT_EQ(1.0f, red->MatD3D.Specular.g);
    ASSERT_NE(nullptr, red->pTextureFilename);
    EXPECT_STREQ("red.bmp", red->pTextureFilename);
    const D3DXMATERIAL* blue = cube.Material(1);
    EXPECT_FLOAT_EQ(1.0f, blue->MatD3D.Diffuse.b);
    EXPECT_FLOAT_EQ(8.0f, blue->MatD3D.Power);
    EXPECT_EQ(nullptr, blue->pTextureFilename);

    std::vector<D3DXATTRIBUTERANGE> table = cube.Table();
    // The red faces use indices 0 to 19, giving VertexStart 0 and VertexCount 20. The blue faces
    // use 4 to 23, giving start 4 and count 20.
    ASSERT_EQ(2u, table.size());
    EXPECT_EQ(0u, table[0].AttribId);
    EXPECT_EQ(0u, table[0].FaceStart);
    EXPECT_EQ(6u, table[0].FaceCount);
    EXPECT_EQ(0u, table[0].VertexStart);
    EXPECT_EQ(20u, table[0].VertexCount);
    EXPECT_EQ(1u, table[1].AttribId);
    EXPECT_EQ(6u, table[1].FaceStart);
    EXPECT_EQ(6u, table[1].FaceCount);
    EXPECT_EQ(4u, table[1].VertexStart);
    EXPECT_EQ(20u, table[1].VertexCount);
    DWORD* attributes = nullptr;
    ASSERT_EQ(D3D_OK, cube.mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attributes));
    // The attribute buffer follows the sorted faces: the first six triangles are material 0 and
    // the last six are material 1.
    for (DWORD f = 0; f < 12; ++f) EXPECT_EQ(f < 6 ? 0u : 1u, attributes[f]) << f;
    cube.mesh->UnlockAttributeBuffer();
}

TEST_F(XFileReaderTest, TextCubeLoads) {
    Loaded cube;
    xtest::Load(Device(), CubeText(), &cube);
    ExpectCube(cube);
}

TEST_F(XFileReaderTest, BinaryAndCompressedFormsGiveTheTextFormsMesh) {
    Loaded text, binary, doubles, packed, packedSmallBlocks;
    xtest::Load(Device(), CubeText(), &text);
    // A 0302 minor version must be accepted alongside 0303.
    xtest::Load(Device(), "xof 0302bin 0032" + CubeBinaryBody(), &binary);
    xtest::Load(Device(), xtest::BinaryWriter(true).File() + CubeBinaryBody(true), &doubles);
    // With 32768-byte blocks, the whole body fits in one compressed block.
    xtest::Load(Device(), xtest::Compress(CubeBinaryBody(), 32768), &packed);
    // Blocks of 64 bytes: every block after the first refers back into the ones before.
    xtest::Load(Device(), xtest::Compress(CubeBinaryBody(), 64), &packedSmallBlocks);
    const Loaded* forms[] = {&binary, &doubles, &packed, &packedSmallBlocks};
    for (const Loaded* form : forms) {
        ExpectCube(*form);
        // ExpectCube's ASSERTs return only from the helper, so a null mesh is skipped here before
        // it is dereferenced.
        if (!form->mesh) continue;
        // Every form must match the text form byte for byte, not just in counts.
        EXPECT_EQ(text.VertexBytes(), form->VertexBytes());
        EXPECT_EQ(text.Indices(), form->Indices());
    }
}

TEST_F(XFileReaderTest, FramesPlaceTheirMeshesAndNormalsFollowByInverseTranspose) {
    // Outer frame: scale x by 2; inner frame: move by (10, 0, 0). A vertex of the
    // inner mesh goes through the inner transform first, then the outer one.
    const std::string file = R"(xof 0303txt 0032
Frame Outer {
 FrameTransformMatrix { 2,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
 Frame Inner {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 10,0,0,1;; }
  Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;
   MeshNormals { 1; 0.70710678;0.70710678;0;; 1; 3;0,0,0;; }
  }
 }
 Mesh { 3; 0;0;0;, 0;0;1;, 1;0;0;; 1; 3;0,1,2;; }
}
Mesh { 3; 5;5;5;, 6;5;5;, 5;6;5;; 1; 3;0,1,2;; }
)";
    Loaded m;
    xtest::Load(Device(), file, &m);
    ASSERT_EQ(D3D_OK, m.hr);
    // Three meshes of three vertices each: each face of the inner mesh uses its one normal, so no
    // vertex is split.
    ASSERT_EQ(9u, m.mesh->GetNumVertices());
    ASSERT_EQ(3u, m.mesh->GetNumFaces());
    // Each mesh without a material list brings one plain material.
    EXPECT_EQ(3u, m.numMaterials);
    std::vector<Vertex> v = Vertices(m);
    // Inner vertex (0,0,0) moves to (10,0,0), then the x scale of 2 makes it (20,0,0). Likewise
    // (1,0,0) goes to (11,0,0), then to (22,0,0).
    ExpectVector(D3DXVECTOR3(20, 0, 0), v[0].p);
    ExpectVector(D3DXVECTOR3(22, 0, 0), v[1].p);
    ExpectVector(D3DXVECTOR3(20, 1, 0), v[2].p);
    // (1, 1, 0) under a scale of 2 in x: the inverse transpose halves x.
    D3DXVECTOR3 n = v[0].n;
    // The inverse transpose of a scale by 2 in x turns (0.707, 0.707, 0) into (0.354, 0.707, 0).
    // Comparing the ratio x/y holds whether or not the result is renormalized.
    EXPECT_NEAR(0.5f, n.x / n.y, 1e-5f);
    EXPECT_NEAR(0.0f, n.z, 1e-6f);
    // The outer frame's own mesh is scaled only: (1,0,0) becomes (2,0,0), while (0,0,1) has no x
    // to scale.
    ExpectVector(D3DXVECTOR3(0, 0, 1), v[4].p);
    ExpectVector(D3DXVECTOR3(2, 0, 0), v[5].p);
    // The top-level mesh sits in no frame and keeps its coordinates.
    ExpectVector(D3DXVECTOR3(5, 5, 5), v[6].p);
    // The meshes' faces, in file order, with their vertices offset.
    EXPECT_EQ((std::vector<DWORD>{0, 1, 2, 3, 4, 5, 6, 7, 8}), m.Indices());
}

TEST_F(XFileReaderTest, VertexColorsGiveDiffuseAndShortMaterialListsRepeatTheLastIndex) {
    const std::string file = R"(xof 0303txt 0032
Mesh { 4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;; 3; 3;0,1,2;, 3;0,2,3;, 3;1,2,3;;
 MeshVertexColors { 2; 1;1.0;0.0;0.0;1.0;;, 3;0.0;0.0;1.0;0.5;;; }
 MeshMaterialList { 2; 2; 1,0;;
  Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; }
  Material { 0;1;0;1;; 0; 0;0;0;; 0;0;0;; }
 }
}
)";
    Loaded m;
    xtest::Load(Device(), file, &m);
    ASSERT_EQ(D3D_OK, m.hr);
    // No normals or texture coordinates are in the file, so only diffuse is added to the position.
    EXPECT_EQ(static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_DIFFUSE), m.mesh->GetFVF());
    std::vector<uint8_t> bytes = m.VertexBytes();
    auto color = [&](int i) {
        D3DCOLOR c;
        // The stride is 16 bytes: 12 for position, then 4 for colour.
        std::memcpy(&c, bytes.data() + i * 16 + 12, 4);
        return c;
    };
    EXPECT_EQ(0xFFFFFFFFu, color(0));  // not listed: white
    EXPECT_EQ(0xFFFF0000u, color(1));
    // Alpha 0.5 becomes 0x80 and blue 1.0 becomes 0xFF.
    EXPECT_EQ(0x800000FFu, color(3));
    // Faces 1 and 2 take material 0 (face 2 by the repeated last index), face 0 material 1.
    EXPECT_EQ((std::vector<DWORD>{0, 2, 3, 1, 2, 3, 0, 1, 2}), m.Indices());
    std::vector<D3DXATTRIBUTERANGE> table = m.Table();
    ASSERT_EQ(2u, table.size());
    // Material 0 holds faces 1 and 2. Material 1 then starts at face 2 of the sorted order.
    EXPECT_EQ(2u, table[0].FaceCount);
    EXPECT_EQ(1u, table[1].AttribId);
    EXPECT_EQ(2u, table[1].FaceStart);
}

TEST_F(XFileReaderTest, MoreThan65535VerticesTakeThirtyTwoBitIndices) {
    const uint32_t count = 70000;
    std::vector<double> positions(count * 3, 0.0);
    // Giving each vertex its own x keeps the 70000 vertices distinct.
    for (uint32_t i = 0; i < count; ++i) positions[i * 3] = i;
    xtest::BinaryWriter w;
    // One face of three corners. 65536 would read back as 0 if the indices were cut to 16 bits.
    w.Name("Mesh").Open().Ints({count}).Floats(positions).Ints({1, 3, 0, 69999, 65536}).Close();
    Loaded m;
    xtest::Load(Device(), w.File(), &m);
    ASSERT_EQ(D3D_OK, m.hr);
    EXPECT_NE(0u, m.mesh->GetOptions() & D3DXMESH_32BIT);
    EXPECT_EQ((std::vector<DWORD>{0, 69999, 65536}), m.Indices());
}

// Files that must be refused, and with what (kAnyFailure: the error depends on
// where the damage is first seen).
const HRESULT kAnyFailure = E_FAIL;
// A refused file, and the result it must give. E_FAIL marks cases that accept any failing HRESULT.
struct BrokenCase {
    const char* what;
    std::string file;
    HRESULT expected;
};

// Only the first occurrence is replaced. If the pattern is absent, the text comes back unchanged
// and the case stays a valid cube.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST_F(XFileReaderTest, BrokenAndLyingFilesFailCleanly) {
    const std::string cube = CubeText();
    std::string deep = "xof 0303txt 0032\n";
    // A hundred nested Frames must be refused as too deep.
    for (int i = 0; i < 100; ++i) deep += "Frame {\n";
    for (int i = 0; i < 100; ++i) deep += "}\n";
    std::string bigList = "xof 0303bin 0032";
    bigList += std::string("\x01\x00\x04\x00\x00\x00Mesh\x0a\x00\x06\x00\xff\xff\xff\x0f", 16);
    // Small blocks spread the body over many blocks, so the damage below falls inside a
    // multi-block stream.
    std::string packed = xtest::Compress(CubeBinaryBody(), 64);
    std::string packedLyingTotal = packed;
    packedLyingTotal[16] = static_cast<char>(packedLyingTotal[16] - 1);  // one byte less than the blocks hold
    std::string packedNoCk = Replace(packed, "CK", "CX");
    // Dropping the last five bytes cuts into the final block.
    std::string packedTruncated = packed.substr(0, packed.size() - 5);
    std::string packedBitFlip = packed;
    // The flipped byte lies inside the compressed data, so the error depends on where inflation
    // first notices it.
    packedBitFlip[40] = static_cast<char>(packedBitFlip[40] ^ 0x55);

    const BrokenCase cases[] = {
        {"empty", "", D3DXFERR_BADFILETYPE},
        {"short header", "xof 0303", D3DXFERR_BADFILETYPE},
        {"no magic", Replace(cube, "xof ", "xog "), D3DXFERR_BADFILETYPE},
        {"major version", Replace(cube, "0303txt", "0403txt"), D3DXFERR_BADFILEVERSION},
        {"format", Replace(cube, "txt 0032", "xml 0032"), D3DXFERR_BADFILETYPE},
        {"float size", Replace(cube, "txt 0032", "txt 0016"), D3DXFERR_BADFILEFLOATSIZE},
        {"truncated text", cube.substr(0, cube.size() / 2), D3DXFERR_PARSEERROR},
        {"unclosed string", Replace(cube, "\"red.bmp\"", "\"red.bmp"), D3DXFERR_PARSEERROR},
        {"unclosed GUID", Replace(cube, "555555555555>", "555555555555"), D3DXFERR_PARSEERROR},
        {"nesting too deep", deep, D3DXFERR_PARSEERROR},
        {"vertex count past the data", Replace(cube, " 8;\n -1.0", " 100;\n -1.0"), D3DXFERR_BADARRAYSIZE},
        {"vertex count eating the faces", Replace(cube, " 8;\n -1.0", " 9;\n -1.0"), kAnyFailure},
        {"vertex count of a billion", Replace(cube, " 8;\n -1.0", " 1000000000;\n -1.0"), D3DXFERR_PARSEERROR},
        {"face index past the vertices", Replace(cube, "4;0,1,2,3;,", "4;0,1,2,8;,"), D3DXFERR_BADVALUE},
        {"corner count past the data", Replace(cube, "4;4,0,3,7;;", "400;4,0,3,7;;"), D3DXFERR_BADARRAYSIZE},
        {"negative count", Replace(cube, " 8;\n -1.0", " -8;\n -1.0"), D3DXFERR_PARSEERROR},
        {"normal faces disagree", Replace(cube, "4;5,5,5,5;;", "3;5,5,5;;"), D3DXFERR_BADVALUE},
        {"normal index past the normals", Replace(cube, "4;5,5,5,5;;", "4;5,5,5,6;;"), D3DXFERR_BADVALUE},
        {"material index past the materials", Replace(cube, "0,1,0,1,0,1;", "0,1,0,2,0,1;"), D3DXFERR_BADVALUE},
        {"fewer materials than claimed", Replace(cube, "  2;\n  6;", "  3;\n  6;"), D3DXFERR_BADARRAYSIZE},
        {"reference to nothing", Replace(cube, "{ Blue }", "{ Green }"), D3DXFERR_BADDATAREFERENCE},
        {"no mesh", "xof 0303txt 0032\nFrame { }\n", D3DXERR_LOADEDMESHASNODATA},
        {"binary list longer than the file", bigList, D3DXFERR_PARSEERROR},
        {"binary unknown token", "xof 0303bin 0032" + std::string("\x63\x00", 2), D3DXFERR_PARSEERROR},
        {"compressed total below the blocks", packedLyingTotal, D3DXFERR_BADFILE},
        {"compressed block without CK", packedNoCk, D3DXFERR_BADFILE},
        {"compressed and truncated", packedTruncated, D3DXFERR_BADFILE},
        {"compressed data damaged", packedBitFlip, kAnyFailure},
    };
    // Each refused file must leave both outputs null, whichever error it gives.
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.what);
        Loaded m;
        xtest::Load(Device(), c.file, &m);
        if (c.expected == kAnyFailure) {
            EXPECT_TRUE(FAILED(m.hr)) << m.hr;
        } else {
            EXPECT_EQ(c.expected, m.hr);
        }
        EXPECT_EQ(nullptr, m.mesh);
        EXPECT_EQ(nullptr, m.materials);
    }
}

TEST_F(XFileReaderTest, EveryTruncationOfTheBinaryCubeFailsOrLoadsWithoutHarm) {
    // Cut anywhere, the reader never reads past the end (checked under
    // AddressSanitizer) and a mesh it accepts is whole.
    const std::string file = "xof 0303bin 0032" + CubeBinaryBody();
    // Every strict prefix, from zero bytes up to one byte short, must be refused. The whole file
    // itself is not loaded here.
    for (size_t size = 0; size < file.size(); ++size) {
        Loaded m;
        xtest::Load(Device(), file.substr(0, size), &m);
        EXPECT_TRUE(FAILED(m.hr)) << size;
    }
}

TEST_F(XFileReaderTest, LoadFromFileFindsNamesWhateverTheirCaseAndReportsMissingFiles) {
    // The name is written in mixed case and then opened in another case.
    ASSERT_TRUE(xtest::WriteFile("CaseCube.x", CubeText()));
    ID3DXMesh* mesh = nullptr;
    DWORD count = 0;
    ID3DXBuffer* materials = nullptr;
    EXPECT_EQ(D3D_OK, D3DXLoadMeshFromXA("casecube.X", D3DXMESH_MANAGED, Device(), nullptr, &materials, nullptr,
                                         &count, &mesh));
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(12u, mesh->GetNumFaces());
    mesh->Release();
    materials->Release();
    // Backslashes separate folders, and each folder's name matches whatever its case.
    mkdir("Meshes", 0755);
    ASSERT_TRUE(xtest::WriteFile("Meshes/Cube.X", CubeText()));
    // The backslash path must reach Meshes/Cube.X, with both parts matched regardless of case.
    EXPECT_EQ(D3D_OK, D3DXLoadMeshFromXA("meshes\\cube.x", D3DXMESH_MANAGED, Device(), nullptr, &materials, nullptr,
                                         &count, &mesh));
    ASSERT_NE(nullptr, mesh);
    mesh->Release();
    materials->Release();
    // A Japanese name: the program gives it in code page 932, the disk holds its UTF-8 form.
    ASSERT_TRUE(xtest::WriteFile(reinterpret_cast<const char*>(u8"立方体.x"), CubeText()));
    EXPECT_EQ(D3D_OK, D3DXLoadMeshFromXA("立方体.x", D3DXMESH_MANAGED, Device(), nullptr, &materials, nullptr, &count,
                                         &mesh));
    ASSERT_NE(nullptr, mesh);
    mesh->Release();
    materials->Release();
    // mesh and materials still hold pointers from the previous load. Expecting null afterwards
    // shows that a failed load clears its outputs.
    EXPECT_EQ(D3DXFERR_FILENOTFOUND, D3DXLoadMeshFromXA("nothing_here.x", D3DXMESH_MANAGED, Device(), nullptr,
                                                        &materials, nullptr, &count, &mesh));
    EXPECT_EQ(nullptr, mesh);
    EXPECT_EQ(nullptr, materials);
}

TEST_F(XFileReaderTest, CloneToAnotherFormatKeepsPositionsAndIndices) {
    Loaded cube;
    xtest::Load(Device(), CubeText(), &cube);
    ASSERT_EQ(D3D_OK, cube.hr);
    ID3DXMesh* clone = nullptr;
    // Cloning to XYZ|DIFFUSE gives 16-byte vertices: 12 for position and 4 for colour.
    ASSERT_EQ(D3D_OK, cube.mesh->CloneMeshFVF(D3DXMESH_MANAGED, D3DFVF_XYZ | D3DFVF_DIFFUSE, Device(), &clone));
    EXPECT_EQ(16u, clone->GetNumBytesPerVertex());
    BYTE* v = nullptr;
    ASSERT_EQ(D3D_OK, clone->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&v)));
    D3DXVECTOR3 p;
    D3DCOLOR c;
    // Vertex 8 is read at offset 8 × 16. It must keep the position ExpectCube gives it, and since
    // the cube has no colours, the clone's diffuse reads back as white.
    std::memcpy(&p, v + 8 * 16, 12);
    std::memcpy(&c, v + 8 * 16 + 12, 4);
    clone->UnlockVertexBuffer();
    ExpectVector(D3DXVECTOR3(-1, -1, 1), p);
    EXPECT_EQ(0xFFFFFFFFu, c);
    Loaded wrapped;
    // The clone is placed in a Loaded so its Indices and Table helpers can be compared with the
    // source cube's.
    wrapped.mesh = clone;
    EXPECT_EQ(cube.Indices(), wrapped.Indices());
    // The clone keeps as many subsets as the cube.
    EXPECT_EQ(cube.Table().size(), wrapped.Table().size());
}

}  // namespace
