// IDirect3DVertexDeclaration9: a checked list of vertex elements, with the FVF of the same
// layout (0 when none) and how the device gathers its vertices when it reads them itself.
#pragma once

#include <d3d9.h>

#include <vector>

#include "vertex/vertex_declaration.h"

namespace d3d9impl {

class VertexDeclaration final : public ComObject<IDirect3DVertexDeclaration9> {
public:
    // Null with *result D3DERR_INVALIDCALL for a list ReadDeclaration refuses.
    static VertexDeclaration* Create(IDirect3DDevice9* device, const D3DVERTEXELEMENT9* elements, HRESULT* result);

    HRESULT GetDevice(IDirect3DDevice9** device) override;
    HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* numElements) override;

    // The FVF with this layout, or 0.
    DWORD Fvf() const { return m_Fvf; }
    // Whether draws read it straight as its FVF (all on stream 0) or gather it.
    bool Direct() const { return m_Fvf != 0; }
    const DeclarationGather& Gather() const { return m_Gather; }
    bool HasPosition() const { return m_HasPosition; }

private:
    VertexDeclaration() = default;
    ~VertexDeclaration() override = default;

    IDirect3DDevice9* m_Device = nullptr;  // not held: the device outlives what it made
    std::vector<D3DVERTEXELEMENT9> m_Elements;  // without the end
    DWORD m_Fvf = 0;
    DeclarationGather m_Gather;
    bool m_HasPosition = false;
};

}  // namespace d3d9impl
