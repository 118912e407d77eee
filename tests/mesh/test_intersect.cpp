// Ray tests against one triangle and against a mesh, with hits computed by hand.
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <d3dx9.h>

#include "device_fixture.h"

namespace {

struct TriCase {
    const char* what;
    D3DXVECTOR3 pos, dir;
    bool hit;
    float u, v, dist;
};

TEST(IntersectTri, HitsAndMissesAgainstHandComputedValues) {
    // The triangle (0,0,0) (1,0,0) (0,1,0) in the plane z = 0.
    const D3DXVECTOR3 p0(0, 0, 0), p1(1, 0, 0), p2(0, 1, 0);
    const TriCase cases[] = {
        {"straight on", {0.25f, 0.25f, -1}, {0, 0, 1}, true, 0.25f, 0.25f, 1.0f},
        // The distance counts in lengths of the direction given.
        {"long direction", {0.25f, 0.25f, -1}, {0, 0, 2}, true, 0.25f, 0.25f, 0.5f},
        {"from the back side", {0.5f, 0.25f, 3}, {0, 0, -1}, true, 0.5f, 0.25f, 3.0f},
        {"slanted", {0, 0, -2}, {0.1f, 0.3f, 1}, true, 0.2f, 0.6f, 2.0f},
        {"on a corner", {1, 0, -1}, {0, 0, 1}, true, 1.0f, 0.0f, 1.0f},
        {"past the hypotenuse", {0.6f, 0.6f, -1}, {0, 0, 1}, false, 0, 0, 0},
        {"left of the triangle", {-0.1f, 0.5f, -1}, {0, 0, 1}, false, 0, 0, 0},
        {"triangle behind the start", {0.25f, 0.25f, 1}, {0, 0, 1}, false, 0, 0, 0},
        {"parallel to the plane", {0.25f, 0.25f, -1}, {1, 0, 0}, false, 0, 0, 0},
    };
    for (const TriCase& c : cases) {
        SCOPED_TRACE(c.what);
        float u = -1, v = -1, dist = -1;
        BOOL hit = D3DXIntersectTri(&p0, &p1, &p2, &c.pos, &c.dir, &u, &v, &dist);
        EXPECT_EQ(c.hit, hit != FALSE);
        if (!c.hit) continue;
        EXPECT_NEAR(c.u, u, 1e-5f);
        EXPECT_NEAR(c.v, v, 1e-5f);
        EXPECT_NEAR(c.dist, dist, 1e-5f);
    }
}

struct NonFiniteCase {
    const char* what;
    D3DXVECTOR3 p0, p1, p2, pos, dir;
};

TEST(IntersectTri, NonFiniteInputsNeverGiveAHitAtANonFiniteDistance) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const D3DXVECTOR3 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0), start(0.25f, 0.25f, -1), ahead(0, 0, 1);
    const NonFiniteCase cases[] = {
        {"a NaN corner", a, {nan, 0, 0}, c, start, ahead},
        {"every corner NaN", {nan, nan, nan}, {nan, nan, nan}, {nan, nan, nan}, start, ahead},
        {"an infinite corner", a, b, {0, inf, 0}, start, ahead},
        {"a corner at minus infinity", {-inf, 0, 0}, b, c, start, ahead},
        {"a NaN start", a, b, c, {nan, 0.25f, -1}, ahead},
        {"a NaN direction", a, b, c, start, {0, 0, nan}},
        {"an infinite start", a, b, c, {0.25f, 0.25f, -inf}, ahead},
        // Finite everywhere, but the distance in lengths of this direction passes the largest float.
        {"a distance too far for a float", {0, 0, 1e20f}, {1, 0, 1e20f}, {0, 1, 1e20f}, {0.25f, 0.25f, 0},
         {0, 0, 1e-20f}},
    };
    for (const NonFiniteCase& t : cases) {
        SCOPED_TRACE(t.what);
        float u = 0.5f, v = 0.5f, dist = 7;
        BOOL hit = D3DXIntersectTri(&t.p0, &t.p1, &t.p2, &t.pos, &t.dir, &u, &v, &dist);
        EXPECT_FALSE(hit) << "dist " << dist << " u " << u << " v " << v;
        EXPECT_TRUE(std::isfinite(dist));
    }
}

