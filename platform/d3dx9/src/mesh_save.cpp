// D3DXSaveMeshToX: a mesh with its normals, first texture coordinates and
// materials written as an X file, in the text form or the binary token form,
// so that D3DXLoadMeshFromX reads back the same mesh.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <ansi_file.h>

#include "d3dx9mesh.h"
#include "mesh_object.h"

namespace {

// What is written, read out of the mesh.
struct Content {
    // Flat float arrays: positions[3 * i] is the x of vertex i. normals and texcoords stay empty
    // when the format has none.
    std::vector<float> positions, normals, texcoords;  // 3, 3 and 2 per vertex
    std::vector<DWORD> indices, attributes;
    std::vector<D3DXMATERIAL> materials;
    DWORD vertices = 0, faces = 0;
};

// Copies positions, then normals and the first texture coordinates when present, using the offsets
// from LayoutFromFvf, widens every index to a DWORD and takes one attribute per face. Formats that
// LayoutFromFvf rejects give D3DERR_INVALIDCALL before any lock.
HRESULT Read(ID3DXMesh* mesh, Content* c) {
    d3dx_mesh::VertexLayout layout;
    if (!d3dx_mesh::LayoutFromFvf(mesh->GetFVF(), &layout)) return D3DERR_INVALIDCALL;
    c->vertices = mesh->GetNumVertices();
    c->faces = mesh->GetNumFaces();
    BYTE* v = nullptr;
    HRESULT hr = mesh->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&v));
    if (FAILED(hr)) return hr;
    bool hasTex = layout.tex0 >= 0 && (mesh->GetFVF() & 0x30000) == 0;  // set 0 holds two floats
    for (DWORD i = 0; i < c->vertices; ++i) {
        // The index is widened to size_t before multiplying, so i * stride is not computed in 32
        // bits.
        const BYTE* vertex = v + static_cast<size_t>(i) * layout.stride;
        float f[3];
        // The position is taken from the first 12 bytes of each vertex.
        std::memcpy(f, vertex, 12);
        c->positions.insert(c->positions.end(), f, f + 3);
        if (layout.normal >= 0) {
            std::memcpy(f, vertex + layout.normal, 12);
            c->normals.insert(c->normals.end(), f, f + 3);
        }
        if (hasTex) {
            std::memcpy(f, vertex + layout.tex0, 8);
            c->texcoords.insert(c->texcoords.end(), f, f + 2);
        }
    }
    mesh->UnlockVertexBuffer();
    void* idx = nullptr;
    if (FAILED(hr = mesh->LockIndexBuffer(D3DLOCK_READONLY, &idx))) return hr;
    bool wide = (mesh->GetOptions() & D3DXMESH_32BIT) != 0;
    // Reads faces * 3 entries, each as a DWORD or a WORD according to the mesh's index option.
    for (DWORD i = 0; i < c->faces * 3; ++i) c->indices.push_back(wide ? static_cast<DWORD*>(idx)[i] : static_cast<WORD*>(idx)[i]);
    mesh->UnlockIndexBuffer();
    DWORD* attributes = nullptr;
    mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attributes);
    c->attributes.assign(attributes, attributes + c->faces);
    mesh->UnlockAttributeBuffer();
    return D3D_OK;
}

// ---- Text form -----------------------------------------------------------------------
std::string Number(float f) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(f));  // nine digits read back to the same float
    return text;
}

// count; then `count` groups of `width` numbers, "a;b;c;" each, groups separated by ',' and ended by ';'.
void TextVectors(std::string* out, const std::vector<float>& values, int width, DWORD count) {
    *out += " " + std::to_string(count) + ";\n";
    // With width 3 and count 2, the output is " 2;\n 1;2;3;,\n 4;5;6;;\n".
    for (DWORD i = 0; i < count; ++i) {
        *out += " ";
        for (int k = 0; k < width; ++k) *out += Number(values[i * width + k]) + ";";
        *out += i + 1 < count ? ",\n" : ";\n";
    }
}

