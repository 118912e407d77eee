// D3DX meshes: a block of memory (ID3DXBuffer), a triangle mesh in vertex and
// index buffers with an attribute table (ID3DXMesh), meshes loaded from X
// files, and ray tests against triangles and meshes.
#pragma once

#include <d3d9.h>

#include "d3dx9math.h"

// Windows names of plain types that the D3DX declarations use.
typedef float FLOAT;
typedef double DOUBLE;
typedef void* PVOID;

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
    // Three DWORDs per face into `adjacency`: the face across the edge from
    // corner k to corner k + 1, 0xFFFFFFFF for none; vertices whose positions
    // differ by at most epsilon on every axis count as one.
    virtual HRESULT GenerateAdjacency(float epsilon, DWORD* adjacency) = 0;
    // One DWORD per vertex: the lowest-numbered vertex that the adjacency joins it to.
    virtual HRESULT ConvertAdjacencyToPointReps(const DWORD* adjacency, DWORD* pointReps) = 0;
    // The adjacency of faces whose edges join the same point representatives (null: each vertex itself).
    virtual HRESULT ConvertPointRepsToAdjacency(const DWORD* pointReps, DWORD* adjacency) = 0;
};
template <>
struct ComInterfaceId<ID3DXBaseMesh> {
    static constexpr GUID value{0x7ED943DD, 0x52E8, 0x40B5, {0xA8, 0xD8, 0x76, 0x68, 0x5C, 0x40, 0x63, 0x30}};
};

struct ID3DXMesh : public ID3DXBaseMesh {
    // One DWORD per face.
    virtual HRESULT LockAttributeBuffer(DWORD flags, DWORD** data) = 0;
    virtual HRESULT UnlockAttributeBuffer() = 0;
    // Reorders the mesh as the D3DXMESHOPT flags ask (see below). adjacencyOut,
    // faceRemap (new face → old face) and vertexRemap (new vertex → old vertex)
    // may be null; adjacencyIn is not needed (null: generated with epsilon 0).
    virtual HRESULT OptimizeInplace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                                    ID3DXBuffer** vertexRemap) = 0;
};
template <>
struct ComInterfaceId<ID3DXMesh> {
    static constexpr GUID value{0x4020E5C2, 0x1403, 0x4929, {0x88, 0x3F, 0xE2, 0xE8, 0x49, 0xFA, 0xC1, 0x95}};
};
typedef ID3DXBaseMesh* LPD3DXBASEMESH;
typedef ID3DXMesh* LPD3DXMESH;

// ---- OptimizeInplace flags ------------------------------------------------------------
// Faces ordered by attribute (stable) and the attribute table rebuilt.
#define D3DXMESHOPT_ATTRSORT 0x02000000
// Vertices that no face uses are dropped, the rest numbered in order of first use.
#define D3DXMESHOPT_COMPACT 0x01000000
// Faces of each attribute reordered for the post-transform vertex cache
// (implies ATTRSORT and COMPACT), vertices numbered in order of first use.
#define D3DXMESHOPT_VERTEXCACHE 0x04000000
// Taken as VERTEXCACHE.
#define D3DXMESHOPT_STRIPREORDER 0x08000000
// Vertices keep their numbers (faces are still reordered).
#define D3DXMESHOPT_IGNOREVERTS 0x10000000
// Subsets that share vertices are left sharing them (this library never splits).
#define D3DXMESHOPT_DONOTSPLIT 0x20000000
#define D3DXMESHOPT_DEVICEINDEPENDENT 0x00400000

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
// clockwise). With adjacency, the copies of a vertex that the adjacency joins
// (its point representatives) share one sum, so the normals are smooth across
// split vertices. The format must have D3DFVF_NORMAL.
HRESULT D3DXComputeNormals(ID3DXBaseMesh* mesh, const DWORD* adjacency);

// A sphere that holds every position: the centre of their bounding box and the
// largest distance from it.
HRESULT D3DXComputeBoundingSphere(const D3DXVECTOR3* firstPosition, DWORD numVertices, DWORD stride,
                                  D3DXVECTOR3* center, float* radius);

// The size in bytes of one vertex of the format.
UINT D3DXGetFVFVertexSize(DWORD fvf);

// The vertex declaration of an FVF's layout, closed by D3DDECL_END(); D3DERR_INVALIDCALL
// for an FVF without a position or with more than eight sets of texture coordinates.
HRESULT D3DXDeclaratorFromFVF(DWORD fvf, D3DVERTEXELEMENT9 declarator[MAX_FVF_DECL_SIZE]);
// The FVF whose layout is exactly the declaration's (stream 0, the FVF's order and
// places); D3DERR_INVALIDCALL when no FVF describes it.
HRESULT D3DXFVFFromDeclarator(const D3DVERTEXELEMENT9* declarator, DWORD* fvf);

