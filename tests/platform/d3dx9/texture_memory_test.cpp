// Textures from a file's bytes in memory equal the same file loaded from disk.
#include <cstdio>
#include <string>
#include <vector>

#include <d3dx9.h>

#include "d3dx_device.h"

namespace {

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    uint8_t chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    return bytes;
}

// Every texel of every level.
std::vector<uint32_t> Texels(IDirect3DTexture9* texture) {
    std::vector<uint32_t> texels;
    // Collects each level's texels in order, starting at level 0, so two textures compare equal
    // only if every level matches. It reads each texel as 4 bytes.
    for (DWORD level = 0; level < texture->GetLevelCount(); ++level) {
        D3DSURFACE_DESC desc{};
        D3DLOCKED_RECT rect{};
        texture->GetLevelDesc(level, &desc);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // that return void.
        EXPECT_EQ(D3D_OK, texture->LockRect(level, &rect, nullptr, D3DLOCK_READONLY));
        for (UINT y = 0; y < desc.Height; ++y) {
            // Pitch is in bytes and can be larger than Width times 4. Stepping each row by Pitch
            // and then taking only Width texels leaves out row padding, so textures whose pitches
            // differ still compare by their texels alone.
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const BYTE*>(rect.pBits) + y * rect.Pitch);
            texels.insert(texels.end(), row, row + desc.Width);
        }
        texture->UnlockRect(level);
    }
    return texels;
}

class TextureMemoryTest : public D3DXDeviceTest {};

TEST_F(TextureMemoryTest, SameTexelsAndInfoAsFromTheFile) {
    const std::string dir = std::string(HK_CORPUS_DIR) + "/png/";
    if (ReadAll(dir + "basn2c08.png").empty()) GTEST_SKIP() << "the public corpus is not at " << dir;
    // Each case passes the same size, level count, filter and color key to both loaders. The cases
    // cover D3DX_DEFAULT sizes, a single level with no filter, an explicit 64x16 size with 3
    // levels and a non-zero color key, and D3DX_DEFAULT_NONPOW2 on a 5x5 picture.
    struct {
        const char* file;
        UINT width, height, levels;
        DWORD filter;
        D3DCOLOR key;
    } cases[] = {
        {"basn2c08.png", D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_FILTER_TRIANGLE, 0},
        {"basn6a08.png", D3DX_DEFAULT, D3DX_DEFAULT, 1, D3DX_FILTER_NONE, 0},
        {"basi3p08.png", 64, 16, 3, D3DX_FILTER_POINT, 0xFF00FFFF},
        {"s05n3p02.png", D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT, D3DX_FILTER_LINEAR, 0},
    };
    for (const auto& c : cases) {
        // Tags every failure inside this iteration with the file's name.
        SCOPED_TRACE(c.file);
        std::string path = dir + c.file;
        std::vector<uint8_t> bytes = ReadAll(path);
        ASSERT_FALSE(bytes.empty());
        IDirect3DTexture9 *fromFile = nullptr, *fromMemory = nullptr;
        D3DXIMAGE_INFO fileInfo{}, memoryInfo{};
        ASSERT_EQ(D3D_OK, D3DXCreateTextureFromFileExA(m_Device, path.c_str(), c.width, c.height, c.levels, 0,
                                                       D3DFMT_UNKNOWN, D3DPOOL_MANAGED, c.filter, D3DX_DEFAULT, c.key,
                                                       &fileInfo, nullptr, &fromFile));
        ASSERT_EQ(D3D_OK, D3DXCreateTextureFromFileInMemoryEx(m_Device, bytes.data(), static_cast<UINT>(bytes.size()),
                                                              c.width, c.height, c.levels, 0, D3DFMT_UNKNOWN,
                                                              D3DPOOL_MANAGED, c.filter, D3DX_DEFAULT, c.key,
                                                              &memoryInfo, nullptr, &fromMemory));
        // Texels joins all levels into one vector, so a differing level count also shows up there;
        // this check names the cause directly.
        EXPECT_EQ(fromFile->GetLevelCount(), fromMemory->GetLevelCount());
        EXPECT_EQ(Texels(fromFile), Texels(fromMemory));
        EXPECT_EQ(fileInfo.Width, memoryInfo.Width);
        EXPECT_EQ(fileInfo.Height, memoryInfo.Height);
        EXPECT_EQ(fileInfo.Format, memoryInfo.Format);
        // Only the memory form's file kind is checked against PNG; the file form is tied to it by
        // the matching size and format.
        EXPECT_EQ(D3DXIFF_PNG, memoryInfo.ImageFileFormat);
        fromFile->Release();
        fromMemory->Release();
    }
    // The picture's own size and kind, without making a texture.
    std::vector<uint8_t> odd = ReadAll(dir + "s05n3p02.png");
    D3DXIMAGE_INFO info{};
    // The info describes the stored picture (5x5 here), not the size that a texture made from it
    // would be given.
    ASSERT_EQ(D3D_OK, D3DXGetImageInfoFromFileInMemory(odd.data(), static_cast<UINT>(odd.size()), &info));
    EXPECT_EQ(5u, info.Width);
    EXPECT_EQ(5u, info.Height);
    EXPECT_EQ(D3DXIFF_PNG, info.ImageFileFormat);
    EXPECT_EQ(D3DRTYPE_TEXTURE, info.ResourceType);
    // Eight bytes, of which the first three are set, match no image header, so the result is a
    // data error. A valid pointer with a size of 0 is an argument error instead.
    const uint8_t junk[8] = {1, 2, 3};
    EXPECT_EQ(D3DXERR_INVALIDDATA, D3DXGetImageInfoFromFileInMemory(junk, sizeof(junk), &info));
    EXPECT_EQ(D3DERR_INVALIDCALL, D3DXGetImageInfoFromFileInMemory(odd.data(), 0, &info));

    // The short form uses the file form's defaults.
    std::vector<uint8_t> bytes = ReadAll(dir + "basn2c08.png");
    IDirect3DTexture9 *fromFile = nullptr, *fromMemory = nullptr;
    // The short forms take no size, filter or key, so matching texels show that both use the same
    // defaults.
    ASSERT_EQ(D3D_OK, D3DXCreateTextureFromFileA(m_Device, (dir + "basn2c08.png").c_str(), &fromFile));
    ASSERT_EQ(D3D_OK, D3DXCreateTextureFromFileInMemory(m_Device, bytes.data(), static_cast<UINT>(bytes.size()),
                                                        &fromMemory));
    EXPECT_EQ(Texels(fromFile), Texels(fromMemory));
    fromFile->Release();
    fromMemory->Release();
}

