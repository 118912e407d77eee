// XSkinMeshHeader and SkinWeights of a Mesh object (xfile_skin.h).
#include "xfile_skin.h"

#include <cstring>

#include "xfile_values.h"

namespace xfile {
namespace {

// What XSkinMeshHeader promises.
struct SkinHeader {
    bool present = false;
    size_t maxPerVertex = 0;
    size_t bones = 0;
};

// Reads three whole numbers in file order, each from 0 to 65535; the second is read so that the
// bone count comes from the third value.
HRESULT ReadHeader(const Object& object, SkinHeader* header) {
    Values values(object.numbers);
    size_t perFace;
    if (!values.Count(0xFFFF, &header->maxPerVertex) || !values.Count(0xFFFF, &perFace) ||
        !values.Count(0xFFFF, &header->bones))
        return D3DXFERR_PARSEERROR;
    header->present = true;
    return D3D_OK;
}

// SkinWeights: "name"; nWeights; vertexIndices; weights; matrixOffset.
HRESULT ReadBone(const Object& object, size_t vertexCount, Budget* budget, BoneData* bone) {
    if (object.strings.empty() || object.strings[0].empty()) return D3DXFERR_BADVALUE;
    bone->name = object.strings[0];
    Values values(object.numbers);
    size_t count;
    if (!values.Count(0xFFFFFFFFu, &count)) return D3DXFERR_PARSEERROR;
    // After the count there must be count indices, count weights and 16 matrix values; for
    // example, with 26 values left, (26 - 16) / 2 = 5, so at most 5 pairs fit. This is checked
    // before anything is reserved, and the first test keeps the subtraction from wrapping.
    if (values.Left() < 16 || count > (values.Left() - 16) / 2) return D3DXFERR_BADARRAYSIZE;
    if (!budget->Reserve(&bone->vertices, count) || !budget->Reserve(&bone->weights, count)) return E_OUTOFMEMORY;
    for (size_t i = 0; i < count; ++i) {
        size_t vertex;
        if (!values.Count(0xFFFFFFFFu, &vertex)) return D3DXFERR_PARSEERROR;
        // Indices must name one of the Mesh's own vertices, which lets ReadSkin index its
        // per-vertex counts without a further check.
        if (vertex >= vertexCount) return D3DXFERR_BADVALUE;
        bone->vertices.push_back(static_cast<DWORD>(vertex));
    }
    for (size_t i = 0; i < count; ++i) {
        float w;
        if (!values.Finite(&w)) return D3DXFERR_BADVALUE;
        bone->weights.push_back(w);
    }
    float m[16];
    for (float& f : m)
        if (!values.Finite(&f)) return D3DXFERR_BADVALUE;
    bone->offset = D3DXMATRIX(m);
    return D3D_OK;
}

}  // namespace

HRESULT ReadSkin(const Object& mesh, size_t vertexCount, Budget* budget, std::vector<BoneData>* bones) {
    SkinHeader header;
    // References carry no values, so they are passed over.
    for (const Object& child : mesh.children) {
        if (child.reference) continue;
        HRESULT hr = D3D_OK;
        if (child.type == "XSkinMeshHeader" && !header.present) {
            hr = ReadHeader(child, &header);
        } else if (child.type == "SkinWeights") {
            if (!budget->Room(bones)) return E_OUTOFMEMORY;
            bones->emplace_back();
            // On failure the partly filled bone stays at the back of `bones` and the error is
            // returned.
            hr = ReadBone(child, vertexCount, budget, &bones->back());
        }
        if (FAILED(hr)) return hr;
    }
    // Without a header there are no limits to check.
    if (!header.present || bones->empty()) return D3D_OK;
    if (bones->size() > header.bones) return D3DXFERR_BADVALUE;
    // Each vertex may be moved by no more bones than the header allows.
    std::vector<DWORD> influences;
    if (!budget->Reserve(&influences, vertexCount)) return E_OUTOFMEMORY;
    influences.assign(vertexCount, 0);
    for (const BoneData& bone : *bones) {
        // For example, with maxPerVertex 2, a vertex listed by three bones fails on the third
        // increment (3 > 2).
        for (DWORD v : bone.vertices)
            if (++influences[v] > header.maxPerVertex) return D3DXFERR_BADVALUE;
    }
    budget->Release(influences.capacity() * sizeof(DWORD));
    return D3D_OK;
}

}  // namespace xfile
