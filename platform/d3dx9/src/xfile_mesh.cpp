// D3DXLoadMeshFromX: the meshes of an X file's object tree merged into one
// ID3DXMesh, each placed by the product of its frames' transforms.
//
// Vertices keep the file's order, mesh after mesh. A vertex whose face corners
// name different normals is split: its first normal stays with it, every other
// (vertex, normal) pair becomes a new vertex appended after that mesh's own
// vertices, in the order the corners first use it. Faces of more than three
// corners become a fan (c0 c1 c2, c0 c2 c3, ...); the triangles are then
// grouped by material, keeping their order within each material, so that
// subset i (material i) is one run of faces.
//
// Everything a load holds is charged to its budget (xfile_budget.h) before it
// is allocated: faces are kept flat (one array of corners and one of where
// each face starts), never one block per face, and never copied whole.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "file_lookup.h"
#include "mesh_object.h"
#include "xfile_mesh.h"
#include "xfile_reader.h"
#include "xfile_values.h"

namespace {

// Limits of one loaded mesh, far above any real file's and below what the
// buffers' 32-bit byte sizes can hold.
constexpr size_t kMaxVertices = 1u << 24;
constexpr size_t kMaxFaces = 1u << 24;
constexpr size_t kMaxMaterials = 1u << 16;
// Largest file read.
constexpr size_t kMaxFileBytes = 64u << 20;
// What one entry of an unordered_map holds on the heap (node and bucket), for the budget.
constexpr size_t kMapEntryBytes = 64;

using xfile::Budget;

// A vector whose block is charged to the budget and given back with it.
template <class T>
struct Held {
    explicit Held(Budget* b) : budget(b) {}
    ~Held() { budget->Release(items.capacity() * sizeof(T)); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    Budget* budget;
    std::vector<T> items;
};

struct Vertex {
    D3DXVECTOR3 position;
    D3DXVECTOR3 normal;
    D3DCOLOR color;
    float u, v;
};

struct Material {
    D3DMATERIAL9 d3d;
    bool hasTexture = false;
    std::string texture;
};

struct Triangle {
    DWORD index[3];
    DWORD attribute;
};

bool EqualsNoCase(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

using xfile::Values;

// Faces kept flat: face f's corners are corners[start[f]] up to corners[start[f + 1]].
struct Faces {
    explicit Faces(Budget* budget) : corners(budget), start(budget) {}
    size_t Count() const { return start.items.empty() ? 0 : start.items.size() - 1; }
    size_t Size(size_t f) const { return start.items[f + 1] - start.items[f]; }
    DWORD* Corners(size_t f) { return corners.items.data() + start.items[f]; }
    const DWORD* Corners(size_t f) const { return corners.items.data() + start.items[f]; }
    Held<DWORD> corners;
    Held<DWORD> start;
};

// nFaces; { n; i0, ..., in-1 } each index below `limit`. A face needs at least
// its corner count and a corner its index, so counts larger than the values
// left are refused before anything is allocated.
HRESULT ReadFaces(Values* values, size_t limit, Budget* budget, Faces* faces) {
    size_t count;
    if (!values->Count(kMaxFaces, &count)) return D3DXFERR_PARSEERROR;
    if (count > values->Left()) return D3DXFERR_BADARRAYSIZE;
    if (!budget->Reserve(&faces->start.items, count + 1)) return E_OUTOFMEMORY;
    faces->start.items.push_back(0);
    std::vector<DWORD>& all = faces->corners.items;
    for (size_t f = 0; f < count; ++f) {
        size_t corners;
        if (!values->Count(values->Left(), &corners)) return D3DXFERR_BADARRAYSIZE;
        if (all.size() + corners > 0xFFFFFFFFu) return D3DXFERR_BADARRAYSIZE;
        if (!budget->Reserve(&all, all.size() + corners)) return E_OUTOFMEMORY;
        for (size_t c = 0; c < corners; ++c) {
            size_t i;
            if (!values->Count(0xFFFFFFFFu, &i)) return D3DXFERR_PARSEERROR;
            if (i >= limit) return D3DXFERR_BADVALUE;
            all.push_back(static_cast<DWORD>(i));
        }
        faces->start.items.push_back(static_cast<DWORD>(all.size()));
    }
    return D3D_OK;
}

D3DCOLORVALUE Color(float r, float g, float b, float a) {
    D3DCOLORVALUE c;
    c.r = r;
    c.g = g;
    c.b = b;
    c.a = a;
    return c;
}

// Material: face colour RGBA; power; specular RGB; emissive RGB; [TextureFilename].
HRESULT ReadMaterial(const xfile::Object& object, Budget* budget, Material* material) {
    Values values(object.numbers);
    float c[11];
    for (float& f : c)
        if (!values.Float(&f)) return D3DXFERR_BADARRAYSIZE;
    std::memset(&material->d3d, 0, sizeof(material->d3d));
    material->d3d.Diffuse = Color(c[0], c[1], c[2], c[3]);
    material->d3d.Power = c[4];
    material->d3d.Specular = Color(c[5], c[6], c[7], 1.0f);
    material->d3d.Emissive = Color(c[8], c[9], c[10], 1.0f);
    for (const xfile::Object& child : object.children) {
        if (child.reference) continue;
        if ((EqualsNoCase(child.type, "TextureFilename")) && !child.strings.empty()) {
            if (!budget->Charge(child.strings[0].size() + 1)) return E_OUTOFMEMORY;
            material->hasTexture = true;
            material->texture = child.strings[0];
            break;
        }
    }
    return D3D_OK;
}

// Materials defined anywhere in the file, by name, for references.
bool CollectMaterials(const std::vector<xfile::Object>& objects, Budget* budget,
                      std::unordered_map<std::string, const xfile::Object*>* named) {
    for (const xfile::Object& object : objects) {
        if (object.reference) continue;
        if (object.type == "Material" && !object.name.empty()) {
            if (!budget->Charge(kMapEntryBytes + object.name.size())) return false;
            named->emplace(object.name, &object);
        }
        if (!CollectMaterials(object.children, budget, named)) return false;
    }
    return true;
}

class Builder {
public:
    explicit Builder(Budget* budget) : m_pBudget(budget) {}

    // Must come first: the materials that references can name.
    HRESULT Index(const std::vector<xfile::Object>& objects) {
        return CollectMaterials(objects, m_pBudget, &m_Named) ? D3D_OK : E_OUTOFMEMORY;
    }

    HRESULT Walk(const std::vector<xfile::Object>& objects, const D3DXMATRIX& parent) {
        for (const xfile::Object& object : objects) {
            if (object.reference) continue;
            HRESULT hr = D3D_OK;
            if (object.type == "Mesh") {
                hr = AddMesh(object, parent);
            } else if (object.type == "Frame") {
                D3DXMATRIX local, combined;
                D3DXMatrixIdentity(&local);
                for (const xfile::Object& child : object.children) {
                    if (child.reference || child.type != "FrameTransformMatrix") continue;
                    if (child.numbers.size() < 16) return D3DXFERR_BADARRAYSIZE;
                    for (int i = 0; i < 16; ++i) local.m[i / 4][i % 4] = static_cast<float>(child.numbers[i]);
                    break;
                }
                // Row vectors: the frame's own transform first, then its parent's.
                D3DXMatrixMultiply(&combined, &local, &parent);
                hr = Walk(object.children, combined);
            }
            if (FAILED(hr)) return hr;
        }
        return D3D_OK;
    }

    // One mesh alone, in its own space.
    HRESULT AddOne(const xfile::Object& mesh) {
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        return AddMesh(mesh, identity);
    }
    // The file's vertex that vertex i of the last mesh added came from.
    DWORD SourceOf(size_t i) const {
        if (i < m_nOriginal || i - m_nOriginal >= m_SplitFrom.size()) return static_cast<DWORD>(i);
        return m_SplitFrom[i - m_nOriginal];
    }

    std::vector<Vertex> vertices;
    std::vector<Triangle> triangles;
    std::vector<Material> materials;
    bool hasNormals = false, hasColors = false, hasTexCoords = false;

private:
    HRESULT AddMesh(const xfile::Object& mesh, const D3DXMATRIX& world) {
        Values values(mesh.numbers);
        size_t count;
        if (!values.Count(kMaxVertices, &count)) return D3DXFERR_PARSEERROR;
        if (count > values.Left() / 3 || vertices.size() + count > kMaxVertices) return D3DXFERR_BADARRAYSIZE;
        Held<Vertex> own(m_pBudget);
        if (!m_pBudget->Reserve(&own.items, count)) return E_OUTOFMEMORY;
        own.items.resize(count);
        m_SplitFrom.clear();
        m_nOriginal = count;
        for (Vertex& v : own.items) {
            D3DXVECTOR3 p;
            values.Vector(&p);
            D3DXVec3TransformCoord(&v.position, &p, &world);
            v.normal = D3DXVECTOR3(0, 0, 0);
            v.color = 0xFFFFFFFF;
            v.u = v.v = 0;
        }
        // Per face corner: the vertex it uses (rewritten in place by splits for normals).
        Faces faces(m_pBudget);
        HRESULT hr = ReadFaces(&values, count, m_pBudget, &faces);
        if (FAILED(hr)) return hr;

        Held<DWORD> faceAttributes(m_pBudget);
        if (!m_pBudget->Reserve(&faceAttributes.items, faces.Count())) return E_OUTOFMEMORY;
        faceAttributes.items.assign(faces.Count(), 0);
        size_t firstMaterial = materials.size();
        bool listed = false, normalsRead = false;
        for (const xfile::Object& child : mesh.children) {
            if (child.reference) continue;
            if (child.type == "MeshNormals" && !normalsRead) {
                normalsRead = true;
                hr = ApplyNormals(child, world, &faces, &own.items);
            } else if (child.type == "MeshTextureCoords") {
                hr = ApplyTexCoords(child, &own.items);
            } else if (child.type == "MeshVertexColors") {
                hr = ApplyColors(child, &own.items);
            } else if (child.type == "MeshMaterialList" && !listed) {
                listed = true;
                hr = ReadMaterialList(child, &faceAttributes.items);
            }
            if (FAILED(hr)) return hr;
        }
        if (!listed) {
            // A mesh without materials gets one plain white material of its own.
            Material plain;
            std::memset(&plain.d3d, 0, sizeof(plain.d3d));
            plain.d3d.Diffuse = Color(1, 1, 1, 1);
            plain.d3d.Specular = Color(0, 0, 0, 1);
            plain.d3d.Emissive = Color(0, 0, 0, 1);
            if (materials.size() >= kMaxMaterials) return D3DXFERR_BADARRAYSIZE;
            if (!m_pBudget->Room(&materials)) return E_OUTOFMEMORY;
            materials.push_back(plain);
        }
        if (own.items.size() > kMaxVertices - vertices.size()) return D3DXFERR_BADARRAYSIZE;

        DWORD base = static_cast<DWORD>(vertices.size());
        for (size_t f = 0; f < faces.Count(); ++f) {
            const DWORD* c = faces.Corners(f);
            for (size_t i = 2; i < faces.Size(f); ++i) {
                if (triangles.size() >= kMaxFaces) return D3DXFERR_BADARRAYSIZE;
                if (!m_pBudget->Room(&triangles)) return E_OUTOFMEMORY;
                Triangle t = {{base + c[0], base + c[i - 1], base + c[i]},
                              static_cast<DWORD>(firstMaterial + faceAttributes.items[f])};
                triangles.push_back(t);
            }
        }
        if (!m_pBudget->Reserve(&vertices, vertices.size() + own.items.size())) return E_OUTOFMEMORY;
        vertices.insert(vertices.end(), own.items.begin(), own.items.end());
        return D3D_OK;
    }

    // MeshNormals: nNormals; normals; nFaceNormals; faces of normal indices, one
    // per mesh face with the same corners. The mesh's faces are rewritten to
    // name the split copies.
    HRESULT ApplyNormals(const xfile::Object& object, const D3DXMATRIX& world, Faces* faces,
                         std::vector<Vertex>* own) {
        Values values(object.numbers);
        size_t count;
        if (!values.Count(kMaxVertices, &count)) return D3DXFERR_PARSEERROR;
        if (count > values.Left() / 3) return D3DXFERR_BADARRAYSIZE;
        // Normals go by the inverse transpose of the placement (the placement itself when singular).
        D3DXMATRIX inverse, normalMatrix = world;
        if (D3DXMatrixInverse(&inverse, nullptr, &world)) {
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) normalMatrix.m[r][c] = inverse.m[c][r];
        }
        Held<D3DXVECTOR3> normals(m_pBudget);
        if (!m_pBudget->Reserve(&normals.items, count)) return E_OUTOFMEMORY;
        normals.items.resize(count);
        for (D3DXVECTOR3& n : normals.items) {
            D3DXVECTOR3 raw;
            values.Vector(&raw);
            D3DXVec3TransformNormal(&n, &raw, &normalMatrix);
        }
        Faces normalFaces(m_pBudget);
        HRESULT hr = ReadFaces(&values, count, m_pBudget, &normalFaces);
        if (FAILED(hr)) return hr;
        if (normalFaces.Count() != faces->Count()) return D3DXFERR_BADVALUE;
        for (size_t f = 0; f < faces->Count(); ++f)
            if (normalFaces.Size(f) != faces->Size(f)) return D3DXFERR_BADVALUE;

        const size_t original = own->size();
        Held<int64_t> assigned(m_pBudget);
        if (!m_pBudget->Reserve(&assigned.items, original)) return E_OUTOFMEMORY;
        assigned.items.assign(original, -1);
        std::unordered_map<uint64_t, DWORD> splits;
        size_t splitBytes = 0;
        for (size_t f = 0; f < faces->Count(); ++f) {
            DWORD* corners = faces->Corners(f);
            const DWORD* normalCorners = normalFaces.Corners(f);
            for (size_t i = 0; i < faces->Size(f); ++i) {
                DWORD vertex = corners[i], normal = normalCorners[i];
                if (assigned.items[vertex] < 0) {
                    assigned.items[vertex] = normal;
                    (*own)[vertex].normal = normals.items[normal];
                } else if (assigned.items[vertex] != static_cast<int64_t>(normal)) {
                    uint64_t key = static_cast<uint64_t>(vertex) << 32 | normal;
                    auto found = splits.find(key);
                    if (found == splits.end()) {
                        if (!m_pBudget->Charge(kMapEntryBytes)) {
                            m_pBudget->Release(splitBytes);
                            return E_OUTOFMEMORY;
                        }
                        splitBytes += kMapEntryBytes;
                        if (!m_pBudget->Room(own)) {
                            m_pBudget->Release(splitBytes);
                            return E_OUTOFMEMORY;
                        }
                        Vertex copy = (*own)[vertex];
                        copy.normal = normals.items[normal];
                        found = splits.emplace(key, static_cast<DWORD>(own->size())).first;
                        own->push_back(copy);
                    }
                    corners[i] = found->second;
                }
            }
        }
        // Texture coordinates and colours read later must reach the split copies too.
        bool room = m_pBudget->Reserve(&m_SplitFrom, own->size() - original);
        if (room) {
            m_SplitFrom.assign(own->size() - original, 0);
            for (const auto& [key, index] : splits) m_SplitFrom[index - original] = static_cast<DWORD>(key >> 32);
        }
        m_pBudget->Release(splitBytes);
        if (!room) return E_OUTOFMEMORY;
        m_nOriginal = original;
        hasNormals = true;
        return D3D_OK;
    }

    // Copies what a vertex got to every split copy of it.
    void SyncSplits(std::vector<Vertex>* own) {
        if (own->size() != m_nOriginal + m_SplitFrom.size()) return;
        for (size_t i = 0; i < m_SplitFrom.size(); ++i) {
            Vertex& copy = (*own)[m_nOriginal + i];
            const Vertex& from = (*own)[m_SplitFrom[i]];
            copy.u = from.u;
            copy.v = from.v;
            copy.color = from.color;
        }
    }

    // MeshTextureCoords: nTextureCoords; u, v for each vertex.
    HRESULT ApplyTexCoords(const xfile::Object& object, std::vector<Vertex>* own) {
        Values values(object.numbers);
        size_t count;
        if (!values.Count(kMaxVertices, &count)) return D3DXFERR_PARSEERROR;
        if (count > values.Left() / 2) return D3DXFERR_BADARRAYSIZE;
        size_t original = m_nOriginal;
        for (size_t i = 0; i < count; ++i) {
            float u = 0, v = 0;
            values.Float(&u);
            values.Float(&v);
            if (i < original) {
                (*own)[i].u = u;
                (*own)[i].v = v;
            }
        }
        SyncSplits(own);
        hasTexCoords = true;
        return D3D_OK;
    }

    // MeshVertexColors: nVertexColors; { index; r; g; b; a } each.
    HRESULT ApplyColors(const xfile::Object& object, std::vector<Vertex>* own) {
        Values values(object.numbers);
        size_t count;
        if (!values.Count(kMaxVertices, &count)) return D3DXFERR_PARSEERROR;
        if (count > values.Left() / 5) return D3DXFERR_BADARRAYSIZE;
        size_t original = m_nOriginal;
        for (size_t i = 0; i < count; ++i) {
            size_t index;
            float c[4] = {0, 0, 0, 0};
            if (!values.Count(0xFFFFFFFFu, &index)) return D3DXFERR_PARSEERROR;
            for (float& f : c) values.Float(&f);
            if (index >= original) return D3DXFERR_BADVALUE;
            (*own)[index].color = D3DXCOLOR(c[0], c[1], c[2], c[3]);
        }
        SyncSplits(own);
        hasColors = true;
        return D3D_OK;
    }

    // MeshMaterialList: nMaterials; nFaceIndexes; one material index per face
    // (the last one stands for the faces past the list); the materials, inline
    // or by reference, in order.
    HRESULT ReadMaterialList(const xfile::Object& object, std::vector<DWORD>* faceAttributes) {
        Values values(object.numbers);
        size_t count, listed;
        if (!values.Count(kMaxMaterials, &count) || !values.Count(kMaxFaces, &listed)) return D3DXFERR_PARSEERROR;
        if (listed > values.Left()) return D3DXFERR_BADARRAYSIZE;
        if (count == 0 && !faceAttributes->empty()) return D3DXFERR_BADVALUE;
        size_t last = 0;
        for (size_t f = 0; f < listed; ++f) {
            size_t index;
            if (!values.Count(0xFFFFFFFFu, &index)) return D3DXFERR_PARSEERROR;
            if (index >= count) return D3DXFERR_BADVALUE;
            if (f < faceAttributes->size()) (*faceAttributes)[f] = static_cast<DWORD>(index);
            last = index;
        }
        for (size_t f = listed; f < faceAttributes->size(); ++f) (*faceAttributes)[f] = static_cast<DWORD>(last);

        size_t found = 0;
        for (const xfile::Object& child : object.children) {
            if (found == count) break;
            const xfile::Object* material = &child;
            if (child.reference) {
                auto named = m_Named.find(child.name);
                if (named == m_Named.end()) return D3DXFERR_BADDATAREFERENCE;
                material = named->second;
            } else if (child.type != "Material") {
                continue;
            }
            if (materials.size() >= kMaxMaterials) return D3DXFERR_BADARRAYSIZE;
            if (!m_pBudget->Room(&materials)) return E_OUTOFMEMORY;
            Material m;
            HRESULT hr = ReadMaterial(*material, m_pBudget, &m);
            if (FAILED(hr)) return hr;
            materials.push_back(m);
            ++found;
        }
        return found == count ? D3D_OK : D3DXFERR_BADARRAYSIZE;
    }

    Budget* m_pBudget;
    std::unordered_map<std::string, const xfile::Object*> m_Named;
    std::vector<DWORD> m_SplitFrom;  // per split copy of the current mesh: the vertex it copies
    size_t m_nOriginal = 0;
};

// The materials as a D3DXMATERIAL array followed by the texture names it points to.
HRESULT MakeMaterialBuffer(const std::vector<Material>& materials, Budget* budget, ID3DXBuffer** buffer) {
    size_t bytes = materials.size() * sizeof(D3DXMATERIAL);
    for (const Material& m : materials)
        if (m.hasTexture) bytes += m.texture.size() + 1;
    if (bytes > 0xFFFFFFFFu || !budget->Charge(bytes)) return E_OUTOFMEMORY;
    HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(bytes), buffer);
    if (FAILED(hr)) return hr;
    BYTE* base = static_cast<BYTE*>((*buffer)->GetBufferPointer());
    auto* out = reinterpret_cast<D3DXMATERIAL*>(base);
    char* names = reinterpret_cast<char*>(base + materials.size() * sizeof(D3DXMATERIAL));
    for (size_t i = 0; i < materials.size(); ++i) {
        out[i].MatD3D = materials[i].d3d;
        out[i].pTextureFilename = nullptr;
        if (!materials[i].hasTexture) continue;
        std::memcpy(names, materials[i].texture.c_str(), materials[i].texture.size() + 1);
        out[i].pTextureFilename = names;
        names += materials[i].texture.size() + 1;
    }
    return D3D_OK;
}

HRESULT BuildMesh(Builder& built, DWORD options, IDirect3DDevice9* device, Budget* budget, ID3DXMesh** result) {
    DWORD fvf = D3DFVF_XYZ;
    if (built.hasNormals) fvf |= D3DFVF_NORMAL;
    if (built.hasColors) fvf |= D3DFVF_DIFFUSE;
    if (built.hasTexCoords) fvf |= D3DFVF_TEX1;
    const bool wide = built.vertices.size() > 0xFFFF;
    if (wide) options |= D3DXMESH_32BIT;

    // Faces grouped by material, in their order within each (the sort's buffer
    // holds at most a copy of them).
    const size_t sortBytes = built.triangles.size() * sizeof(Triangle);
    if (!budget->Charge(sortBytes)) return E_OUTOFMEMORY;
    std::stable_sort(built.triangles.begin(), built.triangles.end(),
                     [](const Triangle& a, const Triangle& b) { return a.attribute < b.attribute; });
    budget->Release(sortBytes);

    // The mesh's buffers: vertices, indices, one attribute per face, and the
    // attribute table (at most one range per material).
    d3dx_mesh::VertexLayout sizes;
    d3dx_mesh::LayoutFromFvf(fvf, &sizes);
    const size_t meshBytes = built.vertices.size() * sizes.stride +
                             built.triangles.size() * (3 * (wide ? 4 : 2) + sizeof(DWORD)) +
                             built.materials.size() * sizeof(D3DXATTRIBUTERANGE);
    if (!budget->Charge(meshBytes)) return E_OUTOFMEMORY;

    ID3DXMesh* mesh = nullptr;
    HRESULT hr = D3DXCreateMeshFVF(static_cast<DWORD>(built.triangles.size()),
                                   static_cast<DWORD>(built.vertices.size()), options, fvf, device, &mesh);
    if (FAILED(hr)) return hr;
    d3dx_mesh::VertexLayout layout;
    d3dx_mesh::LayoutFromFvf(fvf, &layout);

    BYTE* out = nullptr;
    if (FAILED(hr = mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&out)))) {
        mesh->Release();
        return hr;
    }
    for (const Vertex& v : built.vertices) {
        std::memcpy(out, &v.position, 12);
        if (layout.normal >= 0) std::memcpy(out + layout.normal, &v.normal, 12);
        if (layout.diffuse >= 0) std::memcpy(out + layout.diffuse, &v.color, 4);
        if (layout.tex0 >= 0) {
            std::memcpy(out + layout.tex0, &v.u, 4);
            std::memcpy(out + layout.tex0 + 4, &v.v, 4);
        }
        out += layout.stride;
    }
    mesh->UnlockVertexBuffer();

    void* indices = nullptr;
    if (FAILED(hr = mesh->LockIndexBuffer(0, &indices))) {
        mesh->Release();
        return hr;
    }
    DWORD* attributes = nullptr;
    mesh->LockAttributeBuffer(0, &attributes);
    std::vector<D3DXATTRIBUTERANGE> table;
    for (size_t f = 0; f < built.triangles.size(); ++f) {
        const Triangle& t = built.triangles[f];
        for (int k = 0; k < 3; ++k) {
            if (wide)
                static_cast<DWORD*>(indices)[f * 3 + k] = t.index[k];
            else
                static_cast<WORD*>(indices)[f * 3 + k] = static_cast<WORD>(t.index[k]);
        }
        attributes[f] = t.attribute;
        if (table.empty() || table.back().AttribId != t.attribute) {
            D3DXATTRIBUTERANGE range = {t.attribute, static_cast<DWORD>(f), 0, t.index[0], 1};
            table.push_back(range);
        }
        D3DXATTRIBUTERANGE& range = table.back();
        ++range.FaceCount;
        for (DWORD index : t.index) {
            DWORD end = std::max(range.VertexStart + range.VertexCount, index + 1);
            range.VertexStart = std::min(range.VertexStart, index);
            range.VertexCount = end - range.VertexStart;
        }
    }
    mesh->UnlockAttributeBuffer();
    mesh->UnlockIndexBuffer();
    d3dx_mesh::SetAttributeTable(mesh, table);
    *result = mesh;
    return D3D_OK;
}

}  // namespace

