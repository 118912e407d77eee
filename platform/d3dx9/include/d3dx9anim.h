// D3DX animation: frame hierarchies loaded from X files (D3DXFRAME,
// D3DXMESHCONTAINER, the program's ID3DXAllocateHierarchy), keyframed
// animation sets and the animation controller that mixes them on tracks and
// writes the frames' matrices.
#pragma once

#include "d3dx9mesh.h"

struct ID3DXAnimationController;
struct ID3DXSkinInfo;

// ---- Frames and mesh containers ------------------------------------------------------
enum D3DXMESHDATATYPE {
    D3DXMESHTYPE_MESH = 0x001,
    D3DXMESHTYPE_PMESH = 0x002,
    D3DXMESHTYPE_PATCHMESH = 0x003,
    D3DXMESHTYPE_FORCE_DWORD = 0x7fffffff,
};

struct ID3DXPMesh;
struct ID3DXPatchMesh;

// The mesh of a container; only D3DXMESHTYPE_MESH is made by this library.
struct D3DXMESHDATA {
    D3DXMESHDATATYPE Type;
    union {
        ID3DXMesh* pMesh;
        ID3DXPMesh* pPMesh;
        ID3DXPatchMesh* pPatchMesh;
    };
};
typedef D3DXMESHDATA* LPD3DXMESHDATA;

struct D3DXMESHCONTAINER {
    LPSTR Name;
    D3DXMESHDATA MeshData;
    D3DXMATERIAL* pMaterials;
    D3DXEFFECTINSTANCE* pEffects;
    DWORD NumMaterials;
    DWORD* pAdjacency;
    ID3DXSkinInfo* pSkinInfo;
    D3DXMESHCONTAINER* pNextMeshContainer;
};
typedef D3DXMESHCONTAINER* LPD3DXMESHCONTAINER;

struct D3DXFRAME {
    LPSTR Name;
    D3DXMATRIX TransformationMatrix;
    D3DXMESHCONTAINER* pMeshContainer;
    D3DXFRAME* pFrameSibling;
    D3DXFRAME* pFrameFirstChild;
};
typedef D3DXFRAME* LPD3DXFRAME;

// Written by the program: makes and frees its own frames and mesh containers
// (usually larger structures that begin with D3DXFRAME / D3DXMESHCONTAINER).
// The loader fills in a new frame's matrix and links after CreateFrame.
struct ID3DXAllocateHierarchy {
    virtual HRESULT CreateFrame(LPCSTR Name, D3DXFRAME** ppNewFrame) = 0;
    // The container takes its own references to the mesh and the skin info.
    virtual HRESULT CreateMeshContainer(LPCSTR Name, const D3DXMESHDATA* pMeshData, const D3DXMATERIAL* pMaterials,
                                        const D3DXEFFECTINSTANCE* pEffectInstances, DWORD NumMaterials,
                                        const DWORD* pAdjacency, ID3DXSkinInfo* pSkinInfo,
                                        D3DXMESHCONTAINER** ppNewMeshContainer) = 0;
    virtual HRESULT DestroyFrame(D3DXFRAME* pFrameToFree) = 0;
    virtual HRESULT DestroyMeshContainer(D3DXMESHCONTAINER* pMeshContainerToFree) = 0;

protected:
    ~ID3DXAllocateHierarchy() = default;
};
typedef ID3DXAllocateHierarchy* LPD3DXALLOCATEHIERARCHY;

// Loading the file's own data objects: not built by this library (a non-null
// loader gives E_NOTIMPL).
struct ID3DXLoadUserData;
typedef ID3DXLoadUserData* LPD3DXLOADUSERDATA;

// Loads the frames, meshes (each skinned mesh with its ID3DXSkinInfo) and
// animation sets of an X file. The top-level frames are siblings under
// *ppFrameHierarchy; a mesh outside every frame gets an unnamed frame of its own.
// With animation sets and a non-null ppAnimController, a controller with the
// sets (last set of the file first), two tracks (track 0 plays set 0) and
// every named frame's matrix registered as an output; without sets it is null.
// Errors: the X-file codes of the reader, D3DXFERR_BADDATAREFERENCE for a
// reference inside a frame that names no mesh, D3DXFERR_BADVALUE for skin
// weights that name a vertex the mesh does not have or break the mesh's
// XSkinMeshHeader, or whatever the allocator answers (the part built so far is
// then given back through it).
HRESULT D3DXLoadMeshHierarchyFromXA(LPCSTR Filename, DWORD MeshOptions, IDirect3DDevice9* pDevice,
                                    ID3DXAllocateHierarchy* pAlloc, ID3DXLoadUserData* pUserDataLoader,
                                    D3DXFRAME** ppFrameHierarchy, ID3DXAnimationController** ppAnimController);