// Writes the face count, then "3;a,b,c;" per face, separated by ',' and ended by an extra ';'. One
// face (0,1,2) gives " 1;\n 3;0,1,2;;\n".
void TextFaces(std::string* out, const Content& c) {
    *out += " " + std::to_string(c.faces) + ";\n";
    for (DWORD f = 0; f < c.faces; ++f)
        *out += " 3;" + std::to_string(c.indices[f * 3]) + "," + std::to_string(c.indices[f * 3 + 1]) + "," +
                std::to_string(c.indices[f * 3 + 2]) + (f + 1 < c.faces ? ";,\n" : ";;\n");
}

std::string Colour(const D3DCOLORVALUE& v, bool alpha) {
    // With alpha the result is "r;g;b;a;;", without it "r;g;b;;". The final ';' closes the colour.
    return Number(v.r) + ";" + Number(v.g) + ";" + Number(v.b) + ";" + (alpha ? Number(v.a) + ";" : "") + ";";
}

// Normals, texture coordinates and materials are nested inside the Mesh block. MeshNormals repeats
// the face list because each vertex has its own normal, so normals are indexed like vertices.
std::string TextFile(const Content& c) {
    std::string out = "xof 0303txt 0032\n\nMesh {\n";
    TextVectors(&out, c.positions, 3, c.vertices);
    TextFaces(&out, c);
    if (!c.normals.empty()) {
        out += " MeshNormals {\n";
        TextVectors(&out, c.normals, 3, c.vertices);
        TextFaces(&out, c);
        out += " }\n";
    }
    if (!c.texcoords.empty()) {
        out += " MeshTextureCoords {\n";
        TextVectors(&out, c.texcoords, 2, c.vertices);
        out += " }\n";
    }
    if (!c.materials.empty()) {
        out += " MeshMaterialList {\n " + std::to_string(c.materials.size()) + ";\n " + std::to_string(c.faces) + ";\n";
        // The face count is followed by one material index per face, taken from the attribute
        // buffer.
        for (DWORD f = 0; f < c.faces; ++f) out += " " + std::to_string(c.attributes[f]) + (f + 1 < c.faces ? ",\n" : ";;\n");
        for (const D3DXMATERIAL& m : c.materials) {
            out += "  Material {\n  " + Colour(m.MatD3D.Diffuse, true) + "\n  " + Number(m.MatD3D.Power) + ";\n  " +
                   Colour(m.MatD3D.Specular, false) + "\n  " + Colour(m.MatD3D.Emissive, false) + "\n";
            // A texture name is written only when the pointer is set and the string is not empty.
            if (m.pTextureFilename && *m.pTextureFilename)
                out += "   TextureFilename {\n   \"" + std::string(m.pTextureFilename) + "\";\n   }\n";
            out += "  }\n";
        }
        out += " }\n";
    }
    return out + "}\n";
}

// ---- Binary form ---------------------------------------------------------------------
class Tokens {
public:
    // Every token is a little-endian 16-bit code followed by its data. Names and strings carry a
    // 32-bit length and then their raw characters, with no terminator; String also writes one more
    // code after its text.
    Tokens& Name(const std::string& name) { return Word(1).Count(name.size()).Text(name); }
    Tokens& String(const std::string& text) { return Word(2).Count(text.size()).Text(text).Word(20); }
    Tokens& Ints(const std::vector<DWORD>& values) {
        Word(6).Count(values.size());
        for (DWORD v : values) Dword(v);
        return *this;
    }
    Tokens& Floats(const std::vector<float>& values) {
        Word(7).Count(values.size());
        // Each float is stored as its raw 32-bit pattern, so the exact value is kept.
        for (float f : values) {
            DWORD bits;
            std::memcpy(&bits, &f, 4);
            Dword(bits);
        }
        return *this;
    }
    Tokens& Open() { return Word(10); }
    Tokens& Close() { return Word(11); }
    const std::string& Bytes() const { return m_Bytes; }

private:
    // Low byte first, so 0x010A is written as 0A 01.
    Tokens& Word(WORD w) {
        m_Bytes.push_back(static_cast<char>(w & 0xFF));
        m_Bytes.push_back(static_cast<char>(w >> 8));
        return *this;
    }
    Tokens& Dword(DWORD v) {
        // Low byte first, so 0x12345678 is written as 78 56 34 12.
        for (int i = 0; i < 4; ++i) m_Bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        return *this;
    }
    // The count is narrowed to 32 bits.
    Tokens& Count(size_t n) { return Dword(static_cast<DWORD>(n)); }
    Tokens& Text(const std::string& text) {
        m_Bytes += text;
        return *this;
    }
    std::string m_Bytes;
};

