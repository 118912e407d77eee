// Tidying a mesh: adjacency from positions, point representatives and back,
// and OptimizeInplace (attribute sort, compaction, vertex-cache order).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

#include "mesh_build.h"
#include "mesh_object.h"

namespace d3dx_mesh {

namespace {

// Marks a border edge or unknown neighbour in adjacency, a vertex not yet renumbered, and "no face
// chosen yet" in CacheOrder.
constexpr DWORD kNone = 0xFFFFFFFF;

// The mesh's indices widened to DWORDs; false when the buffer cannot be locked.
bool ReadIndices(ID3DXBaseMesh* mesh, std::vector<DWORD>* indices) {
    void* data = nullptr;
    if (FAILED(mesh->LockIndexBuffer(D3DLOCK_READONLY, &data))) return false;
    // Three indices per face; with 16-bit indices each WORD is zero-extended into the DWORD array.
    indices->resize(static_cast<size_t>(mesh->GetNumFaces()) * 3);
    bool wide = (mesh->GetOptions() & D3DXMESH_32BIT) != 0;
    for (size_t i = 0; i < indices->size(); ++i)
        (*indices)[i] = wide ? static_cast<DWORD*>(data)[i] : static_cast<WORD*>(data)[i];
    mesh->UnlockIndexBuffer();
    return true;
}

// The whole vertex buffer, and the positions (the first 12 bytes of each vertex).
bool ReadVertices(ID3DXBaseMesh* mesh, std::vector<BYTE>* bytes, std::vector<D3DXVECTOR3>* positions) {
    void* data = nullptr;
    if (FAILED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data))) return false;
    const DWORD stride = mesh->GetNumBytesPerVertex(), count = mesh->GetNumVertices();
    const BYTE* base = static_cast<const BYTE*>(data);
    if (bytes) bytes->assign(base, base + static_cast<size_t>(stride) * count);
    if (positions) {
        positions->resize(count);
        // Only the position is copied, so the vertex format must begin with three floats for the
        // positions to be meaningful.
        for (DWORD v = 0; v < count; ++v) std::memcpy(&(*positions)[v], base + static_cast<size_t>(v) * stride, 12);
    }
    mesh->UnlockVertexBuffer();
    return true;
}

// Smallest member of each set, with path halving.
struct Sets {
    std::vector<DWORD> parent;
    // Each vertex starts as its own set, so an unjoined vertex is its own representative.
    explicit Sets(DWORD n) : parent(n) { std::iota(parent.begin(), parent.end(), 0u); }
    // Path halving: each step re-points v at its grandparent before moving there, which shortens
    // later searches.
    DWORD Find(DWORD v) {
        while (parent[v] != v) v = parent[v] = parent[parent[v]];
        return v;
    }
    void Join(DWORD a, DWORD b) {
        a = Find(a);
        b = Find(b);
        // The larger root always hangs under the smaller, so every root is the smallest member of
        // its set; e.g. Join(5,2) then Join(7,5) sets parent[5]=2 and parent[7]=2, and Find(7)
        // gives 2.
        if (a != b) parent[std::max(a, b)] = std::min(a, b);
    }
};

}  // namespace

HRESULT GenerateAdjacency(ID3DXBaseMesh* mesh, float epsilon, DWORD* adjacency) {
    // Written as !(epsilon >= 0) so a NaN epsilon is rejected as well as a negative one.
    if (!adjacency || !(epsilon >= 0)) return D3DERR_INVALIDCALL;
    std::vector<DWORD> indices;
    std::vector<D3DXVECTOR3> positions;
    if (!ReadIndices(mesh, &indices) || !ReadVertices(mesh, nullptr, &positions)) return D3DERR_INVALIDCALL;
    // Adjacency is derived from point representatives computed from the positions and epsilon, not
    // from the raw indices.
    std::vector<DWORD> result = AdjacencyFromPointReps(PointReps(positions, epsilon), indices);
    std::copy(result.begin(), result.end(), adjacency);
    return D3D_OK;
}

