// IDirect3DTexture9 over plain memory; managed textures simply stay through resets.
#include "texture.h"

#include "threads/draw_queue.h"

#include <failpoint.h>

#include <new>

#include "raster/raster_pixel.h"

namespace d3d9impl {
namespace {

// Both the width and the height are limited to this many texels.
constexpr UINT kMaxTextureSize = 8192;

// Counts levels down to 1x1, halving each side until it reaches 1. For example, 8x2 becomes 4x1,
// 2x1 and 1x1, which is 4 levels; 1x1 gives 1.
UINT FullChainLength(UINT width, UINT height) {
    UINT levels = 1;
    while (width > 1 || height > 1) {
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
        ++levels;
    }
    return levels;
}

// Summed-area table of a per-texel predicate; entry (x, y) counts texels left of x and above y.
template <typename Pred>
void BuildTable(const std::vector<uint32_t>& texels, int w, int h, Pred pred, std::vector<int32_t>* table) {
    // Row 0 and column 0 stay zero, so a rectangle [x0,x1) by [y0,y1) has the count T(x1,y1) -
    // T(x0,y1) - T(x1,y0) + T(x0,y0). Each entry is the entry above plus the running count of its
    // own row.
    table->assign((size_t)(w + 1) * (h + 1), 0);
    for (int y = 0; y < h; ++y) {
        int32_t run = 0;
        for (int x = 0; x < w; ++x) {
            run += pred(texels[(size_t)y * w + x]) ? 1 : 0;
            (*table)[(size_t)(y + 1) * (w + 1) + x + 1] = (*table)[(size_t)y * (w + 1) + x + 1] + run;
        }
    }
}

}  // namespace

// The fail point is checked before any argument, so an injected result is returned even for
// arguments that would be refused.
Texture* Texture::Create(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                         HRESULT* result) {
    if (HRESULT hr = FailPointCheck("CreateTexture"); hr != S_OK) {
        *result = hr;
        return nullptr;
    }
    // Only 32-bit colour textures (no depth textures); render targets live in the default pool.
    bool formatOk = format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8;
    bool usageOk = (usage & D3DUSAGE_DEPTHSTENCIL) == 0 &&
                   (!(usage & D3DUSAGE_RENDERTARGET) || pool == D3DPOOL_DEFAULT);
    bool poolOk = pool == D3DPOOL_DEFAULT || pool == D3DPOOL_MANAGED || pool == D3DPOOL_SYSTEMMEM ||
                  pool == D3DPOOL_SCRATCH;
    // The chain length is 0 for a zero size, which avoids calling FullChainLength with an empty
    // side; that size is refused just below.
    UINT chain = width && height ? FullChainLength(width, height) : 0;
    if (!formatOk || !usageOk || !poolOk || width == 0 || height == 0 || width > kMaxTextureSize ||
        height > kMaxTextureSize || levels > chain) {
        *result = D3DERR_INVALIDCALL;
        return nullptr;
    }
    // A level count of 0 asks for the full chain. Automatic mipmaps keep only level 0, whatever
    // count was given.
    if (levels == 0) levels = chain;
    if (usage & D3DUSAGE_AUTOGENMIPMAP) levels = 1;

    Texture* texture = new (std::nothrow) Texture();
    if (!texture) {
        *result = E_OUTOFMEMORY;
        return nullptr;
    }
    texture->m_Format = format;
    texture->m_Pool = pool;
    texture->m_Usage = usage;
    // Every level starts with zeroed texels. On a failed allocation the half-built texture is
    // deleted; it has no pool counter yet, so its destructor changes nothing.
    try {
        UINT w = width, h = height;
        for (UINT i = 0; i < levels; ++i) {
            texture->m_Levels.push_back(Level{w, h, std::vector<uint32_t>((size_t)w * h, 0u), false, false});
            w = w > 1 ? w / 2 : 1;
            h = h > 1 ? h / 2 : 1;
        }
    } catch (const std::bad_alloc&) {
        delete texture;
        *result = E_OUTOFMEMORY;
        return nullptr;
    }
    *result = D3D_OK;
    return texture;
}

// While queued draws still hold the texture, deleting it is left to the last ReleaseFromDraw.
void Texture::FinalRelease() {
    if (m_DrawRefs == 0) delete this;
}

void Texture::HoldForDraw() { ++m_DrawRefs; }

// Deletes only when the last draw reference goes and no COM reference remains.
void Texture::ReleaseFromDraw() {
    if (--m_DrawRefs == 0 && RefCount() == 0) delete this;
}

DWORD Texture::GetLevelCount() { return (DWORD)m_Levels.size(); }

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    if (!desc || level >= m_Levels.size()) return D3DERR_INVALIDCALL;
    desc->Format = m_Format;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Usage = m_Usage;
    desc->Pool = m_Pool;
    desc->MultiSampleType = D3DMULTISAMPLE_NONE;
    desc->MultiSampleQuality = 0;
    desc->Width = m_Levels[level].width;
    desc->Height = m_Levels[level].height;
    return D3D_OK;
}

