// IDirect3DSurface9: a rectangle of pixels in memory. Either a surface of its own (the back
// buffer, a render target, a depth-stencil surface, an offscreen plain surface), which
// owns its rows, or one level of a texture, whose texels it shows.
//
// Colour formats are kept in their own layout, so that LockRect gives the documented
// bytes; the 32-bit ones (A8R8G8B8, X8R8G8B8) are what the rasterizer draws into. Depth
// formats are all kept as 24-bit depth and 8-bit stencil packed in 32 bits (depth << 8 |
// stencil), which the rasterizer reads; they cannot be locked.
#pragma once

#include <d3d9.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace d3d9impl {

class DrawQueue;
class Texture;

// Bytes per pixel of the colour formats a surface holds; 0 for any other format.
UINT ColorFormatBytes(D3DFORMAT format);
bool IsDepthStencilFormat(D3DFORMAT format);
bool DepthFormatHasStencil(D3DFORMAT format);
// One pixel of a colour format to and from A8R8G8B8 (a format without alpha reads as
// opaque; L8 reads as grey and takes the green-weighted luminance of what is written).
uint32_t ReadArgb(D3DFORMAT format, const uint8_t* pixel);
void WriteArgb(D3DFORMAT format, uint8_t* pixel, uint32_t argb);

class Surface final : public ComObject<IDirect3DSurface9> {
public:
    // A surface of its own; null (with *result set) when the arguments are refused.
    // `device` is its container (not held).
    static Surface* Create(const D3DSURFACE_DESC& desc, bool lockable, IDirect3DDevice9* device, HRESULT* result);
    // Level `level` of `texture`, which the surface holds while it lives.
    static Surface* ForTextureLevel(Texture* texture, UINT level, HRESULT* result);

    HRESULT GetDevice(IDirect3DDevice9** device) override;
    HRESULT GetContainer(REFIID riid, void** container) override;
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;

    const D3DSURFACE_DESC& Desc() const { return m_Desc; }
    UINT Width() const { return m_Desc.Width; }
    UINT Height() const { return m_Desc.Height; }
    D3DFORMAT Format() const { return m_Desc.Format; }
    bool IsDepthStencil() const { return IsDepthStencilFormat(m_Desc.Format); }
    bool HasStencil() const { return DepthFormatHasStencil(m_Desc.Format); }
    bool IsRenderTarget() const { return (m_Desc.Usage & D3DUSAGE_RENDERTARGET) != 0; }
    bool Locked() const;
    Texture* ContainerTexture() const { return m_Texture; }
    ULONG References() const { return RefCount(); }

    // Rows of Pitch() bytes.
    uint8_t* Bits();
    int Pitch() const;
    // The 32-bit pixels (A8R8G8B8, X8R8G8B8, and the packed depth formats), rows of
    // Width() values.
    uint32_t* Pixels32() { return reinterpret_cast<uint32_t*>(Bits()); }
    // The owned pixels as a whole (surfaces of their own, 32-bit formats).
    const std::vector<uint32_t>& Storage() const { return m_Owned; }
    // Depth formats: per row, 1 when every value of the first `width` is the same (see
    // RenderTarget::depthRowUniform). Flags kept for another width are dropped first.
    uint8_t* RowUniform(int width);
    // Draws and copies wrote the pixels: a texture level's sampled copies are rebuilt.
    void Changed();
    // How many times the pixels were written (by drawing, copies and locks).
    uint64_t Changes() const { return m_Changes; }
    // The queue of the device: drawn before the pixels are read or written here.
    void SetDrawQueue(std::weak_ptr<DrawQueue> queue) { m_DrawQueue = std::move(queue); }
    void FlushDraws();
    // A counter of the device's (live default-pool resources, surfaces that can take the
    // front buffer), raised while this surface lives.
    void CountIn(std::shared_ptr<std::atomic<long>> counter);

private:
    Surface() = default;
    ~Surface() override;

    D3DSURFACE_DESC m_Desc{};
    bool m_Lockable = false;
    bool m_Locked = false;
    bool m_LockedReadOnly = false;
    int m_Pitch = 0;                  // of the owned rows, in bytes
    std::vector<uint32_t> m_Owned;    // rows of m_Pitch bytes (a multiple of 4)
    std::vector<uint8_t> m_RowUniform;
    int m_UniformWidth = 0;
    Texture* m_Texture = nullptr;  // held: the surface is one of its levels
    UINT m_Level = 0;
    IDirect3DDevice9* m_Device = nullptr;
    std::weak_ptr<DrawQueue> m_DrawQueue;
    std::vector<std::shared_ptr<std::atomic<long>>> m_Counters;
    uint64_t m_Changes = 0;
};

}  // namespace d3d9impl