#define D3DXLoadMeshHierarchyFromX D3DXLoadMeshHierarchyFromXA
HRESULT D3DXLoadMeshHierarchyFromXInMemory(LPCVOID Memory, DWORD SizeOfMemory, DWORD MeshOptions,
                                           IDirect3DDevice9* pDevice, ID3DXAllocateHierarchy* pAlloc,
                                           ID3DXLoadUserData* pUserDataLoader, D3DXFRAME** ppFrameHierarchy,
                                           ID3DXAnimationController** ppAnimController);

// Frees the frames (children and siblings) and their mesh containers through the allocator.
HRESULT D3DXFrameDestroy(D3DXFRAME* pFrameRoot, ID3DXAllocateHierarchy* pAlloc);
// The first frame under pFrameRoot (itself, children, siblings) of that name; null when none.
D3DXFRAME* D3DXFrameFind(const D3DXFRAME* pFrameRoot, LPCSTR Name);
// Adds pChild as the last child of pFrameParent.
HRESULT D3DXFrameAppendChild(D3DXFRAME* pFrameParent, const D3DXFRAME* pFrameChild);
// The sphere around every mesh of the hierarchy, its vertices placed by their
// frames' matrices combined from the root: the centre of their bounding box
// and the largest distance from it.
HRESULT D3DXFrameCalculateBoundingSphere(const D3DXFRAME* pFrameRoot, D3DXVECTOR3* pObjectCenter,
                                         FLOAT* pObjectRadius);
// Registers every named frame's TransformationMatrix as an output of the controller.
HRESULT D3DXFrameRegisterNamedMatrices(D3DXFRAME* pFrameRoot, ID3DXAnimationController* pAnimController);
// The number of named frames.
UINT D3DXFrameNumNamedMatrices(const D3DXFRAME* pFrameRoot);

// ---- Animation sets --------------------------------------------------------------------
enum D3DXPLAYBACK_TYPE {
    D3DXPLAY_LOOP = 0,
    D3DXPLAY_ONCE = 1,
    D3DXPLAY_PINGPONG = 2,
    D3DXPLAY_FORCE_DWORD = 0x7fffffff,
};

struct D3DXKEY_VECTOR3 {
    FLOAT Time;
    D3DXVECTOR3 Value;
};
typedef D3DXKEY_VECTOR3* LPD3DXKEY_VECTOR3;

struct D3DXKEY_QUATERNION {
    FLOAT Time;
    D3DXQUATERNION Value;
};
typedef D3DXKEY_QUATERNION* LPD3DXKEY_QUATERNION;

struct D3DXKEY_CALLBACK {
    FLOAT Time;
    LPVOID pCallbackData;
};
typedef D3DXKEY_CALLBACK* LPD3DXKEY_CALLBACK;

// Flags of ID3DXAnimationSet::GetCallback.
#define D3DXCALLBACK_SEARCH_EXCLUDING_INITIAL_POSITION 0x01
#define D3DXCALLBACK_SEARCH_BEHIND_INITIAL_POSITION 0x02

