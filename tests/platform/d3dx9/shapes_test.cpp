// D3DX shapes: counts, format, winding, normals, adjacency, and lit pixels.
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <d3dx9.h>

#include "d3dx_device.h"

namespace {

constexpr float kPi = 3.14159265358979f;

struct Vertex {
    D3DXVECTOR3 position, normal;
};

// One D3DX shape: how to make it, the vertex and face counts it must have, and a test that every
// vertex position must pass.
struct ShapeCase {
    const char* name;
    // Forwards the adjacency out-pointer, so the same case can be made with or without adjacency.
    std::function<HRESULT(IDirect3DDevice9*, ID3DXMesh**, ID3DXBuffer**)> create;
    DWORD vertices, faces;
    bool closed;  // every edge has a neighbour
    // Where each vertex must lie.
    std::function<bool(const D3DXVECTOR3&)> onSurface;
};

// Absolute tolerance, not relative, so it means the same for the small and large coordinates used
// here.
bool Near(float a, float b) { return std::fabs(a - b) < 1e-4f; }

// Expected counts: a box of 6 sides × 4 vertices = 24. Sphere 8×4 has 2 poles + 8 slices × 3 rings
// = 26 vertices, with faces 8 + 8 + 8 × 2 × 2 = 48. The cylinder has caps 2 × (1 + 6) plus sides 6
// × 3, totalling 32. The torus has 5 × 7 = 35 vertices and twice as many faces. The hexagon is a
// centre plus 6 corners.
const ShapeCase kShapes[] = {
    {"box 1×2×3", [](IDirect3DDevice9* d, ID3DXMesh** m, ID3DXBuffer** a) { return D3DXCreateBox(d, 1, 2, 3, m, a); },
     24, 12, true,
     [](const D3DXVECTOR3& p) { return Near(std::fabs(p.x), 0.5f) && Near(std::fabs(p.y), 1) && Near(std::fabs(p.z), 1.5f); }},
    {"sphere 8×4", [](IDirect3DDevice9* d, ID3DXMesh** m, ID3DXBuffer** a) { return D3DXCreateSphere(d, 2, 8, 4, m, a); },
     26, 48, true, [](const D3DXVECTOR3& p) { return Near(D3DXVec3Length(&p), 2); }},
    {"sphere 3×2", [](IDirect3DDevice9* d, ID3DXMesh** m, ID3DXBuffer** a) { return D3DXCreateSphere(d, 1, 3, 2, m, a); },
     5, 6, true, [](const D3DXVECTOR3& p) { return Near(D3DXVec3Length(&p), 1); }},
    {"cone-cut cylinder 6×2",
     [](IDirect3DDevice9* d, ID3DXMesh** m, ID3DXBuffer** a) { return D3DXCreateCylinder(d, 1, 0.5f, 2, 6, 2, m, a); },
     32, 36, true,
     [](const D3DXVECTOR3& p) {
         // The distance from the z axis, along which the cylinder lies. For example, the side
         // radius at z = 0 is 1 − 0.25 = 0.75.
         float r = std::hypot(p.x, p.y);
         // On the caps, or on the side whose radius runs from 1 at z = -1 to 0.5 at z = 1.
         return (Near(std::fabs(p.z), 1) && r <= 1.0001f) || Near(r, 1 - 0.25f * (p.z + 1));
     }},
    {"torus 5×7",
     [](IDirect3DDevice9* d, ID3DXMesh** m, ID3DXBuffer** a) { return D3DXCreateTorus(d, 0.25f, 1, 5, 7, m, a); },
     35, 70, true,
     [](const D3DXVECTOR3& p) { return Near(std::hypot(std::hypot(p.x, p.y) - 1, p.z), 0.25f); }},
    {"hexagon", [](IDirect3DDevice9* d, ID3DXMesh** m, ID3DXBuffer** a) { return D3DXCreatePolygon(d, 1, 6, m, a); },
     7, 6, false,
     // A regular hexagon's corners lie as far from the centre as its sides are long.
     [](const D3DXVECTOR3& p) { return p.z == 0 && (D3DXVec3Length(&p) == 0 || Near(D3DXVec3Length(&p), 1)); }},
};

struct MeshData {
    std::vector<Vertex> vertices;
    std::vector<DWORD> indices;
};

// Copies a shape's vertices, assuming the 24-byte position-plus-normal layout the first test
// checks. Its indices are widened to DWORD from whichever width the mesh uses.
MeshData Read(ID3DXMesh* mesh) {
    MeshData data;
    data.vertices.resize(mesh->GetNumVertices());
    data.indices.resize(mesh->GetNumFaces() * 3);
    void* p = nullptr;
    EXPECT_EQ(D3D_OK, mesh->LockVertexBuffer(D3DLOCK_READONLY, &p));
    std::memcpy(data.vertices.data(), p, data.vertices.size() * sizeof(Vertex));
    mesh->UnlockVertexBuffer();
    EXPECT_EQ(D3D_OK, mesh->LockIndexBuffer(D3DLOCK_READONLY, &p));
    bool wide = (mesh->GetOptions() & D3DXMESH_32BIT) != 0;
    for (size_t i = 0; i < data.indices.size(); ++i)
        data.indices[i] = wide ? static_cast<DWORD*>(p)[i] : static_cast<WORD*>(p)[i];
    mesh->UnlockIndexBuffer();
    return data;
}

class ShapeTest : public D3DXDeviceTest {};

TEST_F(ShapeTest, CountsFormatAndSurface) {
    for (const ShapeCase& c : kShapes) {
        SCOPED_TRACE(c.name);
        ID3DXMesh* mesh = nullptr;
        // Made without adjacency.
        ASSERT_EQ(D3D_OK, c.create(m_Device, &mesh, nullptr));
        EXPECT_EQ(c.vertices, mesh->GetNumVertices());
        EXPECT_EQ(c.faces, mesh->GetNumFaces());
        EXPECT_EQ(static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_NORMAL), mesh->GetFVF());
        // 24 bytes is two D3DXVECTOR3s, the size Read assumes.
        EXPECT_EQ(24u, mesh->GetNumBytesPerVertex());
        DWORD subsets = 0;
        EXPECT_EQ(D3D_OK, mesh->GetAttributeTable(nullptr, &subsets));
        // A null table asks only for the count, and every shape must be a single subset.
        EXPECT_EQ(1u, subsets);
        MeshData data = Read(mesh);
        for (const Vertex& v : data.vertices) {
            EXPECT_TRUE(c.onSurface(v.position)) << v.position.x << "," << v.position.y << "," << v.position.z;
            EXPECT_NEAR(1.0f, D3DXVec3Length(&v.normal), 1e-5f);
        }
        // Every index must name an existing vertex.
        for (DWORD i : data.indices) EXPECT_LT(i, c.vertices);
        mesh->Release();
    }
}

