/*
 * Loads an X file's frame hierarchy through a private allocator, then readies every mesh container
 * for drawing, either by skinning it in software or by device blending. Load walks the frames
 * parents-first into m_Frames and m_Containers, and PrepareContainer gives each container normals,
 * materials and textures, plus a skin set up for one of the two blending paths. After that, each
 * Advance moves the controller on and Pose recomputes combined frame matrices, then bone matrices,
 * then the software-skinned copies. Draw, Pick, GetBoundingSphere and GetBoneMatrices only read
 * that posed state, so they must follow a Pose.
 */
#include "AnimatedModel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

// parent is set by CollectFrames and combined by Pose; both are stale until those have run.
struct AnimatedModel::Frame : D3DXFRAME {
    Frame* parent = nullptr;
    D3DXMATRIX combined;  // TransformationMatrix × the parent's combined matrix
};

// A skinned container ends up with exactly one of `skinned` (software) or `blended` (device); a
// plain mesh has neither and is drawn from `source`.
struct AnimatedModel::Container : D3DXMESHCONTAINER {
    Frame* frame = nullptr;
    ID3DXMesh* source = nullptr;   // the mesh with normals, in the skin's format
    ID3DXSkinInfo* skin = nullptr; // the skin for `source`
    ID3DXMesh* skinned = nullptr;  // what is drawn for a skinned mesh, rewritten by each pose
    std::vector<D3DMATERIAL9> materials;
    std::vector<IDirect3DTexture9*> textures;
    // Points into Frame::combined, so it is only valid while the hierarchy lives; null when the
    // bone's name is absent or not found.
    std::vector<const D3DXMATRIX*> boneFrames;  // each bone's frame's combined matrix
    std::vector<D3DXMATRIX> bones;              // offset × frame, of the last pose
    // Device blending: the indexed blended mesh, its bone combinations (one
    // subset each) and the vertex blend state it needs.
    ID3DXMesh* blended = nullptr;
    ID3DXBuffer* combinations = nullptr;
    DWORD numCombinations = 0;
    DWORD paletteSize = 0;
    DWORD vertexBlend = D3DVBF_DISABLE;
};