// A named set of animations, each naming the output (frame) it moves.
struct ID3DXAnimationSet : public IUnknown {
    virtual LPCSTR GetName() = 0;
    // The length of one play in seconds.
    virtual DOUBLE GetPeriod() = 0;
    // A track position mapped into the period by the set's playback type.
    virtual DOUBLE GetPeriodicPosition(DOUBLE Position) = 0;
    virtual UINT GetNumAnimations() = 0;
    virtual HRESULT GetAnimationNameByIndex(UINT Index, LPCSTR* ppName) = 0;
    virtual HRESULT GetAnimationIndexByName(LPCSTR pName, UINT* pIndex) = 0;
    // Scale, rotation and translation of one animation at a periodic position
    // (seconds): linear between scale and translation keys, spherical between
    // rotation keys, the first or last key outside them.
    virtual HRESULT GetSRT(DOUBLE PeriodicPosition, UINT Animation, D3DXVECTOR3* pScale, D3DXQUATERNION* pRotation,
                           D3DXVECTOR3* pTranslation) = 0;
    // The first callback key at or after Position (seconds, in the set's time;
    // see the D3DXCALLBACK_SEARCH flags); D3DERR_NOTFOUND when there is none.
    virtual HRESULT GetCallback(DOUBLE Position, DWORD Flags, DOUBLE* pCallbackPosition, LPVOID* ppCallbackData) = 0;
};
template <>
struct ComInterfaceId<ID3DXAnimationSet> {
    static constexpr GUID value{0x5D4AB66C, 0x1B30, 0x4E02, {0x9A, 0x61, 0x31, 0x8C, 0x0E, 0x27, 0x44, 0x01}};
};
typedef ID3DXAnimationSet* LPD3DXANIMATIONSET;

// A set of scale, rotation and translation keys per animation, times in ticks.
struct ID3DXKeyframedAnimationSet : public ID3DXAnimationSet {
    virtual D3DXPLAYBACK_TYPE GetPlaybackType() = 0;
    virtual DOUBLE GetSourceTicksPerSecond() = 0;
    virtual UINT GetNumScaleKeys(UINT Animation) = 0;
    virtual HRESULT GetScaleKeys(UINT Animation, LPD3DXKEY_VECTOR3 pScaleKeys) = 0;
    virtual UINT GetNumRotationKeys(UINT Animation) = 0;
    virtual HRESULT GetRotationKeys(UINT Animation, LPD3DXKEY_QUATERNION pRotationKeys) = 0;
    virtual UINT GetNumTranslationKeys(UINT Animation) = 0;
    virtual HRESULT GetTranslationKeys(UINT Animation, LPD3DXKEY_VECTOR3 pTranslationKeys) = 0;
    virtual UINT GetNumCallbackKeys() = 0;
    virtual HRESULT GetCallbackKeys(LPD3DXKEY_CALLBACK pCallbackKeys) = 0;
    // Adds an animation of the given name and keys (each list sorted by time,
    // copied); its index in *pAnimationIndex (may be null). D3DERR_INVALIDCALL
    // when the set already holds as many animations as it was made for.
    virtual HRESULT RegisterAnimationSRTKeys(LPCSTR pName, UINT NumScaleKeys, UINT NumRotationKeys,
                                             UINT NumTranslationKeys, const D3DXKEY_VECTOR3* pScaleKeys,
                                             const D3DXKEY_QUATERNION* pRotationKeys,
                                             const D3DXKEY_VECTOR3* pTranslationKeys, DWORD* pAnimationIndex) = 0;
};
template <>
struct ComInterfaceId<ID3DXKeyframedAnimationSet> {
    static constexpr GUID value{0x5D4AB66C, 0x1B30, 0x4E02, {0x9A, 0x61, 0x31, 0x8C, 0x0E, 0x27, 0x44, 0x02}};
};
typedef ID3DXKeyframedAnimationSet* LPD3DXKEYFRAMEDANIMATIONSET;

// An empty set for up to NumAnimations animations; callback keys (copied) may be given.
HRESULT D3DXCreateKeyframedAnimationSet(LPCSTR pName, DOUBLE TicksPerSecond, D3DXPLAYBACK_TYPE Playback,
                                        UINT NumAnimations, UINT NumCallbackKeys, const D3DXKEY_CALLBACK* pCallKeys,
                                        ID3DXKeyframedAnimationSet** ppAnimationSet);

// ---- The animation controller ----------------------------------------------------------
enum D3DXPRIORITY_TYPE {
    D3DXPRIORITY_LOW = 0,
    D3DXPRIORITY_HIGH = 1,
    D3DXPRIORITY_FORCE_DWORD = 0x7fffffff,
};

enum D3DXTRANSITION_TYPE {
    D3DXTRANSITION_LINEAR = 0x000,
    D3DXTRANSITION_EASEINEASEOUT = 0x001,
    D3DXTRANSITION_FORCE_DWORD = 0x7fffffff,
};