// A null rect locks the whole level. The checks are the same as RectInside, against the level's
// size.
HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) {
    if (!lockedRect || level >= m_Levels.size()) return D3DERR_INVALIDCALL;
    // Render-target textures are read back with GetRenderTargetData, not locked.
    if (m_Usage & D3DUSAGE_RENDERTARGET) return D3DERR_INVALIDCALL;
    Level& l = m_Levels[level];
    if (l.locked) return D3DERR_INVALIDCALL;
    // Queued draws read the texels as they were when they were drawn.
    if (std::shared_ptr<DrawQueue> queue = m_DrawQueue.lock()) queue->Flush();
    LONG left = 0, top = 0;
    if (rect) {
        bool inside = rect->left >= 0 && rect->top >= 0 && rect->left < rect->right && rect->top < rect->bottom &&
                      (UINT)rect->right <= l.width && (UINT)rect->bottom <= l.height;
        if (!inside) return D3DERR_INVALIDCALL;
        left = rect->left;
        top = rect->top;
    }
    l.locked = true;
    l.readOnly = (flags & D3DLOCK_READONLY) != 0;
    // The pitch is in bytes: 4 per texel, rows of the level's full width. pBits points at (left,
    // top) inside that row layout.
    lockedRect->Pitch = (INT)(l.width * 4);
    lockedRect->pBits = l.texels.data() + (size_t)top * l.width + left;
    return D3D_OK;
}

HRESULT Texture::UnlockRect(UINT level) {
    if (level >= m_Levels.size() || !m_Levels[level].locked) return D3DERR_INVALIDCALL;
    m_Levels[level].locked = false;
    // Padded copies are made only from level 0, so only a writable unlock of level 0 marks them
    // stale.
    if (!m_Levels[level].readOnly && level == 0) ++m_Version;
    return D3D_OK;
}

// The mutex covers the cache and its rebuild. If memory runs out, every cached copy is dropped and
// the caller gets null.
const PaddedTexels* Texture::Padded(DWORD addressU, DWORD addressV, DWORD border) {
    std::lock_guard<std::mutex> lock(m_PaddedMutex);
    try {
        return BuildPadded(addressU, addressV, border);
    } catch (const std::bad_alloc&) {
        m_Padded.clear();
        return nullptr;
    }
}

const PaddedTexels* Texture::BuildPadded(DWORD addressU, DWORD addressV, DWORD border) {
    // A matching copy at the current version is returned as is. A stale match ends the search and
    // is rebuilt below.
    for (auto& p : m_Padded) {
        if (p->addressU == addressU && p->addressV == addressV && p->border == border) {
            if (p->version != m_Version) break;
            return p.get();
        }
    }
    PaddedTexels* padded = nullptr;
    // The stale copy with the same states is reused in place instead of adding another.
    for (auto& p : m_Padded)
        if (p->addressU == addressU && p->addressV == addressV && p->border == border) padded = p.get();
    if (!padded) {
        // A handful of sampler set-ups per texture at most; forget the oldest beyond that.
        if (m_Padded.size() >= 4) m_Padded.erase(m_Padded.begin());
        m_Padded.push_back(std::make_unique<PaddedTexels>());
        padded = m_Padded.back().get();
    }
    const int w = Width(), h = Height();
    const uint32_t alphaFill = AlphaFill();
    padded->addressU = addressU;
    padded->addressV = addressV;
    padded->border = border;
    padded->version = m_Version;
    padded->stride = w + 2;
    // For example, a 4x2 texture gives 6x4 = 24 texels, and texel (0, 0) is stored at index 1 * 6
    // + 1 = 7.
    padded->texels.resize((size_t)(w + 2) * (h + 2));
    // The ring holds exactly what the address modes give one texel outside the picture.
    for (int j = -1; j <= h; ++j) {
        int sj = AddressTexel(j, h, addressV);
        for (int i = -1; i <= w; ++i) {
            int si = AddressTexel(i, w, addressU);
            // A negative result from AddressTexel means the position falls outside the texture, so
            // the border colour is stored. Inside texels get the alpha fill that formats without
            // alpha need.
            uint32_t texel = (si < 0 || sj < 0) ? border : (Texels()[(size_t)sj * w + si] | alphaFill);
            padded->texels[(size_t)(j + 1) * (w + 2) + (i + 1)] = texel;
        }
    }
    BuildCoverageTables(padded);
    return padded;
}

void BuildCoverageTables(PaddedTexels* padded) {
    // The height comes from the size of the texel vector divided by the stride. Alpha is the top
    // byte of a texel and colour the low 24 bits.
    const int w = padded->stride, h = (int)(padded->texels.size() / padded->stride);
    BuildTable(padded->texels, w, h, [](uint32_t t) { return (t >> 24) != 0; }, &padded->nonZeroAlpha);
    BuildTable(padded->texels, w, h, [](uint32_t t) { return (t & 0xFFFFFFu) != 0; }, &padded->nonBlack);
    BuildTable(padded->texels, w, h, [](uint32_t t) { return (t >> 24) != 0xFF; }, &padded->notOpaque);
}

}  // namespace d3d9impl
