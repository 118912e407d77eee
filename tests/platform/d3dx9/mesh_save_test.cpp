// D3DXSaveMeshToX: a mesh saved as text or binary reads back as the same mesh.
#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <d3dx9.h>

#include "d3dx_device.h"

namespace {

// Layout of one vertex under kFvf: position, normal, then one texture coordinate pair, so the
// 32-byte stride matches the buffer that Faces copies and MakeBox writes through.
struct Vertex {
    D3DXVECTOR3 position, normal;
    float u, v;
};
constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

// Each face as the position, normal and texture coordinates of its corners and
// its material's colour, rotated to start at its smallest corner.
using Face = std::array<float, 28>;

// Builds an order-free description of a mesh, so two meshes compare equal when they hold the same
// faces, even if vertices, indices or face order differ. Every attribute id in the mesh must index
// into materials.
std::multiset<Face> Faces(ID3DXMesh* mesh, const D3DXMATERIAL* materials) {
    std::vector<Vertex> v(mesh->GetNumVertices());
    void* data = nullptr;
    mesh->LockVertexBuffer(D3DLOCK_READONLY, &data);
    // Copies the vertex buffer out, so the lock is held only for the copy.
    std::memcpy(v.data(), data, v.size() * sizeof(Vertex));
    mesh->UnlockVertexBuffer();
    std::vector<DWORD> idx(mesh->GetNumFaces() * 3);
    mesh->LockIndexBuffer(D3DLOCK_READONLY, &data);
    bool wide = (mesh->GetOptions() & D3DXMESH_32BIT) != 0;
    // Indices are read as DWORD or WORD according to D3DXMESH_32BIT, so 16-bit and 32-bit meshes
    // give the same idx contents.
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = wide ? static_cast<DWORD*>(data)[i] : static_cast<WORD*>(data)[i];
    mesh->UnlockIndexBuffer();
    DWORD* attributes = nullptr;
    mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attributes);
    std::multiset<Face> faces;
    for (DWORD f = 0; f < mesh->GetNumFaces(); ++f) {
        std::array<std::array<float, 8>, 3> corners;
        for (int k = 0; k < 3; ++k) {
            const Vertex& c = v[idx[f * 3 + k]];
            corners[k] = {c.position.x, c.position.y, c.position.z, c.normal.x, c.normal.y, c.normal.z, c.u, c.v};
        }
        // Rotating rather than sorting starts each face at its lexicographically smallest corner
        // but keeps the winding. A face (B, A, C) with A smallest becomes (A, C, B), so a flipped
        // face still compares unequal.
        std::rotate(corners.begin(), std::min_element(corners.begin(), corners.end()), corners.end());
        Face face{};
        for (int k = 0; k < 3; ++k) std::copy(corners[k].begin(), corners[k].end(), face.begin() + k * 8);
        // The attribute picks the material, and only its diffuse colour goes into the key. Other
        // material fields are checked separately by the test.
        const D3DCOLORVALUE& colour = materials[attributes[f]].MatD3D.Diffuse;
        face[24] = colour.r;
        face[25] = colour.g;
        face[26] = colour.b;
        face[27] = colour.a;
        faces.insert(face);
    }
    mesh->UnlockAttributeBuffer();
    return faces;
}

// Fixture holding a two-material set for D3DXSaveMeshToX. SetUp fills it, and MakeBox supplies a
// mesh whose attributes 0 and 1 refer to it.
class MeshSaveTest : public D3DXDeviceTest {
protected:
    // A box with texture coordinates, its sides in two materials.
    ID3DXMesh* MakeBox() {
        ID3DXMesh *box = nullptr, *textured = nullptr;
        EXPECT_EQ(D3D_OK, D3DXCreateBox(m_Device, 1, 2, 3, &box, nullptr));
        // D3DXCreateBox gives no texture coordinates, so the box is cloned to kFvf to add them.
        EXPECT_EQ(D3D_OK, box->CloneMeshFVF(D3DXMESH_MANAGED, kFvf, m_Device, &textured));
        box->Release();
        Vertex* v = nullptr;
        textured->LockVertexBuffer(0, reinterpret_cast<void**>(&v));
        for (DWORD i = 0; i < textured->GetNumVertices(); ++i) {
            // u cycles through 0, 1/3, 2/3, 1, and v = 1/(i+1) is different for each vertex. For
            // example, vertex 5 gets (1/3, 1/6).
            v[i].u = static_cast<float>(i % 4) / 3.0f;
            v[i].v = 1.0f / static_cast<float>(i + 1);
        }
        textured->UnlockVertexBuffer();
        DWORD* attributes = nullptr;
        textured->LockAttributeBuffer(0, &attributes);
        // The first six faces use material 0 and the other six use material 1. The loop assumes
        // the box has 12 faces.
        for (DWORD f = 0; f < 12; ++f) attributes[f] = f < 6 ? 0 : 1;
        textured->UnlockAttributeBuffer();
        return textured;
    }
    D3DXMATERIAL m_Materials[2] = {};
    // pTextureFilename is a non-const char pointer, so the name lives in a writable member array
    // rather than a string literal.
    char m_Texture[16] = "stone.png";

