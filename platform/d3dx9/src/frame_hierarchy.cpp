// D3DXLoadMeshHierarchyFromX: an X file's frames, meshes (with their skins)
// and animation sets, handed to the program's allocator and an animation
// controller. Everything read is charged to the load's budget, as for
// D3DXLoadMeshFromX.
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "d3dx9anim.h"
#include "file_lookup.h"
#include "xfile_animation.h"
#include "xfile_mesh.h"
#include "xfile_reader.h"
#include "xfile_skin.h"

namespace {

using xfile::Budget;
using xfile::Object;

// Largest file read, as for D3DXLoadMeshFromX.
constexpr size_t kMaxFileBytes = 64u << 20;
// Tracks and events of a loaded file's controller.
constexpr UINT kLoadedTracks = 2;
constexpr UINT kLoadedEvents = 30;

// Turns an empty name into null, so the allocator receives null rather than an empty string for
// unnamed objects.
const char* NameOrNull(const std::string& name) { return name.empty() ? nullptr : name.c_str(); }

// Turns parsed objects into allocator-owned frames and mesh containers. It holds a reference to
// the object vector, so it must not outlive that vector.
class Loader {
public:
    Loader(const std::vector<Object>& all, DWORD options, IDirect3DDevice9* device, ID3DXAllocateHierarchy* alloc,
           Budget* budget)
        : m_All(all), m_nOptions(options), m_pDevice(device), m_pAlloc(alloc), m_pBudget(budget) {
        // Only top-level, non-reference, named meshes can be the target of a reference inside a
        // frame. When two meshes share a name, emplace keeps the first one.
        for (const Object& o : all)
            if (!o.reference && o.type == "Mesh" && !o.name.empty()) m_Meshes.emplace(o.name, &o);
    }

    // The top-level frames as siblings (a top-level mesh in a frame of its own).
    HRESULT LoadRoots(D3DXFRAME** root) {
        *root = nullptr;
        // tail always points at the slot where the next root goes: first *root, then the last
        // frame's pFrameSibling. This keeps the roots in file order.
        D3DXFRAME** tail = root;
        for (const Object& o : m_All) {
            if (o.reference || (o.type != "Frame" && o.type != "Mesh")) continue;
            D3DXFRAME* frame = nullptr;
            HRESULT hr = o.type == "Frame" ? LoadFrame(o, &frame) : MeshFrame(o, &frame);
            if (FAILED(hr)) {
                // Frames already linked are destroyed through the allocator, so a failure leaves
                // neither a partial hierarchy nor anything to free.
                if (*root) D3DXFrameDestroy(*root, m_pAlloc);
                *root = nullptr;
                return hr;
            }
            *tail = frame;
            tail = &frame->pFrameSibling;
        }
        // A file with no top-level Frame or Mesh yields D3DXERR_LOADEDMESHASNODATA.
        return *root ? D3D_OK : D3DXERR_LOADEDMESHASNODATA;
    }

private:
    HRESULT NewFrame(const char* name, D3DXFRAME** frame) {
        *frame = nullptr;
        HRESULT hr = m_pAlloc->CreateFrame(name, frame);
        if (FAILED(hr)) return hr;
        if (!*frame) return E_FAIL;
        // The matrix and the three links are reset whatever CreateFrame put in them, because the
        // tail-append code and D3DXFrameDestroy depend on null-terminated lists.
        D3DXMatrixIdentity(&(*frame)->TransformationMatrix);
        (*frame)->pMeshContainer = nullptr;
        (*frame)->pFrameSibling = nullptr;
        (*frame)->pFrameFirstChild = nullptr;
        return D3D_OK;
    }

    // A top-level mesh gets an unnamed frame with an identity matrix that holds it as its only
    // container.
    HRESULT MeshFrame(const Object& mesh, D3DXFRAME** out) {
        HRESULT hr = NewFrame(nullptr, out);
        if (FAILED(hr)) return hr;
        if (FAILED(hr = LoadContainer(mesh, &(*out)->pMeshContainer))) {
            D3DXFrameDestroy(*out, m_pAlloc);
            *out = nullptr;
        }
        return hr;
    }