namespace {

// Reads, builds and creates the mesh from a whole file in memory, within the budget.
HRESULT LoadFromMemory(const uint8_t* memory, size_t size, DWORD options, IDirect3DDevice9* device,
                       Budget* budget, ID3DXBuffer** materials, DWORD* numMaterials, ID3DXMesh** mesh) {
    try {
        std::vector<xfile::Object> objects;
        const size_t beforeTree = budget->Used();
        HRESULT hr = xfile::Parse(memory, size, budget, &objects);
        if (FAILED(hr)) return hr;
        const size_t treeBytes = budget->Used() - beforeTree;
        Builder built(budget);
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        if (FAILED(hr = built.Index(objects)) || FAILED(hr = built.Walk(objects, identity))) return hr;
        // The tree is no longer needed once the meshes are built from it.
        std::vector<xfile::Object>().swap(objects);
        budget->Release(treeBytes);
        if (built.triangles.empty() || built.vertices.empty()) return D3DXERR_LOADEDMESHASNODATA;

        ID3DXBuffer* materialBuffer = nullptr;
        if (materials && FAILED(hr = MakeMaterialBuffer(built.materials, budget, &materialBuffer))) return hr;
        hr = BuildMesh(built, options, device, budget, mesh);
        if (FAILED(hr)) {
            if (materialBuffer) materialBuffer->Release();
            return hr;
        }
        if (materials) *materials = materialBuffer;
        if (numMaterials) *numMaterials = static_cast<DWORD>(built.materials.size());
        return D3D_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

}  // namespace

HRESULT D3DXLoadMeshFromXInMemory(LPCVOID memory, DWORD sizeOfMemory, DWORD options, IDirect3DDevice9* device,
                                  ID3DXBuffer** adjacency, ID3DXBuffer** materials, ID3DXBuffer** effectInstances,
                                  DWORD* numMaterials, ID3DXMesh** mesh) {
    if (adjacency) *adjacency = nullptr;
    if (materials) *materials = nullptr;
    if (effectInstances) *effectInstances = nullptr;
    if (!mesh || !device || !memory) return D3DERR_INVALIDCALL;
    *mesh = nullptr;
    Budget budget;
    return LoadFromMemory(static_cast<const uint8_t*>(memory), sizeOfMemory, options, device, &budget, materials,
                          numMaterials, mesh);
}

HRESULT D3DXLoadMeshFromXA(LPCSTR fileName, DWORD options, IDirect3DDevice9* device, ID3DXBuffer** adjacency,
                           ID3DXBuffer** materials, ID3DXBuffer** effectInstances, DWORD* numMaterials,
                           ID3DXMesh** mesh) {
    if (adjacency) *adjacency = nullptr;
    if (materials) *materials = nullptr;
    if (effectInstances) *effectInstances = nullptr;
    if (mesh) *mesh = nullptr;
    if (!fileName || !mesh || !device) return D3DERR_INVALIDCALL;
    // File names come in code page 932; the file system speaks UTF-8. A name
    // too long to be a path is refused, never cut into the name of another file.
    std::string path;
    if (!d3dx_file::Utf8Name(fileName, &path)) return D3DXFERR_FILENOTFOUND;
    std::vector<uint8_t> bytes;
    switch (d3dx_file::ReadRegularFile(d3dx_file::FindFile(path.c_str()), kMaxFileBytes, &bytes)) {
        case d3dx_file::ReadResult::Read: break;
        case d3dx_file::ReadResult::NotFound:
        case d3dx_file::ReadResult::NotRegular: return D3DXFERR_FILENOTFOUND;
        default: return D3DXFERR_BADFILE;
    }
    // The file's bytes count against the load's budget too.
    Budget budget;
    if (!budget.Charge(bytes.size())) return E_OUTOFMEMORY;
    static const uint8_t kNothing = 0;
    return LoadFromMemory(bytes.empty() ? &kNothing : bytes.data(), bytes.size(), options, device, &budget, materials,
                          numMaterials, mesh);
}

HRESULT xfile::BuildMeshObject(const Object& meshObject, const std::vector<Object>& all, DWORD options,
                               IDirect3DDevice9* device, Budget* budget, ID3DXMesh** mesh, ID3DXBuffer** materials,
                               DWORD* numMaterials, std::vector<DWORD>* sourceVertex) {
    *mesh = nullptr;
    *materials = nullptr;
    try {
        Builder built(budget);
        HRESULT hr;
        if (FAILED(hr = built.Index(all)) || FAILED(hr = built.AddOne(meshObject))) return hr;
        if (built.triangles.empty() || built.vertices.empty()) return D3DXERR_LOADEDMESHASNODATA;
        if (!budget->Reserve(sourceVertex, built.vertices.size())) return E_OUTOFMEMORY;
        sourceVertex->resize(built.vertices.size());
        for (size_t i = 0; i < built.vertices.size(); ++i) (*sourceVertex)[i] = built.SourceOf(i);
        if (FAILED(hr = MakeMaterialBuffer(built.materials, budget, materials))) return hr;
        if (FAILED(hr = BuildMesh(built, options, device, budget, mesh))) {
            (*materials)->Release();
            *materials = nullptr;
            return hr;
        }
        *numMaterials = static_cast<DWORD>(built.materials.size());
        return D3D_OK;
    } catch (const std::bad_alloc&) {
        if (*materials) (*materials)->Release();
        *materials = nullptr;
        return E_OUTOFMEMORY;
    }
}
