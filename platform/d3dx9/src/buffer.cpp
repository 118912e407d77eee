// ID3DXBuffer: a zero-filled block of memory with a reference count.
#include <cstring>
#include <new>

#include "d3dx9mesh.h"

namespace {

class Buffer final : public ComObject<ID3DXBuffer> {
public:
    Buffer(BYTE* data, DWORD size) : m_pData(data), m_nSize(size) {}

    LPVOID GetBufferPointer() override { return m_pData; }
    DWORD GetBufferSize() override { return m_nSize; }

private:
    ~Buffer() override { delete[] m_pData; }

    BYTE* m_pData;
    DWORD m_nSize;
};

}  // namespace

HRESULT D3DXCreateBuffer(DWORD numBytes, ID3DXBuffer** buffer) {
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    // One byte at least, so that the pointer of an empty buffer is still valid.
    BYTE* data = new (std::nothrow) BYTE[numBytes ? numBytes : 1];
    if (!data) return E_OUTOFMEMORY;
    std::memset(data, 0, numBytes ? numBytes : 1);
    Buffer* object = new (std::nothrow) Buffer(data, numBytes);
    if (!object) {
        delete[] data;
        return E_OUTOFMEMORY;
    }
    *buffer = object;
    return D3D_OK;
}