    // Frame: its matrix, child frames in order, meshes (inline or by reference) in order.
    HRESULT LoadFrame(const Object& object, D3DXFRAME** out) {
        HRESULT hr = NewFrame(NameOrNull(object.name), out);
        if (FAILED(hr)) return hr;
        D3DXFRAME* frame = *out;
        D3DXFRAME** childTail = &frame->pFrameFirstChild;
        D3DXMESHCONTAINER** meshTail = &frame->pMeshContainer;
        // Only the first FrameTransformMatrix is used. Later ones match none of the branches and
        // are ignored.
        bool placed = false;
        for (const Object& child : object.children) {
            if (child.reference) {
                auto mesh = m_Meshes.find(child.name);
                if (mesh == m_Meshes.end()) {
                    // A reference can name only a top-level mesh. Any other name, including a
                    // frame's, fails the whole frame.
                    hr = D3DXFERR_BADDATAREFERENCE;
                    break;
                }
                hr = AppendContainer(*mesh->second, &meshTail);
            } else if (child.type == "FrameTransformMatrix" && !placed) {
                placed = true;
                if (child.numbers.size() < 16) {
                    hr = D3DXFERR_BADARRAYSIZE;
                    break;
                }
                // Fills the matrix row by row from the first 16 numbers; extra numbers are
                // ignored. For example, numbers[4] goes to m[1][0].
                for (int i = 0; i < 16; ++i)
                    frame->TransformationMatrix.m[i / 4][i % 4] = static_cast<float>(child.numbers[i]);
            } else if (child.type == "Frame") {
                D3DXFRAME* sub = nullptr;
                // A child frame that fails has already destroyed itself, so only this frame and
                // what is linked to it so far are destroyed below.
                if (SUCCEEDED(hr = LoadFrame(child, &sub))) {
                    *childTail = sub;
                    childTail = &sub->pFrameSibling;
                }
            } else if (child.type == "Mesh") {
                hr = AppendContainer(child, &meshTail);
            }
            if (FAILED(hr)) break;
        }
        if (FAILED(hr)) {
            // Destroys this frame together with the children and containers appended before the
            // failure.
            D3DXFrameDestroy(frame, m_pAlloc);
            *out = nullptr;
        }
        return hr;
    }

    // tail is the address of the caller's meshTail, so moving it here moves the caller's append
    // point too. A success that returns no container appends nothing.
    HRESULT AppendContainer(const Object& mesh, D3DXMESHCONTAINER*** tail) {
        D3DXMESHCONTAINER* container = nullptr;
        HRESULT hr = LoadContainer(mesh, &container);
        if (FAILED(hr) || !container) return hr;
        **tail = container;
        *tail = &container->pNextMeshContainer;
        return D3D_OK;
    }

    HRESULT LoadContainer(const Object& object, D3DXMESHCONTAINER** out);
    HRESULT MakeSkin(const Object& object, ID3DXMesh* mesh, const std::vector<DWORD>& sourceVertex,
                     ID3DXSkinInfo** skin);