// The smallest box that holds every position.
HRESULT D3DXComputeBoundingBox(const D3DXVECTOR3* firstPosition, DWORD numVertices, DWORD stride, D3DXVECTOR3* min,
                               D3DXVECTOR3* max);

// ---- Saving ------------------------------------------------------------------------
#define D3DXF_FILEFORMAT_BINARY 0
#define D3DXF_FILEFORMAT_TEXT 1
#define D3DXF_FILEFORMAT_COMPRESSED 2

// Effect instances of a mesh's materials; not used by this library (pass null).
struct D3DXEFFECTINSTANCE;

// Writes the mesh as an X file: positions, faces, normals (when the format has
// them), the first set's two texture coordinates, and with materials a
// MeshMaterialList (face i uses material attribute i). D3DXF_FILEFORMAT_TEXT
// or _BINARY; _COMPRESSED gives E_NOTIMPL. Adjacency and effect instances are
// not written. D3DERR_INVALIDCALL for null arguments or a face whose attribute
// names no material; D3DXFERR_FILENOTFOUND when the file cannot be created.
HRESULT D3DXSaveMeshToXA(LPCSTR fileName, ID3DXMesh* mesh, const DWORD* adjacency, const D3DXMATERIAL* materials,
                         const D3DXEFFECTINSTANCE* effectInstances, DWORD numMaterials, DWORD format);
#define D3DXSaveMeshToX D3DXSaveMeshToXA

// ---- Welding -----------------------------------------------------------------------
// Flags of D3DXWeldVertices.
#define D3DXWELDEPSILONS_WELDALL 0x1
#define D3DXWELDEPSILONS_WELDPARTIALMATCHES 0x2
#define D3DXWELDEPSILONS_DONOTREMOVEVERTICES 0x4
#define D3DXWELDEPSILONS_DONOTSPLIT 0x8

// How far each member of two vertices may differ for them to be one.
struct D3DXWELDEPSILONS {
    float Position;
    float BlendWeights;
    float Normal;
    float PSize;
    float Specular;
    float Diffuse;
    float Texcoord[8];
    float Tangent;
    float Binormal;
    float TessFactor;
};

// Welds the vertices that the adjacency joins (their positions within
// epsilons->Position; null adjacency: generated with that epsilon) and whose
// normals, colours (per channel, 0..1) and texture coordinates lie within their
// epsilons; WELDALL welds them by position alone. Faces then use the
// lowest-numbered vertex of each welded group, and unless DONOTREMOVEVERTICES the
// vertices no face uses are dropped. A null epsilons means all zero.
// WELDPARTIALMATCHES (moving members of vertices that are not welded) is not built:
// E_NOTIMPL. adjacencyOut, faceRemap (faces keep their order) and vertexRemap
// (new vertex → old vertex) may be null.
HRESULT D3DXWeldVertices(ID3DXMesh* mesh, DWORD flags, const D3DXWELDEPSILONS* epsilons, const DWORD* adjacencyIn,
                         DWORD* adjacencyOut, DWORD* faceRemap, ID3DXBuffer** vertexRemap);

// ---- Skinning ----------------------------------------------------------------------
// One subset of a blended mesh and the bones (matrix palette entries) it is drawn with;
// BoneId points into the same buffer, UINT_MAX for an unused entry.
struct D3DXBONECOMBINATION {
    DWORD AttribId;
    DWORD FaceStart;
    DWORD FaceCount;
    DWORD VertexStart;
    DWORD VertexCount;
    DWORD* BoneId;
};
typedef D3DXBONECOMBINATION* LPD3DXBONECOMBINATION;