HRESULT ConvertAdjacencyToPointReps(ID3DXBaseMesh* mesh, const DWORD* adjacency, DWORD* pointReps) {
    if (!adjacency || !pointReps) return D3DERR_INVALIDCALL;
    std::vector<DWORD> indices;
    if (!ReadIndices(mesh, &indices)) return D3DERR_INVALIDCALL;
    const DWORD faces = mesh->GetNumFaces(), vertices = mesh->GetNumVertices();
    Sets sets(vertices);
    // Across each shared edge the neighbour runs the other way: its corners
    // m and m + 1 are this face's corners k + 1 and k.
    for (DWORD f = 0; f < faces; ++f) {
        for (int k = 0; k < 3; ++k) {
            DWORD g = adjacency[f * 3 + k];
            // Border edges and neighbour numbers past the face count add no joins.
            if (g == kNone || g >= faces) continue;
            for (int m = 0; m < 3; ++m) {
                // Only a neighbour edge that points back at f is paired; if g never names f, this
                // edge joins nothing.
                if (adjacency[g * 3 + m] != f) continue;
                DWORD a = indices[f * 3 + k], b = indices[f * 3 + (k + 1) % 3];
                DWORD c = indices[g * 3 + m], d = indices[g * 3 + (m + 1) % 3];
                // Out-of-range indices skip the joins but still end the search for this edge.
                if (a < vertices && b < vertices && c < vertices && d < vertices) {
                    // e.g. this edge (a,b) = (4,5) against the neighbour's (c,d) = (9,8) joins 4
                    // with 8 and 5 with 9.
                    sets.Join(a, d);
                    sets.Join(b, c);
                }
                break;
            }
        }
    }
    // Each representative is the smallest vertex index in its joined group.
    for (DWORD v = 0; v < vertices; ++v) pointReps[v] = sets.Find(v);
    return D3D_OK;
}

HRESULT ConvertPointRepsToAdjacency(ID3DXBaseMesh* mesh, const DWORD* pointReps, DWORD* adjacency) {
    if (!adjacency) return D3DERR_INVALIDCALL;
    std::vector<DWORD> indices;
    if (!ReadIndices(mesh, &indices)) return D3DERR_INVALIDCALL;
    std::vector<DWORD> reps(mesh->GetNumVertices());
    // Without pointReps every vertex represents itself.
    if (pointReps)
        reps.assign(pointReps, pointReps + reps.size());
    else
        std::iota(reps.begin(), reps.end(), 0u);
    std::vector<DWORD> result = AdjacencyFromPointReps(reps, indices);
    std::copy(result.begin(), result.end(), adjacency);
    return D3D_OK;
}

namespace {

// Vertex-cache order of some faces (after T. Forsyth's linear-speed
// optimisation): vertices score by their place in a simulated 32-entry LRU
// cache and by how few faces still need them; each step emits the best face of
// the vertices in the cache, or the best remaining face when none is left there.
class CacheOrder {
public:
    // Only a reference to the index list is kept, so the list must outlive the object; every index
    // must be below vertexCount.
    CacheOrder(const std::vector<DWORD>& indices, DWORD vertexCount) : m_Indices(indices) {
        m_Remaining.assign(vertexCount, 0);
        m_Position.assign(vertexCount, -1);
        // m_Remaining counts the faces that still need each vertex; m_Position is -1 while a
        // vertex is outside the cache.
        for (DWORD i : indices) ++m_Remaining[i];
        m_FacesOf.resize(vertexCount);
        for (DWORD f = 0; f < indices.size() / 3; ++f)
            for (int k = 0; k < 3; ++k) m_FacesOf[indices[f * 3 + k]].push_back(f);
    }

