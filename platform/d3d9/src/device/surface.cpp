// IDirect3DSurface9 over plain memory or over a level of a texture.
#include "surface.h"

#include <failpoint.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "texture.h"
#include "threads/draw_queue.h"

namespace d3d9impl {
namespace {

// n-bit channel to 8 bits by repeating its high bits, and back rounded to nearest.
uint32_t Expand(uint32_t v, int bits) { return (v << (8 - bits)) | (v >> (2 * bits - 8 > 0 ? 2 * bits - 8 : 0)); }
// Multiplying by 17 copies the nibble into both halves, so 15 gives 255 and 8 gives 136.
uint32_t Expand4(uint32_t v) { return v * 17; }
// Rounds to nearest: 128 at 5 bits gives (3968 + 127) / 255 = 16, and 255 gives 31.
uint32_t Reduce(uint32_t c, int bits) {
    uint32_t max = (1u << bits) - 1;
    return (c * max + 127) / 255;
}

// memcpy reads an unaligned pixel in native byte order.
uint16_t Load16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
void Store16(uint8_t* p, uint32_t v) {
    uint16_t w = (uint16_t)v;
    std::memcpy(p, &w, 2);
}

}  // namespace

// Surface::Create refuses any colour format that gives 0 here.
UINT ColorFormatBytes(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8: return 4;
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
        case D3DFMT_A4R4G4B4: return 2;
        case D3DFMT_A8:
        case D3DFMT_L8: return 1;
        default: return 0;
    }
}

bool IsDepthStencilFormat(D3DFORMAT f) {
    return f == D3DFMT_D16 || f == D3DFMT_D24X8 || f == D3DFMT_D24S8 || f == D3DFMT_D32 || f == D3DFMT_D24X4S4 ||
           f == D3DFMT_D15S1 || f == D3DFMT_D16_LOCKABLE;
}

bool DepthFormatHasStencil(D3DFORMAT f) { return f == D3DFMT_D24S8 || f == D3DFMT_D24X4S4 || f == D3DFMT_D15S1; }

