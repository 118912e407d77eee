// D3DX shapes: meshes of position and normal (D3DFVF_XYZ | D3DFVF_NORMAL) in
// the managed pool, centred on the origin, round shapes about the z axis.
// Each fails with D3DERR_INVALIDCALL for a null device or mesh pointer, a
// negative or non-finite size or too few slices, stacks, sides or rings.
// adjacency (may be null) receives three DWORDs per face: the neighbour across
// each edge, 0xFFFFFFFF where there is none.
#pragma once

#include "d3dx9mesh.h"

// 24 vertices (four per side, each with the side's normal), 12 faces.
HRESULT D3DXCreateBox(IDirect3DDevice9* device, float width, float height, float depth, ID3DXMesh** mesh,
                      ID3DXBuffer** adjacency);
// Poles on the z axis; slices ≥ 2 around it, stacks ≥ 2 from pole to pole.
// slices × (stacks − 1) + 2 vertices, 2 × slices × (stacks − 1) faces.
HRESULT D3DXCreateSphere(IDirect3DDevice9* device, float radius, UINT slices, UINT stacks, ID3DXMesh** mesh,
                         ID3DXBuffer** adjacency);
// radius1 at z = −length/2, radius2 at +length/2, both ends capped.
// slices × (stacks + 3) + 2 vertices, 2 × slices × (stacks + 1) faces.
HRESULT D3DXCreateCylinder(IDirect3DDevice9* device, float radius1, float radius2, float length, UINT slices,
                           UINT stacks, ID3DXMesh** mesh, ID3DXBuffer** adjacency);
// A tube of radius innerRadius round the circle of radius outerRadius in the
// xy plane; sides ≥ 3 round the tube, rings ≥ 3 round the axis.
// sides × rings vertices, 2 × sides × rings faces.
HRESULT D3DXCreateTorus(IDirect3DDevice9* device, float innerRadius, float outerRadius, UINT sides, UINT rings,
                        ID3DXMesh** mesh, ID3DXBuffer** adjacency);
// A regular polygon in the xy plane facing +z, each side `length` long:
// sides + 1 vertices (the centre first), sides faces.
HRESULT D3DXCreatePolygon(IDirect3DDevice9* device, float length, UINT sides, ID3DXMesh** mesh,
                          ID3DXBuffer** adjacency);
// Not built: E_NOTIMPL (after D3DERR_INVALIDCALL for a null device or mesh pointer).
HRESULT D3DXCreateTeapot(IDirect3DDevice9* device, ID3DXMesh** mesh, ID3DXBuffer** adjacency);