    const std::vector<Object>& m_All;
    DWORD m_nOptions;
    IDirect3DDevice9* m_pDevice;
    ID3DXAllocateHierarchy* m_pAlloc;
    Budget* m_pBudget;
    std::unordered_map<std::string, const Object*> m_Meshes;
};

// The skin of a mesh object, its influences following the vertices that were
// split for their normals; null when the mesh has no SkinWeights.
HRESULT Loader::MakeSkin(const Object& object, ID3DXMesh* mesh, const std::vector<DWORD>& sourceVertex,
                         ID3DXSkinInfo** skin) {
    *skin = nullptr;
    // The file's vertex count is the mesh object's first number, or 0 when it has no numbers.
    const size_t fileVertices = object.numbers.empty() ? 0 : static_cast<size_t>(object.numbers[0]);
    std::vector<xfile::BoneData> bones;
    HRESULT hr = xfile::ReadSkin(object, fileVertices, m_pBudget, &bones);
    if (FAILED(hr) || bones.empty()) return hr;
    // The file's vertex → the mesh's copies of it.
    std::vector<std::vector<DWORD>> copies(fileVertices);
    for (DWORD v = 0; v < sourceVertex.size(); ++v)
        if (sourceVertex[v] < fileVertices) copies[sourceVertex[v]].push_back(v);
    if (FAILED(hr = D3DXCreateSkinInfoFVF(mesh->GetNumVertices(), mesh->GetFVF(), static_cast<DWORD>(bones.size()),
                                          skin)))
        return hr;
    for (DWORD b = 0; b < bones.size(); ++b) {
        const xfile::BoneData& bone = bones[b];
        std::vector<DWORD> vertices;
        std::vector<float> weights;
        for (size_t k = 0; k < bone.vertices.size(); ++k)
            for (DWORD to : copies[bone.vertices[k]]) {
                vertices.push_back(to);
                weights.push_back(bone.weights[k]);
            }
        (*skin)->SetBoneName(b, bone.name.c_str());
        (*skin)->SetBoneOffsetMatrix(b, &bone.offset);
        // On failure the skin is released and nulled, so the caller never receives a skin with
        // only some of its bones set.
        hr = (*skin)->SetBoneInfluence(b, static_cast<DWORD>(vertices.size()), vertices.data(), weights.data());
        if (FAILED(hr)) {
            (*skin)->Release();
            *skin = nullptr;
            return hr;
        }
    }
    return D3D_OK;
}

HRESULT Loader::LoadContainer(const Object& object, D3DXMESHCONTAINER** out) {
    *out = nullptr;
    ID3DXMesh* mesh = nullptr;
    ID3DXBuffer* materials = nullptr;
    DWORD numMaterials = 0;
    std::vector<DWORD> sourceVertex;
    HRESULT hr = xfile::BuildMeshObject(object, m_All, m_nOptions, m_pDevice, m_pBudget, &mesh, &materials,
                                        &numMaterials, &sourceVertex);
    if (FAILED(hr)) return hr;
    ID3DXSkinInfo* skin = nullptr;
    std::vector<DWORD> adjacency;
    // Adjacency is computed only when the skin step succeeded, with three entries per face.
    if (SUCCEEDED(hr = MakeSkin(object, mesh, sourceVertex, &skin))) {
        adjacency.resize(static_cast<size_t>(mesh->GetNumFaces()) * 3);
        hr = mesh->GenerateAdjacency(0.0f, adjacency.data());
    }
    if (SUCCEEDED(hr)) {
        D3DXMESHDATA data;
        data.Type = D3DXMESHTYPE_MESH;
        data.pMesh = mesh;
        // The materials buffer and the adjacency array are passed as they are. The allocator gets
        // the optional skin, which is null when the mesh has no SkinWeights, and no effect
        // instances.
        hr = m_pAlloc->CreateMeshContainer(NameOrNull(object.name), &data,
                                           static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer()), nullptr,
                                           numMaterials, adjacency.data(), skin, out);
        // The link is cleared on success, whatever the allocator left in it, because
        // AppendContainer relies on it to end the list.
        if (SUCCEEDED(hr) && *out) (*out)->pNextMeshContainer = nullptr;
    }
    // The container keeps its own references.
    if (skin) skin->Release();
    materials->Release();
    mesh->Release();
    return hr;
}

