// Vertex and index buffers over plain memory; managed and default pools alike survive
// a reset, since nothing here lives on a card.
#include "buffer.h"

#include <new>

namespace d3d9impl {

template <typename Interface, typename Desc>
Buffer<Interface, Desc>* Buffer<Interface, Desc>::Create(UINT length, const Desc& desc, HRESULT* result) {
    if (length == 0 || length > kMaxBufferBytes) {
        *result = D3DERR_INVALIDCALL;
        return nullptr;
    }
    Buffer* buffer = new (std::nothrow) Buffer();
    if (!buffer) {
        *result = E_OUTOFMEMORY;
        return nullptr;
    }
    try {
        buffer->m_Bytes.assign(length, 0);
    } catch (const std::bad_alloc&) {
        delete buffer;
        *result = D3DERR_OUTOFVIDEOMEMORY;
        return nullptr;
    }
    buffer->m_Desc = desc;
    buffer->m_Desc.Size = length;
    *result = D3D_OK;
    return buffer;
}

template <typename Interface, typename Desc>
HRESULT Buffer<Interface, Desc>::Lock(UINT offsetToLock, UINT sizeToLock, void** data, DWORD) {
    if (!data) return D3DERR_INVALIDCALL;
    *data = nullptr;
    // A size of 0 locks from the offset to the end; the range must lie inside the buffer.
    UINT size = (UINT)m_Bytes.size();
    if (offsetToLock > size || (uint64_t)offsetToLock + sizeToLock > size) return D3DERR_INVALIDCALL;
    *data = m_Bytes.data() + offsetToLock;
    ++m_Locks;
    return D3D_OK;
}

template <typename Interface, typename Desc>
HRESULT Buffer<Interface, Desc>::Unlock() {
    if (m_Locks == 0) return D3DERR_INVALIDCALL;
    --m_Locks;
    return D3D_OK;
}

template <typename Interface, typename Desc>
HRESULT Buffer<Interface, Desc>::GetDesc(Desc* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = m_Desc;
    return D3D_OK;
}

template class Buffer<IDirect3DVertexBuffer9, D3DVERTEXBUFFER_DESC>;
template class Buffer<IDirect3DIndexBuffer9, D3DINDEXBUFFER_DESC>;

}  // namespace d3d9impl