enum D3DXEVENT_TYPE {
    D3DXEVENT_TRACKSPEED = 0,
    D3DXEVENT_TRACKWEIGHT = 1,
    D3DXEVENT_TRACKPOSITION = 2,
    D3DXEVENT_TRACKENABLE = 3,
    D3DXEVENT_PRIORITYBLEND = 4,
    D3DXEVENT_FORCE_DWORD = 0x7fffffff,
};

struct D3DXTRACK_DESC {
    D3DXPRIORITY_TYPE Priority;
    FLOAT Weight;
    FLOAT Speed;
    DOUBLE Position;
    BOOL Enable;
};
typedef D3DXTRACK_DESC* LPD3DXTRACK_DESC;

typedef DWORD D3DXEVENTHANDLE;
typedef D3DXEVENTHANDLE* LPD3DXEVENTHANDLE;

struct D3DXEVENT_DESC {
    D3DXEVENT_TYPE Type;
    UINT Track;
    DOUBLE StartTime;
    DOUBLE Duration;
    D3DXTRANSITION_TYPE Transition;
    union {
        FLOAT Weight;
        FLOAT Speed;
        DOUBLE Position;
        BOOL Enable;
    };
};
typedef D3DXEVENT_DESC* LPD3DXEVENT_DESC;

// Written by the program: called by AdvanceTime for each callback key passed.
struct ID3DXAnimationCallbackHandler {
    virtual HRESULT HandleCallback(UINT Track, LPVOID pCallbackData) = 0;

protected:
    ~ID3DXAnimationCallbackHandler() = default;
};
typedef ID3DXAnimationCallbackHandler* LPD3DXANIMATIONCALLBACKHANDLER;