// Each face is clockwise seen from where its normals point: the cross product
// of its edges (towards the viewer for clockwise faces) agrees with them.
TEST_F(ShapeTest, FacesAreClockwiseSeenFromOutside) {
    for (const ShapeCase& c : kShapes) {
        SCOPED_TRACE(c.name);
        ID3DXMesh* mesh = nullptr;
        ASSERT_EQ(D3D_OK, c.create(m_Device, &mesh, nullptr));
        MeshData data = Read(mesh);
        for (size_t f = 0; f < data.indices.size() / 3; ++f) {
            const Vertex& a = data.vertices[data.indices[f * 3]];
            const Vertex& b = data.vertices[data.indices[f * 3 + 1]];
            const Vertex& d = data.vertices[data.indices[f * 3 + 2]];
            D3DXVECTOR3 e1 = b.position - a.position, e2 = d.position - a.position, cross;
            D3DXVec3Cross(&cross, &e1, &e2);
            // The three corner normals are summed, and the face is judged against their shared
            // direction. Only the sign of the dot product counts, so the sum is not normalised.
            D3DXVECTOR3 normals = a.normal + b.normal + d.normal;
            EXPECT_GT(D3DXVec3Dot(&cross, &normals), 0.0f) << "face " << f;
        }
        mesh->Release();
    }
}

