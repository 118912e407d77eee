// A skinned mesh made into a mesh for the device's vertex blending: faces
// grouped into bone combinations, each vertex copied into every combination
// that uses it with its weights (and, indexed, its palette slots) for that
// combination.
//
// Faces are taken attribute by attribute in their order; a combination takes
// faces while the union of their bones fits its size, and the next face that
// does not fit opens a new one, so each combination is one run of faces and
// one subset (attribute = combination index) of the new mesh. A face moved by
// more bones than a combination holds keeps the ones with the largest summed
// weight over its corners. Each copied vertex's weights are those of the
// combination's bones, scaled to sum to one.
#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <new>
#include <numeric>
#include <vector>

#include "mesh_build.h"
#include "mesh_object.h"
#include "skin_info.h"

namespace d3dx_skin {
namespace {

// Matrices one vertex can blend on the device.
constexpr DWORD kDeviceMatrices = 4;
// Indices one vertex can carry (the four bytes of D3DFVF_LASTBETA_UBYTE4).
constexpr DWORD kIndexBytes = 4;

// One bone's weight on one vertex.
struct Influence {
    DWORD bone;
    float weight;
};

// bones is kept sorted so that Union, binary_search and lower_bound work on it. A bone's position
// in it is its palette slot (indexed) or its weight slot (plain).
struct Combination {
    DWORD attribute;
    std::vector<DWORD> bones;  // sorted
    std::vector<DWORD> faces;  // old face numbers, in order
};

// Each vertex's influences at or above the minimum weight.
std::vector<std::vector<Influence>> InfluencesOf(ID3DXSkinInfo* skin, DWORD numVertices) {
    // Indexed by vertex number. A vertex that no kept influence names has an empty list.
    std::vector<std::vector<Influence>> out(numVertices);
    const float least = skin->GetMinBoneInfluence();
    for (DWORD b = 0; b < skin->GetNumBones(); ++b) {
        const DWORD n = skin->GetNumBoneInfluences(b);
        std::vector<DWORD> vertices(n);
        std::vector<float> weights(n);
        // A bone with no influences, or whose query fails, adds nothing. Entries naming a vertex
        // outside the mesh, or with a weight of zero or below the minimum, are dropped.
        if (n == 0 || FAILED(skin->GetBoneInfluence(b, vertices.data(), weights.data()))) continue;
        for (DWORD k = 0; k < n; ++k)
            if (vertices[k] < numVertices && weights[k] > 0.0f && weights[k] >= least)
                out[vertices[k]].push_back({b, weights[k]});
    }
    return out;
}

// The bones of a face, at most `limit`, those with the largest summed weight kept.
std::vector<DWORD> FaceBones(const std::vector<std::vector<Influence>>& influences, const DWORD* corners,
                             DWORD limit) {
    // Weights are summed per bone over the three corners; the map keeps the bones in number order.
    std::map<DWORD, float> sum;
    for (int k = 0; k < 3; ++k)
        for (const Influence& i : influences[corners[k]]) sum[i.bone] += i.weight;
    std::vector<std::pair<DWORD, float>> ranked(sum.begin(), sum.end());
    // Sorts by summed weight, largest first; equal sums keep the lower bone number first. For
    // example, with bone 2 at 1.0, bone 7 at 0.6 and bone 3 at 0.4, a limit of 2 keeps bones 2 and
    // 7.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    if (ranked.size() > limit) ranked.resize(limit);
    std::vector<DWORD> bones;
    for (const auto& r : ranked) bones.push_back(r.first);
    // Back into bone order, as Union needs.
    std::sort(bones.begin(), bones.end());
    return bones;
}

std::vector<DWORD> Union(const std::vector<DWORD>& a, const std::vector<DWORD>& b) {
    std::vector<DWORD> out;
    // Both inputs must be sorted; a bone found in both appears once.
    std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

struct SourceMesh {
    std::vector<DWORD> indices;
    std::vector<DWORD> attributes;
    std::vector<BYTE> vertices;
    d3dx_mesh::VertexLayout layout;
};

// Copies the mesh's indices (widened to DWORD), raw vertices and face attributes into memory. It
// fails on an FVF that LayoutFromFvf does not take, on a failed lock or on an index outside the
// vertices.
HRESULT ReadMesh(ID3DXMesh* mesh, SourceMesh* out) {
    if (!d3dx_mesh::LayoutFromFvf(mesh->GetFVF(), &out->layout)) return D3DERR_INVALIDCALL;
    const DWORD faces = mesh->GetNumFaces(), vertices = mesh->GetNumVertices();
    out->indices.resize(static_cast<size_t>(faces) * 3);
    out->vertices.resize(static_cast<size_t>(vertices) * out->layout.stride);
    void* data = nullptr;
    if (FAILED(mesh->LockIndexBuffer(D3DLOCK_READONLY, &data))) return D3DERR_INVALIDCALL;
    const bool wide = (mesh->GetOptions() & D3DXMESH_32BIT) != 0;
    for (size_t i = 0; i < out->indices.size(); ++i)
        out->indices[i] = wide ? static_cast<DWORD*>(data)[i] : static_cast<WORD*>(data)[i];
    mesh->UnlockIndexBuffer();
    // Indices are checked after the unlock, so a bad index does not leave the buffer locked.
    for (DWORD index : out->indices)
        if (index >= vertices) return D3DERR_INVALIDCALL;
    if (FAILED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data))) return D3DERR_INVALIDCALL;
    std::memcpy(out->vertices.data(), data, out->vertices.size());
    mesh->UnlockVertexBuffer();
    DWORD* attributes = nullptr;
    if (FAILED(mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attributes))) return D3DERR_INVALIDCALL;
    out->attributes.assign(attributes, attributes + faces);
    mesh->UnlockAttributeBuffer();
    return D3D_OK;
}