// The file's animation sets as keyframed sets, in file order.
HRESULT LoadAnimationSets(const std::vector<Object>& all, Budget* budget,
                          std::vector<ID3DXKeyframedAnimationSet*>* sets) {
    // Only the first non-reference AnimTicksPerSecond object is read. Without one, the default
    // rate applies to every set.
    double ticks = xfile::kDefaultTicksPerSecond;
    for (const Object& o : all)
        if (!o.reference && o.type == "AnimTicksPerSecond") {
            HRESULT hr = xfile::ReadTicksPerSecond(o, &ticks);
            if (FAILED(hr)) return hr;
            break;
        }
    for (const Object& o : all) {
        if (o.reference || o.type != "AnimationSet") continue;
        xfile::AnimationSetData data;
        HRESULT hr = xfile::ReadAnimationSet(o, budget, &data);
        if (FAILED(hr)) return hr;
        ID3DXKeyframedAnimationSet* set = nullptr;
        // Each set loops. It is sized to the number of animations it holds and has no callback
        // keys.
        hr = D3DXCreateKeyframedAnimationSet(data.name.c_str(), ticks, D3DXPLAY_LOOP,
                                             static_cast<UINT>(data.animations.size()), 0, nullptr, &set);
        if (FAILED(hr)) return hr;
        // The set goes into the list before its keys are registered, so the caller's cleanup
        // releases it even if registration fails.
        sets->push_back(set);
        for (const xfile::AnimationData& a : data.animations) {
            hr = set->RegisterAnimationSRTKeys(a.target.c_str(), static_cast<UINT>(a.scale.size()),
                                               static_cast<UINT>(a.rotation.size()),
                                               static_cast<UINT>(a.translation.size()), a.scale.data(),
                                               a.rotation.data(), a.translation.data(), nullptr);
            if (FAILED(hr)) return hr;
        }
    }
    return D3D_OK;
}

// A controller with the sets (the file's last first), track 0 playing set 0,
// and every named frame as an output.
HRESULT MakeController(D3DXFRAME* root, const std::vector<ID3DXKeyframedAnimationSet*>& sets,
                       ID3DXAnimationController** controller) {
    // Outputs are capped at the number of named frames, and every set gets a slot.
    HRESULT hr = D3DXCreateAnimationController(D3DXFrameNumNamedMatrices(root), static_cast<UINT>(sets.size()),
                                               kLoadedTracks, kLoadedEvents, controller);
    if (FAILED(hr)) return hr;
    // Sets are registered from the file's last to its first, so the one placed on track 0,
    // sets.back(), is the first registered. Callers pass a non-empty list.
    for (auto it = sets.rbegin(); it != sets.rend() && SUCCEEDED(hr); ++it)
        hr = (*controller)->RegisterAnimationSet(*it);
    if (SUCCEEDED(hr)) hr = D3DXFrameRegisterNamedMatrices(root, *controller);
    if (SUCCEEDED(hr)) hr = (*controller)->SetTrackAnimationSet(0, sets.back());
    // Any failed step releases the controller and nulls it. The frames stay for the caller to
    // destroy.
    if (FAILED(hr)) {
        (*controller)->Release();
        *controller = nullptr;
    }
    return hr;
}

HRESULT LoadHierarchy(const uint8_t* memory, size_t size, DWORD options, IDirect3DDevice9* device,
                      ID3DXAllocateHierarchy* alloc, Budget* budget, D3DXFRAME** root,
                      ID3DXAnimationController** controller) {
    std::vector<ID3DXKeyframedAnimationSet*> sets;
    // On every return, including one through the catch, this releases the loader's own reference
    // to each set, whether or not a controller took its own.
    struct ReleaseSets {
        std::vector<ID3DXKeyframedAnimationSet*>* sets;
        ~ReleaseSets() {
            for (auto* s : *sets) s->Release();
        }
    } releaseSets{&sets};
    try {
        std::vector<Object> objects;
        HRESULT hr = xfile::Parse(memory, size, budget, &objects);
        if (FAILED(hr)) return hr;
        // Animations are read first: a broken set refuses the file before any allocator call.
        if (controller && FAILED(hr = LoadAnimationSets(objects, budget, &sets))) return hr;
        Loader loader(objects, options, device, alloc, budget);
        if (FAILED(hr = loader.LoadRoots(root))) return hr;
        // The controller is built only when one was asked for and the file has at least one
        // animation set. Otherwise *controller stays null.
        if (controller && !sets.empty() && FAILED(hr = MakeController(*root, sets, controller))) {
            D3DXFrameDestroy(*root, alloc);
            *root = nullptr;
            return hr;
        }
        return D3D_OK;
    } catch (const std::bad_alloc&) {
        // An allocation failure can happen while LoadRoots is still linking roots, so whatever
        // frames *root holds are destroyed.
        if (*root) D3DXFrameDestroy(*root, alloc);
        *root = nullptr;
        return E_OUTOFMEMORY;
    }
}

}  // namespace

