// The D3DXFrame helpers over a hierarchy of D3DXFRAMEs: destroy, find,
// append, bounding sphere, and registering the frames' matrices with an
// animation controller. Siblings are walked in loops and children by
// recursion, so a long list of siblings costs no stack.
#include <algorithm>
#include <cstring>
#include <vector>

#include "d3dx9anim.h"
#include "mesh_object.h"

namespace {

// Reads pNextMeshContainer before handing the container to the allocator, because
// DestroyMeshContainer frees it and its link could not be read afterwards.
void DestroyContainers(D3DXMESHCONTAINER* container, ID3DXAllocateHierarchy* alloc) {
    while (container) {
        D3DXMESHCONTAINER* next = container->pNextMeshContainer;
        alloc->DestroyMeshContainer(container);
        container = next;
    }
}

// Walks siblings in the loop and recurses only into children, so stack depth follows the
// hierarchy's depth. Each frame's world matrix is its TransformationMatrix times the parent's
// world matrix, and that product becomes the parent matrix for its children.
template <class Visit>
void ForEachFrame(const D3DXFRAME* frame, const D3DXMATRIX& parent, Visit visit) {
    for (; frame; frame = frame->pFrameSibling) {
        D3DXMATRIX combined;
        D3DXMatrixMultiply(&combined, &frame->TransformationMatrix, &parent);
        visit(frame, combined);
        ForEachFrame(frame->pFrameFirstChild, combined, visit);
    }
}

// Every position of the mesh placed by `world`.
void AddPositions(ID3DXMesh* mesh, const D3DXMATRIX& world, std::vector<D3DXVECTOR3>* out) {
    // Copies the first 12 bytes of each vertex, stepping by the layout's stride. A null mesh, an
    // FVF with no known layout or a failed lock adds no points and reports nothing.
    d3dx_mesh::VertexLayout layout;
    if (!mesh || !d3dx_mesh::LayoutFromFvf(mesh->GetFVF(), &layout)) return;
    BYTE* data = nullptr;
    if (FAILED(mesh->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&data)))) return;
    for (DWORD v = 0; v < mesh->GetNumVertices(); ++v) {
        D3DXVECTOR3 p, placed;
        std::memcpy(&p, data + static_cast<size_t>(v) * layout.stride, sizeof(p));
        D3DXVec3TransformCoord(&placed, &p, &world);
        out->push_back(placed);
    }
    mesh->UnlockVertexBuffer();
}

}  // namespace

// Each frame's pFrameSibling is saved before DestroyFrame frees the frame. The frame's children
// are destroyed first, then its mesh containers, then the frame itself. A null root or allocator
// destroys nothing.
HRESULT D3DXFrameDestroy(D3DXFRAME* pFrameRoot, ID3DXAllocateHierarchy* pAlloc) {
    if (!pFrameRoot || !pAlloc) return D3DERR_INVALIDCALL;
    for (D3DXFRAME* frame = pFrameRoot; frame;) {
        D3DXFRAME* next = frame->pFrameSibling;
        if (frame->pFrameFirstChild) D3DXFrameDestroy(frame->pFrameFirstChild, pAlloc);
        DestroyContainers(frame->pMeshContainer, pAlloc);
        pAlloc->DestroyFrame(frame);
        frame = next;
    }
    return D3D_OK;
}

// Searches depth first: a frame is compared before its children, and its children before its later
// siblings, so the first match in that order wins. Frames without a name are skipped.
D3DXFRAME* D3DXFrameFind(const D3DXFRAME* pFrameRoot, LPCSTR Name) {
    if (!Name) return nullptr;
    for (const D3DXFRAME* frame = pFrameRoot; frame; frame = frame->pFrameSibling) {
        if (frame->Name && std::strcmp(frame->Name, Name) == 0) return const_cast<D3DXFRAME*>(frame);
        if (D3DXFRAME* found = D3DXFrameFind(frame->pFrameFirstChild, Name)) return found;
    }
    return nullptr;
}

// Walks the parent's child list to its last slot. The same pointer already among the direct
// children is refused. The child keeps its own pFrameSibling, so any siblings it already has are
// appended with it.
HRESULT D3DXFrameAppendChild(D3DXFRAME* pFrameParent, const D3DXFRAME* pFrameChild) {
    if (!pFrameParent || !pFrameChild) return D3DERR_INVALIDCALL;
    D3DXFRAME** slot = &pFrameParent->pFrameFirstChild;
    while (*slot) {
        if (*slot == pFrameChild) return D3DERR_INVALIDCALL;
        slot = &(*slot)->pFrameSibling;
    }
    *slot = const_cast<D3DXFRAME*>(pFrameChild);
    return D3D_OK;
}

HRESULT D3DXFrameCalculateBoundingSphere(const D3DXFRAME* pFrameRoot, D3DXVECTOR3* pObjectCenter,
                                         FLOAT* pObjectRadius) {
    if (!pFrameRoot || !pObjectCenter || !pObjectRadius) return D3DERR_INVALIDCALL;
    std::vector<D3DXVECTOR3> positions;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // Gathers every position of every D3DXMESHTYPE_MESH container, each placed by its frame's
    // accumulated world matrix from an identity root.
    ForEachFrame(pFrameRoot, identity, [&](const D3DXFRAME* frame, const D3DXMATRIX& world) {
        for (const D3DXMESHCONTAINER* c = frame->pMeshContainer; c; c = c->pNextMeshContainer)
            if (c->MeshData.Type == D3DXMESHTYPE_MESH) AddPositions(c->MeshData.pMesh, world, &positions);
    });
    static const D3DXVECTOR3 kOrigin(0, 0, 0);
    // When no position was gathered, a non-null pointer is still passed, with a count of 0.
    return D3DXComputeBoundingSphere(positions.empty() ? &kOrigin : positions.data(),
                                     static_cast<DWORD>(positions.size()), sizeof(D3DXVECTOR3), pObjectCenter,
                                     pObjectRadius);
}

HRESULT D3DXFrameRegisterNamedMatrices(D3DXFRAME* pFrameRoot, ID3DXAnimationController* pAnimController) {
    if (!pFrameRoot || !pAnimController) return D3DERR_INVALIDCALL;
    for (D3DXFRAME* frame = pFrameRoot; frame; frame = frame->pFrameSibling) {
        if (frame->Name && frame->Name[0]) {
            // Registers the address of the frame's own TransformationMatrix, so the controller
            // writes animated values straight into the frame.
            HRESULT hr = pAnimController->RegisterAnimationOutput(frame->Name, &frame->TransformationMatrix, nullptr,
                                                                  nullptr, nullptr);
            // Stops at the first failure; outputs registered before it stay registered.
            if (FAILED(hr)) return hr;
        }
        if (frame->pFrameFirstChild) {
            HRESULT hr = D3DXFrameRegisterNamedMatrices(frame->pFrameFirstChild, pAnimController);
            if (FAILED(hr)) return hr;
        }
    }
    return D3D_OK;
}

UINT D3DXFrameNumNamedMatrices(const D3DXFRAME* pFrameRoot) {
    UINT count = 0;
    for (const D3DXFRAME* frame = pFrameRoot; frame; frame = frame->pFrameSibling) {
        // Uses the same non-null, non-empty name test as D3DXFrameRegisterNamedMatrices, so this
        // count equals the number of outputs that function registers.
        if (frame->Name && frame->Name[0]) ++count;
        count += D3DXFrameNumNamedMatrices(frame->pFrameFirstChild);
    }
    return count;
}