// Faces in attribute order, cut into combinations of at most `size` bones.
std::vector<Combination> Combine(const SourceMesh& source, const std::vector<std::vector<Influence>>& influences,
                                 DWORD size, DWORD* mostFaceBones) {
    std::vector<DWORD> order(source.attributes.size());
    std::iota(order.begin(), order.end(), 0);
    // The stable sort groups faces by attribute and keeps their original order within each
    // attribute.
    std::stable_sort(order.begin(), order.end(),
                     [&](DWORD a, DWORD b) { return source.attributes[a] < source.attributes[b]; });
    std::vector<Combination> out;
    *mostFaceBones = 0;
    for (DWORD f : order) {
        std::vector<DWORD> bones = FaceBones(influences, &source.indices[static_cast<size_t>(f) * 3], size);
        *mostFaceBones = std::max(*mostFaceBones, static_cast<DWORD>(bones.size()));
        // A face joins the open combination only if it has the same attribute and the joined bones
        // still fit. For example, with size 4, {1,2,3} plus {3,5} fits, but then {6} opens a new
        // combination.
        if (!out.empty() && out.back().attribute == source.attributes[f]) {
            std::vector<DWORD> joined = Union(out.back().bones, bones);
            if (joined.size() <= size) {
                out.back().bones.swap(joined);
                out.back().faces.push_back(f);
                continue;
            }
        }
        // The new combination starts with this face's bones alone; FaceBones has already capped
        // them at size.
        out.push_back(Combination{source.attributes[f], bones, {f}});
    }
    return out;
}

// One copied vertex's influences for a combination: its weights on the
// combination's bones, largest first, at most `most`, scaled to sum to one.
std::vector<Influence> WeightsIn(const std::vector<Influence>& all, const std::vector<DWORD>& bones, DWORD most) {
    std::vector<Influence> kept;
    for (const Influence& i : all)
        if (std::binary_search(bones.begin(), bones.end(), i.bone)) kept.push_back(i);
    // Largest weights first, cut to most, then scaled so they sum to one: 0.6 and 0.2 become 0.75
    // and 0.25. An empty list stays empty.
    std::stable_sort(kept.begin(), kept.end(), [](const Influence& a, const Influence& b) { return a.weight > b.weight; });
    if (kept.size() > most) kept.resize(most);
    float total = 0.0f;
    for (const Influence& i : kept) total += i.weight;
    if (total > 0.0f)
        for (Influence& i : kept) i.weight /= total;
    return kept;
}

HRESULT MakeCombinationTable(const std::vector<Combination>& combinations, const std::vector<DWORD>& faceStart,
                             const std::vector<std::pair<DWORD, DWORD>>& vertexRange, DWORD slots,
                             ID3DXBuffer** table) {
    // One buffer holds all the entries followed by slots DWORDs per combination. Each entry's
    // BoneId points into the same buffer, so the ids live only as long as the buffer does.
    const size_t bytes = combinations.size() * (sizeof(D3DXBONECOMBINATION) + slots * sizeof(DWORD));
    HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(bytes), table);
    if (FAILED(hr)) return hr;
    BYTE* base = static_cast<BYTE*>((*table)->GetBufferPointer());
    auto* entries = reinterpret_cast<D3DXBONECOMBINATION*>(base);
    DWORD* ids = reinterpret_cast<DWORD*>(base + combinations.size() * sizeof(D3DXBONECOMBINATION));
    for (size_t c = 0; c < combinations.size(); ++c) {
        D3DXBONECOMBINATION& e = entries[c];
        e.AttribId = combinations[c].attribute;
        e.FaceStart = faceStart[c];
        e.FaceCount = static_cast<DWORD>(combinations[c].faces.size());
        e.VertexStart = vertexRange[c].first;
        e.VertexCount = vertexRange[c].second;
        e.BoneId = ids + c * slots;
        for (DWORD s = 0; s < slots; ++s)
            e.BoneId[s] = s < combinations[c].bones.size() ? combinations[c].bones[s] : UINT_MAX;
    }
    return D3D_OK;
}