    // The faces (indices into the given list) in their new order.
    std::vector<DWORD> Run() {
        const DWORD faces = static_cast<DWORD>(m_Indices.size() / 3);
        std::vector<DWORD> order;
        std::vector<bool> done(faces, false);
        // Emitted faces never become undone, so the fallback cursor only moves forward and the
        // search stays linear overall.
        DWORD scan = 0;
        while (order.size() < faces) {
            DWORD best = kNone;
            float bestScore = -1.0f;
            // Only faces of cached vertices compete; an undone face's vertices all still have
            // remaining uses, so its score is positive and beats the initial -1.
            for (DWORD v : m_Cache)
                for (DWORD f : m_FacesOf[v])
                    if (!done[f] && FaceScore(f) > bestScore) {
                        bestScore = FaceScore(f);
                        best = f;
                    }
            // No candidate on the first step, or once every face around the cached vertices is
            // done: the lowest-numbered undone face is taken.
            if (best == kNone) {
                while (done[scan]) ++scan;
                best = scan;
            }
            done[best] = true;
            order.push_back(best);
            // Emit updates the cache and counts, which changes the scores seen on the next pass.
            Emit(best);
        }
        return order;
    }

private:
    static constexpr size_t kCacheSize = 32;

    float VertexScore(DWORD v) const {
        // A vertex with no faces left scores -1.
        if (m_Remaining[v] == 0) return -1.0f;
        float score = 0.0f;
        int position = m_Position[v];
        if (position >= 0) {
            // The last face's three vertices score alike, so no face is favoured by its order.
            score = position < 3 ? 0.75f
                                 : std::pow(1.0f - static_cast<float>(position - 3) / (kCacheSize - 3), 1.5f);
        }
        // Vertices with few faces left are boosted: 1 remaining adds 2.0, 4 remaining adds 1.0.
        return score + 2.0f / std::sqrt(static_cast<float>(m_Remaining[v]));
    }
    float FaceScore(DWORD f) const {
        return VertexScore(m_Indices[f * 3]) + VertexScore(m_Indices[f * 3 + 1]) + VertexScore(m_Indices[f * 3 + 2]);
    }
    void Emit(DWORD f) {
        // Pushing to the front in reverse leaves the face's first vertex at position 0 and its
        // third at position 2.
        for (int k = 2; k >= 0; --k) {
            DWORD v = m_Indices[f * 3 + k];
            --m_Remaining[v];
            auto at = std::find(m_Cache.begin(), m_Cache.end(), v);
            if (at != m_Cache.end()) m_Cache.erase(at);
            m_Cache.insert(m_Cache.begin(), v);
        }
        // The cache may briefly hold 35 entries; the overflow drops off the back and those
        // vertices leave the cache.
        if (m_Cache.size() > kCacheSize) {
            for (size_t i = kCacheSize; i < m_Cache.size(); ++i) m_Position[m_Cache[i]] = -1;
            m_Cache.resize(kCacheSize);
        }
        // Every surviving entry may have shifted, so all positions are rewritten.
        for (size_t i = 0; i < m_Cache.size(); ++i) m_Position[m_Cache[i]] = static_cast<int>(i);
    }

