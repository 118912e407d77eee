// Meshes a program builds and tidies: adjacency and point representatives,
// normals across split vertices, OptimizeInplace, the bounding box.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <vector>

#include <d3dx9.h>

#include "d3dx_device.h"

namespace {

// Matches kFvf: a position then a normal, 24 bytes, so the helpers copy mesh buffers into and out
// of it with memcpy.
struct Vertex {
    D3DXVECTOR3 position, normal;
};
constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_NORMAL;
// The value an adjacency entry holds for an edge with no neighbouring face.
constexpr DWORD kNone = 0xFFFFFFFF;

class MeshTidyTest : public D3DXDeviceTest {
protected:
    // A managed mesh of the given vertices, faces and attributes.
    ID3DXMesh* Make(const std::vector<Vertex>& vertices, const std::vector<DWORD>& indices,
                    const std::vector<DWORD>& attributes) {
        // The face count comes from attributes.size(), so indices must hold exactly three per
        // attribute. D3DXMESH_32BIT makes each index a DWORD, so the vector is copied as it is,
        // without narrowing.
        ID3DXMesh* mesh = nullptr;
        EXPECT_EQ(D3D_OK, D3DXCreateMeshFVF(static_cast<DWORD>(attributes.size()), static_cast<DWORD>(vertices.size()),
                                            D3DXMESH_MANAGED | D3DXMESH_32BIT, kFvf, m_Device, &mesh));
        void* data = nullptr;
        mesh->LockVertexBuffer(0, &data);
        std::memcpy(data, vertices.data(), vertices.size() * sizeof(Vertex));
        mesh->UnlockVertexBuffer();
        mesh->LockIndexBuffer(0, &data);
        std::memcpy(data, indices.data(), indices.size() * sizeof(DWORD));
        mesh->UnlockIndexBuffer();
        DWORD* attr = nullptr;
        mesh->LockAttributeBuffer(0, &attr);
        // One attribute id per face, in face order.
        std::copy(attributes.begin(), attributes.end(), attr);
        mesh->UnlockAttributeBuffer();
        return mesh;
    }
    // Reads the buffer back as Vertex, which only fits meshes whose vertices are a position plus a
    // normal.
    static std::vector<Vertex> Vertices(ID3DXMesh* mesh) {
        std::vector<Vertex> v(mesh->GetNumVertices());
        void* data = nullptr;
        mesh->LockVertexBuffer(D3DLOCK_READONLY, &data);
        std::memcpy(v.data(), data, v.size() * sizeof(Vertex));
        mesh->UnlockVertexBuffer();
        return v;
    }
    static std::vector<DWORD> Indices(ID3DXMesh* mesh) {
        std::vector<DWORD> out(mesh->GetNumFaces() * 3);
        void* data = nullptr;
        mesh->LockIndexBuffer(D3DLOCK_READONLY, &data);
        // Meshes from the D3DXCreate* calls are read too, so the index width comes from the
        // options rather than being assumed. 16-bit indices are widened to DWORD.
        bool wide = (mesh->GetOptions() & D3DXMESH_32BIT) != 0;
        for (size_t i = 0; i < out.size(); ++i) out[i] = wide ? static_cast<DWORD*>(data)[i] : static_cast<WORD*>(data)[i];
        mesh->UnlockIndexBuffer();
        return out;
    }
    static std::vector<DWORD> Attributes(ID3DXMesh* mesh) {
        DWORD* data = nullptr;
        mesh->LockAttributeBuffer(D3DLOCK_READONLY, &data);
        std::vector<DWORD> out(data, data + mesh->GetNumFaces());
        mesh->UnlockAttributeBuffer();
        return out;
    }
    // Each face as its three corner positions, rotated to start at the smallest
    // (the winding kept), so that two meshes of the same triangles compare equal.
    static std::multiset<std::array<float, 9>> Triangles(ID3DXMesh* mesh) {
        std::vector<Vertex> v = Vertices(mesh);
        std::vector<DWORD> idx = Indices(mesh);
        // A multiset, so a triangle that appears twice is counted twice.
        std::multiset<std::array<float, 9>> out;
        for (size_t f = 0; f < idx.size() / 3; ++f) {
            std::array<std::array<float, 3>, 3> c;
            for (int k = 0; k < 3; ++k) c[k] = {v[idx[f * 3 + k]].position.x, v[idx[f * 3 + k]].position.y, v[idx[f * 3 + k]].position.z};
            // std::array compares lexicographically, so the corner with the smallest x (then y,
            // then z) comes first. Rotating rather than sorting keeps the winding, so a reversed
            // face still compares unequal. For example, (1,0,0),(0,0,0),(0,1,0) becomes
            // (0,0,0),(0,1,0),(1,0,0).
            std::rotate(c.begin(), std::min_element(c.begin(), c.end()), c.end());
            out.insert({c[0][0], c[0][1], c[0][2], c[1][0], c[1][1], c[1][2], c[2][0], c[2][1], c[2][2]});
        }
        return out;
    }
};

// Misses of a 16-entry FIFO cache per face.
float Acmr(const std::vector<DWORD>& indices) {
    // Only misses enter the FIFO, and a hit does not move an entry. So once 16 further misses have
    // come in, an entry drops out however often it was hit.
    std::vector<DWORD> fifo;
    int misses = 0;
    for (DWORD i : indices) {
        if (std::find(fifo.begin(), fifo.end(), i) != fifo.end()) continue;
        ++misses;
        fifo.push_back(i);
        if (fifo.size() > 16) fifo.erase(fifo.begin());
    }
    // Average misses per face. A lone triangle scores 3. The list 0,1,2, 2,1,3 misses only on 0,
    // 1, 2 and 3, giving 4 / 2 faces = 2.0.
    return static_cast<float>(misses) / static_cast<float>(indices.size() / 3);
}

TEST_F(MeshTidyTest, AdjacencyJoinsSplitCornersOnlyThroughPositions) {
    ID3DXMesh* box = nullptr;
    ASSERT_EQ(D3D_OK, D3DXCreateBox(m_Device, 2, 2, 2, &box, nullptr));
    std::vector<DWORD> byPosition(36), byIndex(36), reps(24);
    // Epsilon 0 joins faces whose shared edge ends have equal positions, so every edge of the
    // closed box finds a neighbour.
    ASSERT_EQ(D3D_OK, box->GenerateAdjacency(0.0f, byPosition.data()));
    EXPECT_EQ(0, std::count(byPosition.begin(), byPosition.end(), kNone));
    // By index alone each side's two triangles only meet each other.
    ASSERT_EQ(D3D_OK, box->ConvertPointRepsToAdjacency(nullptr, byIndex.data()));
    // There are 12 faces × 3 edges = 36 entries. Each side's shared diagonal fills 2 of its 6
    // entries, leaving 4 open per side, 4 × 6 sides = 24.
    EXPECT_EQ(24, std::count(byIndex.begin(), byIndex.end(), kNone));
    for (DWORD f = 0; f < 12; ++f)
        for (int k = 0; k < 3; ++k)
            if (byIndex[f * 3 + k] != kNone) {
                // The test relies on a side's two faces being numbered 2s and 2s+1, so XOR with 1
                // names the partner: face 4 pairs with 5, and 5 with 4.
                EXPECT_EQ(f ^ 1u, byIndex[f * 3 + k]);
            }

    // Through the adjacency the 24 vertices come down to the cube's 8 corners.
    ASSERT_EQ(D3D_OK, box->ConvertAdjacencyToPointReps(byPosition.data(), reps.data()));
    std::vector<Vertex> v = Vertices(box);
    // Eight distinct representatives, one per corner.
    EXPECT_EQ(8u, std::set<DWORD>(reps.begin(), reps.end()).size());
    for (DWORD i = 0; i < 24; ++i) {
        // A representative never has a higher index than its vertex and shares its position. The
        // inner loop also checks that it is the lowest index with that position.
        EXPECT_LE(reps[i], i);
        EXPECT_EQ(v[i].position, v[reps[i]].position);
        for (DWORD j = 0; j < reps[i]; ++j) EXPECT_NE(v[i].position, v[j].position);  // the lowest such vertex
    }
    // And the point representatives give the same adjacency back.
    std::vector<DWORD> again(36);
    ASSERT_EQ(D3D_OK, box->ConvertPointRepsToAdjacency(reps.data(), again.data()));
    EXPECT_EQ(byPosition, again);
    // A negative epsilon is refused.
    EXPECT_EQ(D3DERR_INVALIDCALL, box->GenerateAdjacency(-1.0f, again.data()));
    box->Release();
}

TEST_F(MeshTidyTest, NormalsAreSmoothAcrossTheCornersTheAdjacencyJoins) {
    ID3DXMesh* box = nullptr;
    ID3DXBuffer* adjacency = nullptr;
    ASSERT_EQ(D3D_OK, D3DXCreateBox(m_Device, 2, 2, 2, &box, &adjacency));
    // Without adjacency, normals are averaged only over faces that share vertex indices. No box
    // vertex is shared between sides, so each normal is a unit axis vector and |x|+|y|+|z| is
    // exactly 1.
    ASSERT_EQ(D3D_OK, D3DXComputeNormals(box, nullptr));
    for (const Vertex& v : Vertices(box))  // flat: each side keeps its own normal
        EXPECT_NEAR(1.0f, std::fabs(v.normal.x) + std::fabs(v.normal.y) + std::fabs(v.normal.z), 1e-5f);
    // The adjacency from D3DXCreateBox links faces across sides, so the copies at a corner are
    // averaged together.
    ASSERT_EQ(D3D_OK, D3DXComputeNormals(box, static_cast<DWORD*>(adjacency->GetBufferPointer())));
    // Smooth: the copies of a corner share one normal, leaning out of all three sides at once.
    std::vector<Vertex> smooth = Vertices(box);
    for (const Vertex& v : smooth) {
        // Corners sit at ±1, so a positive product means the normal's component has the corner's
        // sign. A normal of (±1,±1,±1)/√3 gives about 0.577 per product, well above 0.1.
        EXPECT_GT(v.normal.x * v.position.x, 0.1f);
        EXPECT_GT(v.normal.y * v.position.y, 0.1f);
        EXPECT_GT(v.normal.z * v.position.z, 0.1f);
        EXPECT_NEAR(1.0f, D3DXVec3Length(&v.normal), 1e-5f);
        for (const Vertex& w : smooth)
            if (w.position == v.position) {
                // Exact equality: the copies of a corner must get bit-identical normals, not
                // merely close ones.
                EXPECT_EQ(v.normal, w.normal);
            }
    }
    adjacency->Release();
    box->Release();
}

TEST_F(MeshTidyTest, AttributeSortOrdersFacesAndBuildsTheTable) {
    std::vector<Vertex> v(6);
    // Positions (i, i % 2, 0) zigzag, so each index triple below is a non-degenerate triangle,
    // such as (0,0),(1,1),(2,0).
    for (int i = 0; i < 6; ++i) v[i].position = D3DXVECTOR3(static_cast<float>(i), static_cast<float>(i % 2), 0);
    // The four faces get attributes 2, 0, 2, 1.
    ID3DXMesh* mesh = Make(v, {0, 1, 2, 3, 4, 5, 1, 2, 3, 2, 3, 4}, {2, 0, 2, 1});
    DWORD faceRemap[4] = {};
    // Faces of equal attribute keep their old order: face 1 (attribute 0), face 3 (attribute 1),
    // then faces 0 and 2 (attribute 2). faceRemap[i] is the old face now at position i.
    ASSERT_EQ(D3D_OK, mesh->OptimizeInplace(D3DXMESHOPT_ATTRSORT, nullptr, nullptr, faceRemap, nullptr));
    EXPECT_EQ((std::vector<DWORD>{0, 1, 2, 2}), Attributes(mesh));
    EXPECT_EQ((std::vector<DWORD>{1, 3, 0, 2}), std::vector<DWORD>(faceRemap, faceRemap + 4));
    // Each face carries its indices along, so old face 1's 3,4,5 come first and old face 2's 1,2,3
    // come last.
    EXPECT_EQ((std::vector<DWORD>{3, 4, 5, 2, 3, 4, 0, 1, 2, 1, 2, 3}), Indices(mesh));
    EXPECT_EQ(6u, mesh->GetNumVertices());  // the vertices stay
    D3DXATTRIBUTERANGE table[3];
    DWORD size = 0;
    // A null table asks only for the number of ranges, one per attribute id present.
    ASSERT_EQ(D3D_OK, mesh->GetAttributeTable(nullptr, &size));
    ASSERT_EQ(3u, size);
    mesh->GetAttributeTable(table, &size);
    // Each vertex range spans the lowest to the highest index its subset uses. Attribute 2's faces
    // use 0..3, giving start 0 and count 4. Attribute 0 uses 3..5, giving start 3 and count 3.
    const D3DXATTRIBUTERANGE expected[3] = {{0, 0, 1, 3, 3}, {1, 1, 1, 2, 3}, {2, 2, 2, 0, 4}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(expected[i].AttribId, table[i].AttribId);
        EXPECT_EQ(expected[i].FaceStart, table[i].FaceStart);
        EXPECT_EQ(expected[i].FaceCount, table[i].FaceCount);
        EXPECT_EQ(expected[i].VertexStart, table[i].VertexStart);
        EXPECT_EQ(expected[i].VertexCount, table[i].VertexCount);
    }
    mesh->Release();
}

TEST_F(MeshTidyTest, CompactDropsUnusedVerticesAndTellsWhereEachCameFrom) {
    std::vector<Vertex> v(6);
    // Positions (i, 0, i²) are all distinct, so each compacted vertex can be traced to its source
    // by position.
    for (int i = 0; i < 6; ++i) v[i].position = D3DXVECTOR3(static_cast<float>(i), 0, static_cast<float>(i * i));
    // Vertices 0 and 2 are never used.
    ID3DXMesh* mesh = Make(v, {5, 1, 3, 3, 1, 4}, {0, 0});
    ID3DXBuffer* remap = nullptr;
    ASSERT_EQ(D3D_OK, mesh->OptimizeInplace(D3DXMESHOPT_COMPACT, nullptr, nullptr, nullptr, &remap));
    ASSERT_NE(nullptr, remap);
    // Four vertices survive, with one DWORD each in the remap.
    ASSERT_EQ(4u * sizeof(DWORD), remap->GetBufferSize());
    const DWORD* from = static_cast<const DWORD*>(remap->GetBufferPointer());
    // New vertices are numbered in order of first use, and remap[new] holds the old index: old 5
    // becomes 0, 1 becomes 1, 3 becomes 2, and 4 becomes 3.
    EXPECT_EQ((std::vector<DWORD>{5, 1, 3, 4}), std::vector<DWORD>(from, from + 4));
    EXPECT_EQ(4u, mesh->GetNumVertices());
    // This is the old {5,1,3,3,1,4} renamed through that map.
    EXPECT_EQ((std::vector<DWORD>{0, 1, 2, 2, 1, 3}), Indices(mesh));
    std::vector<Vertex> after = Vertices(mesh);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(v[from[i]].position, after[i].position);
    remap->Release();
    mesh->Release();
}

TEST_F(MeshTidyTest, VertexCacheOrderLowersCacheMissesAndKeepsTheTriangles) {
    ID3DXMesh* sphere = nullptr;
    ASSERT_EQ(D3D_OK, D3DXCreateSphere(m_Device, 1, 24, 12, &sphere, nullptr));
    // The same sphere with its faces and vertices shuffled.
    std::vector<Vertex> v = Vertices(sphere);
    std::vector<DWORD> idx = Indices(sphere);
    // The fixed seed gives the same shuffle, and so the same measured miss rates, on every run.
    std::mt19937 random(7);
    std::vector<DWORD> faceOrder(idx.size() / 3), vertexOrder(v.size());
    std::iota(faceOrder.begin(), faceOrder.end(), 0u);
    std::iota(vertexOrder.begin(), vertexOrder.end(), 0u);
    std::shuffle(faceOrder.begin(), faceOrder.end(), random);
    std::shuffle(vertexOrder.begin(), vertexOrder.end(), random);
    std::vector<Vertex> shuffledVertices(v.size());
    // Vertex i moves to slot vertexOrder[i]. The indices below are renamed through the same map,
    // so the triangles themselves are unchanged.
    for (size_t i = 0; i < v.size(); ++i) shuffledVertices[vertexOrder[i]] = v[i];
    std::vector<DWORD> shuffledIndices;
    for (DWORD f : faceOrder)
        for (int k = 0; k < 3; ++k) shuffledIndices.push_back(vertexOrder[idx[f * 3 + k]]);
    // Every face gets attribute 0, so only the vertex-cache ordering changes the face order.
    ID3DXMesh* mesh = Make(shuffledVertices, shuffledIndices, std::vector<DWORD>(faceOrder.size(), 0));
    // Measured on the shuffled order, against which the optimised order is judged.
    const float before = Acmr(shuffledIndices);
    auto triangles = Triangles(mesh);

    std::vector<DWORD> adjacencyOut(idx.size());
    ASSERT_EQ(D3D_OK, mesh->OptimizeInplace(D3DXMESHOPT_VERTEXCACHE, nullptr, adjacencyOut.data(), nullptr, nullptr));
    std::vector<DWORD> after = Indices(mesh);
    // The result must meet both an absolute bound, under 0.8 misses per face, and at least halve
    // the shuffled rate.
    EXPECT_LT(Acmr(after), 0.8f);
    EXPECT_LT(Acmr(after), before / 2);
    // The triangle multiset must be the same, winding included.
    EXPECT_EQ(triangles, Triangles(mesh));
    // Vertices come in order of first use.
    DWORD next = 0;
    // next is the lowest index not yet seen, so any index above it would be a vertex used before a
    // lower-numbered one. For example, 0,1,2,1,3 passes, while 0,2 fails at the 2.
    for (DWORD i : after) {
        EXPECT_LE(i, next);
        if (i == next) ++next;
    }
    // The adjacency handed out is the new mesh's own.
    std::vector<DWORD> fresh(idx.size());
    mesh->GenerateAdjacency(0.0f, fresh.data());
    // The adjacency handed out must match one rebuilt from the reordered faces.
    EXPECT_EQ(fresh, adjacencyOut);
    mesh->Release();
    sphere->Release();
}

TEST_F(MeshTidyTest, WeldJoinsCopiesThatAgreeWithinTheEpsilons) {
    // The box's 24 vertices weld to its 8 corners only when normals are ignored or may differ by
    // 1. Sides meeting at a corner have normals like (1,0,0) and (0,1,0), whose components differ
    // by at most 1, so a difference equal to the epsilon must count as a match.
    // DONOTREMOVEVERTICES leaves the count at 24.
    struct {
        const char* name;
        DWORD flags;
        float normalEpsilon;
        DWORD vertices;
    } cases[] = {
        {"exact: the sides' normals differ", 0, 0.0f, 24},
        {"normals within 1", 0, 1.0f, 8},
        {"by position alone", D3DXWELDEPSILONS_WELDALL, 0.0f, 8},
        {"kept vertices", D3DXWELDEPSILONS_WELDALL | D3DXWELDEPSILONS_DONOTREMOVEVERTICES, 0.0f, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ID3DXMesh* box = nullptr;
        ASSERT_EQ(D3D_OK, D3DXCreateBox(m_Device, 2, 2, 2, &box, nullptr));
        auto triangles = Triangles(box);
        // Value-initialised, so every epsilon not set below is 0 and those components must match
        // exactly.
        D3DXWELDEPSILONS epsilons{};
        epsilons.Normal = c.normalEpsilon;
        ID3DXBuffer* remap = nullptr;
        std::vector<DWORD> adjacency(36);
        ASSERT_EQ(D3D_OK, D3DXWeldVertices(box, c.flags, &epsilons, nullptr, adjacency.data(), nullptr, &remap));
        EXPECT_EQ(c.vertices, box->GetNumVertices());
        EXPECT_EQ(12u, box->GetNumFaces());
        // Welding only renames vertices: the faces keep the same corner positions and winding.
        EXPECT_EQ(triangles, Triangles(box));
        ASSERT_NE(nullptr, remap);
        // The remap has one entry per remaining vertex.
        EXPECT_EQ(c.vertices * sizeof(DWORD), remap->GetBufferSize());
        // In all four cases, every edge of the closed box has a neighbour in the adjacency the
        // weld writes out.
        EXPECT_EQ(0, std::count(adjacency.begin(), adjacency.end(), kNone));
        // Welded by position, the faces now share their corners' indices.
        if (c.vertices == 8) {
            std::vector<DWORD> byIndex(36);
            box->ConvertPointRepsToAdjacency(nullptr, byIndex.data());
            // With the copies merged, index-only adjacency equals the positional adjacency the
            // weld wrote out.
            EXPECT_EQ(adjacency, byIndex);
        }
        remap->Release();
        box->Release();
    }
}

TEST_F(MeshTidyTest, WeldLooksAtTextureCoordinates) {
    struct TexVertex {
        D3DXVECTOR3 position;
        float u, v;
    };
    // Two triangles sharing an edge, the edge's vertices given twice; the copies' u differs by 0.25.
    const TexVertex vertices[6] = {{{0, 0, 0}, 0, 0}, {{0, 1, 0}, 0, 1},      {{1, 0, 0}, 1, 0},
                                   {{0, 1, 0}, 0.25f, 1}, {{1, 1, 0}, 1, 1}, {{1, 0, 0}, 1.25f, 0}};
    const WORD indices[6] = {0, 1, 2, 3, 4, 5};
    for (float epsilon : {0.0f, 0.3f}) {
        ID3DXMesh* mesh = nullptr;
        // There is no D3DXMESH_32BIT flag here, so the index buffer holds WORDs, matching indices.
        ASSERT_EQ(D3D_OK, D3DXCreateMeshFVF(2, 6, D3DXMESH_MANAGED, D3DFVF_XYZ | D3DFVF_TEX1, m_Device, &mesh));
        void* data = nullptr;
        mesh->LockVertexBuffer(0, &data);
        std::memcpy(data, vertices, sizeof(vertices));
        mesh->UnlockVertexBuffer();
        mesh->LockIndexBuffer(0, &data);
        std::memcpy(data, indices, sizeof(indices));
        mesh->UnlockIndexBuffer();
        D3DXWELDEPSILONS epsilons{};
        // Only the first texture coordinate's epsilon varies, because the copies' positions
        // already agree exactly.
        epsilons.Texcoord[0] = epsilon;
        ASSERT_EQ(D3D_OK, D3DXWeldVertices(mesh, 0, &epsilons, nullptr, nullptr, nullptr, nullptr));
        // An epsilon of 0.3 covers the copies' 0.25 difference in u and merges the two pairs,
        // leaving 6 − 2 = 4. At 0 they differ, so all 6 stay.
        EXPECT_EQ(epsilon > 0 ? 4u : 6u, mesh->GetNumVertices());
        mesh->Release();
    }
    // This flag must be refused with E_NOTIMPL before the mesh argument is used, since the pointer
    // passed is not a real mesh.
    EXPECT_EQ(E_NOTIMPL, D3DXWeldVertices(reinterpret_cast<ID3DXMesh*>(uintptr_t{1}),
                                          D3DXWELDEPSILONS_WELDPARTIALMATCHES, nullptr, nullptr, nullptr, nullptr,
                                          nullptr));
}

TEST_F(MeshTidyTest, BoundingBoxHoldsEveryPosition) {
    ID3DXMesh* cylinder = nullptr;
    // Radii 1 and 2, length 3, 4 slices, 1 stack.
    ASSERT_EQ(D3D_OK, D3DXCreateCylinder(m_Device, 1, 2, 3, 4, 1, &cylinder, nullptr));
    void* data = nullptr;
    cylinder->LockVertexBuffer(D3DLOCK_READONLY, &data);
    D3DXVECTOR3 lo, hi;
    // The stride skips whatever follows each position, since the position comes first in every
    // vertex.
    ASSERT_EQ(D3D_OK, D3DXComputeBoundingBox(static_cast<D3DXVECTOR3*>(data), cylinder->GetNumVertices(),
                                             cylinder->GetNumBytesPerVertex(), &lo, &hi));
    cylinder->UnlockVertexBuffer();
    // Four slices put the wider end's corners on the axes at ±2.
    EXPECT_NEAR(-2, lo.x, 1e-5f);
    EXPECT_NEAR(2, hi.x, 1e-5f);
    EXPECT_NEAR(-2, lo.y, 1e-5f);
    // The cylinder lies along z, centred at the origin, so its length of 3 gives ±1.5.
    EXPECT_NEAR(-1.5f, lo.z, 1e-6f);
    EXPECT_NEAR(1.5f, hi.z, 1e-6f);
    // A null position array is refused.
    EXPECT_EQ(D3DERR_INVALIDCALL, D3DXComputeBoundingBox(nullptr, 1, 12, &lo, &hi));
    cylinder->Release();
}

}  // namespace
