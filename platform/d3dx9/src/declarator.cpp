// FVF codes and vertex declarations, one from the other: the same conversion the device
// makes for SetFVF and GetFVF (platform/d3d9/src/vertex/vertex_declaration.cpp).
#include <d3dx9mesh.h>

#include <algorithm>
#include <vector>

#include "../../d3d9/src/vertex/vertex_declaration.h"

HRESULT D3DXDeclaratorFromFVF(DWORD fvf, D3DVERTEXELEMENT9 declarator[MAX_FVF_DECL_SIZE]) {
    if (!declarator) return D3DERR_INVALIDCALL;
    std::vector<D3DVERTEXELEMENT9> elements;
    if (!d3d9impl::DeclarationFromFvf(fvf, &elements)) return D3DERR_INVALIDCALL;
    std::copy(elements.begin(), elements.end(), declarator);
    return D3D_OK;
}

HRESULT D3DXFVFFromDeclarator(const D3DVERTEXELEMENT9* declarator, DWORD* fvf) {
    if (!declarator || !fvf) return D3DERR_INVALIDCALL;
    std::vector<D3DVERTEXELEMENT9> elements;
    if (!d3d9impl::ReadDeclaration(declarator, &elements)) return D3DERR_INVALIDCALL;
    DWORD found = d3d9impl::FvfFromDeclaration(elements);
    if (found == 0) return D3DERR_INVALIDCALL;
    *fvf = found;
    return D3D_OK;
}