TEST_F(ShapeTest, AdjacencyIsSymmetricAndClosedShapesHaveNoOpenEdge) {
    for (const ShapeCase& c : kShapes) {
        SCOPED_TRACE(c.name);
        ID3DXMesh* mesh = nullptr;
        ID3DXBuffer* adjacency = nullptr;
        ASSERT_EQ(D3D_OK, c.create(m_Device, &mesh, &adjacency));
        ASSERT_NE(nullptr, adjacency);
        // Three DWORDs per face, one per edge.
        ASSERT_EQ(c.faces * 3 * sizeof(DWORD), adjacency->GetBufferSize());
        const DWORD* adj = static_cast<const DWORD*>(adjacency->GetBufferPointer());
        DWORD open = 0;
        for (DWORD f = 0; f < c.faces; ++f) {
            for (int k = 0; k < 3; ++k) {
                DWORD g = adj[f * 3 + k];
                // 0xFFFFFFFF marks an edge with no neighbouring face.
                if (g == 0xFFFFFFFF) {
                    ++open;
                    continue;
                }
                // ASSERT ends the test here, so an out-of-range entry never indexes past the
                // buffer on the next line.
                ASSERT_LT(g, c.faces);
                // Symmetry: if f lists g across one of its edges, g must list f across one of its
                // own.
                EXPECT_TRUE(adj[g * 3] == f || adj[g * 3 + 1] == f || adj[g * 3 + 2] == f) << f << " and " << g;
            }
        }
        // The hexagon's six outer edges are open.
        EXPECT_EQ(c.closed ? 0u : 6u, open);
        adjacency->Release();
        mesh->Release();
    }
}

TEST_F(ShapeTest, BadArgumentsAreRefused) {
    // A non-null sentinel. Each refused call must reset the out-pointer to null, and the loop
    // restores the sentinel so each case proves this again.
    ID3DXMesh* mesh = reinterpret_cast<ID3DXMesh*>(uintptr_t{1});
    struct {
        const char* name;
        std::function<HRESULT()> call;
        HRESULT expected;
    } cases[] = {
        {"box without device", [&] { return D3DXCreateBox(nullptr, 1, 1, 1, &mesh, nullptr); }, D3DERR_INVALIDCALL},
        {"box negative", [&] { return D3DXCreateBox(m_Device, -1, 1, 1, &mesh, nullptr); }, D3DERR_INVALIDCALL},
        {"box NaN", [&] { return D3DXCreateBox(m_Device, NAN, 1, 1, &mesh, nullptr); }, D3DERR_INVALIDCALL},
        {"sphere one slice", [&] { return D3DXCreateSphere(m_Device, 1, 1, 4, &mesh, nullptr); }, D3DERR_INVALIDCALL},
        {"sphere one stack", [&] { return D3DXCreateSphere(m_Device, 1, 4, 1, &mesh, nullptr); }, D3DERR_INVALIDCALL},
        {"sphere negative", [&] { return D3DXCreateSphere(m_Device, -1, 4, 4, &mesh, nullptr); }, D3DERR_INVALIDCALL},
        {"cylinder no stack", [&] { return D3DXCreateCylinder(m_Device, 1, 1, 1, 4, 0, &mesh, nullptr); },
         D3DERR_INVALIDCALL},
        {"torus two sides", [&] { return D3DXCreateTorus(m_Device, 1, 2, 2, 8, &mesh, nullptr); }, D3DERR_INVALIDCALL},
        {"polygon two sides", [&] { return D3DXCreatePolygon(m_Device, 1, 2, &mesh, nullptr); }, D3DERR_INVALIDCALL},
        {"teapot", [&] { return D3DXCreateTeapot(m_Device, &mesh, nullptr); }, E_NOTIMPL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, c.call());
        EXPECT_EQ(nullptr, mesh);
        mesh = reinterpret_cast<ID3DXMesh*>(uintptr_t{1});
    }
    // A null out-pointer is refused even when the sizes are valid.
    EXPECT_EQ(D3DERR_INVALIDCALL, D3DXCreateBox(m_Device, 1, 1, 1, nullptr, nullptr));
}