class IntersectMeshTest : public DeviceTest {
protected:
    // Two unit squares facing -z: face 0-1 at z = 3, faces 2-3 at z = 1 (each
    // from (0,0) to (1,1) in x and y), split along the diagonal (0,0)-(1,1).
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_EQ(D3D_OK, D3DXCreateMeshFVF(4, 8, D3DXMESH_MANAGED, D3DFVF_XYZ, Device(), &m_pMesh));
        D3DXVECTOR3* v = nullptr;
        ASSERT_EQ(D3D_OK, m_pMesh->LockVertexBuffer(0, reinterpret_cast<void**>(&v)));
        const float depth[2] = {3, 1};
        for (int q = 0; q < 2; ++q) {
            v[q * 4 + 0] = D3DXVECTOR3(0, 0, depth[q]);
            v[q * 4 + 1] = D3DXVECTOR3(0, 1, depth[q]);
            v[q * 4 + 2] = D3DXVECTOR3(1, 1, depth[q]);
            v[q * 4 + 3] = D3DXVECTOR3(1, 0, depth[q]);
        }
        m_pMesh->UnlockVertexBuffer();
        WORD* i = nullptr;
        ASSERT_EQ(D3D_OK, m_pMesh->LockIndexBuffer(0, reinterpret_cast<void**>(&i)));
        const WORD indices[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
        std::memcpy(i, indices, sizeof(indices));
        m_pMesh->UnlockIndexBuffer();
    }
    void TearDown() override {
        if (m_pMesh) m_pMesh->Release();
    }
    ID3DXMesh* m_pMesh = nullptr;
};

TEST_F(IntersectMeshTest, ClosestHitAndTheListOfAllHits) {
    // Through (0.75, 0.25): below the diagonal, so in the second triangle of each square.
    D3DXVECTOR3 pos(0.75f, 0.25f, -1), dir(0, 0, 1);
    BOOL hit = FALSE;
    DWORD face = 99, count = 0;
    float u = 0, v = 0, dist = 0;
    ID3DXBuffer* all = nullptr;
    ASSERT_EQ(D3D_OK, D3DXIntersect(m_pMesh, &pos, &dir, &hit, &face, &u, &v, &dist, &all, &count));
    EXPECT_TRUE(hit);
    EXPECT_EQ(3u, face);  // the nearer square (z = 1)
    EXPECT_NEAR(2.0f, dist, 1e-5f);
    // Triangle 3 is (0,0) (1,1) (1,0): (0.75, 0.25) = p0 + u (p1 - p0) + v (p2 - p0) with u = 0.25, v = 0.5.
    EXPECT_NEAR(0.25f, u, 1e-5f);
    EXPECT_NEAR(0.5f, v, 1e-5f);
    ASSERT_EQ(2u, count);
    ASSERT_NE(nullptr, all);
    ASSERT_EQ(2 * sizeof(D3DXINTERSECTINFO), all->GetBufferSize());
    const D3DXINTERSECTINFO* hits = static_cast<const D3DXINTERSECTINFO*>(all->GetBufferPointer());
    EXPECT_EQ(1u, hits[0].FaceIndex);
    EXPECT_NEAR(4.0f, hits[0].Dist, 1e-5f);
    EXPECT_EQ(3u, hits[1].FaceIndex);
    all->Release();
}

TEST_F(IntersectMeshTest, MissReportsNoHitAndNoList) {
    D3DXVECTOR3 pos(2, 2, -1), dir(0, 0, 1);
    BOOL hit = TRUE;
    DWORD face = 99, count = 99;
    ID3DXBuffer* all = reinterpret_cast<ID3DXBuffer*>(1);
    ASSERT_EQ(D3D_OK, D3DXIntersect(m_pMesh, &pos, &dir, &hit, &face, nullptr, nullptr, nullptr, &all, &count));
    EXPECT_FALSE(hit);
    EXPECT_EQ(0u, count);
    EXPECT_EQ(nullptr, all);
    EXPECT_EQ(D3DERR_INVALIDCALL, D3DXIntersect(nullptr, &pos, &dir, &hit, &face, nullptr, nullptr, nullptr,
                                                nullptr, nullptr));
}