namespace {

// Null stays null; the copy is new[]-allocated and freed with delete[] by the Destroy methods
// below.
char* CopyName(LPCSTR name) {
    if (!name) return nullptr;
    char* copy = new char[std::strlen(name) + 1];
    std::strcpy(copy, name);
    return copy;
}

// The model's frames and containers: the structures above, names and
// materials copied, the mesh and the skin info referenced.
class Allocator : public ID3DXAllocateHierarchy {
public:
    // Both matrices start as identity and parent stays null until CollectFrames links the frame.
    HRESULT CreateFrame(LPCSTR name, D3DXFRAME** newFrame) override {
        auto* frame = new AnimatedModel::Frame{};
        frame->Name = CopyName(name);
        D3DXMatrixIdentity(&frame->TransformationMatrix);
        D3DXMatrixIdentity(&frame->combined);
        *newFrame = frame;
        return D3D_OK;
    }
    HRESULT CreateMeshContainer(LPCSTR name, const D3DXMESHDATA* data, const D3DXMATERIAL* materials,
                                const D3DXEFFECTINSTANCE*, DWORD numMaterials, const DWORD* adjacency,
                                ID3DXSkinInfo* skin, D3DXMESHCONTAINER** newContainer) override {
        *newContainer = nullptr;
        // Only ordinary meshes are accepted; patch or progressive mesh data gets E_FAIL and no
        // container.
        if (!data || data->Type != D3DXMESHTYPE_MESH || !data->pMesh) return E_FAIL;
        auto* c = new AnimatedModel::Container{};
        c->Name = CopyName(name);
        c->MeshData = *data;
        // The container holds its own reference, released in DestroyMeshContainer.
        c->MeshData.pMesh->AddRef();
        c->NumMaterials = numMaterials;
        c->pMaterials = new D3DXMATERIAL[numMaterials];
        for (DWORD i = 0; i < numMaterials; ++i) {
            c->pMaterials[i].MatD3D = materials[i].MatD3D;
            c->pMaterials[i].pTextureFilename = CopyName(materials[i].pTextureFilename);
        }
        // Three neighbour entries per face; without adjacency every entry is 0xFFFFFFFF, meaning
        // no neighbour.
        const DWORD adjacencyCount = data->pMesh->GetNumFaces() * 3;
        c->pAdjacency = new DWORD[adjacencyCount];
        if (adjacency)
            std::memcpy(c->pAdjacency, adjacency, adjacencyCount * sizeof(DWORD));
        else
            std::fill(c->pAdjacency, c->pAdjacency + adjacencyCount, 0xFFFFFFFFu);
        // Kept with its own reference; PrepareContainer clones it into `skin` rather than changing
        // this one.
        c->pSkinInfo = skin;
        if (skin) skin->AddRef();
        *newContainer = c;
        return D3D_OK;
    }
    HRESULT DestroyFrame(D3DXFRAME* frame) override {
        delete[] frame->Name;
        delete static_cast<AnimatedModel::Frame*>(frame);
        return D3D_OK;
    }
    // Releases both the loader's objects and those PrepareContainer made, each only when set, so a
    // container whose preparation failed halfway is still freed fully.
    HRESULT DestroyMeshContainer(D3DXMESHCONTAINER* base) override {
        auto* c = static_cast<AnimatedModel::Container*>(base);
        for (IDirect3DTexture9* t : c->textures)
            if (t) t->Release();
        if (c->skinned) c->skinned->Release();
        if (c->blended) c->blended->Release();
        if (c->combinations) c->combinations->Release();
        if (c->source) c->source->Release();
        if (c->skin) c->skin->Release();
        if (c->pSkinInfo) c->pSkinInfo->Release();
        if (c->MeshData.pMesh) c->MeshData.pMesh->Release();
        for (DWORD i = 0; i < c->NumMaterials; ++i) delete[] c->pMaterials[i].pTextureFilename;
        delete[] c->pMaterials;
        delete[] c->pAdjacency;
        delete[] c->Name;
        delete c;
        return D3D_OK;
    }
};

// One stateless allocator serves every model, both for loading and for D3DXFrameDestroy.
Allocator s_Allocator;

// Frames in order, parents before their children.
void CollectFrames(AnimatedModel::Frame* frame, AnimatedModel::Frame* parent, std::vector<AnimatedModel::Frame*>* frames,
                   std::vector<AnimatedModel::Container*>* containers) {
    // Siblings are walked in the loop and children by recursion, each frame pushed before its
    // children, so for root R with children A and B the order is R, A, A's descendants, B; Pose
    // depends on this.
    for (; frame; frame = static_cast<AnimatedModel::Frame*>(frame->pFrameSibling)) {
        frame->parent = parent;
        frames->push_back(frame);
        for (D3DXMESHCONTAINER* c = frame->pMeshContainer; c; c = c->pNextMeshContainer) {
            auto* container = static_cast<AnimatedModel::Container*>(c);
            container->frame = frame;
            containers->push_back(container);
        }
        CollectFrames(static_cast<AnimatedModel::Frame*>(frame->pFrameFirstChild), frame, frames, containers);
    }
}

// What is drawn for a container: its mesh (given normals when it has none, as
// the lights need them), its materials (lit by the ambient light in their
// diffuse colour) and textures, and for a skin the copy it is skinned into.
HRESULT PrepareContainer(IDirect3DDevice9* device, const std::string& folder, D3DXFRAME* root,
                         AnimatedModel::Container* c, bool deviceBlending) {
    // source always ends up holding its own reference, so release is the same on both branches.
    ID3DXMesh* mesh = c->MeshData.pMesh;
    if (mesh->GetFVF() & D3DFVF_NORMAL) {
        c->source = mesh;
        mesh->AddRef();
    } else {
        // The clone adds a normal slot to the vertex format; D3DXComputeNormals fills it using the
        // stored adjacency.
        HRESULT hr = mesh->CloneMeshFVF(D3DXMESH_MANAGED, mesh->GetFVF() | D3DFVF_NORMAL, device, &c->source);
        if (FAILED(hr)) return hr;
        D3DXComputeNormals(c->source, c->pAdjacency);
    }
    for (DWORD i = 0; i < c->NumMaterials; ++i) {
        D3DMATERIAL9 material = c->pMaterials[i].MatD3D;
        material.Ambient = material.Diffuse;
        c->materials.push_back(material);
        IDirect3DTexture9* texture = nullptr;
        // A missing or unreadable texture leaves a null entry, keeping textures indexed like
        // materials.
        if (c->pMaterials[i].pTextureFilename &&
            FAILED(D3DXCreateTextureFromFileA(device, (folder + "/" + c->pMaterials[i].pTextureFilename).c_str(),
                                              &texture)))
            texture = nullptr;  // the mesh manager has logged it on the same file
        c->textures.push_back(texture);
    }
    if (!c->pSkinInfo) return D3D_OK;
    // The skin is cloned and given source's vertex format so skinning reads vertices with the
    // normal added.
    HRESULT hr = c->pSkinInfo->Clone(&c->skin);
    if (FAILED(hr)) return hr;
    if (FAILED(hr = c->skin->SetFVF(c->source->GetFVF()))) return hr;
    const DWORD bones = c->skin->GetNumBones();
    if (deviceBlending) {
        // As many palette entries as the device has, and no more than the bones.
        D3DCAPS9 caps{};
        device->GetDeviceCaps(&caps);
        // With a device maximum index of 255 and 30 bones the palette is min(256, 30) = 30; zero
        // bones still ask for one entry.
        c->paletteSize = std::min<DWORD>(caps.MaxVertexBlendMatrixIndex + 1, std::max<DWORD>(bones, 1));
        DWORD maxInfluences = 0;
        hr = c->skin->ConvertToIndexedBlendedMesh(c->source, D3DXMESH_MANAGED, c->paletteSize, c->pAdjacency, nullptr,
                                                  nullptr, nullptr, &maxInfluences, &c->numCombinations,
                                                  &c->combinations, &c->blended);
        if (FAILED(hr)) return hr;
        // n influences are n - 1 weights and the last one implied.
        c->vertexBlend = maxInfluences <= 1 ? static_cast<DWORD>(D3DVBF_0WEIGHTS) : maxInfluences - 1;
    } else {
        // The software path's copy, in source's format, which Pose overwrites with each pose.
        hr = c->source->CloneMeshFVF(D3DXMESH_MANAGED, c->source->GetFVF(), device, &c->skinned);
        if (FAILED(hr)) return hr;
    }
    // Every bone starts as identity, so a bone without a frame keeps that matrix.
    c->bones.resize(bones);
    for (DWORD b = 0; b < bones; ++b) {
        D3DXMatrixIdentity(&c->bones[b]);
        const char* name = c->skin->GetBoneName(b);
        auto* frame = name ? static_cast<AnimatedModel::Frame*>(D3DXFrameFind(root, name)) : nullptr;
        c->boneFrames.push_back(frame ? &frame->combined : nullptr);
    }
    return D3D_OK;
}

// The positions of a container's vertices in the model's space as posed now:
// a skinned copy's as they are, a device-blended skin's skinned here, other
// meshes' through their frame.
std::vector<D3DXVECTOR3> PosedPositions(const AnimatedModel::Container* c) {
    // A blended container has no skinned copy, so its source vertices are read and skinned below.
    ID3DXMesh* mesh = c->skinned ? c->skinned : c->source;
    std::vector<D3DXVECTOR3> positions;
    BYTE* vertices = nullptr;
    if (FAILED(mesh->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&vertices)))) return positions;
    const DWORD stride = mesh->GetNumBytesPerVertex(), count = mesh->GetNumVertices();
    std::vector<BYTE> skinned;
    // Bones of the last pose skin the source into a temporary buffer; if that fails, the unskinned
    // positions are used.
    if (c->blended) {
        skinned.resize(static_cast<size_t>(stride) * count);
        if (SUCCEEDED(c->skin->UpdateSkinnedMesh(c->bones.data(), nullptr, vertices, skinned.data())))
            vertices = skinned.data();
    }
    for (DWORD v = 0; v < count; ++v) {
        D3DXVECTOR3 p;
        // Reads the first 12 bytes of each vertex as its position.
        std::memcpy(&p, vertices + static_cast<size_t>(v) * stride, sizeof(p));
        if (!c->skin) D3DXVec3TransformCoord(&p, &p, &c->frame->combined);
        positions.push_back(p);
    }
    mesh->UnlockVertexBuffer();
    return positions;
}

}  // namespace

