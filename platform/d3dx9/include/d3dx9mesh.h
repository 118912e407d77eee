// D3DX meshes: a block of memory (ID3DXBuffer), a triangle mesh in vertex and
// index buffers with an attribute table (ID3DXMesh), meshes loaded from X
// files, and ray tests against triangles and meshes.
#pragma once

#include <d3d9.h>

#include "d3dx9math.h"

// ---- X-file results: facility 0x876, codes from 900 ------------------------------
#define _FACD3DXF 0x876
#define D3DXFERR_BADOBJECT MAKE_HRESULT(1, _FACD3DXF, 900)         // 0x88760384
#define D3DXFERR_BADVALUE MAKE_HRESULT(1, _FACD3DXF, 901)          // 0x88760385
#define D3DXFERR_BADTYPE MAKE_HRESULT(1, _FACD3DXF, 902)           // 0x88760386
#define D3DXFERR_NOTFOUND MAKE_HRESULT(1, _FACD3DXF, 903)          // 0x88760387
#define D3DXFERR_NOTDONEYET MAKE_HRESULT(1, _FACD3DXF, 904)        // 0x88760388
#define D3DXFERR_FILENOTFOUND MAKE_HRESULT(1, _FACD3DXF, 905)      // 0x88760389
#define D3DXFERR_RESOURCENOTFOUND MAKE_HRESULT(1, _FACD3DXF, 906)  // 0x8876038A
#define D3DXFERR_BADRESOURCE MAKE_HRESULT(1, _FACD3DXF, 907)       // 0x8876038B
#define D3DXFERR_BADFILETYPE MAKE_HRESULT(1, _FACD3DXF, 908)       // 0x8876038C
#define D3DXFERR_BADFILEVERSION MAKE_HRESULT(1, _FACD3DXF, 909)    // 0x8876038D
#define D3DXFERR_BADFILEFLOATSIZE MAKE_HRESULT(1, _FACD3DXF, 910)  // 0x8876038E
#define D3DXFERR_BADFILE MAKE_HRESULT(1, _FACD3DXF, 911)           // 0x8876038F
#define D3DXFERR_PARSEERROR MAKE_HRESULT(1, _FACD3DXF, 912)        // 0x88760390
#define D3DXFERR_BADARRAYSIZE MAKE_HRESULT(1, _FACD3DXF, 913)      // 0x88760391
#define D3DXFERR_BADDATAREFERENCE MAKE_HRESULT(1, _FACD3DXF, 914)  // 0x88760392
#define D3DXFERR_NOMOREOBJECTS MAKE_HRESULT(1, _FACD3DXF, 915)     // 0x88760393
#define D3DXFERR_NOMOREDATA MAKE_HRESULT(1, _FACD3DXF, 916)        // 0x88760394

// ---- Mesh results ---------------------------------------------------------------
#define D3DXERR_INVALIDMESH MAKE_HRESULT(1, 0x876, 2901)         // 0x88760B55
#define D3DXERR_LOADEDMESHASNODATA MAKE_HRESULT(1, 0x876, 2906)  // 0x88760B5A

// ---- Mesh creation flags -------------------------------------------------------
#define D3DXMESH_32BIT 0x001
#define D3DXMESH_DONOTCLIP 0x002
#define D3DXMESH_POINTS 0x004
#define D3DXMESH_RTPATCHES 0x008
#define D3DXMESH_NPATCHES 0x4000
#define D3DXMESH_VB_SYSTEMMEM 0x010
#define D3DXMESH_VB_MANAGED 0x020
#define D3DXMESH_VB_WRITEONLY 0x040
#define D3DXMESH_VB_DYNAMIC 0x080
#define D3DXMESH_IB_SYSTEMMEM 0x100
#define D3DXMESH_IB_MANAGED 0x200
#define D3DXMESH_IB_WRITEONLY 0x400
#define D3DXMESH_IB_DYNAMIC 0x800
#define D3DXMESH_SYSTEMMEM 0x110
#define D3DXMESH_MANAGED 0x220
#define D3DXMESH_WRITEONLY 0x440
#define D3DXMESH_DYNAMIC 0x880

// A block of memory handed out by D3DX (materials, hit lists).
struct ID3DXBuffer : public IUnknown {
    virtual LPVOID GetBufferPointer() = 0;
    virtual DWORD GetBufferSize() = 0;
};
template <>
struct ComInterfaceId<ID3DXBuffer> {
    static constexpr GUID value{0x8BA5FB08, 0x5195, 0x40E2, {0xAC, 0x58, 0x0D, 0x98, 0x9C, 0x3A, 0x01, 0x02}};
};
typedef ID3DXBuffer* LPD3DXBUFFER;

// A zero-filled buffer of `numBytes` bytes. E_OUTOFMEMORY when it cannot be had.
HRESULT D3DXCreateBuffer(DWORD numBytes, ID3DXBuffer** buffer);

// One material of a loaded mesh; the name points into the same buffer (null: none).
struct D3DXMATERIAL {
    D3DMATERIAL9 MatD3D;
    LPSTR pTextureFilename;
};
typedef D3DXMATERIAL* LPD3DXMATERIAL;

// One subset: the faces and vertices of one attribute value.
struct D3DXATTRIBUTERANGE {
    DWORD AttribId;
    DWORD FaceStart;
    DWORD FaceCount;
    DWORD VertexStart;
    DWORD VertexCount;
};
typedef D3DXATTRIBUTERANGE* LPD3DXATTRIBUTERANGE;

