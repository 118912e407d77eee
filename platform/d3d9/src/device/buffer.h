// IDirect3DVertexBuffer9 and IDirect3DIndexBuffer9: blocks of bytes in memory that
// draws read. Both lock the same way, so they share one implementation.
#pragma once

#include <d3d9.h>

#include <cstdint>
#include <vector>

namespace d3d9impl {

// Largest buffer the device makes (as much as a draw can ever read).
constexpr UINT kMaxBufferBytes = 256u << 20;

template <typename Interface, typename Desc>
class Buffer final : public ComObject<Interface> {
public:
    // Null (with *result set) when the arguments are refused or memory is short.
    static Buffer* Create(UINT length, const Desc& desc, HRESULT* result);

    HRESULT Lock(UINT offsetToLock, UINT sizeToLock, void** data, DWORD flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(Desc* desc) override;

    // The bytes for drawing; a locked buffer is still read (Direct3D leaves that to the caller).
    const uint8_t* Data() const { return m_Bytes.data(); }
    UINT Size() const { return (UINT)m_Bytes.size(); }
    const Desc& Description() const { return m_Desc; }

private:
    Buffer() = default;
    ~Buffer() override = default;

    Desc m_Desc{};
    std::vector<uint8_t> m_Bytes;
    int m_Locks = 0;
};

using VertexBuffer = Buffer<IDirect3DVertexBuffer9, D3DVERTEXBUFFER_DESC>;
using IndexBuffer = Buffer<IDirect3DIndexBuffer9, D3DINDEXBUFFER_DESC>;

}  // namespace d3d9impl
