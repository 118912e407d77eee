// Ray tests: one triangle, and every face of a mesh (closest hit and, when
// asked, the list of all hits).
#include <cmath>
#include <cstring>
#include <vector>

#include "mesh_object.h"

BOOL D3DXIntersectTri(const D3DXVECTOR3* p0, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2,
                      const D3DXVECTOR3* rayPos, const D3DXVECTOR3* rayDir, float* u, float* v, float* dist) {
    // Solves rayPos + t dir = p0 + u e1 + v e2 by Cramer's rule (both sides count).
    // Every test is written so that a NaN fails it: a triangle or ray with NaN
    // or infinite coordinates is no hit, and no hit has a distance that is not
    // a finite number.
    D3DXVECTOR3 e1 = *p1 - *p0, e2 = *p2 - *p0;
    D3DXVECTOR3 p;
    D3DXVec3Cross(&p, rayDir, &e2);
    float det = D3DXVec3Dot(&e1, &p);
    if (!(det != 0.0f)) return FALSE;  // the ray runs parallel to the plane, or the triangle is degenerate
    float inv = 1.0f / det;
    D3DXVECTOR3 s = *rayPos - *p0;
    float bu = D3DXVec3Dot(&s, &p) * inv;
    if (!(bu >= 0.0f && bu <= 1.0f)) return FALSE;
    D3DXVECTOR3 q;
    D3DXVec3Cross(&q, &s, &e1);
    float bv = D3DXVec3Dot(rayDir, &q) * inv;
    if (!(bv >= 0.0f && bu + bv <= 1.0f)) return FALSE;
    float t = D3DXVec3Dot(&e2, &q) * inv;
    if (!(t >= 0.0f) || !std::isfinite(t)) return FALSE;  // behind the ray's start, or no number
    if (u) *u = bu;
    if (v) *v = bv;
    if (dist) *dist = t;
    return TRUE;
}

HRESULT D3DXIntersect(ID3DXBaseMesh* mesh, const D3DXVECTOR3* rayPos, const D3DXVECTOR3* rayDir, BOOL* hit,
                      DWORD* faceIndex, float* u, float* v, float* dist, ID3DXBuffer** allHits,
                      DWORD* countOfHits) {
    if (!mesh || !rayPos || !rayDir || !hit) return D3DERR_INVALIDCALL;
    if (allHits) *allHits = nullptr;
    d3dx_mesh::VertexLayout layout;
    if (!d3dx_mesh::LayoutFromFvf(mesh->GetFVF(), &layout)) return D3DERR_INVALIDCALL;

    BYTE* vertices = nullptr;
    void* indices = nullptr;
    HRESULT hr = mesh->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&vertices));
    if (FAILED(hr)) return hr;
    hr = mesh->LockIndexBuffer(D3DLOCK_READONLY, &indices);
    if (FAILED(hr)) {
        mesh->UnlockVertexBuffer();
        return hr;
    }
    const bool wide = (mesh->GetOptions() & D3DXMESH_32BIT) != 0;
    const DWORD numVertices = mesh->GetNumVertices();
    auto index = [&](DWORD i) -> DWORD {
        return wide ? static_cast<const DWORD*>(indices)[i] : static_cast<const WORD*>(indices)[i];
    };
    auto position = [&](DWORD i) {
        D3DXVECTOR3 p;
        std::memcpy(&p, vertices + static_cast<size_t>(i) * layout.stride, sizeof(p));
        return p;
    };

    std::vector<D3DXINTERSECTINFO> hits;
    D3DXINTERSECTINFO best = {0, 0, 0, 0};
    bool found = false;
    const DWORD faces = mesh->GetNumFaces();
    for (DWORD f = 0; f < faces; ++f) {
        DWORD a = index(f * 3), b = index(f * 3 + 1), c = index(f * 3 + 2);
        if (a >= numVertices || b >= numVertices || c >= numVertices) continue;
        D3DXVECTOR3 p0 = position(a), p1 = position(b), p2 = position(c);
        D3DXINTERSECTINFO info = {f, 0, 0, 0};
        if (!D3DXIntersectTri(&p0, &p1, &p2, rayPos, rayDir, &info.U, &info.V, &info.Dist)) continue;
        if (!found || info.Dist < best.Dist) best = info;
        found = true;
        if (allHits || countOfHits) hits.push_back(info);
    }
    mesh->UnlockIndexBuffer();
    mesh->UnlockVertexBuffer();

    *hit = found ? TRUE : FALSE;
    if (faceIndex) *faceIndex = found ? best.FaceIndex : 0;
    if (u) *u = best.U;
    if (v) *v = best.V;
    if (dist) *dist = best.Dist;
    if (countOfHits) *countOfHits = static_cast<DWORD>(hits.size());
    if (allHits && !hits.empty()) {
        hr = D3DXCreateBuffer(static_cast<DWORD>(hits.size() * sizeof(D3DXINTERSECTINFO)), allHits);
        if (FAILED(hr)) return hr;
        std::memcpy((*allHits)->GetBufferPointer(), hits.data(), hits.size() * sizeof(D3DXINTERSECTINFO));
    }
    return D3D_OK;
}