// A camera at z = -3 looking at the origin, a white directional light and a red material.
void LightScene(IDirect3DDevice9* device, const D3DXVECTOR3& lightDirection) {
    D3DXMATRIX view, projection, world;
    D3DXVECTOR3 eye(0, 0, -3), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    // A 60° vertical field of view, square aspect, and depth from 0.5 to 10.
    D3DXMatrixPerspectiveFovLH(&projection, kPi / 3, 1.0f, 0.5f, 10.0f);
    D3DXMatrixIdentity(&world);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    device->SetTransform(D3DTS_WORLD, &world);
    // Value-initialised, so the light gives only white diffuse light, with specular and ambient at
    // zero.
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 1};
    light.Direction = lightDirection;
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    // No ambient light, so sides facing away from the light come out black.
    device->SetRenderState(D3DRS_AMBIENT, 0);
    D3DMATERIAL9 material{};
    // The material has only red, so lit pixels carry no green or blue.
    material.Diffuse = {1, 0, 0, 1};
    device->SetMaterial(&material);
}

TEST_F(ShapeTest, LitBoxShowsItsFrontSideShadedByTheLight) {
    // The front side faces -z: N·L = cos of the light's angle to +z.
    struct {
        // The direction the light travels in, normalised before use.
        D3DXVECTOR3 direction;
        int red;
    } cases[] = {
        {{0, 0, 1}, 255},
        {{1, 0, 1}, 180},  // 255 cos 45°
        {{1, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        ID3DXMesh* box = nullptr;
        ASSERT_EQ(D3D_OK, D3DXCreateBox(m_Device, 1, 1, 1, &box, nullptr));
        D3DXVECTOR3 direction;
        // Normalising makes (1,0,1) give cos 45° ≈ 0.707, so red is 255 × 0.707 ≈ 180.
        D3DXVec3Normalize(&direction, &c.direction);
        LightScene(m_Device, direction);
        // Cleared to blue, so the box's pixels, which have no blue, stand apart from the
        // background.
        ASSERT_EQ(D3D_OK, m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0));
        ASSERT_EQ(D3D_OK, m_Device->BeginScene());
        ASSERT_EQ(D3D_OK, box->DrawSubset(0));
        ASSERT_EQ(D3D_OK, m_Device->EndScene());
        std::vector<uint32_t> pixels = Pixels();
        // The front side spans ±0.5 at distance 2.5 in a 60° view: about ±11 pixels about the centre.
        for (int y = 26; y < 38; ++y) {
            for (int x = 26; x < 38; ++x) {
                uint32_t p = pixels[y * kSize + x];
                EXPECT_NEAR(c.red, Red(p), 2) << x << "," << y;
                EXPECT_EQ(0, Green(p));
                EXPECT_EQ(0, Blue(p));
            }
        }
        // Alpha is forced on so that only the colour is compared. These two pixels lie near the
        // top corners, outside the box.
        EXPECT_EQ(0xFF0000FFu, pixels[2 * kSize + 2] | 0xFF000000u);  // the clear colour round it
        EXPECT_EQ(0xFF0000FFu, pixels[2 * kSize + 61] | 0xFF000000u);
        box->Release();
    }
}

TEST_F(ShapeTest, LitSphereIsBrightestWhereItFacesTheLight) {
    ID3DXMesh* sphere = nullptr;
    ASSERT_EQ(D3D_OK, D3DXCreateSphere(m_Device, 1, 32, 16, &sphere, nullptr));
    // The light travels along +z, away from the camera at z = −3, so it lights the half of the
    // sphere that faces the camera.
    LightScene(m_Device, D3DXVECTOR3(0, 0, 1));
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    m_Device->BeginScene();
    ASSERT_EQ(D3D_OK, sphere->DrawSubset(0));
    m_Device->EndScene();
    std::vector<uint32_t> pixels = Pixels();
    auto red = [&](int x, int y) { return Red(pixels[y * kSize + x]); };
    // The sphere's silhouette: radius 1 at distance 3 in a 60° view is about 21 pixels wide each way.
    EXPECT_GE(red(32, 32), 245);
    // Red falls off moving right from the centre as the normal turns away from the light, but
    // stays above zero at x = 50, still on the sphere.
    EXPECT_GT(red(32, 32), red(46, 32));
    EXPECT_GT(red(46, 32), red(50, 32));
    EXPECT_GT(red(50, 32), 0);
    // x = 60 and y = 2 lie outside the silhouette, so they keep the black clear colour.
    EXPECT_EQ(0, red(60, 32));
    EXPECT_EQ(0, red(32, 2));
    sphere->Release();
}

}  // namespace