// Reloading releases the previous model first. The folder of "data/a.x" is "data", of "/a.x" is
// "/", of "a.x" is ".".
HRESULT AnimatedModel::Load(IDirect3DDevice9* device, const char* fileName, bool deviceBlending) {
    Release();
    m_bDeviceBlending = deviceBlending;
    std::string name = fileName;
    size_t slash = name.find_last_of('/');
    m_strFolder = slash == std::string::npos ? "." : name.substr(0, slash == 0 ? 1 : slash);
    D3DXFRAME* root = nullptr;
    ID3DXAnimationController* controller = nullptr;
    HRESULT hr = D3DXLoadMeshHierarchyFromXA(fileName, D3DXMESH_MANAGED, device, &s_Allocator, nullptr, &root,
                                             &controller);
    if (FAILED(hr)) return hr;
    m_pRoot = root;
    m_pController = controller;
    // A file without animation sets is released at once, so IsAnimated() stays false and the model
    // holds nothing.
    if (!m_pController) {
        Release();
        return D3D_OK;
    }
    CollectFrames(static_cast<Frame*>(m_pRoot), nullptr, &m_Frames, &m_Containers);
    for (Container* c : m_Containers) {
        // Any container that fails releases the whole hierarchy and returns its code.
        if (FAILED(hr = PrepareContainer(device, m_strFolder, m_pRoot, c, deviceBlending))) {
            Release();
            return hr;
        }
    }
    m_nSet = 0;
    m_bPaused = false;
    // Puts the first set in its pose at time 0 and skins the meshes before the first draw.
    Advance(0.0);
    return D3D_OK;
}

