/*
 * Builds vertex declarations from an element list ending in D3DDECL_END. Create checks and copies
 * the list through ReadDeclaration, then derives the matching FVF and the gather setup once, so
 * that draws only read them. GetDeclaration hands the list back with the end element put back on.
 */
#include "declaration.h"

#include <new>

namespace d3d9impl {

VertexDeclaration* VertexDeclaration::Create(IDirect3DDevice9* device, const D3DVERTEXELEMENT9* elements,
                                             HRESULT* result) {
    *result = D3DERR_INVALIDCALL;
    std::vector<D3DVERTEXELEMENT9> list;
    if (!elements || !ReadDeclaration(elements, &list)) return nullptr;
    VertexDeclaration* d = new (std::nothrow) VertexDeclaration();
    if (!d) {
        *result = E_OUTOFMEMORY;
        return nullptr;
    }
    d->m_Device = device;
    d->m_Elements = std::move(list);
    d->m_Fvf = FvfFromDeclaration(d->m_Elements);
    d->m_HasPosition = d->m_Gather.Begin(d->m_Elements);
    *result = D3D_OK;
    return d;
}

HRESULT VertexDeclaration::GetDevice(IDirect3DDevice9** device) {
    if (!device) return D3DERR_INVALIDCALL;
    *device = m_Device;
    m_Device->AddRef();
    return D3D_OK;
}

HRESULT VertexDeclaration::GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* numElements) {
    // The count includes the end element, and a null elements pointer asks for the count alone, so
    // the caller's array must hold m_Elements.size() + 1 entries.
    if (!numElements) return D3DERR_INVALIDCALL;
    *numElements = (UINT)m_Elements.size() + 1;  // with the end
    if (!elements) return D3D_OK;
    for (size_t i = 0; i < m_Elements.size(); ++i) elements[i] = m_Elements[i];
    elements[m_Elements.size()] = D3DVERTEXELEMENT9 D3DDECL_END();
    return D3D_OK;
}

}  // namespace d3d9impl