TEST_F(TextureMemoryTest, BadBytesAndArgumentsAreRefused) {
    const uint8_t garbage[64] = {1, 2, 3, 4, 5};
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(D3DXERR_INVALIDDATA, D3DXCreateTextureFromFileInMemory(m_Device, garbage, sizeof(garbage), &texture));
    // After the data error, the out pointer is still null.
    EXPECT_EQ(nullptr, texture);
    // A size of 0, a null buffer, a null device or a null out pointer each count as an invalid
    // call, not as bad data.
    EXPECT_EQ(D3DERR_INVALIDCALL, D3DXCreateTextureFromFileInMemory(m_Device, garbage, 0, &texture));
    EXPECT_EQ(D3DERR_INVALIDCALL, D3DXCreateTextureFromFileInMemory(m_Device, nullptr, 64, &texture));
    EXPECT_EQ(D3DERR_INVALIDCALL, D3DXCreateTextureFromFileInMemory(nullptr, garbage, 64, &texture));
    EXPECT_EQ(D3DERR_INVALIDCALL, D3DXCreateTextureFromFileInMemory(m_Device, garbage, 64, nullptr));
    // A PNG cut short is refused, not read past its end.
    const std::string path = std::string(HK_CORPUS_DIR) + "/png/basn2c08.png";
    std::vector<uint8_t> bytes = ReadAll(path);
    // The skip comes after the argument checks, so those checks still run when the corpus is
    // absent.
    if (bytes.empty()) GTEST_SKIP() << "the public corpus is not at " << path;
    EXPECT_EQ(D3DXERR_INVALIDDATA,
              D3DXCreateTextureFromFileInMemory(m_Device, bytes.data(), static_cast<UINT>(bytes.size() / 2), &texture));
}

}  // namespace