// D3DXFrameDestroy calls the allocator for every frame and container; the vectors are cleared
// because their pointers dangle afterwards.
void AnimatedModel::Release() {
    if (m_pController) m_pController->Release();
    m_pController = nullptr;
    if (m_pRoot) D3DXFrameDestroy(m_pRoot, &s_Allocator);
    m_pRoot = nullptr;
    m_Frames.clear();
    m_Containers.clear();
}

void AnimatedModel::Advance(double seconds) {
    if (!m_pController) return;
    // While paused the time stands still, but Pose still runs.
    if (!m_bPaused) m_pController->AdvanceTime(seconds, nullptr);
    Pose();
}

void AnimatedModel::Pose() {
    // Parents come first in m_Frames, so each parent's combined matrix is already current when its
    // children use it.
    for (Frame* f : m_Frames) {
        if (f->parent)
            D3DXMatrixMultiply(&f->combined, &f->TransformationMatrix, &f->parent->combined);
        else
            f->combined = f->TransformationMatrix;
    }
    // Each bone's matrix becomes its offset matrix times its frame's combined matrix.
    for (Container* c : m_Containers) {
        if (!c->skin) continue;
        for (size_t b = 0; b < c->bones.size(); ++b) {
            // A bone whose frame is missing leaves its vertices where the mesh has them.
            if (c->boneFrames[b])
                D3DXMatrixMultiply(&c->bones[b], c->skin->GetBoneOffsetMatrix(static_cast<DWORD>(b)), c->boneFrames[b]);
        }
        if (!c->skinned) continue;  // the device blends by the bones
        void* src = nullptr;
        void* dst = nullptr;
        // If a lock fails, the skinned copy keeps the previous pose's vertices.
        if (FAILED(c->source->LockVertexBuffer(D3DLOCK_READONLY, &src))) continue;
        if (SUCCEEDED(c->skinned->LockVertexBuffer(0, &dst))) {
            c->skin->UpdateSkinnedMesh(c->bones.data(), nullptr, src, dst);
            c->skinned->UnlockVertexBuffer();
        }
        c->source->UnlockVertexBuffer();
    }
}

