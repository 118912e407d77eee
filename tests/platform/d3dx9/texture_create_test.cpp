// Textures made in code: corrected parameters, filling from a callback and
// remaking the mip chain.
#include <vector>

#include <d3dx9.h>

#include "d3dx_device.h"

namespace {

class TextureCreateTest : public D3DXDeviceTest {
protected:
    // Copies one level row by row, since Pitch may exceed Width × 4. It assumes 32-bit texels,
    // which every format here becomes.
    static std::vector<uint32_t> Level(IDirect3DTexture9* texture, DWORD level) {
        D3DSURFACE_DESC desc{};
        D3DLOCKED_RECT rect{};
        texture->GetLevelDesc(level, &desc);
        std::vector<uint32_t> texels;
        EXPECT_EQ(D3D_OK, texture->LockRect(level, &rect, nullptr, D3DLOCK_READONLY));
        for (UINT y = 0; y < desc.Height; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const BYTE*>(rect.pBits) + y * rect.Pitch);
            texels.insert(texels.end(), row, row + desc.Width);
        }
        texture->UnlockRect(level);
        return texels;
    }
};

TEST_F(TextureCreateTest, RequirementsAreCorrectedToWhatTheDeviceMakes) {
    // Each case gives inputs and the values the check must write back. Zero sizes become 1, and a
    // D3DX_DEFAULT width becomes 256. Levels 0 or D3DX_DEFAULT mean the full chain (256 to 1 is 9
    // levels, 8 to 1 is 4), and too many levels are cut to the chain's length. A4R4G4B4 becomes
    // A8R8G8B8, R5G6B5 and L8 become X8R8G8B8, and UNKNOWN becomes A8R8G8B8.
    struct {
        UINT width, height, levels;
        D3DFORMAT format;
        UINT outWidth, outHeight, outLevels;
        D3DFORMAT outFormat;
    } cases[] = {
        {0, 0, 0, D3DFMT_UNKNOWN, 1, 1, 1, D3DFMT_A8R8G8B8},
        {D3DX_DEFAULT, 64, 0, D3DFMT_R5G6B5, 256, 64, 9, D3DFMT_X8R8G8B8},
        {100, 50, 20, D3DFMT_A4R4G4B4, 100, 50, 7, D3DFMT_A8R8G8B8},  // 100 50 25 12 6 3 1
        {16, 16, 3, D3DFMT_X8R8G8B8, 16, 16, 3, D3DFMT_X8R8G8B8},
        {8, 8, D3DX_DEFAULT, D3DFMT_L8, 8, 8, 4, D3DFMT_X8R8G8B8},
    };
    for (const auto& c : cases) {
        UINT w = c.width, h = c.height, levels = c.levels;
        D3DFORMAT format = c.format;
        // Every pointer is both input and output, so each is primed with the case's values.
        ASSERT_EQ(D3D_OK, D3DXCheckTextureRequirements(m_Device, &w, &h, &levels, 0, &format, D3DPOOL_MANAGED));
        EXPECT_EQ(c.outWidth, w);
        EXPECT_EQ(c.outHeight, h);
        EXPECT_EQ(c.outLevels, levels);
        EXPECT_EQ(c.outFormat, format);
    }
    D3DCAPS9 caps{};
    m_Device->GetDeviceCaps(&caps);
    // A width four times the device's maximum is clamped to that maximum, and levels and format
    // may be null.
    UINT huge = caps.MaxTextureWidth * 4, h = 1;
    ASSERT_EQ(D3D_OK, D3DXCheckTextureRequirements(m_Device, &huge, &h, nullptr, 0, nullptr, D3DPOOL_MANAGED));
    EXPECT_EQ(caps.MaxTextureWidth, huge);
    // The call is refused without a device.
    EXPECT_EQ(D3DERR_INVALIDCALL, D3DXCheckTextureRequirements(nullptr, &huge, &h, nullptr, 0, nullptr, D3DPOOL_MANAGED));

    IDirect3DTexture9* texture = nullptr;
    // 0 levels means the full chain. The created texture gets the same corrections as the check: 7
    // levels and R5G6B5 made as X8R8G8B8.
    ASSERT_EQ(D3D_OK, D3DXCreateTexture(m_Device, 100, 50, 0, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &texture));
    EXPECT_EQ(7u, texture->GetLevelCount());
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(100u, desc.Width);
    EXPECT_EQ(D3DFMT_X8R8G8B8, desc.Format);
    texture->Release();
}