// nFaces then 3, a, b, c for each face.
std::vector<DWORD> FaceList(const Content& c) {
    // One face (0,1,2) gives the list {1, 3, 0, 1, 2}.
    std::vector<DWORD> list{c.faces};
    for (DWORD f = 0; f < c.faces; ++f) list.insert(list.end(), {3u, c.indices[f * 3], c.indices[f * 3 + 1], c.indices[f * 3 + 2]});
    return list;
}

void BinaryMaterial(Tokens* t, const D3DXMATERIAL& m) {
    const D3DMATERIAL9& d = m.MatD3D;
    // Eleven floats in the same order as the text form: diffuse RGBA, power, specular RGB and
    // emissive RGB.
    t->Name("Material").Open().Floats({d.Diffuse.r, d.Diffuse.g, d.Diffuse.b, d.Diffuse.a, d.Power, d.Specular.r,
                                       d.Specular.g, d.Specular.b, d.Emissive.r, d.Emissive.g, d.Emissive.b});
    if (m.pTextureFilename && *m.pTextureFilename) t->Name("TextureFilename").Open().String(m.pTextureFilename).Close();
    t->Close();
}

std::string BinaryFile(const Content& c) {
    Tokens t;
    // The Mesh block stays open so that the optional blocks below nest inside it; the Close at the
    // end of the function ends it.
    t.Name("Mesh").Open().Ints({c.vertices}).Floats(c.positions).Ints(FaceList(c));
    if (!c.normals.empty()) t.Name("MeshNormals").Open().Ints({c.vertices}).Floats(c.normals).Ints(FaceList(c)).Close();
    if (!c.texcoords.empty()) t.Name("MeshTextureCoords").Open().Ints({c.vertices}).Floats(c.texcoords).Close();
    if (!c.materials.empty()) {
        // The material count and the face count come first, then one attribute per face.
        std::vector<DWORD> list{static_cast<DWORD>(c.materials.size()), c.faces};
        list.insert(list.end(), c.attributes.begin(), c.attributes.end());
        t.Name("MeshMaterialList").Open().Ints(list);
        for (const D3DXMATERIAL& m : c.materials) BinaryMaterial(&t, m);
        t.Close();
    }
    t.Close();
    // The header is put in front only after every token has been collected.
    return "xof 0303bin 0032" + t.Bytes();
}

}  // namespace

HRESULT D3DXSaveMeshToXA(LPCSTR fileName, ID3DXMesh* mesh, const DWORD* /*adjacency*/, const D3DXMATERIAL* materials,
                         const D3DXEFFECTINSTANCE* /*effectInstances*/, DWORD numMaterials, DWORD format) {
    if (!fileName || !mesh || (numMaterials && !materials)) return D3DERR_INVALIDCALL;
    // The low two bits select text, binary or compressed output.
    DWORD kind = format & 0x3;
    // Compressed output is refused before the mesh is read.
    if (kind == D3DXF_FILEFORMAT_COMPRESSED) return E_NOTIMPL;
    Content content;
    HRESULT hr = Read(mesh, &content);
    if (FAILED(hr)) return hr;
    // With zero materials the list is empty and no material block is written.
    content.materials.assign(materials, materials + numMaterials);
    // Every face must name a material that is written.
    if (numMaterials)
        for (DWORD a : content.attributes)
            if (a >= numMaterials) return D3DERR_INVALIDCALL;
    // Every kind other than text, which after the check above means binary, goes to BinaryFile.
    std::string bytes = kind == D3DXF_FILEFORMAT_TEXT ? TextFile(content) : BinaryFile(content);
    std::FILE* file = OpenFileAnsi(fileName, "wb");
    // Any failure to open the file is reported as D3DXFERR_FILENOTFOUND.
    if (!file) return D3DXFERR_FILENOTFOUND;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose runs even after a short write. The result is D3D_OK only if the write and the close
    // both succeeded.
    written = std::fclose(file) == 0 && written;
    return written ? D3D_OK : E_FAIL;
}