// One hit of D3DXIntersect's list.
struct D3DXINTERSECTINFO {
    DWORD FaceIndex;
    float U;
    float V;
    float Dist;
};

// An indexed triangle list with one attribute value per face.
struct ID3DXBaseMesh : public IUnknown {
    // Draws the faces of the subset whose attribute is attribId (nothing when none).
    virtual HRESULT DrawSubset(DWORD attribId) = 0;
    virtual DWORD GetNumFaces() = 0;
    virtual DWORD GetNumVertices() = 0;
    virtual DWORD GetFVF() = 0;
    virtual DWORD GetNumBytesPerVertex() = 0;
    // The creation flags (D3DXMESH_32BIT when the indices are 32-bit).
    virtual DWORD GetOptions() = 0;
    virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
    // A copy with another vertex format: members both formats have are copied,
    // new ones are zero (a new diffuse colour is opaque white).
    virtual HRESULT CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice9* device,
                                 struct ID3DXMesh** cloneMesh) = 0;
    virtual HRESULT GetVertexBuffer(IDirect3DVertexBuffer9** vertexBuffer) = 0;
    virtual HRESULT GetIndexBuffer(IDirect3DIndexBuffer9** indexBuffer) = 0;
    virtual HRESULT LockVertexBuffer(DWORD flags, LPVOID* data) = 0;
    virtual HRESULT UnlockVertexBuffer() = 0;
    virtual HRESULT LockIndexBuffer(DWORD flags, LPVOID* data) = 0;
    virtual HRESULT UnlockIndexBuffer() = 0;
    // With a null table: the number of entries only.
    virtual HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* attribTable, DWORD* attribTableSize) = 0;
};
template <>
struct ComInterfaceId<ID3DXBaseMesh> {
    static constexpr GUID value{0x7ED943DD, 0x52E8, 0x40B5, {0xA8, 0xD8, 0x76, 0x68, 0x5C, 0x40, 0x63, 0x30}};
};

struct ID3DXMesh : public ID3DXBaseMesh {
    // One DWORD per face.
    virtual HRESULT LockAttributeBuffer(DWORD flags, DWORD** data) = 0;
    virtual HRESULT UnlockAttributeBuffer() = 0;
};
template <>
struct ComInterfaceId<ID3DXMesh> {
    static constexpr GUID value{0x4020E5C2, 0x1403, 0x4929, {0x88, 0x3F, 0xE2, 0xE8, 0x49, 0xFA, 0xC1, 0x95}};
};
typedef ID3DXBaseMesh* LPD3DXBASEMESH;
typedef ID3DXMesh* LPD3DXMESH;

// A mesh of numFaces triangles and numVertices vertices of the format, all zero.
HRESULT D3DXCreateMeshFVF(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf,
                          IDirect3DDevice9* device, ID3DXMesh** mesh);

// Loads every mesh of an X file (text, binary or compressed binary) into one
// mesh, each placed by its frames' transforms. Materials come as a D3DXMATERIAL
// array, one per subset (attribute i = material i). adjacency and effectInstances
// are not produced (set to null when given).
HRESULT D3DXLoadMeshFromXA(LPCSTR fileName, DWORD options, IDirect3DDevice9* device,
                           ID3DXBuffer** adjacency, ID3DXBuffer** materials, ID3DXBuffer** effectInstances,
                           DWORD* numMaterials, ID3DXMesh** mesh);
// The same from bytes in memory.
HRESULT D3DXLoadMeshFromXInMemory(LPCVOID memory, DWORD sizeOfMemory, DWORD options, IDirect3DDevice9* device,
                                  ID3DXBuffer** adjacency, ID3DXBuffer** materials,
                                  ID3DXBuffer** effectInstances, DWORD* numMaterials, ID3DXMesh** mesh);

// Whether the ray meets the triangle (either side); the hit point is
// p0 + u (p1 - p0) + v (p2 - p0), at rayPos + dist × rayDir.
BOOL D3DXIntersectTri(const D3DXVECTOR3* p0, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2,
                      const D3DXVECTOR3* rayPos, const D3DXVECTOR3* rayDir, float* u, float* v, float* dist);

// The closest face the ray meets (dist ≥ 0), its barycentric u and v and the
// distance in units of rayDir; optionally every hit (in face order) and their number.
HRESULT D3DXIntersect(ID3DXBaseMesh* mesh, const D3DXVECTOR3* rayPos, const D3DXVECTOR3* rayDir, BOOL* hit,
                      DWORD* faceIndex, float* u, float* v, float* dist, ID3DXBuffer** allHits,
                      DWORD* countOfHits);

// Smooth vertex normals: each vertex gets the normalised sum of the normals of
// the faces that use it, each face's weighted by its area (front faces are
// clockwise). The format must have D3DFVF_NORMAL; adjacency is not used.
HRESULT D3DXComputeNormals(ID3DXBaseMesh* mesh, const DWORD* adjacency);

// A sphere that holds every position: the centre of their bounding box and the
// largest distance from it.
HRESULT D3DXComputeBoundingSphere(const D3DXVECTOR3* firstPosition, DWORD numVertices, DWORD stride,
                                  D3DXVECTOR3* center, float* radius);

// The size in bytes of one vertex of the format.
UINT D3DXGetFVFVertexSize(DWORD fvf);