HRESULT D3DXLoadMeshHierarchyFromXInMemory(LPCVOID Memory, DWORD SizeOfMemory, DWORD MeshOptions,
                                           IDirect3DDevice9* pDevice, ID3DXAllocateHierarchy* pAlloc,
                                           ID3DXLoadUserData* pUserDataLoader, D3DXFRAME** ppFrameHierarchy,
                                           ID3DXAnimationController** ppAnimController) {
    // Both outputs are cleared first, so every failure below leaves them null.
    if (ppFrameHierarchy) *ppFrameHierarchy = nullptr;
    if (ppAnimController) *ppAnimController = nullptr;
    if (!Memory || !pDevice || !pAlloc || !ppFrameHierarchy) return D3DERR_INVALIDCALL;
    // A user-data loader is not supported, and the call is refused before anything is read.
    if (pUserDataLoader) return E_NOTIMPL;
    Budget budget;
    return LoadHierarchy(static_cast<const uint8_t*>(Memory), SizeOfMemory, MeshOptions, pDevice, pAlloc, &budget,
                         ppFrameHierarchy, ppAnimController);
}

HRESULT D3DXLoadMeshHierarchyFromXA(LPCSTR Filename, DWORD MeshOptions, IDirect3DDevice9* pDevice,
                                    ID3DXAllocateHierarchy* pAlloc, ID3DXLoadUserData* pUserDataLoader,
                                    D3DXFRAME** ppFrameHierarchy, ID3DXAnimationController** ppAnimController) {
    if (ppFrameHierarchy) *ppFrameHierarchy = nullptr;
    if (ppAnimController) *ppAnimController = nullptr;
    if (!Filename || !pDevice || !pAlloc || !ppFrameHierarchy) return D3DERR_INVALIDCALL;
    if (pUserDataLoader) return E_NOTIMPL;
    std::string path;
    // A name that cannot be converted to UTF-8 is reported as a missing file.
    if (!d3dx_file::Utf8Name(Filename, &path)) return D3DXFERR_FILENOTFOUND;
    std::vector<uint8_t> bytes;
    switch (d3dx_file::ReadRegularFile(d3dx_file::FindFile(path.c_str()), kMaxFileBytes, &bytes)) {
        case d3dx_file::ReadResult::Read: break;
        case d3dx_file::ReadResult::NotFound:
        case d3dx_file::ReadResult::NotRegular: return D3DXFERR_FILENOTFOUND;
        default: return D3DXFERR_BADFILE;
    }
    Budget budget;
    // The file's own size is charged to the budget before parsing, so the bytes read count against
    // the same limit as the parse.
    if (!budget.Charge(bytes.size())) return E_OUTOFMEMORY;
    // A zero-length file still passes a non-null pointer, with a size of 0.
    static const uint8_t kNothing = 0;
    return LoadHierarchy(bytes.empty() ? &kNothing : bytes.data(), bytes.size(), MeshOptions, pDevice, pAlloc,
                         &budget, ppFrameHierarchy, ppAnimController);
}