    const std::vector<DWORD>& m_Indices;
    std::vector<DWORD> m_Remaining;
    std::vector<int> m_Position;
    std::vector<std::vector<DWORD>> m_FacesOf;
    std::vector<DWORD> m_Cache;  // most recent first
};

// The new face order: by attribute (stable), each run reordered for the cache when asked.
std::vector<DWORD> FaceOrder(const std::vector<DWORD>& indices, const std::vector<DWORD>& attributes,
                             DWORD vertexCount, bool sort, bool cache) {
    std::vector<DWORD> order(attributes.size());
    std::iota(order.begin(), order.end(), 0u);
    // Stable, so faces with equal attributes keep their original relative order.
    if (sort)
        std::stable_sort(order.begin(), order.end(), [&](DWORD a, DWORD b) { return attributes[a] < attributes[b]; });
    if (!cache) return order;
    for (size_t start = 0; start < order.size();) {
        size_t end = start;
        while (end < order.size() && attributes[order[end]] == attributes[order[start]]) ++end;
        std::vector<DWORD> runIndices;
        for (size_t i = start; i < end; ++i)
            runIndices.insert(runIndices.end(), {indices[order[i] * 3], indices[order[i] * 3 + 1], indices[order[i] * 3 + 2]});
        // Run indices keep the mesh's vertex numbering, so the whole vertex count sizes the
        // per-vertex arrays.
        std::vector<DWORD> runOrder = CacheOrder(runIndices, vertexCount).Run();
        std::vector<DWORD> reordered(end - start);
        // runOrder holds positions within the run; e.g. run faces {4,9,2} with runOrder {2,0,1}
        // become {2,4,9}.
        for (size_t i = 0; i < runOrder.size(); ++i) reordered[i] = order[start + runOrder[i]];
        std::copy(reordered.begin(), reordered.end(), order.begin() + static_cast<long>(start));
        start = end;
    }
    return order;
}

// One entry per run of equal attributes, with the range of vertices its faces use.
std::vector<D3DXATTRIBUTERANGE> TableOf(const std::vector<DWORD>& indices, const std::vector<DWORD>& attributes) {
    std::vector<D3DXATTRIBUTERANGE> table;
    DWORD end = 0;  // one past the highest vertex of the current run
    for (DWORD f = 0; f < attributes.size(); ++f) {
        DWORD low = std::min({indices[f * 3], indices[f * 3 + 1], indices[f * 3 + 2]});
        DWORD high = std::max({indices[f * 3], indices[f * 3 + 1], indices[f * 3 + 2]});
        if (table.empty() || table.back().AttribId != attributes[f]) {
            // AttribId, FaceStart, FaceCount, VertexStart and VertexCount; the counts grow below.
            table.push_back({attributes[f], f, 0, low, 0});
            end = 0;
        }
        D3DXATTRIBUTERANGE& run = table.back();
        ++run.FaceCount;
        run.VertexStart = std::min(run.VertexStart, low);
        end = std::max(end, high + 1);
        // The range runs from the lowest to the highest index used, gaps included; indices 2..5
        // and 8..9 give VertexStart 2 and VertexCount 8.
        run.VertexCount = end - run.VertexStart;
    }
    return table;
}

}  // namespace