// Which vertices each bone moves and by how much, the bones' names and offset
// matrices (mesh space to bone space), for a mesh of a given vertex format.
struct ID3DXSkinInfo : public IUnknown {
    // Replaces the bone's influences (copied).
    virtual HRESULT SetBoneInfluence(DWORD Bone, DWORD numInfluences, const DWORD* vertices,
                                     const FLOAT* weights) = 0;
    virtual HRESULT SetBoneVertexInfluence(DWORD boneNum, DWORD influenceNum, float weight) = 0;
    virtual DWORD GetNumBoneInfluences(DWORD bone) = 0;
    virtual HRESULT GetBoneInfluence(DWORD bone, DWORD* vertices, FLOAT* weights) = 0;
    virtual HRESULT GetBoneVertexInfluence(DWORD boneNum, DWORD influenceNum, float* pWeight, DWORD* pVertexNum) = 0;
    // The most bones that move one vertex.
    virtual HRESULT GetMaxVertexInfluences(DWORD* maxVertexInfluences) = 0;
    virtual DWORD GetNumBones() = 0;
    virtual HRESULT FindBoneVertexInfluenceIndex(DWORD boneNum, DWORD vertexNum, DWORD* pInfluenceIndex) = 0;
    // The most bones that move the vertices of one face of the index buffer.
    virtual HRESULT GetMaxFaceInfluences(IDirect3DIndexBuffer9* pIB, DWORD NumFaces, DWORD* maxFaceInfluences) = 0;
    // Influences below this weight are left out of blended meshes.
    virtual HRESULT SetMinBoneInfluence(FLOAT MinInfl) = 0;
    virtual FLOAT GetMinBoneInfluence() = 0;
    virtual HRESULT SetBoneName(DWORD Bone, LPCSTR pName) = 0;
    virtual LPCSTR GetBoneName(DWORD Bone) = 0;
    virtual HRESULT SetBoneOffsetMatrix(DWORD Bone, const D3DXMATRIX* pBoneTransform) = 0;
    virtual D3DXMATRIX* GetBoneOffsetMatrix(DWORD Bone) = 0;
    virtual HRESULT Clone(ID3DXSkinInfo** ppSkinInfo) = 0;
    // Renumbers the vertices: new vertex i was old vertex pVertexRemap[i].
    virtual HRESULT Remap(DWORD NumVertices, DWORD* pVertexRemap) = 0;
    virtual HRESULT SetFVF(DWORD FVF) = 0;
    virtual DWORD GetFVF() = 0;
    // Software skinning: each destination vertex is the source vertex with its
    // position the sum over its bones of weight × (position × pBoneTransforms[bone])
    // and its normal the same through pBoneInvTransposeTransforms (or
    // pBoneTransforms when null), the weights taken as they are. Vertices no
    // bone moves are copied unchanged. Both buffers are in the skin's format.
    virtual HRESULT UpdateSkinnedMesh(const D3DXMATRIX* pBoneTransforms, const D3DXMATRIX* pBoneInvTransposeTransforms,
                                      LPCVOID pVerticesSrc, PVOID pVerticesDst) = 0;
    // A copy of pMesh with blend weights (D3DFVF_XYZBn, the last weight left
    // implicit) for non-indexed vertex blending, its faces split into bone
    // combinations of at most *pMaxFaceInfl bones each (as many as the most
    // influenced face needs), one subset per combination; each vertex's weights
    // are ordered by that subset's BoneId entries and scaled to sum to one.
    virtual HRESULT ConvertToBlendedMesh(ID3DXMesh* pMesh, DWORD Options, const DWORD* pAdjacencyIn,
                                         LPDWORD pAdjacencyOut, DWORD* pFaceRemap, ID3DXBuffer** ppVertexRemap,
                                         DWORD* pMaxFaceInfl, DWORD* pNumBoneCombinations,
                                         ID3DXBuffer** ppBoneCombinationTable, ID3DXMesh** ppMesh) = 0;
    // The same for indexed blending: weights and a D3DFVF_LASTBETA_UBYTE4
    // index DWORD per vertex, combinations of at most paletteSize bones.
    virtual HRESULT ConvertToIndexedBlendedMesh(ID3DXMesh* pMesh, DWORD Options, DWORD paletteSize,
                                                const DWORD* pAdjacencyIn, LPDWORD pAdjacencyOut, DWORD* pFaceRemap,
                                                ID3DXBuffer** ppVertexRemap, DWORD* pMaxVertexInfl,
                                                DWORD* pNumBoneCombinations, ID3DXBuffer** ppBoneCombinationTable,
                                                ID3DXMesh** ppMesh) = 0;
};
template <>
struct ComInterfaceId<ID3DXSkinInfo> {
    static constexpr GUID value{0x5D4AB66C, 0x1B30, 0x4E02, {0x9A, 0x61, 0x31, 0x8C, 0x0E, 0x27, 0x44, 0x04}};
};
typedef ID3DXSkinInfo* LPD3DXSKININFO;

// Skin information for NumVertices vertices of the format and NumBones bones,
// no influences, identity offsets, no names.
HRESULT D3DXCreateSkinInfoFVF(DWORD NumVertices, DWORD FVF, DWORD NumBones, ID3DXSkinInfo** ppSkinInfo);
