// D3DX texture loading: sizes, placement, colour key, mip chain, picture
// information and error codes, on a device that only keeps textures in memory.
#include <cstdio>
#include <string>

#include <d3dx9tex.h>
#include <failpoint.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "fake_device.h"
#include "picture_files.h"

namespace {

class TextureLoading : public ::testing::Test {
protected:
    // Failpoints are disarmed after each test so an armed one cannot leak into the next; a texture
    // a test did not release is released here.
    void TearDown() override {
        FailPointDisarmAll();
        if (texture) texture->Release();
    }

    // Loads with the arguments the texture manager passes.
    HRESULT LoadForManager(const std::string& path, D3DCOLOR colorKey) {
        // Sizes 0 take the picture's size rounded to powers of two, levels 0 ask for a full mip
        // chain, D3DFMT_UNKNOWN keeps the file's format, and D3DX_FILTER_NONE copies the picture
        // without scaling.
        return D3DXCreateTextureFromFileExA(&device, path.c_str(), 0, 0, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                            D3DX_FILTER_NONE, D3DX_DEFAULT, colorKey, &info, nullptr,
                                            reinterpret_cast<IDirect3DTexture9**>(&texture));
    }

    // The device records every texture creation in requests and returns createResult for it.
    fake::Device device;
    fake::Texture* texture = nullptr;
    D3DXIMAGE_INFO info{};
};

struct SizeCase {
    int w, h;
    UINT texW, texH, levels;
};

TEST_F(TextureLoading, PictureSitsUnscaledAtTopLeftOfPowerOfTwoTexture) {
    // Levels follow the larger side: 5x17 becomes 8x32 and 32 gives log2(32) + 1 = 6 levels;
    // 800x600 becomes 1024x1024 with 11.
    const SizeCase cases[] = {
        {1, 1, 1, 1, 1}, {3, 2, 4, 2, 3}, {5, 17, 8, 32, 6}, {128, 128, 128, 128, 8}, {800, 600, 1024, 1024, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        std::string path = "size_" + std::to_string(c.w) + "x" + std::to_string(c.h) + ".png";
        ASSERT_TRUE(pictures::WritePng(path, c.w, c.h, pictures::Pattern));
        // Requests are cleared per case so exactly one creation must be seen for each picture.
        device.requests.clear();
        ASSERT_EQ(D3D_OK, LoadForManager(path, 0));
        ASSERT_NE(nullptr, texture);

        ASSERT_EQ(1u, device.requests.size());
        const auto& r = device.requests[0];
        EXPECT_EQ(c.texW, r.width);
        EXPECT_EQ(c.texH, r.height);
        EXPECT_EQ(c.levels, r.levels);
        EXPECT_EQ(D3DFMT_A8R8G8B8, r.format);
        EXPECT_EQ(D3DPOOL_MANAGED, r.pool);
        EXPECT_EQ(0u, r.usage);

        EXPECT_EQ(UINT(c.w), info.Width);
        EXPECT_EQ(UINT(c.h), info.Height);
        EXPECT_EQ(1u, info.Depth);
        // MipLevels describes the file, which has one level, not the texture's full chain.
        EXPECT_EQ(1u, info.MipLevels);
        EXPECT_EQ(D3DRTYPE_TEXTURE, info.ResourceType);
        EXPECT_EQ(D3DXIFF_PNG, info.ImageFileFormat);

        int wrong = 0;
        for (UINT y = 0; y < c.texH; ++y)
            for (UINT x = 0; x < c.texW; ++x) {
                bool inside = x < UINT(c.w) && y < UINT(c.h);
                DWORD expected = inside ? pictures::Pattern(x, y) : 0u;
                if (texture->At(0, x, y) != expected) ++wrong;
            }
        EXPECT_EQ(0, wrong) << "texels of level 0 differ";
        // Every level was written and given back.
        for (UINT level = 0; level < c.levels; ++level) EXPECT_NE(0xDEADBEEFu, texture->At(level, 0, 0));
        // After loading no level may still be locked, and the caller's reference must be the only
        // one.
        EXPECT_FALSE(texture->AnyLocked());
        EXPECT_EQ(1u, texture->RefCount());
        texture->Release();
        texture = nullptr;
    }
}

TEST_F(TextureLoading, LowerLevelsAreBoxFiltered) {
    // 4×2: level 1 is 2×1, level 2 is 1×1.
    const DWORD texels[2][4] = {{0xFF000000, 0xFF0000FF, 0x00FF0000, 0x80FFFFFF},
                                {0xFF000004, 0xFF000002, 0x00FF0000, 0x80FFFFFF}};
    // The lambda reads the array row first, texels[y][x], since the array holds two rows of four.
    ASSERT_TRUE(pictures::WritePng("mips.png", 4, 2, [&](int x, int y) { return texels[y][x]; }));
    ASSERT_EQ(D3D_OK, LoadForManager("mips.png", 0));
    ASSERT_EQ(3u, texture->GetLevelCount());
    // Blue: (0 + 255 + 4 + 2) / 4 = 65.25 -> 65; alpha 255.
    EXPECT_EQ(0xFF000041u, texture->At(1, 0, 0));
    // Alpha (0 + 128 + 0 + 128) / 4 = 64; red 255, green and blue (0 + 255 + 0 + 255) / 4 = 127.5 -> 128.
    EXPECT_EQ(0x40FF8080u, texture->At(1, 1, 0));
    // Level 2 averages level 1's two texels (the 1-texel-high level is used twice).
    EXPECT_EQ(0xA0804061u, texture->At(2, 0, 0));
}

struct KeyCase {
    D3DCOLOR key;
    DWORD texel;
    DWORD expected;
};

TEST_F(TextureLoading, ColorKeyTurnsExactMatchesTransparentBlack) {
    const KeyCase cases[] = {
        {0xFFFF00FF, 0xFFFF00FF, 0x00000000},  // exact match
        {0xFFFF00FF, 0xFFFE00FF, 0xFFFE00FF},  // one step off in red stays
        {0xFFFF00FF, 0x80FF00FF, 0x80FF00FF},  // alpha is part of the key
        {0xFF000000, 0xFF000000, 0x00000000},  // opaque black as key
        {0x00000000, 0xFF000000, 0xFF000000},  // 0 turns keying off
        {0x00000000, 0x00000000, 0x00000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << "key " << c.key << " texel " << c.texel);
        // The keyed texel in the middle of an opaque white 3×3 picture.
        ASSERT_TRUE(pictures::WritePng("key.png", 3, 3,
                                       [&](int x, int y) { return x == 1 && y == 1 ? c.texel : 0xFFFFFFFFu; }));
        // The picture is rewritten and reloaded for every case; the texture is released at the end
        // of each pass so the next load starts from nullptr.
        ASSERT_EQ(D3D_OK, LoadForManager("key.png", c.key));
        EXPECT_EQ(c.expected, texture->At(0, 1, 1));
        // A corner texel checks that keying touches only matching texels.
        EXPECT_EQ(0xFFFFFFFFu, texture->At(0, 0, 0));
        texture->Release();
        texture = nullptr;
    }
}

TEST_F(TextureLoading, NamesAreFoundWhateverTheirCaseAndSeparators) {
    // Files named by meshes made on Windows: another case, backslashes.
    mkdir("Models", 0755);
    ASSERT_TRUE(pictures::WritePng("Models/Hull.png", 2, 2, [](int, int) { return 0xFF336699u; }));
    ASSERT_EQ(D3D_OK, LoadForManager("models\\HULL.PNG", 0));
    EXPECT_EQ(0xFF336699u, texture->At(0, 1, 1));
    texture->Release();
    texture = nullptr;
    // A name that matches no file fails with the same code as an unreadable file.
    EXPECT_EQ(D3DXERR_INVALIDDATA, LoadForManager("models\\keel.png", 0));
}

TEST_F(TextureLoading, FileFormatAndPictureFormatAreReported) {
    ASSERT_TRUE(pictures::WriteJpg("photo.jpg", 40, 30, [](int, int) { return 0xFF808080u; }));
    ASSERT_EQ(D3D_OK, LoadForManager("photo.jpg", 0));
    EXPECT_EQ(D3DXIFF_JPG, info.ImageFileFormat);
    // JPEG has no alpha, so the picture format is reported as X8R8G8B8 while the texel read back
    // still has alpha 0xFF.
    EXPECT_EQ(D3DFMT_X8R8G8B8, info.Format);
    EXPECT_EQ(40u, info.Width);
    EXPECT_EQ(30u, info.Height);
    // JPEG is lossy, but a flat grey stays grey and opaque.
    DWORD t = texture->At(0, 20, 15);
    EXPECT_EQ(0xFFu, t >> 24);
    // Only green is checked, with a slack of 2 for the lossy round trip.
    EXPECT_NEAR(0x80, static_cast<int>((t >> 8) & 0xFF), 2);
    texture->Release();
    texture = nullptr;

    ASSERT_TRUE(pictures::WritePng("alpha.png", 2, 2, [](int, int) { return 0x80102030u; }));
    ASSERT_EQ(D3D_OK, LoadForManager("alpha.png", 0));
    EXPECT_EQ(D3DXIFF_PNG, info.ImageFileFormat);
    EXPECT_EQ(D3DFMT_A8R8G8B8, info.Format);
    EXPECT_EQ(0x80102030u, texture->At(0, 1, 1));
}

TEST_F(TextureLoading, ExplicitSmallerSizeClipsThePicture) {
    ASSERT_TRUE(pictures::WritePng("big.png", 20, 10, pictures::Pattern));
    // Width 8, height 4 and one level are given; the picture is cut to fit rather than scaled,
    // while info still reports the file's width of 20.
    ASSERT_EQ(D3D_OK, D3DXCreateTextureFromFileExA(&device, "big.png", 8, 4, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                                  D3DX_FILTER_NONE, D3DX_DEFAULT, 0, &info, nullptr,
                                                  reinterpret_cast<IDirect3DTexture9**>(&texture)));
    EXPECT_EQ(8u, device.requests[0].width);
    EXPECT_EQ(1u, device.requests[0].levels);
    EXPECT_EQ(pictures::Pattern(7, 3), texture->At(0, 7, 3));
    EXPECT_EQ(20u, info.Width);
}

TEST_F(TextureLoading, PlainLoadStretchesThePictureOverTheTexture) {
    ASSERT_TRUE(pictures::WritePng("stretch.png", 3, 3, pictures::Pattern));
    // Plain loading uses default arguments: the 3x3 picture is stretched onto a 4x4 texture with a
    // full chain of 4, 2 and 1 texels.
    ASSERT_EQ(D3D_OK, D3DXCreateTextureFromFileA(&device, "stretch.png",
                                                 reinterpret_cast<IDirect3DTexture9**>(&texture)));
    ASSERT_EQ(1u, device.requests.size());
    EXPECT_EQ(4u, device.requests[0].width);
    EXPECT_EQ(3u, device.requests[0].levels);
    EXPECT_EQ(D3DPOOL_MANAGED, device.requests[0].pool);
    // The corner texel centres fall outside the picture's outer texel centres: they take the corners.
    EXPECT_EQ(pictures::Pattern(0, 0), texture->At(0, 0, 0));
    EXPECT_EQ(pictures::Pattern(2, 0), texture->At(0, 3, 0));
    EXPECT_EQ(pictures::Pattern(2, 2), texture->At(0, 3, 3));
    // Nothing is left black: the picture covers the whole texture.
    for (UINT y = 0; y < 4; ++y)
        for (UINT x = 0; x < 4; ++x) EXPECT_EQ(0xFFu, texture->At(0, x, y) >> 24);
}

struct BadFileCase {
    const char* name;
    // Empty bytes with write true give a zero-length file.
    std::string bytes;  // written unless the name is to stay missing
    bool write;
};

TEST_F(TextureLoading, UnreadableFilesFailWithInvalidData) {
    const std::string pngSignature("\x89PNG\r\n\x1a\n", 8);
    const BadFileCase cases[] = {
        {"missing.png", "", false},
        {"empty.png", "", true},
        {"text.png", "this is not a picture at all", true},
        {"signature_only.png", pngSignature, true},
        {"truncated_header.png", pngSignature + std::string("\0\0\0\x0dIHDR\0\0", 10), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Any file left from an earlier run is removed so that missing.png really is missing.
        std::remove(c.name);
        if (c.write) {
            ASSERT_TRUE(pictures::WriteBytes(c.name, c.bytes));
        }
        device.requests.clear();
        EXPECT_EQ(D3DXERR_INVALIDDATA, LoadForManager(c.name, 0));
        EXPECT_EQ(nullptr, texture);
        // No request means the failure comes before any texture is created.
        EXPECT_TRUE(device.requests.empty());
    }
}

TEST_F(TextureLoading, TruncatedPictureFailsOrLoadsWithoutHarm) {
    // A PNG cut in the middle of its data: refused, never read past the end.
    ASSERT_TRUE(pictures::WritePng("whole.png", 64, 64, pictures::Pattern));
    FILE* f = std::fopen("whole.png", "rb");
    ASSERT_NE(nullptr, f);
    // At most 4096 bytes are read; half of what was read is written, so the cut always falls
    // inside the picture's data.
    std::string bytes(4096, '\0');
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    ASSERT_TRUE(pictures::WriteBytes("cut.png", bytes.substr(0, bytes.size() / 2)));
    EXPECT_EQ(D3DXERR_INVALIDDATA, LoadForManager("cut.png", 0));
    EXPECT_EQ(nullptr, texture);
}

TEST_F(TextureLoading, BadArgumentsAndDeviceFailuresAreReported) {
    ASSERT_TRUE(pictures::WritePng("ok.png", 2, 2, pictures::Pattern));
    IDirect3DTexture9* out = nullptr;
    // A null device, path or out pointer gives D3DERR_INVALIDCALL and leaves out untouched.
    EXPECT_EQ(D3DERR_INVALIDCALL, D3DXCreateTextureFromFileA(nullptr, "ok.png", &out));
    EXPECT_EQ(D3DERR_INVALIDCALL, D3DXCreateTextureFromFileA(&device, nullptr, &out));
    EXPECT_EQ(D3DERR_INVALIDCALL, D3DXCreateTextureFromFileA(&device, "ok.png", nullptr));
    EXPECT_EQ(nullptr, out);

    // The device's failure code is passed through unchanged and no texture is handed out;
    // createResult is reset before the next loads.
    device.createResult = E_OUTOFMEMORY;
    EXPECT_EQ(E_OUTOFMEMORY, LoadForManager("ok.png", 0));
    EXPECT_EQ(nullptr, texture);
    device.createResult = D3D_OK;

    // Armed with a count of 1, the failpoint makes the next load fail with its code, and the load
    // after it succeeds.
    FailPointArm("D3DXCreateTextureFromFileExA", D3DERR_NOTAVAILABLE, 1);
    EXPECT_EQ(D3DERR_NOTAVAILABLE, LoadForManager("ok.png", 0));
    EXPECT_EQ(nullptr, texture);
    EXPECT_EQ(D3D_OK, LoadForManager("ok.png", 0));
}

}  // namespace