// Plays animation sets on tracks and writes the registered outputs.
//
// AdvanceTime(delta): the global time moves on by delta; the events due by the
// new time take effect (speed and weight move linearly, or eased, over their
// duration; enable and position switch at their start); each enabled track's
// position moves on by delta × its speed; then every output that an enabled
// track's set animates is written: the tracks of each priority are blended by
// their weights (scale and translation as weighted means, rotations by
// spherical interpolation), then the low and high results by the priority
// blend (0: low only, 1: high only; a priority with no track gives way to the
// other), and the matrix is scale × rotation × translation.
struct ID3DXAnimationController : public IUnknown {
    virtual UINT GetMaxNumAnimationOutputs() = 0;
    virtual UINT GetMaxNumAnimationSets() = 0;
    virtual UINT GetMaxNumTracks() = 0;
    virtual UINT GetMaxNumEvents() = 0;
    // Any of the four may be null; D3DERR_INVALIDCALL when all are, or the outputs are full.
    virtual HRESULT RegisterAnimationOutput(LPCSTR Name, D3DXMATRIX* pMatrix, D3DXVECTOR3* pScale,
                                            D3DXQUATERNION* pRotation, D3DXVECTOR3* pTranslation) = 0;
    virtual HRESULT RegisterAnimationSet(ID3DXAnimationSet* pAnimSet) = 0;
    virtual HRESULT UnregisterAnimationSet(ID3DXAnimationSet* pAnimSet) = 0;
    virtual UINT GetNumAnimationSets() = 0;
    virtual HRESULT GetAnimationSet(UINT Index, ID3DXAnimationSet** ppAnimationSet) = 0;
    virtual HRESULT GetAnimationSetByName(LPCSTR szName, ID3DXAnimationSet** ppAnimationSet) = 0;
    virtual HRESULT AdvanceTime(DOUBLE TimeDelta, ID3DXAnimationCallbackHandler* pCallbackHandler) = 0;
    // The global time back to zero; pending events keep their distance from now.
    virtual HRESULT ResetTime() = 0;
    virtual DOUBLE GetTime() = 0;
    virtual HRESULT SetTrackAnimationSet(UINT Track, ID3DXAnimationSet* pAnimSet) = 0;
    virtual HRESULT GetTrackAnimationSet(UINT Track, ID3DXAnimationSet** ppAnimSet) = 0;
    virtual HRESULT SetTrackPriority(UINT Track, D3DXPRIORITY_TYPE Priority) = 0;
    virtual HRESULT SetTrackSpeed(UINT Track, FLOAT Speed) = 0;
    virtual HRESULT SetTrackWeight(UINT Track, FLOAT Weight) = 0;
    virtual HRESULT SetTrackPosition(UINT Track, DOUBLE Position) = 0;
    virtual HRESULT SetTrackEnable(UINT Track, BOOL Enable) = 0;
    virtual HRESULT SetTrackDesc(UINT Track, LPD3DXTRACK_DESC pDesc) = 0;
    virtual HRESULT GetTrackDesc(UINT Track, LPD3DXTRACK_DESC pDesc) = 0;
    virtual HRESULT SetPriorityBlend(FLOAT BlendWeight) = 0;
    virtual FLOAT GetPriorityBlend() = 0;
    // Events: a handle, or 0 when an argument is wrong or every event slot is taken.
    virtual D3DXEVENTHANDLE KeyTrackSpeed(UINT Track, FLOAT NewSpeed, DOUBLE StartTime, DOUBLE Duration,
                                          D3DXTRANSITION_TYPE Transition) = 0;
    virtual D3DXEVENTHANDLE KeyTrackWeight(UINT Track, FLOAT NewWeight, DOUBLE StartTime, DOUBLE Duration,
                                           D3DXTRANSITION_TYPE Transition) = 0;
    virtual D3DXEVENTHANDLE KeyTrackPosition(UINT Track, DOUBLE NewPosition, DOUBLE StartTime) = 0;
    virtual D3DXEVENTHANDLE KeyTrackEnable(UINT Track, BOOL NewEnable, DOUBLE StartTime) = 0;
    virtual D3DXEVENTHANDLE KeyPriorityBlend(FLOAT NewBlendWeight, DOUBLE StartTime, DOUBLE Duration,
                                             D3DXTRANSITION_TYPE Transition) = 0;
    virtual HRESULT UnkeyEvent(D3DXEVENTHANDLE hEvent) = 0;
    virtual HRESULT UnkeyAllTrackEvents(UINT Track) = 0;
    virtual HRESULT UnkeyAllPriorityBlends() = 0;
    // The event of that type running on the track now (0: none).
    virtual D3DXEVENTHANDLE GetCurrentTrackEvent(UINT Track, D3DXEVENT_TYPE EventType) = 0;
    virtual D3DXEVENTHANDLE GetCurrentPriorityBlend() = 0;
    // The next event of the track after hEvent (0: the first), in start order; 0 when none.
    virtual D3DXEVENTHANDLE GetUpcomingTrackEvent(UINT Track, D3DXEVENTHANDLE hEvent) = 0;
    virtual D3DXEVENTHANDLE GetUpcomingPriorityBlend(D3DXEVENTHANDLE hEvent) = 0;
    // S_OK while the event is pending or running; D3DERR_INVALIDCALL once it is over or unkeyed.
    virtual HRESULT ValidateEvent(D3DXEVENTHANDLE hEvent) = 0;
    virtual HRESULT GetEventDesc(D3DXEVENTHANDLE hEvent, LPD3DXEVENT_DESC pDesc) = 0;
    // A controller with the same outputs, sets, tracks, time and pending
    // events, within the new maxima (D3DERR_INVALIDCALL when what is kept does not fit).
    virtual HRESULT CloneAnimationController(UINT MaxNumAnimationOutputs, UINT MaxNumAnimationSets,
                                             UINT MaxNumTracks, UINT MaxNumEvents,
                                             ID3DXAnimationController** ppAnimController) = 0;
};
template <>
struct ComInterfaceId<ID3DXAnimationController> {
    static constexpr GUID value{0x5D4AB66C, 0x1B30, 0x4E02, {0x9A, 0x61, 0x31, 0x8C, 0x0E, 0x27, 0x44, 0x03}};
};
typedef ID3DXAnimationController* LPD3DXANIMATIONCONTROLLER;

// A controller with room for the given numbers of outputs, sets, tracks and
// events. Tracks start enabled, weight 1, speed 1, position 0, low priority, no set.
HRESULT D3DXCreateAnimationController(UINT MaxNumMatrices, UINT MaxNumAnimationSets, UINT MaxNumTracks,
                                      UINT MaxNumEvents, ID3DXAnimationController** ppAnimController);