void AnimatedModel::NextSet() {
    const UINT count = GetNumSets();
    if (count == 0) return;
    // With three sets, the index runs 0, 1, 2, then back to 0.
    m_nSet = (m_nSet + 1) % count;
    ID3DXAnimationSet* set = nullptr;
    if (FAILED(m_pController->GetAnimationSet(m_nSet, &set))) return;
    m_pController->SetTrackAnimationSet(0, set);
    m_pController->SetTrackPosition(0, 0.0);
    set->Release();
    // The new set's first pose, shown at once even while paused.
    m_pController->AdvanceTime(0.0, nullptr);
    Pose();
}

UINT AnimatedModel::GetNumSets() const { return m_pController ? m_pController->GetNumAnimationSets() : 0; }

const char* AnimatedModel::GetSetName() const {
    ID3DXAnimationSet* set = nullptr;
    if (!m_pController || FAILED(m_pController->GetTrackAnimationSet(0, &set)) || !set) return "";
    const char* name = set->GetName();
    set->Release();  // the controller keeps it
    return name ? name : "";
}

double AnimatedModel::GetSetPosition() const {
    D3DXTRACK_DESC desc{};
    ID3DXAnimationSet* set = nullptr;
    if (!m_pController || FAILED(m_pController->GetTrackDesc(0, &desc)) ||
        FAILED(m_pController->GetTrackAnimationSet(0, &set)) || !set)
        return 0.0;
    // Folds the track's time into the set's period; in a looping 3-second set, 7.5 s gives 1.5 s.
    double position = set->GetPeriodicPosition(desc.Position);
    set->Release();
    return position;
}

// Not the smallest sphere: the centre is the middle of the box the points span. For points
// (0,0,0), (2,0,0) and (0,4,0) the centre is (1,2,0) and the radius is √5 ≈ 2.236.
void AnimatedModel::GetBoundingSphere(D3DXVECTOR3* centre, float* radius) const {
    std::vector<D3DXVECTOR3> points;
    for (const Container* c : m_Containers) {
        std::vector<D3DXVECTOR3> posed = PosedPositions(c);
        points.insert(points.end(), posed.begin(), posed.end());
    }
    *centre = D3DXVECTOR3(0, 0, 0);
    *radius = 0.0f;
    if (points.empty()) return;
    // The centre of the box they span, and the farthest of them from it.
    D3DXVECTOR3 low = points[0], high = points[0];
    for (const D3DXVECTOR3& p : points) {
        D3DXVec3Minimize(&low, &low, &p);
        D3DXVec3Maximize(&high, &high, &p);
    }
    *centre = (low + high) * 0.5f;
    for (const D3DXVECTOR3& p : points) {
        D3DXVECTOR3 d = p - *centre;
        *radius = std::max(*radius, D3DXVec3Length(&d));
    }
}

