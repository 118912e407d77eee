// The X-file loader through D3DXLoadMeshFromXA on the software device, as the
// X-file mesh manager calls it (managed mesh, materials asked for).
#include <cstdint>

#include <d3dx9.h>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* name = fuzz::InputAsFile(data, size, ".x");
    ID3DXBuffer* materials = nullptr;
    DWORD count = 0;
    ID3DXMesh* mesh = nullptr;
    if (SUCCEEDED(D3DXLoadMeshFromXA(name, D3DXMESH_MANAGED, fuzz::Device(), nullptr, &materials, nullptr, &count,
                                     &mesh))) {
        mesh->Release();
        if (materials) materials->Release();
    }
    return 0;
}
