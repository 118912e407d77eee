// IDirect3DTexture9: a 2D texture with its mip chain, 32-bit texels in memory.
#pragma once

#include <d3d9.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace d3d9impl {

// A copy of level 0 with a one-texel ring around it, filled as the sampler's address
// modes and border colour say, so that the sprite path never leaves the array.
struct PaddedTexels {
    DWORD addressU = 0;
    DWORD addressV = 0;
    DWORD border = 0;
    uint64_t version = 0;
    int stride = 0;  // (width + 2) texels
    std::vector<uint32_t> texels;
    // Summed-area tables over the padded texels: counts of texels whose alpha is not 0,
    // whose colour is not black, and whose alpha is not 255 ((stride + 1) per row).
    std::vector<int32_t> nonZeroAlpha;
    std::vector<int32_t> nonBlack;
    std::vector<int32_t> notOpaque;
};

// Fills the summed-area tables of a padded picture from its texels.
void BuildCoverageTables(PaddedTexels* padded);

class DrawQueue;

class Texture final : public ComObject<IDirect3DTexture9, IDirect3DBaseTexture9> {
public:
    // Creates the texture; null (with *result set) when the arguments are refused.
    static Texture* Create(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                           HRESULT* result);

    DWORD GetLevelCount() override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;  // surface.cpp

    // Level 0 for sampling: texels, size, and the alpha forced on for formats without alpha.
    const uint32_t* Texels() const { return m_Levels[0].texels.data(); }
    int Width() const { return (int)m_Levels[0].width; }
    int Height() const { return (int)m_Levels[0].height; }
    uint32_t AlphaFill() const { return m_Format == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0u; }
    // The padded copy for these sampler states (rebuilt after the texels changed);
    // null when there is no memory for it. Safe to call from the device's threads.
    const PaddedTexels* Padded(DWORD addressU, DWORD addressV, DWORD border);
    // A reference of the device's own for a draw not yet drawn: kept apart from the
    // caller's count, so that Release still answers what the caller holds.
    void HoldForDraw();
    void ReleaseFromDraw();
    // The queue of the device that made it: drawn before the texels may change.
    void SetDrawQueue(std::weak_ptr<DrawQueue> queue) { m_DrawQueue = std::move(queue); }
    std::shared_ptr<DrawQueue> Queue() const { return m_DrawQueue.lock(); }
    // The device that made it (not held), which its level surfaces name.
    void SetDevice(IDirect3DDevice9* device) { m_Device = device; }
    IDirect3DDevice9* Device() const { return m_Device; }
    // The levels as surfaces, render targets and copies reach them (32-bit texels, rows
    // of the level's width).
    uint32_t* LevelTexels(UINT level) { return m_Levels[level].texels.data(); }
    UINT LevelWidth(UINT level) const { return m_Levels[level].width; }
    UINT LevelHeight(UINT level) const { return m_Levels[level].height; }
    bool LevelLocked(UINT level) const { return m_Levels[level].locked; }
    D3DFORMAT Format() const { return m_Format; }
    D3DPOOL Pool() const { return m_Pool; }
    DWORD Usage() const { return m_Usage; }
    // The texels were written other than through LockRect (drawn into, copied): the
    // padded copies are rebuilt before they are sampled again.
    void TexelsChanged() {
        std::lock_guard<std::mutex> lock(m_PaddedMutex);
        ++m_Version;
    }
    // A counter of the device's live D3DPOOL_DEFAULT resources, held while this one lives.
    void CountIn(std::shared_ptr<std::atomic<long>> counter) {
        m_PoolCounter = std::move(counter);
        ++*m_PoolCounter;
    }

private:
    struct Level {
        UINT width;
        UINT height;
        std::vector<uint32_t> texels;
        bool locked;
        bool readOnly;
    };

    Texture() = default;
    ~Texture() override {
        if (m_PoolCounter) --*m_PoolCounter;
    }
    // Kept until the draws that use it are drawn.
    void FinalRelease() override;
    const PaddedTexels* BuildPadded(DWORD addressU, DWORD addressV, DWORD border);

    ULONG m_DrawRefs = 0;
    D3DFORMAT m_Format = D3DFMT_A8R8G8B8;
    D3DPOOL m_Pool = D3DPOOL_MANAGED;
    DWORD m_Usage = 0;
    std::vector<Level> m_Levels;
    uint64_t m_Version = 1;
    std::vector<std::unique_ptr<PaddedTexels>> m_Padded;
    std::mutex m_PaddedMutex;
    std::weak_ptr<DrawQueue> m_DrawQueue;
    std::shared_ptr<std::atomic<long>> m_PoolCounter;
    IDirect3DDevice9* m_Device = nullptr;
};

}  // namespace d3d9impl