    void SetUp() override {
        D3DXDeviceTest::SetUp();
        m_Materials[0].MatD3D.Diffuse = {0.9f, 0.1f, 0.2f, 1.0f};
        m_Materials[0].MatD3D.Power = 12.5f;
        m_Materials[0].MatD3D.Specular = {0.5f, 0.5f, 0.5f, 1};
        m_Materials[1].MatD3D.Diffuse = {0.1f, 0.3f, 0.7f, 0.5f};
        m_Materials[1].MatD3D.Emissive = {0.0f, 0.25f, 0.0f, 1};
        m_Materials[1].pTextureFilename = m_Texture;
    }
};

TEST_F(MeshSaveTest, TextAndBinaryReadBackAsTheSameMesh) {
    ID3DXMesh* box = MakeBox();
    std::multiset<Face> original = Faces(box, m_Materials);
    // Each constant is wrapped as DWORD so the braced list has a single element type for the
    // range-for.
    for (DWORD format : {DWORD{D3DXF_FILEFORMAT_TEXT}, DWORD{D3DXF_FILEFORMAT_BINARY}}) {
        SCOPED_TRACE(format == D3DXF_FILEFORMAT_TEXT ? "text" : "binary");
        const char* name = format == D3DXF_FILEFORMAT_TEXT ? "saved_text.x" : "saved_binary.x";
        ASSERT_EQ(D3D_OK, D3DXSaveMeshToX(name, box, nullptr, m_Materials, nullptr, 2, format));
        FILE* f = std::fopen(name, "rb");
        ASSERT_NE(nullptr, f);
        // The 17th byte stays zero, so the 16 bytes read form a terminated string for the
        // std::string comparison.
        char header[17] = {};
        ASSERT_EQ(16u, std::fread(header, 1, 16, f));
        std::fclose(f);
        EXPECT_EQ(format == D3DXF_FILEFORMAT_TEXT ? std::string("xof 0303txt 0032") : std::string("xof 0303bin 0032"),
                  std::string(header));

        ID3DXMesh* loaded = nullptr;
        ID3DXBuffer* materials = nullptr;
        DWORD count = 0;
        ASSERT_EQ(D3D_OK, D3DXLoadMeshFromXA(name, D3DXMESH_MANAGED, m_Device, nullptr, &materials, nullptr, &count,
                                             &loaded));
        ASSERT_EQ(2u, count);
        // back points into the materials buffer and is valid only until materials->Release, so all
        // checks on it come before that call.
        const D3DXMATERIAL* back = static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer());
        EXPECT_EQ(kFvf, loaded->GetFVF());
        EXPECT_EQ(12u, loaded->GetNumFaces());
        // Compares faces as geometry plus diffuse colour. The following checks cover the Power,
        // Specular, Emissive and texture-name fields that Faces ignores.
        EXPECT_EQ(original, Faces(loaded, back));
        EXPECT_EQ(12.5f, back[0].MatD3D.Power);
        EXPECT_EQ(0.5f, back[0].MatD3D.Specular.g);
        EXPECT_EQ(0.25f, back[1].MatD3D.Emissive.g);
        // Material 0 was given no texture, so its loaded name must be null while material 1 keeps
        // its name.
        EXPECT_EQ(nullptr, back[0].pTextureFilename);
        ASSERT_NE(nullptr, back[1].pTextureFilename);
        EXPECT_STREQ("stone.png", back[1].pTextureFilename);
        materials->Release();
        loaded->Release();
    }
    box->Release();
}

TEST_F(MeshSaveTest, ArgumentsAndFormatsNotWritten) {
    ID3DXMesh* box = MakeBox();
    // A null file name and a null mesh are each rejected with D3DERR_INVALIDCALL.
    EXPECT_EQ(D3DERR_INVALIDCALL, D3DXSaveMeshToX(nullptr, box, nullptr, m_Materials, nullptr, 2, D3DXF_FILEFORMAT_TEXT));
    EXPECT_EQ(D3DERR_INVALIDCALL, D3DXSaveMeshToX("x.x", nullptr, nullptr, m_Materials, nullptr, 2, D3DXF_FILEFORMAT_TEXT));
    // Faces of attribute 1 with one material only.
    EXPECT_EQ(D3DERR_INVALIDCALL, D3DXSaveMeshToX("x.x", box, nullptr, m_Materials, nullptr, 1, D3DXF_FILEFORMAT_TEXT));
    // The compressed format is reported as not implemented instead of falling back to another
    // format.
    EXPECT_EQ(E_NOTIMPL, D3DXSaveMeshToX("x.x", box, nullptr, m_Materials, nullptr, 2, D3DXF_FILEFORMAT_COMPRESSED));
    // A path in a missing folder fails with D3DXFERR_FILENOTFOUND.
    EXPECT_EQ(D3DXFERR_FILENOTFOUND,
              D3DXSaveMeshToX("no/such/folder/x.x", box, nullptr, m_Materials, nullptr, 2, D3DXF_FILEFORMAT_TEXT));
    // Without materials the mesh is saved bare and loads with one default material.
    ASSERT_EQ(D3D_OK, D3DXSaveMeshToX("bare.x", box, nullptr, nullptr, nullptr, 0, D3DXF_FILEFORMAT_BINARY));
    ID3DXMesh* loaded = nullptr;
    DWORD count = 0;
    ASSERT_EQ(D3D_OK, D3DXLoadMeshFromXA("bare.x", D3DXMESH_MANAGED, m_Device, nullptr, nullptr, nullptr, &count, &loaded));
    EXPECT_EQ(12u, loaded->GetNumFaces());
    loaded->Release();
    box->Release();
}

}  // namespace