void AnimatedModel::Draw(IDirect3DDevice9* device, const D3DXMATRIX& world) const {
    for (Container* c : m_Containers) {
        // For device blending, each bone combination is one subset and loads its own palette
        // before it is drawn.
        if (c->blended) {
            // Each combination's palette: entry k is its k-th bone placed by the world.
            device->SetRenderState(D3DRS_VERTEXBLEND, c->vertexBlend);
            device->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, TRUE);
            const auto* table = static_cast<const D3DXBONECOMBINATION*>(c->combinations->GetBufferPointer());
            for (DWORD i = 0; i < c->numCombinations; ++i) {
                for (DWORD k = 0; k < c->paletteSize; ++k) {
                    DWORD bone = table[i].BoneId[k];
                    // Entries beyond the bones, used for unused slots, are skipped and keep the
                    // matrix left there before.
                    if (bone >= c->bones.size()) continue;
                    D3DXMATRIX placed;
                    D3DXMatrixMultiply(&placed, &c->bones[bone], &world);
                    device->SetTransform(D3DTS_WORLDMATRIX(k), &placed);
                }
                const DWORD material = table[i].AttribId;
                // An attribute id outside the materials draws with whatever material and texture
                // were last set.
                if (material < c->NumMaterials) {
                    device->SetMaterial(&c->materials[material]);
                    device->SetTexture(0, c->textures[material]);
                }
                c->blended->DrawSubset(i);
            }
            // Blending is turned off again so that later draws are not blended by leftover palette
            // matrices.
            device->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE);
            device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
            continue;
        }
        // A skinned copy is already in the model's space; other meshes go by their frame.
        D3DXMATRIX placed = world;
        // Plain meshes get their frame's combined matrix before the world matrix; software-skinned
        // copies need only the world matrix.
        if (!c->skinned) D3DXMatrixMultiply(&placed, &c->frame->combined, &world);
        device->SetTransform(D3DTS_WORLD, &placed);
        ID3DXMesh* mesh = c->skinned ? c->skinned : c->source;
        for (DWORD i = 0; i < c->NumMaterials; ++i) {
            device->SetMaterial(&c->materials[i]);
            device->SetTexture(0, c->textures[i]);
            mesh->DrawSubset(i);
        }
    }
}

bool AnimatedModel::Pick(const D3DXMATRIX& world, const D3DXVECTOR3& from, const D3DXVECTOR3& direction,
                         Hit* hit) const {
    bool found = false;
    for (Container* c : m_Containers) {
        // Blended meshes have no vertices in their drawn pose on the CPU, so they cannot be hit.
        if (c->blended) continue;  // posed by the device only
        D3DXMATRIX placed = world, inverse;
        if (!c->skinned) D3DXMatrixMultiply(&placed, &c->frame->combined, &world);
        // A singular placement cannot take the ray into mesh space, so that container is skipped.
        if (!D3DXMatrixInverse(&inverse, nullptr, &placed)) continue;
        // The ray into the mesh's space; its direction keeps the world's length, so
        // the distance is in world units under a world of turns and moves.
        D3DXVECTOR3 origin, way;
        D3DXVec3TransformCoord(&origin, &from, &inverse);
        D3DXVec3TransformNormal(&way, &direction, &inverse);
        ID3DXMesh* mesh = c->skinned ? c->skinned : c->source;
        BOOL meets = FALSE;
        DWORD face = 0;
        float u = 0, v = 0, distance = 0;
        if (FAILED(D3DXIntersect(mesh, &origin, &way, &meets, &face, &u, &v, &distance, nullptr, nullptr)) || !meets)
            continue;
        // Keeps only the nearest hit across containers; hit is written only when something is
        // found.
        if (!found || distance < hit->distance) {
            found = true;
            hit->mesh = mesh;
            hit->world = placed;
            hit->face = face;
            hit->distance = distance;
        }
    }
    return found;
}

std::vector<D3DXMATRIX> AnimatedModel::GetBoneMatrices(size_t skin) const {
    for (Container* c : m_Containers)
        if (c->skinned && skin-- == 0) return c->bones;
    return {};
}

DWORD AnimatedModel::GetNumFaces() const {
    DWORD n = 0;
    // Counts are taken from source, so for blended skins they are the source mesh's, not the
    // blended mesh's.
    for (Container* c : m_Containers) n += c->source->GetNumFaces();
    return n;
}

DWORD AnimatedModel::GetNumVertices() const {
    DWORD n = 0;
    for (Container* c : m_Containers) n += c->source->GetNumVertices();
    return n;
}

DWORD AnimatedModel::GetNumBones() const {
    DWORD n = 0;
    for (Container* c : m_Containers)
        if (c->skin) n += c->skin->GetNumBones();
    return n;
}