uint32_t ReadArgb(D3DFORMAT format, const uint8_t* p) {
    switch (format) {
        case D3DFMT_A8R8G8B8: {
            uint32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
        case D3DFMT_X8R8G8B8: {
            uint32_t v;
            std::memcpy(&v, p, 4);
            return v | 0xFF000000u;
        }
        case D3DFMT_R5G6B5: {
            uint32_t v = Load16(p);
            // Expand fills the low bits from the high ones: red 31 gives (31 << 3) | (31 >> 2) =
            // 255, and green 63 gives (63 << 2) | (63 >> 4) = 255.
            return 0xFF000000u | Expand(v >> 11, 5) << 16 | Expand((v >> 5) & 63, 6) << 8 | Expand(v & 31, 5);
        }
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5: {
            uint32_t v = Load16(p);
            // X1R5G5B5 always reads opaque; A1R5G5B5 takes alpha from its top bit.
            uint32_t a = format == D3DFMT_X1R5G5B5 || (v & 0x8000) ? 0xFFu : 0u;
            return a << 24 | Expand((v >> 10) & 31, 5) << 16 | Expand((v >> 5) & 31, 5) << 8 | Expand(v & 31, 5);
        }
        case D3DFMT_A4R4G4B4: {
            uint32_t v = Load16(p);
            return Expand4(v >> 12) << 24 | Expand4((v >> 8) & 15) << 16 | Expand4((v >> 4) & 15) << 8 |
                   Expand4(v & 15);
        }
        case D3DFMT_A8: return (uint32_t)p[0] << 24;
        // Multiplying by 0x010101 repeats the grey byte into red, green and blue.
        case D3DFMT_L8: return 0xFF000000u | p[0] * 0x010101u;
        default: return 0;
    }
}

void WriteArgb(D3DFORMAT format, uint8_t* p, uint32_t c) {
    const uint32_t a = c >> 24, r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    switch (format) {
        case D3DFMT_A8R8G8B8: std::memcpy(p, &c, 4); break;
        case D3DFMT_X8R8G8B8: {
            uint32_t v = c | 0xFF000000u;
            std::memcpy(p, &v, 4);
            break;
        }
        case D3DFMT_R5G6B5: Store16(p, Reduce(r, 5) << 11 | Reduce(g, 6) << 5 | Reduce(b, 5)); break;
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5: {
            // One-bit alpha is set from 128 upward; X1R5G5B5 stores the bit set.
            uint32_t top = format == D3DFMT_X1R5G5B5 || a >= 128 ? 0x8000u : 0u;
            Store16(p, top | Reduce(r, 5) << 10 | Reduce(g, 5) << 5 | Reduce(b, 5));
            break;
        }
        case D3DFMT_A4R4G4B4: Store16(p, Reduce(a, 4) << 12 | Reduce(r, 4) << 8 | Reduce(g, 4) << 4 | Reduce(b, 4)); break;
        case D3DFMT_A8: p[0] = (uint8_t)a; break;
        // The weights add to 1, so white stays 255.
        case D3DFMT_L8: p[0] = (uint8_t)std::lround(0.2125 * r + 0.7154 * g + 0.0721 * b); break;
        default: break;
    }
}

Surface* Surface::Create(const D3DSURFACE_DESC& desc, bool lockable, IDirect3DDevice9* device, HRESULT* result) {
    const bool depth = IsDepthStencilFormat(desc.Format);
    // All depth formats take 4 bytes, whatever their declared size.
    const UINT bytes = depth ? 4 : ColorFormatBytes(desc.Format);
    if (bytes == 0 || desc.Width == 0 || desc.Height == 0) {
        *result = D3DERR_INVALIDCALL;
        return nullptr;
    }
    Surface* s = new (std::nothrow) Surface();
    if (!s) {
        *result = E_OUTOFMEMORY;
        return nullptr;
    }
    s->m_Desc = desc;
    s->m_Desc.Type = D3DRTYPE_SURFACE;
    s->m_Lockable = lockable && !depth;
    s->m_Device = device;
    // Rows are rounded up to whole 32-bit words: a width of 3 in R5G6B5 is 6 bytes, so the pitch
    // is 8.
    s->m_Pitch = (int)((desc.Width * bytes + 3) / 4 * 4);
    try {
        // Depth starts at its farthest, colours at zero.
        uint32_t fill = 0;
        // Under the depth << 8 | stencil packing, this is the largest depth with stencil 0.
        if (depth) fill = 0xFFFFFF00u;
        s->m_Owned.assign((size_t)s->m_Pitch / 4 * desc.Height, fill);
        // Every row starts uniform because every value is the fill; m_UniformWidth is set to Width
        // below to match.
        if (depth) s->m_RowUniform.assign(desc.Height, 1);
    } catch (const std::bad_alloc&) {
        delete s;
        *result = desc.Pool == D3DPOOL_DEFAULT ? D3DERR_OUTOFVIDEOMEMORY : E_OUTOFMEMORY;
        return nullptr;
    }
    s->m_UniformWidth = (int)desc.Width;
    *result = D3D_OK;
    return s;
}

Surface* Surface::ForTextureLevel(Texture* texture, UINT level, HRESULT* result) {
    Surface* s = new (std::nothrow) Surface();
    if (!s) {
        *result = E_OUTOFMEMORY;
        return nullptr;
    }
    texture->GetLevelDesc(level, &s->m_Desc);
    s->m_Texture = texture;
    s->m_Level = level;
    // Texture levels are taken to hold 32-bit texels, so the pitch is Width * 4 with no rounding.
    s->m_Pitch = (int)(s->m_Desc.Width * 4);
    s->m_DrawQueue = texture->Queue();
    s->m_Device = texture->Device();
    // Balanced by the Release in the destructor.
    texture->AddRef();
    *result = D3D_OK;
    return s;
}

Surface::~Surface() {
    if (m_Texture) m_Texture->Release();
    // Lowers each counter once, matching the single raise in CountIn.
    for (auto& counter : m_Counters) --*counter;
}

void Surface::CountIn(std::shared_ptr<std::atomic<long>> counter) {
    ++*counter;
    m_Counters.push_back(std::move(counter));
}

HRESULT Surface::GetDevice(IDirect3DDevice9** device) {
    if (!device) return D3DERR_INVALIDCALL;
    *device = m_Device;
    // With no device, *device is null and the call fails.
    if (!m_Device) return D3DERR_INVALIDCALL;
    m_Device->AddRef();
    return D3D_OK;
}

HRESULT Surface::GetContainer(REFIID riid, void** container) {
    if (!container) return D3DERR_INVALIDCALL;
    *container = nullptr;
    // A texture level's container is its texture; a surface of its own answers with its device.
    if (m_Texture) return m_Texture->QueryInterface(riid, container);
    if (m_Device) return static_cast<IUnknown*>(m_Device)->QueryInterface(riid, container);
    return E_NOINTERFACE;
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = m_Desc;
    return D3D_OK;
}

// A level's lock state is kept by the texture, so every surface of that level sees the same state.
bool Surface::Locked() const { return m_Texture ? m_Texture->LevelLocked(m_Level) : m_Locked; }

HRESULT Surface::LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) {
    // Texture levels leave the lock checks to the texture, so m_Lockable and m_Locked are not used
    // for them.
    if (m_Texture) return m_Texture->LockRect(m_Level, lockedRect, rect, flags);
    if (!lockedRect || m_Locked || !m_Lockable) return D3DERR_INVALIDCALL;
    LONG left = 0, top = 0;
    if (rect) {
        // Right and bottom are exclusive and the rectangle must not be empty: on a 64 x 64 surface
        // {0,0,64,64} is accepted, while a right of 65 or left == right is refused. Negative edges
        // are refused before the unsigned casts.
        bool inside = rect->left >= 0 && rect->top >= 0 && rect->left < rect->right && rect->top < rect->bottom &&
                      (UINT)rect->right <= m_Desc.Width && (UINT)rect->bottom <= m_Desc.Height;
        if (!inside) return D3DERR_INVALIDCALL;
        left = rect->left;
        top = rect->top;
    }
    FlushDraws();  // what is queued for this surface is drawn before it is read
    m_Locked = true;
    m_LockedReadOnly = (flags & D3DLOCK_READONLY) != 0;
    lockedRect->Pitch = m_Pitch;
    // With top 2, left 3, X8R8G8B8 and pitch 256, pBits starts 2 * 256 + 3 * 4 = 524 bytes in.
    lockedRect->pBits = Bits() + (size_t)top * m_Pitch + (size_t)left * ColorFormatBytes(m_Desc.Format);
    return D3D_OK;
}

