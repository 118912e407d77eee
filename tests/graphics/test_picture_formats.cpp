// The texture loader's own readers: BMP and TGA layouts, pictures whose
// headers claim more than the file or the device can hold, formats the loader
// does not read, a Japanese file name, and files that once hung or exhausted
// the loader (tests/graphics/regress/).
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <d3dx9tex.h>
#include <gtest/gtest.h>

#include "fake_device.h"
#include "picture_files.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes* b, uint32_t v) {
    b->push_back(uint8_t(v));
    b->push_back(uint8_t(v >> 8));
}
void Put32(Bytes* b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
void Put32Be(Bytes* b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b->push_back(uint8_t(v >> s));
}

bool Write(const std::string& path, const Bytes& bytes) {
    return pictures::WriteBytes(path, std::string(bytes.begin(), bytes.end()));
}

class PictureFormats : public ::testing::Test {
protected:
    void TearDown() override {
        if (texture) texture->Release();
    }
    HRESULT Load(const std::string& path) {
        if (texture) texture->Release();
        texture = nullptr;
        device.requests.clear();
        return D3DXCreateTextureFromFileExA(&device, path.c_str(), 0, 0, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                            D3DX_FILTER_NONE, D3DX_DEFAULT, 0, &info, nullptr,
                                            reinterpret_cast<IDirect3DTexture9**>(&texture));
    }
    // The 3×2 picture every layout below codes.
    void ExpectPicture(const DWORD expected[6], D3DXIMAGE_FILEFORMAT format, bool alpha) {
        EXPECT_EQ(3u, info.Width);
        EXPECT_EQ(2u, info.Height);
        EXPECT_EQ(format, info.ImageFileFormat);
        EXPECT_EQ(alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8, info.Format);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(expected[y * 3 + x], texture->At(0, x, y)) << "at " << x << "," << y;
    }

    fake::Device device;
    fake::Texture* texture = nullptr;
    D3DXIMAGE_INFO info{};
};

// Top row: red, green, blue; bottom row: white, black, grey (opaque).
const DWORD kOpaque[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFF808080};

// A BMP with a 40-byte header (or `headerSize`), rows as given (top row first).
Bytes Bmp(int bits, uint32_t compression, const std::vector<Bytes>& topDownRows, const Bytes& extra,
          bool storeTopDown = false, uint32_t headerSize = 40) {
    Bytes pixels;
    const size_t stride = (3 * bits + 31) / 32 * 4;
    for (size_t i = 0; i < topDownRows.size(); ++i) {
        Bytes row = topDownRows[storeTopDown ? i : topDownRows.size() - 1 - i];
        row.resize(stride, 0);
        pixels.insert(pixels.end(), row.begin(), row.end());
    }
    Bytes b = {'B', 'M'};
    const uint32_t offset = 14 + headerSize + uint32_t(extra.size());
    Put32(&b, offset + uint32_t(pixels.size()));
    Put32(&b, 0);
    Put32(&b, offset);
    Put32(&b, headerSize);
    Put32(&b, 3);
    Put32(&b, storeTopDown ? uint32_t(-2) : 2u);
    Put16(&b, 1);
    Put16(&b, uint32_t(bits));
    Put32(&b, compression);
    for (int i = 0; i < 3; ++i) Put32(&b, 0);
    Put32(&b, bits <= 8 ? uint32_t(extra.size() / 4) : 0u);  // colours used
    Put32(&b, 0);
    b.resize(14 + headerSize, 0);
    b.insert(b.end(), extra.begin(), extra.end());
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

TEST_F(PictureFormats, BmpLayoutsDecodeAlike) {
    auto bgr = [](DWORD argb) { return Bytes{uint8_t(argb), uint8_t(argb >> 8), uint8_t(argb >> 16)}; };
    auto cat = [](std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    Bytes palette;
    for (DWORD c : kOpaque) {
        Bytes e = bgr(c);
        e.push_back(0);
        palette.insert(palette.end(), e.begin(), e.end());
    }
    // 5-6-5 masks behind the 40-byte header.
    Bytes masks565;
    Put32(&masks565, 0xF800);
    Put32(&masks565, 0x07E0);
    Put32(&masks565, 0x001F);
    auto px565 = [](uint32_t v) { return Bytes{uint8_t(v), uint8_t(v >> 8)}; };
    const DWORD k565[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFF848284};

    struct Case {
        const char* name;
        Bytes file;
        const DWORD* expected;
    } cases[] = {
        {"24-bit bottom-up", Bmp(24, 0, {cat({bgr(kOpaque[0]), bgr(kOpaque[1]), bgr(kOpaque[2])}),
                                         cat({bgr(kOpaque[3]), bgr(kOpaque[4]), bgr(kOpaque[5])})}, {}),
         kOpaque},
        {"24-bit top-down", Bmp(24, 0, {cat({bgr(kOpaque[0]), bgr(kOpaque[1]), bgr(kOpaque[2])}),
                                        cat({bgr(kOpaque[3]), bgr(kOpaque[4]), bgr(kOpaque[5])})}, {}, true),
         kOpaque},
        {"8-bit palette", Bmp(8, 0, {{0, 1, 2}, {3, 4, 5}}, palette), kOpaque},
        {"4-bit palette", Bmp(4, 0, {{0x01, 0x20}, {0x34, 0x50}}, palette), kOpaque},
        {"16-bit 5-6-5", Bmp(16, 3, {cat({px565(0xF800), px565(0x07E0), px565(0x001F)}),
                                     cat({px565(0xFFFF), px565(0x0000), px565(0x8410)})}, masks565),
         k565},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Write("layout.bmp", c.file));
        ASSERT_EQ(D3D_OK, Load("layout.bmp"));
        ExpectPicture(c.expected, D3DXIFF_BMP, false);
    }
}

TEST_F(PictureFormats, BmpWithAlphaMaskKeepsAlpha) {
    // BITMAPV4 header with an alpha mask, as the game's tools and other programs write it.
    ASSERT_TRUE(pictures::WriteBmp("alpha.bmp", 3, 2, [](int x, int y) { return DWORD(0x40 * (x + 1)) << 24 | 0x00123456u * (y + 1); }));
    ASSERT_EQ(D3D_OK, Load("alpha.bmp"));
    EXPECT_EQ(D3DFMT_A8R8G8B8, info.Format);
    EXPECT_EQ(0x40123456u, texture->At(0, 0, 0));
    EXPECT_EQ(0xC02468ACu, texture->At(0, 2, 1));
}

// A TGA header for a 3×2 picture.
Bytes TgaHeader(uint8_t type, uint8_t bits, uint8_t descriptor, uint16_t mapLength = 0, uint8_t mapBits = 0) {
    Bytes b = {0, uint8_t(mapLength ? 1 : 0), type};
    Put16(&b, 0);
    Put16(&b, mapLength);
    b.push_back(mapBits);
    Put16(&b, 0);
    Put16(&b, 0);
    Put16(&b, 3);
    Put16(&b, 2);
    b.push_back(bits);
    b.push_back(descriptor);
    return b;
}

TEST_F(PictureFormats, TgaLayoutsDecodeAlike) {
    auto bgra = [](DWORD argb) {
        return Bytes{uint8_t(argb), uint8_t(argb >> 8), uint8_t(argb >> 16), uint8_t(argb >> 24)};
    };
    const DWORD translucent[6] = {0x80FF0000, 0xFF00FF00, 0x000000FF, 0xFFFFFFFF, 0x40000000, 0xFF808080};

    // 32-bit, plain, stored top row first.
    Bytes plain32 = TgaHeader(2, 32, 0x28);
    for (DWORD c : translucent) {
        Bytes p = bgra(c);
        plain32.insert(plain32.end(), p.begin(), p.end());
    }
    // 24-bit, run-length coded, bottom row first: a run of three greys is not
    // the picture, so use one repeat packet for nothing but a raw packet each row.
    Bytes rle24 = TgaHeader(10, 24, 0x00);
    for (int y = 1; y >= 0; --y) {
        rle24.push_back(0x02);  // three raw pixels
        for (int x = 0; x < 3; ++x) {
            Bytes p = bgra(kOpaque[y * 3 + x]);
            rle24.insert(rle24.end(), p.begin(), p.begin() + 3);
        }
    }
    // Colour-mapped, 8-bit indices into a 24-bit map.
    Bytes mapped = TgaHeader(1, 8, 0x20, 6, 24);
    for (DWORD c : kOpaque) {
        Bytes p = bgra(c);
        mapped.insert(mapped.end(), p.begin(), p.begin() + 3);
    }
    for (uint8_t i = 0; i < 6; ++i) mapped.push_back(i);
    // Grey, run-length: a repeat packet of three whites then a raw row.
    Bytes grey = TgaHeader(11, 8, 0x20);
    grey.insert(grey.end(), {0x02, 0x10, 0x20, 0x30, 0x82, 0xFF});
    const DWORD greys[6] = {0xFF101010, 0xFF202020, 0xFF303030, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};

    struct Case {
        const char* name;
        Bytes file;
        const DWORD* expected;
        bool alpha;
    } cases[] = {
        {"32-bit plain top-down", plain32, translucent, true},
        {"24-bit run-length bottom-up", rle24, kOpaque, false},
        {"colour-mapped", mapped, kOpaque, false},
        {"grey run-length", grey, greys, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Write("layout.tga", c.file));
        ASSERT_EQ(D3D_OK, Load("layout.tga"));
        ExpectPicture(c.expected, D3DXIFF_TGA, c.alpha);
    }
}

uint32_t Crc32(const uint8_t* p, size_t n) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// A PNG signature and a well-formed IHDR claiming w×h RGBA, then `rest`.
Bytes PngClaiming(uint32_t w, uint32_t h, const Bytes& rest) {
    Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes chunk = {'I', 'H', 'D', 'R'};
    Put32Be(&chunk, w);
    Put32Be(&chunk, h);
    chunk.insert(chunk.end(), {8, 6, 0, 0, 0});
    Put32Be(&b, 13);
    b.insert(b.end(), chunk.begin(), chunk.end());
    Put32Be(&b, Crc32(chunk.data(), chunk.size()));
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
}

// A baseline JPEG header claiming w×h grey, with no picture data after it.
Bytes JpegClaiming(uint16_t w, uint16_t h) {
    Bytes b = {0xFF, 0xD8};
    b.insert(b.end(), {0xFF, 0xDB, 0x00, 0x43, 0x00});
    b.insert(b.end(), 64, 1);
    b.insert(b.end(), {0xFF, 0xC0, 0x00, 0x0B, 0x08, uint8_t(h >> 8), uint8_t(h), uint8_t(w >> 8), uint8_t(w), 0x01,
                       0x01, 0x11, 0x00});
    b.insert(b.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00});
    b.insert(b.end(), {0xFF, 0xD9});
    return b;
}

TEST_F(PictureFormats, ClaimsBeyondTheFileOrTheDeviceAreRefusedBeforeAnyAllocation) {
    Bytes bmpHuge = Bmp(24, 0, {{1, 2, 3}}, {});
    bmpHuge[18] = 0x40, bmpHuge[19] = 0x1F;  // width 8000
    Bytes tgaHuge = TgaHeader(10, 32, 0);
    tgaHuge[12] = tgaHuge[13] = tgaHuge[14] = tgaHuge[15] = 0xFF;
    tgaHuge.insert(tgaHuge.end(), {0xFF, 1, 2, 3, 4});
    struct Case {
        const char* name;
        Bytes file;
    } cases[] = {
        {"PNG of 8192x8192 in 50 bytes", PngClaiming(8192, 8192, {0, 0, 0, 0, 'I', 'E', 'N', 'D'})},
        {"PNG wider than the device", PngClaiming(100000, 1, {})},
        {"PNG of 4096x4096 in 50 bytes", PngClaiming(4096, 4096, {0, 0, 0, 0, 'I', 'E', 'N', 'D'})},
        {"JPEG of 4000x4000 in a hundred bytes", JpegClaiming(4000, 4000)},
        {"JPEG of 65535x65535", JpegClaiming(65535, 65535)},
        {"BMP of 8000x2 with one row of data", bmpHuge},
        {"TGA of 65535x65535 from one run", tgaHuge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Write("claim.bin", c.file));
        EXPECT_EQ(D3DXERR_INVALIDDATA, Load("claim.bin"));
        EXPECT_EQ(nullptr, texture);
        EXPECT_TRUE(device.requests.empty());
    }
}

// A device whose textures are at most 256 texels wide and 128 high.
class SmallDevice : public fake::Device {
public:
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override {
        *caps = D3DCAPS9{};
        caps->MaxTextureWidth = 256;
        caps->MaxTextureHeight = 128;
        return D3D_OK;
    }
};

TEST_F(PictureFormats, PicturesLargerThanTheDevicesTexturesAreRefused) {
    SmallDevice small;
    struct Case {
        int w, h;
        HRESULT expected;
    } cases[] = {{256, 128, D3D_OK}, {257, 16, D3DXERR_INVALIDDATA}, {16, 129, D3DXERR_INVALIDDATA}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        ASSERT_TRUE(pictures::WritePng("sized.png", c.w, c.h, pictures::Pattern));
        IDirect3DTexture9* made = nullptr;
        EXPECT_EQ(c.expected, D3DXCreateTextureFromFileExA(&small, "sized.png", 0, 0, 1, 0, D3DFMT_UNKNOWN,
                                                           D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_DEFAULT, 0,
                                                           nullptr, nullptr, &made));
        if (made) made->Release();
        EXPECT_EQ(c.expected == D3D_OK ? 1u : 0u, small.requests.size());
        small.requests.clear();
    }
}

TEST_F(PictureFormats, FormatsTheLoaderDoesNotReadAreRefused) {
    const std::string cases[] = {
        std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00,"
                    "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                    43),
        "P6\n2 2\n255\n" + std::string(12, '\x7f'),
        "P2\n2 2\n255\n1 2 3 4\n",
        std::string("\0\0\1\0\1\0\1\1\0\0\1\0\x20\0", 14),  // an icon directory
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes.substr(0, 6));
        ASSERT_TRUE(pictures::WriteBytes("other.img", bytes));
        EXPECT_EQ(D3DXERR_INVALIDDATA, Load("other.img"));
        EXPECT_TRUE(device.requests.empty());
    }
}