HRESULT OptimizeInplace(ID3DXMesh* mesh, DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut,
                        DWORD* faceRemap, ID3DXBuffer** vertexRemap) {
    if (vertexRemap) *vertexRemap = nullptr;
    // Strip reordering is served by the same cache ordering, and either one implies the attribute
    // sort.
    const bool cache = (flags & (D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_STRIPREORDER)) != 0;
    const bool sort = cache || (flags & D3DXMESHOPT_ATTRSORT);
    const bool keepVertices = (flags & D3DXMESHOPT_IGNOREVERTS) != 0;
    // IGNOREVERTS overrides both the compaction and the cache-driven renumbering.
    const bool renumber = !keepVertices && (cache || (flags & D3DXMESHOPT_COMPACT));
    const DWORD faces = mesh->GetNumFaces(), vertices = mesh->GetNumVertices();

    std::vector<DWORD> indices;
    std::vector<BYTE> bytes;
    if (!ReadIndices(mesh, &indices) || !ReadVertices(mesh, &bytes, nullptr)) return D3DERR_INVALIDCALL;
    // Every index is checked here because later steps use indices directly as array positions.
    for (DWORD i : indices)
        if (i >= vertices) return D3DXERR_INVALIDMESH;
    DWORD* attributeData = nullptr;
    mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attributeData);
    std::vector<DWORD> attributes(attributeData, attributeData + faces);
    mesh->UnlockAttributeBuffer();

    // The adjacency to carry over, before the faces move.
    std::vector<DWORD> adjacency;
    // Captured while the buffers still hold the old faces, since GenerateAdjacency reads the mesh
    // itself.
    if (adjacencyOut) {
        if (adjacencyIn) {
            adjacency.assign(adjacencyIn, adjacencyIn + static_cast<size_t>(faces) * 3);
        } else {
            adjacency.resize(static_cast<size_t>(faces) * 3);
            // Epsilon 0 makes only exactly equal positions count as one point.
            GenerateAdjacency(mesh, 0.0f, adjacency.data());
        }
    }

    std::vector<DWORD> order = FaceOrder(indices, attributes, vertices, sort, cache);
    std::vector<DWORD> newIndices(indices.size()), newAttributes(faces), oldToNewFace(faces);
    for (DWORD f = 0; f < faces; ++f) {
        // oldToNewFace is the inverse of order, used to renumber neighbours at the end.
        oldToNewFace[order[f]] = f;
        newAttributes[f] = attributes[order[f]];
        for (int k = 0; k < 3; ++k) newIndices[f * 3 + k] = indices[order[f] * 3 + k];
    }

    // Vertices in order of first use (unused ones dropped), or kept as they are.
    std::vector<DWORD> newToOld;
    if (renumber) {
        std::vector<DWORD> oldToNew(vertices, kNone);
        for (DWORD& i : newIndices) {
            // First use assigns the next number: new faces (7,3,7),(3,9,…) map 7→0, 3→1, 9→2;
            // vertices no face uses get no number.
            if (oldToNew[i] == kNone) {
                oldToNew[i] = static_cast<DWORD>(newToOld.size());
                newToOld.push_back(i);
            }
            i = oldToNew[i];
        }
    } else {
        newToOld.resize(vertices);
        std::iota(newToOld.begin(), newToOld.end(), 0u);
    }
    const DWORD stride = mesh->GetNumBytesPerVertex();
    std::vector<BYTE> newBytes(static_cast<size_t>(stride) * newToOld.size());
    for (size_t v = 0; v < newToOld.size(); ++v)
        std::memcpy(&newBytes[v * stride], &bytes[static_cast<size_t>(newToOld[v]) * stride], stride);

    // Without the attribute sort the faces keep their order, and the table is left empty.
    std::vector<D3DXATTRIBUTERANGE> table;
    if (sort) table = TableOf(newIndices, newAttributes);
    ID3DXBuffer* remap = nullptr;
    if (vertexRemap) {
        // The remap buffer is made before the mesh is replaced and released if the replacement
        // fails, so the caller receives none.
        if (HRESULT hr = BufferFromDwords(newToOld, &remap); FAILED(hr)) return hr;
    }
    HRESULT hr = ReplaceContents(mesh, newBytes, static_cast<DWORD>(newToOld.size()), newIndices, newAttributes, table);
    if (FAILED(hr)) {
        if (remap) remap->Release();
        return hr;
    }
    if (vertexRemap) *vertexRemap = remap;
    // faceRemap[new face] is the old face number.
    if (faceRemap) std::copy(order.begin(), order.end(), faceRemap);
    if (adjacencyOut) {
        for (DWORD f = 0; f < faces; ++f)
            for (int k = 0; k < 3; ++k) {
                DWORD g = adjacency[order[f] * 3 + k];
                // Neighbours are read at the old face and translated; kNone or any number past the
                // face count stays kNone.
                adjacencyOut[f * 3 + k] = g < faces ? oldToNewFace[g] : kNone;
            }
    }
    return D3D_OK;
}

}  // namespace d3dx_mesh

HRESULT D3DXComputeBoundingBox(const D3DXVECTOR3* firstPosition, DWORD numVertices, DWORD stride, D3DXVECTOR3* min,
                               D3DXVECTOR3* max) {
    // A stride shorter than a vector would overlap positions; zero vertices leave no bounds to
    // report.
    if (!firstPosition || !min || !max || numVertices == 0 || stride < sizeof(D3DXVECTOR3)) return D3DERR_INVALIDCALL;
    const BYTE* base = reinterpret_cast<const BYTE*>(firstPosition);
    D3DXVECTOR3 lo, hi;
    // memcpy reads each position whatever the stride's alignment.
    std::memcpy(&lo, base, sizeof(lo));
    hi = lo;
    for (DWORD i = 1; i < numVertices; ++i) {
        D3DXVECTOR3 p;
        std::memcpy(&p, base + static_cast<size_t>(i) * stride, sizeof(p));
        // Componentwise, so lo and hi may take coordinates from different vertices.
        D3DXVec3Minimize(&lo, &lo, &p);
        D3DXVec3Maximize(&hi, &hi, &p);
    }
    *min = lo;
    *max = hi;
    return D3D_OK;
}