// Blend FVF: position with `weights` floats (+ the index DWORD), the rest as before.
DWORD BlendFvf(DWORD fvf, DWORD weights, bool indexed) {
    // Indexed by the number of betas, 0 to 5.
    static const DWORD kPositions[6] = {D3DFVF_XYZ,   D3DFVF_XYZB1, D3DFVF_XYZB2,
                                        D3DFVF_XYZB3, D3DFVF_XYZB4, D3DFVF_XYZB5};
    // For example, indexed with 3 weights gives 4 betas: D3DFVF_XYZB4, with the last beta as the
    // UBYTE4 indices.
    DWORD betas = weights + (indexed ? 1 : 0);
    // The old position type and last-beta flags are stripped; every other FVF bit is kept.
    DWORD rest = fvf & ~(D3DFVF_POSITION_MASK | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR);
    return rest | kPositions[betas] | (indexed ? D3DFVF_LASTBETA_UBYTE4 : 0);
}

}  // namespace

HRESULT ConvertToBlended(ID3DXSkinInfo* skin, ID3DXMesh* mesh, DWORD options, const BlendRequest& request,
                         const BlendResult& result) {
    // Outputs are cleared first, so each failure path leaves them null.
    if (result.mesh) *result.mesh = nullptr;
    if (result.combinationTable) *result.combinationTable = nullptr;
    if (result.vertexRemap) *result.vertexRemap = nullptr;
    if (!mesh || !result.mesh || (request.kind == BlendKind::Indexed && request.paletteSize == 0))
        return D3DERR_INVALIDCALL;
    try {
        SourceMesh source;
        HRESULT hr = ReadMesh(mesh, &source);
        if (FAILED(hr)) return hr;
        const DWORD numVertices = mesh->GetNumVertices();
        auto influences = InfluencesOf(skin, numVertices);
        const bool indexed = request.kind == BlendKind::Indexed;
        // Plain blending: every combination has as many matrices as the most
        // influenced face needs (at most the device's four).
        DWORD mostFaceBones = 0;
        // This first pass only measures how many bones the most influenced face needs when capped
        // at four; its combinations are thrown away.
        Combine(source, influences, kDeviceMatrices, &mostFaceBones);
        // An indexed palette is capped at 256, so a slot number fits in one byte of the index
        // DWORD.
        const DWORD size = indexed ? std::min<DWORD>(request.paletteSize, 256) : std::max(mostFaceBones, 1u);
        std::vector<Combination> combinations = Combine(source, influences, size, &mostFaceBones);

        // Weights each copied vertex holds: per face (plain) or per vertex (indexed).
        DWORD mostVertex = 0;
        for (const auto& list : influences) mostVertex = std::max(mostVertex, static_cast<DWORD>(list.size()));
        // Clamped to between 1 and 4, the number of index bytes one vertex carries.
        mostVertex = std::min(std::max(mostVertex, 1u), kIndexBytes);
        const DWORD matrices = indexed ? mostVertex : std::max(mostFaceBones, 1u);
        // The vertex holds matrices - 1 weights; the device derives the last weight as one minus
        // their sum.
        const DWORD fvf = BlendFvf(mesh->GetFVF(), matrices - 1, indexed);
        d3dx_mesh::VertexLayout out;
        d3dx_mesh::LayoutFromFvf(fvf, &out);

        std::vector<DWORD> newIndices, faceRemap, vertexRemap, attributes, faceStart;
        std::vector<std::pair<DWORD, DWORD>> vertexRange;
        std::vector<BYTE> vertices;
        std::vector<D3DXATTRIBUTERANGE> table;
        // Bytes after the position and the source's beta floats (normals, colours, texture
        // coordinates); they are copied unchanged.
        const size_t restBytes = source.layout.stride - 12 - 4 * source.layout.betas;
        for (DWORD c = 0; c < combinations.size(); ++c) {
            const Combination& combo = combinations[c];
            // A vertex used by two combinations is copied once into each, with weights for that
            // combination's bones.
            std::map<DWORD, DWORD> copyOf;  // old vertex → new vertex in this combination
            const DWORD firstVertex = static_cast<DWORD>(vertexRemap.size());
            faceStart.push_back(static_cast<DWORD>(faceRemap.size()));
            for (DWORD f : combo.faces) {
                for (int k = 0; k < 3; ++k) {
                    const DWORD old = source.indices[static_cast<size_t>(f) * 3 + k];
                    // Either finds this vertex's copy in the combination or records the next new
                    // vertex number for it.
                    auto [at, added] = copyOf.emplace(old, static_cast<DWORD>(vertexRemap.size()));
                    if (added) {
                        vertexRemap.push_back(old);
                        const BYTE* from = source.vertices.data() + static_cast<size_t>(old) * source.layout.stride;
                        const size_t start = vertices.size();
                        // The new vertex starts zeroed, so weights and slots that are not written
                        // stay 0.
                        vertices.resize(start + out.stride, 0);
                        BYTE* to = vertices.data() + start;
                        std::memcpy(to, from, 12);
                        std::memcpy(to + 12 + 4 * out.betas, from + 12 + 4 * source.layout.betas, restBytes);
                        float weights[4] = {0, 0, 0, 0};
                        BYTE slots[4] = {0, 0, 0, 0};
                        if (indexed) {
                            auto kept = WeightsIn(influences[old], combo.bones, mostVertex);
                            for (size_t i = 0; i < kept.size(); ++i) {
                                weights[i] = kept[i].weight;
                                // A slot is the bone's position in combo.bones, which is below 256
                                // because size is capped at 256.
                                slots[i] = static_cast<BYTE>(std::lower_bound(combo.bones.begin(), combo.bones.end(),
                                                                              kept[i].bone) - combo.bones.begin());
                            }
                            // The index DWORD fills the last beta, after the matrices - 1 weights.
                            std::memcpy(to + 12 + 4 * (matrices - 1), slots, 4);
                        } else {
                            auto kept = WeightsIn(influences[old], combo.bones, kDeviceMatrices);
                            for (const Influence& i : kept) {
                                size_t slot = std::lower_bound(combo.bones.begin(), combo.bones.end(), i.bone) -
                                              combo.bones.begin();
                                // Each weight goes to its bone's position in the combination; slot
                                // stays below 4 because size is at most four in plain mode.
                                weights[slot] = i.weight;
                            }
                        }
                        std::memcpy(to + 12, weights, 4 * (matrices - 1));
                    }
                    newIndices.push_back(at->second);
                }
                // faceRemap[new face] = old face. attributes makes the subset of each face its
                // combination index.
                faceRemap.push_back(f);
                attributes.push_back(c);
            }
            const DWORD count = static_cast<DWORD>(vertexRemap.size()) - firstVertex;
            vertexRange.emplace_back(firstVertex, count);
            // One attribute range per combination, with the same face and vertex spans as the
            // combination table.
            table.push_back(D3DXATTRIBUTERANGE{c, faceStart.back(), static_cast<DWORD>(combo.faces.size()),
                                               firstVertex, count});
        }
        // More than 0xFFFF copies cannot be indexed in 16 bits.
        if (vertexRemap.size() > 0xFFFF) options |= D3DXMESH_32BIT;
        ID3DXMesh* blended = nullptr;
        IDirect3DDevice9* device = nullptr;
        // GetDevice adds a reference, which is released right after the mesh is created.
        mesh->GetDevice(&device);
        // Each old face goes into exactly one combination, so the face count does not change.
        hr = D3DXCreateMeshFVF(mesh->GetNumFaces(), static_cast<DWORD>(vertexRemap.size()), options, fvf, device,
                               &blended);
        device->Release();
        if (FAILED(hr)) return hr;
        if (FAILED(hr = d3dx_mesh::ReplaceContents(blended, vertices, static_cast<DWORD>(vertexRemap.size()),
                                                   newIndices, attributes, table))) {
            blended->Release();
            return hr;
        }
        if (result.combinationTable &&
            FAILED(hr = MakeCombinationTable(combinations, faceStart, vertexRange, size, result.combinationTable))) {
            blended->Release();
            return hr;
        }
        if (result.vertexRemap && FAILED(hr = d3dx_mesh::BufferFromDwords(vertexRemap, result.vertexRemap))) {
            blended->Release();
            // A table made above is released too, so a failure returns no outputs.
            if (result.combinationTable) (*result.combinationTable)->Release(), *result.combinationTable = nullptr;
            return hr;
        }
        // The caller's array must hold one DWORD per face of the source mesh.
        if (result.faceRemap) std::copy(faceRemap.begin(), faceRemap.end(), result.faceRemap);
        if (result.adjacencyOut) blended->GenerateAdjacency(0.0f, result.adjacencyOut);
        if (result.maxInfluences) *result.maxInfluences = indexed ? mostVertex : matrices;
        if (result.numCombinations) *result.numCombinations = static_cast<DWORD>(combinations.size());
        *result.mesh = blended;
        return D3D_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

}  // namespace d3dx_skin