TEST_F(PictureFormats, JapaneseFileNameOpensUnderItsUtf8Name) {
    // The program names files in code page 932 (this source is compiled so);
    // on disk the same name is UTF-8.
    const std::string onDisk = reinterpret_cast<const char*>(u8"隕石の絵.png");
    const char* programName = "隕石の絵.png";
    ASSERT_NE(onDisk, std::string(programName));
    ASSERT_TRUE(pictures::WritePng(onDisk, 2, 2, pictures::Pattern));
    ASSERT_EQ(D3D_OK, Load(programName));
    EXPECT_EQ(pictures::Pattern(1, 1), texture->At(0, 1, 1));
    std::remove(onDisk.c_str());
}

// Inputs that once made the loader loop, allocate without bound or read past
// its data: each is refused or loaded, within the limits. Those named other-*
// are in formats the loader does not read (they were once handed to decoders
// of every format): refused.
TEST_F(PictureFormats, RegressionInputsEndCleanly) {
    const fs::path dir = fs::path(HK_SOURCE_DIR) / "tests/graphics/regress";
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        SCOPED_TRACE(entry.path().filename().string());
        ++files;
        HRESULT hr = Load(entry.path().string());
        EXPECT_TRUE(hr == D3D_OK || hr == D3DXERR_INVALIDDATA) << std::hex << hr;
        if (entry.path().filename().string().rfind("other-", 0) == 0) {
            EXPECT_EQ(D3DXERR_INVALIDDATA, hr);
        }
        if (SUCCEEDED(hr)) {
            EXPECT_LE(uint64_t(info.Width) * info.Height, 16u * 1024 * 1024);
        } else {
            EXPECT_EQ(nullptr, texture);
        }
    }
    EXPECT_GT(files, 0);
}

}  // namespace