TEST_F(IntersectMeshTest, NonFiniteFacesAreSkippedAndTheFiniteHitIsReported) {
    // The far square (faces 0 and 1) gets a NaN corner and an infinite one;
    // the ray through both squares finds only the near square's face.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    D3DXVECTOR3* v = nullptr;
    ASSERT_EQ(D3D_OK, m_pMesh->LockVertexBuffer(0, reinterpret_cast<void**>(&v)));
    v[0] = D3DXVECTOR3(nan, 0, 3);
    v[3] = D3DXVECTOR3(1, 0, inf);
    m_pMesh->UnlockVertexBuffer();
    D3DXVECTOR3 pos(0.75f, 0.25f, -1), dir(0, 0, 1);
    BOOL hit = FALSE;
    DWORD face = 99, count = 0;
    float dist = -1;
    ID3DXBuffer* all = nullptr;
    ASSERT_EQ(D3D_OK, D3DXIntersect(m_pMesh, &pos, &dir, &hit, &face, nullptr, nullptr, &dist, &all, &count));
    EXPECT_TRUE(hit);
    EXPECT_EQ(3u, face);
    EXPECT_FLOAT_EQ(2.0f, dist);
    EXPECT_EQ(1u, count);
    if (all) all->Release();

    // With every corner NaN nothing is hit, and the distance given back is a number.
    ASSERT_EQ(D3D_OK, m_pMesh->LockVertexBuffer(0, reinterpret_cast<void**>(&v)));
    for (int i = 0; i < 8; ++i) v[i] = D3DXVECTOR3(nan, nan, nan);
    m_pMesh->UnlockVertexBuffer();
    ASSERT_EQ(D3D_OK, D3DXIntersect(m_pMesh, &pos, &dir, &hit, &face, nullptr, nullptr, &dist, nullptr, nullptr));
    EXPECT_FALSE(hit);
    EXPECT_TRUE(std::isfinite(dist));
}

TEST(BoundingSphere, HoldsEveryPoint) {
    const D3DXVECTOR3 points[3] = {D3DXVECTOR3(-1, 0, 0), D3DXVECTOR3(3, 0, 0), D3DXVECTOR3(1, 1, 0)};
    D3DXVECTOR3 centre;
    float radius = 0;
    ASSERT_EQ(D3D_OK, D3DXComputeBoundingSphere(points, 3, sizeof(D3DXVECTOR3), &centre, &radius));
    EXPECT_NEAR(1.0f, centre.x, 1e-6f);
    EXPECT_NEAR(0.5f, centre.y, 1e-6f);
    EXPECT_NEAR(std::sqrt(4.25f), radius, 1e-5f);
}

}  // namespace

namespace {

TEST_F(IntersectMeshTest, ComputedNormalsAverageTheFacesByArea) {
    // Two triangles meeting at the edge (0,0,0)-(0,1,0): one in the plane z = 0
    // facing -z, one twice as large in the plane x = 0 facing -x.
    struct V {
        D3DXVECTOR3 p, n;
    };
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3D_OK, D3DXCreateMeshFVF(2, 4, D3DXMESH_MANAGED, D3DFVF_XYZ | D3DFVF_NORMAL, Device(), &mesh));
    V* v = nullptr;
    ASSERT_EQ(D3D_OK, mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&v)));
    v[0].p = D3DXVECTOR3(0, 0, 0);
    v[1].p = D3DXVECTOR3(0, 1, 0);
    v[2].p = D3DXVECTOR3(1, 0, 0);
    v[3].p = D3DXVECTOR3(0, 0, 2);
    mesh->UnlockVertexBuffer();
    WORD* i = nullptr;
    ASSERT_EQ(D3D_OK, mesh->LockIndexBuffer(0, reinterpret_cast<void**>(&i)));
    const WORD indices[6] = {0, 1, 2, 0, 3, 1};
    std::memcpy(i, indices, sizeof(indices));
    mesh->UnlockIndexBuffer();

    ASSERT_EQ(D3D_OK, D3DXComputeNormals(mesh, nullptr));
    ASSERT_EQ(D3D_OK, mesh->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&v)));
    const float s = 1.0f / std::sqrt(5.0f);
    EXPECT_NEAR(0, v[2].n.x, 1e-6f);
    EXPECT_NEAR(-1, v[2].n.z, 1e-6f);  // only the first face
    EXPECT_NEAR(-1, v[3].n.x, 1e-6f);  // only the second face
    EXPECT_NEAR(-2 * s, v[0].n.x, 1e-5f);  // the second face weighs twice as much
    EXPECT_NEAR(-s, v[0].n.z, 1e-5f);
    EXPECT_NEAR(0, v[0].n.y, 1e-6f);
    mesh->UnlockVertexBuffer();
    mesh->Release();

    ID3DXMesh* noNormals = nullptr;
    ASSERT_EQ(D3D_OK, D3DXCreateMeshFVF(1, 3, D3DXMESH_MANAGED, D3DFVF_XYZ, Device(), &noNormals));
    EXPECT_EQ(D3DERR_INVALIDCALL, D3DXComputeNormals(noNormals, nullptr));
    noNormals->Release();
}

}  // namespace