HRESULT Surface::UnlockRect() {
    if (m_Texture) return m_Texture->UnlockRect(m_Level);
    if (!m_Locked) return D3DERR_INVALIDCALL;
    m_Locked = false;
    // A read-only lock is not counted as a change and does not rebuild a texture's copies.
    if (!m_LockedReadOnly) Changed();
    return D3D_OK;
}

uint8_t* Surface::Bits() {
    if (m_Texture) return reinterpret_cast<uint8_t*>(m_Texture->LevelTexels(m_Level));
    return reinterpret_cast<uint8_t*>(m_Owned.data());
}

int Surface::Pitch() const { return m_Pitch; }

uint8_t* Surface::RowUniform(int width) {
    // Only depth surfaces have flags (allocated in Create); other surfaces get null.
    if (m_RowUniform.empty()) return nullptr;
    if (width != m_UniformWidth) {
        // Flags kept for another width are cleared to 0, which marks the row as not known to be
        // uniform.
        std::fill(m_RowUniform.begin(), m_RowUniform.end(), 0);
        m_UniformWidth = width;
    }
    return m_RowUniform.data();
}

void Surface::Changed() {
    ++m_Changes;
    if (m_Texture) m_Texture->TexelsChanged();
}

void Surface::FlushDraws() {
    // If the queue no longer exists, nothing is flushed.
    if (std::shared_ptr<DrawQueue> queue = m_DrawQueue.lock()) queue->Flush();
}

// ---- Texture levels --------------------------------------------------------------

HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    // Levels are counted from 0, so level == m_Levels.size() is refused.
    if (level >= m_Levels.size()) return D3DERR_INVALIDCALL;
    HRESULT hr;
    Surface* s = Surface::ForTextureLevel(this, level, &hr);
    if (!s) return hr;
    *surface = s;
    return D3D_OK;
}

}  // namespace d3d9impl