// Red from u, green from v, blue from the texel's width, alpha one half.
void WINAPI Gradient(D3DXVECTOR4* out, const D3DXVECTOR2* at, const D3DXVECTOR2* size, LPVOID data) {
    // data points at the caller's call counter.
    ++*static_cast<int*>(data);
    *out = D3DXVECTOR4(at->x, at->y, size->x, 0.5f);
}

TEST_F(TextureCreateTest, FillTextureAsksForEveryTexelAtItsCentre) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3D_OK, D3DXCreateTexture(m_Device, 4, 2, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture));
    int calls = 0;
    ASSERT_EQ(D3D_OK, D3DXFillTexture(texture, Gradient, &calls));
    // One call per texel of every level: 4×2, then 2×1, then 1×1.
    EXPECT_EQ(4 * 2 + 2 * 1 + 1, calls);
    std::vector<uint32_t> top = Level(texture, 0);
    // Texel (1, 1) of 4×2: centre (0.375, 0.75), width 0.25 → 96, 191, 64; alpha 0.5 → 128.
    EXPECT_EQ(0x8060BF40u, top[1 * 4 + 1]);
    // The 1×1 level: centre (0.5, 0.5), width 1 → 128, 128, 255.
    EXPECT_EQ(0x808080FFu, Level(texture, 2)[0]);
    texture->Release();
    // A null texture is refused.
    EXPECT_EQ(D3DERR_INVALIDCALL, D3DXFillTexture(nullptr, Gradient, &calls));
}

TEST_F(TextureCreateTest, FilterTextureRemakesTheChainBelowTheSourceLevel) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3D_OK, D3DXCreateTexture(m_Device, 4, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture));
    // A 4×4 texture with a full chain has levels of 4×4, 2×2 and 1×1.
    ASSERT_EQ(3u, texture->GetLevelCount());
    D3DLOCKED_RECT rect{};
    ASSERT_EQ(D3D_OK, texture->LockRect(0, &rect, nullptr, 0));
    // A red checkerboard; the top-left texel of each 2×2 block is red.
    for (UINT y = 0; y < 4; ++y)
        for (UINT x = 0; x < 4; ++x)
            reinterpret_cast<uint32_t*>(static_cast<BYTE*>(rect.pBits) + y * rect.Pitch)[x] =
                (x + y) % 2 == 0 ? 0xFFFF0000u : 0xFF000000u;
    texture->UnlockRect(0);
    // Level 0 is the source, and levels 1 and 2 are rebuilt from it.
    ASSERT_EQ(D3D_OK, D3DXFilterTexture(texture, nullptr, 0, D3DX_FILTER_BOX));
    EXPECT_EQ(std::vector<uint32_t>(4, 0xFF800000u), Level(texture, 1));  // (255 + 255 + 2) / 4 = 128
    // The 1×1 level is also half red, as the average of the four half-red texels.
    EXPECT_EQ(std::vector<uint32_t>(1, 0xFF800000u), Level(texture, 2));
    ASSERT_EQ(D3D_OK, D3DXFilterTexture(texture, nullptr, 0, D3DX_FILTER_POINT));
    // Point filtering takes single texels instead of averaging, so every texel of level 1 comes
    // out full red.
    EXPECT_EQ(std::vector<uint32_t>(4, 0xFFFF0000u), Level(texture, 1));
    // D3DX_FILTER_NONE gives no way to rebuild the chain and is refused.
    EXPECT_EQ(D3DERR_INVALIDCALL, D3DXFilterTexture(texture, nullptr, 0, D3DX_FILTER_NONE));
    // Source level 3 does not exist in a three-level chain, whose levels run 0 to 2.
    EXPECT_EQ(D3DERR_INVALIDCALL, D3DXFilterTexture(texture, nullptr, 3, D3DX_FILTER_BOX));
    texture->Release();
}

}  // namespace
