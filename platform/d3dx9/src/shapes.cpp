// D3DX shapes: box, sphere, cylinder, torus and polygon as meshes of
// position and normal (D3DFVF_XYZ | D3DFVF_NORMAL), centred on the origin,
// round shapes about the z axis. Every face is clockwise seen from the side its
// normals point to, so the default culling keeps the outside.
#include <cmath>

#include "d3dx9shape.h"
#include "mesh_build.h"

namespace {

using d3dx_mesh::BuiltMesh;

constexpr float kTwoPi = 6.28318530717958647692f;
constexpr float kPi = 3.14159265358979323846f;

bool Finite(float v) { return std::isfinite(v); }

// Sine and cosine of 2π k / n for k < n.
struct Circle {
    std::vector<float> sine, cosine;
    explicit Circle(UINT n) : sine(n), cosine(n) {
        for (UINT k = 0; k < n; ++k) {
            float angle = kTwoPi * static_cast<float>(k) / static_cast<float>(n);
            sine[k] = std::sin(angle);
            cosine[k] = std::cos(angle);
        }
    }
};

// A fan about `centre` over `ring` (count vertices from `first`), faces
// turned towards +z (upward) or -z.
void Fan(BuiltMesh* m, DWORD centre, DWORD first, UINT count, bool upward) {
    for (UINT j = 0; j < count; ++j) {
        DWORD a = first + j, b = first + (j + 1) % count;
        if (upward)
            m->AddFace(centre, a, b);
        else
            m->AddFace(centre, b, a);
    }
}

// The band between two rings of `count` vertices, `upper` at the greater z.
void Band(BuiltMesh* m, DWORD upper, DWORD lower, UINT count) {
    for (UINT j = 0; j < count; ++j) {
        UINT next = (j + 1) % count;
        m->AddFace(upper + j, lower + j, upper + next);
        m->AddFace(upper + next, lower + j, lower + next);
    }
}

HRESULT Finish(IDirect3DDevice9* device, const BuiltMesh& built, ID3DXMesh** mesh, ID3DXBuffer** adjacency) {
    return d3dx_mesh::CreateMeshFromBuilt(device, built, mesh, adjacency);
}

// Clears the outputs and checks what every shape needs.
bool Prepare(IDirect3DDevice9* device, ID3DXMesh** mesh, ID3DXBuffer** adjacency) {
    if (mesh) *mesh = nullptr;
    if (adjacency) *adjacency = nullptr;
    return device && mesh;
}

}  // namespace

HRESULT D3DXCreateBox(IDirect3DDevice9* device, float width, float height, float depth, ID3DXMesh** mesh,
                      ID3DXBuffer** adjacency) {
    if (!Prepare(device, mesh, adjacency) || !(width >= 0) || !(height >= 0) || !(depth >= 0) || !Finite(width) ||
        !Finite(height) || !Finite(depth))
        return D3DERR_INVALIDCALL;
    const D3DXVECTOR3 half(width / 2, height / 2, depth / 2);
    // Each side: its normal and two axes u, v with u × v = normal, so that the
    // corners -u-v, +u-v, +u+v, -u+v run clockwise seen from outside.
    struct Side {
        D3DXVECTOR3 n, u, v;
    };
    const Side sides[6] = {
        {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    };
    auto scaled = [&](const D3DXVECTOR3& a) { return D3DXVECTOR3(a.x * half.x, a.y * half.y, a.z * half.z); };
    BuiltMesh m;
    for (const Side& s : sides) {
        D3DXVECTOR3 c = scaled(s.n), u = scaled(s.u), v = scaled(s.v);
        DWORD first = m.AddVertex(c - u - v, s.n);
        m.AddVertex(c + u - v, s.n);
        m.AddVertex(c + u + v, s.n);
        m.AddVertex(c - u + v, s.n);
        m.AddFace(first, first + 1, first + 2);
        m.AddFace(first, first + 2, first + 3);
    }
    return Finish(device, m, mesh, adjacency);
}

HRESULT D3DXCreateSphere(IDirect3DDevice9* device, float radius, UINT slices, UINT stacks, ID3DXMesh** mesh,
                         ID3DXBuffer** adjacency) {
    if (!Prepare(device, mesh, adjacency) || !(radius >= 0) || !Finite(radius) || slices < 2 || stacks < 2 ||
        slices > 0x10000 || stacks > 0x10000)
        return D3DERR_INVALIDCALL;
    Circle around(slices);
    BuiltMesh m;
    DWORD top = m.AddVertex(D3DXVECTOR3(0, 0, radius), D3DXVECTOR3(0, 0, 1));
    // Rings from the top (+z) down, stack i at the polar angle π i / stacks.
    for (UINT i = 1; i < stacks; ++i) {
        float polar = kPi * static_cast<float>(i) / static_cast<float>(stacks);
        float s = std::sin(polar), c = std::cos(polar);
        for (UINT j = 0; j < slices; ++j) {
            D3DXVECTOR3 n(s * around.cosine[j], s * around.sine[j], c);
            m.AddVertex(n * radius, n);
        }
    }
    DWORD bottom = m.AddVertex(D3DXVECTOR3(0, 0, -radius), D3DXVECTOR3(0, 0, -1));
    Fan(&m, top, 1, slices, true);
    for (UINT i = 0; i + 2 < stacks; ++i) Band(&m, 1 + i * slices, 1 + (i + 1) * slices, slices);
    Fan(&m, bottom, 1 + (stacks - 2) * slices, slices, false);
    return Finish(device, m, mesh, adjacency);
}

HRESULT D3DXCreateCylinder(IDirect3DDevice9* device, float radius1, float radius2, float length, UINT slices,
                           UINT stacks, ID3DXMesh** mesh, ID3DXBuffer** adjacency) {
    if (!Prepare(device, mesh, adjacency) || !(radius1 >= 0) || !(radius2 >= 0) || !(length >= 0) ||
        !Finite(radius1) || !Finite(radius2) || !Finite(length) || slices < 2 || stacks < 1 || slices > 0x10000 ||
        stacks > 0x10000)
        return D3DERR_INVALIDCALL;
    Circle around(slices);
    const float z0 = -length / 2;
    // The side's normal leans along z as the radius shrinks: (cos, sin, (r1 - r2) / length), normalised.
    D3DXVECTOR3 lean(1, 0, length > 0 ? (radius1 - radius2) / length : 0);
    D3DXVec3Normalize(&lean, &lean);
    BuiltMesh m;
    auto ring = [&](float radius, float z, bool side, const D3DXVECTOR3& capNormal) {
        DWORD first = static_cast<DWORD>(m.positions.size());
        for (UINT j = 0; j < slices; ++j) {
            D3DXVECTOR3 n = side ? D3DXVECTOR3(lean.x * around.cosine[j], lean.x * around.sine[j], lean.z) : capNormal;
            m.AddVertex(D3DXVECTOR3(radius * around.cosine[j], radius * around.sine[j], z), n);
        }
        return first;
    };
    DWORD bottomCentre = m.AddVertex(D3DXVECTOR3(0, 0, z0), D3DXVECTOR3(0, 0, -1));
    DWORD bottomRing = ring(radius1, z0, false, D3DXVECTOR3(0, 0, -1));
    // Side rings from radius1 at -length/2 to radius2 at +length/2.
    DWORD firstSide = static_cast<DWORD>(m.positions.size());
    for (UINT k = 0; k <= stacks; ++k) {
        float t = static_cast<float>(k) / static_cast<float>(stacks);
        ring(radius1 + (radius2 - radius1) * t, z0 + length * t, true, D3DXVECTOR3(0, 0, 0));
    }
    DWORD topRing = ring(radius2, -z0, false, D3DXVECTOR3(0, 0, 1));
    DWORD topCentre = m.AddVertex(D3DXVECTOR3(0, 0, -z0), D3DXVECTOR3(0, 0, 1));
    Fan(&m, bottomCentre, bottomRing, slices, false);
    for (UINT k = 0; k < stacks; ++k) Band(&m, firstSide + (k + 1) * slices, firstSide + k * slices, slices);
    Fan(&m, topCentre, topRing, slices, true);
    return Finish(device, m, mesh, adjacency);
}

HRESULT D3DXCreateTorus(IDirect3DDevice9* device, float innerRadius, float outerRadius, UINT sides, UINT rings,
                        ID3DXMesh** mesh, ID3DXBuffer** adjacency) {
    if (!Prepare(device, mesh, adjacency) || !(innerRadius >= 0) || !(outerRadius >= 0) || !Finite(innerRadius) ||
        !Finite(outerRadius) || sides < 3 || rings < 3 || sides > 0x10000 || rings > 0x10000)
        return D3DERR_INVALIDCALL;
    Circle aroundAxis(rings), aroundTube(sides);
    BuiltMesh m;
    // Ring i turns about z; side j turns about the tube, whose centre line has radius outerRadius.
    for (UINT i = 0; i < rings; ++i) {
        for (UINT j = 0; j < sides; ++j) {
            D3DXVECTOR3 n(aroundTube.cosine[j] * aroundAxis.cosine[i], aroundTube.cosine[j] * aroundAxis.sine[i],
                          aroundTube.sine[j]);
            D3DXVECTOR3 centre(outerRadius * aroundAxis.cosine[i], outerRadius * aroundAxis.sine[i], 0);
            m.AddVertex(centre + n * innerRadius, n);
        }
    }
    auto at = [&](UINT i, UINT j) { return static_cast<DWORD>((i % rings) * sides + j % sides); };
    for (UINT i = 0; i < rings; ++i) {
        for (UINT j = 0; j < sides; ++j) {
            m.AddFace(at(i, j), at(i + 1, j), at(i, j + 1));
            m.AddFace(at(i, j + 1), at(i + 1, j), at(i + 1, j + 1));
        }
    }
    return Finish(device, m, mesh, adjacency);
}

HRESULT D3DXCreatePolygon(IDirect3DDevice9* device, float length, UINT sides, ID3DXMesh** mesh,
                          ID3DXBuffer** adjacency) {
    if (!Prepare(device, mesh, adjacency) || !(length >= 0) || !Finite(length) || sides < 3 || sides > 0x10000)
        return D3DERR_INVALIDCALL;
    Circle around(sides);
    // Sides of `length` lie on the circle of radius length / (2 sin(π / sides)).
    float radius = length / (2.0f * std::sin(kPi / static_cast<float>(sides)));
    const D3DXVECTOR3 up(0, 0, 1);
    BuiltMesh m;
    DWORD centre = m.AddVertex(D3DXVECTOR3(0, 0, 0), up);
    for (UINT j = 0; j < sides; ++j) m.AddVertex(D3DXVECTOR3(radius * around.cosine[j], radius * around.sine[j], 0), up);
    Fan(&m, centre, 1, sides, true);
    return Finish(device, m, mesh, adjacency);
}

HRESULT D3DXCreateTeapot(IDirect3DDevice9* device, ID3DXMesh** mesh, ID3DXBuffer** adjacency) {
    if (!Prepare(device, mesh, adjacency)) return D3DERR_INVALIDCALL;
    // The teapot's patch data is not part of this library.
    return E_NOTIMPL;
}
