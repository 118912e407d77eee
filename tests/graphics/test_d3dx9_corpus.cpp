// Every picture of the public corpus either loads with its own size and
// pixels, or (for the deliberately broken ones) fails with D3DXERR_INVALIDDATA.
// PNG pixels are compared with an independent decode through libpng.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <d3dx9tex.h>
#include <gtest/gtest.h>

#include "fake_device.h"

#ifdef HK_HAVE_LIBPNG
#include <png.h>
#endif

namespace fs = std::filesystem;

namespace {

// The corpus directory comes from the compile-time HK_CORPUS_DIR; its png subfolder holds both the
// PNG and the JPEG pictures that CorpusPictures lists.
fs::path CorpusDir() { return fs::path(HK_CORPUS_DIR) / "png"; }

#ifdef HK_HAVE_LIBPNG
// Decodes a PNG to ARGB texels: palette and low bit depths expanded, tRNS as
// alpha, 16-bit channels cut to their high byte, grey spread to RGB, no gamma.
bool ReferenceDecode(const std::string& path, UINT* w, UINT* h, bool* sixteenBit, std::vector<DWORD>* texels) {
    // Each failure path returns false, so the caller's ASSERT_TRUE reports a missing or
    // undecodable file rather than comparing against empty texels.
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    // libpng reports errors by longjmp to this point; both structs and the file are released here,
    // and any partly filled texels are left for the caller to ignore.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    *w = png_get_image_width(png, info);
    *h = png_get_image_height(png, info);
    // The colour type is read before the transforms are set, because grey-to-RGB must be requested
    // only for grey inputs.
    int colorType = png_get_color_type(png, info);
    *sixteenBit = png_get_bit_depth(png, info) == 16;
    png_set_expand(png);
    png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    // The filler adds an opaque alpha byte only where the decoded pixel has no alpha channel; with
    // BGR order a little-endian DWORD then reads 0xAARRGGBB, the layout the texture's At returns.
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    // Requests de-interlacing so that one png_read_image call yields final rows for Adam7 pictures
    // too.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // Every row points straight into texels, so libpng writes the pixels in place with a stride of
    // w DWORDs and no copy afterwards.
    texels->assign(static_cast<size_t>(*w) * *h, 0);
    rows.resize(*h);
    for (UINT y = 0; y < *h; ++y) rows[y] = reinterpret_cast<png_bytep>(&(*texels)[static_cast<size_t>(y) * *w]);
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return true;
}
#endif

// A name must fail when it starts with 'x' and ends in ".png", or when it is one of the three
// listed JPEG files; every other name must load unless MayFail allows a refusal.
bool MustFail(const std::string& name) {
    return (name[0] == 'x' && name.size() > 4 && name.substr(name.size() - 4) == ".png") ||
           name == "jd-missing-sos.jpg" || name == "jd-missing-sof.jpg" || name == "jd-empty.jpg";
}

// Decoders may refuse these (arithmetic coding, 12-bit samples); they must not crash.
bool MayFail(const std::string& name) { return name == "ljt-testimgari.jpg" || name == "ljt-monkey12.jpg"; }

// The table is a function-local static, built on first use and shared by later calls; CheckLoaded
// stops with a failure for any JPEG not listed here.
const std::map<std::string, std::pair<UINT, UINT>>& JpegSizes() {
    static const std::map<std::string, std::pair<UINT, UINT>> sizes = {
        {"ljt-testorig.jpg", {227, 149}}, {"ljt-testimgari.jpg", {227, 149}}, {"ljt-monkey12.jpg", {149, 227}},
        {"jd-jpg-gray.jpg", {32, 32}},    {"jd-jpg-cmyk-1.jpg", {32, 32}},    {"jd-jpg-progressive.jpg", {32, 32}},
        {"jd-jpg-size-1x1.jpg", {1, 1}},  {"jd-jpg-size-33x33.jpg", {33, 33}}, {"jd-jpg-srgb-icc.jpg", {1, 1}},
        {"jd-restarts.jpg", {33, 33}},    {"jd-extraneous-data.jpg", {16, 16}},
        {"jd-progressive-missing-ac.jpg", {8, 8}},
    };
    return sizes;
}

// Smallest power of two not below n, e.g. 5 -> 8, 8 -> 8; both 0 and 1 give 1.
UINT Pow2(UINT n) {
    UINT p = 1;
    while (p < n) p <<= 1;
    return p;
}

std::vector<std::string> CorpusPictures() {
    std::vector<std::string> names;
    // Only the top level of the directory is scanned, and the extension test is case-sensitive, so
    // ".PNG" files are skipped.
    for (const auto& entry : fs::directory_iterator(CorpusDir())) {
        std::string name = entry.path().filename().string();
        std::string ext = entry.path().extension().string();
        if (ext == ".png" || ext == ".jpg") names.push_back(name);
    }
    // Sorting makes the order of pictures, and so of any failure messages, the same on every file
    // system.
    std::sort(names.begin(), names.end());
    return names;
}

// Size, placement, padding and (for PNG) pixels of one loaded picture.
void CheckLoaded(const std::string& name, const std::string& path, fake::Texture* texture,
                 const D3DXIMAGE_INFO& info) {
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(D3D_OK, texture->GetLevelDesc(0, &desc));
    // The texture is the picture's size rounded up to powers of two, e.g. 227x149 becomes 256x256.
    EXPECT_EQ(Pow2(info.Width), desc.Width);
    EXPECT_EQ(Pow2(info.Height), desc.Height);
    // Everything right of and below the picture is transparent black.
    int padding = 0;
    // Each texel outside the picture but inside the texture must read 0; the count covers all of
    // them, so one failure shows how many are wrong.
    for (UINT y = 0; y < desc.Height; ++y)
        for (UINT x = 0; x < desc.Width; ++x)
            if ((x >= info.Width || y >= info.Height) && texture->At(0, x, y) != 0) ++padding;
    EXPECT_EQ(0, padding) << "texels outside the picture are not 0";

    // JPEG decoding is lossy, so JPEG pictures are checked only for size and reported format,
    // against the JpegSizes table.
    if (name.size() > 4 && name.substr(name.size() - 4) == ".jpg") {
        auto it = JpegSizes().find(name);
        ASSERT_NE(JpegSizes().end(), it) << "no size listed for " << name;
        EXPECT_EQ(it->second.first, info.Width);
        EXPECT_EQ(it->second.second, info.Height);
        EXPECT_EQ(D3DXIFF_JPG, info.ImageFileFormat);
        return;
    }
    EXPECT_EQ(D3DXIFF_PNG, info.ImageFileFormat);
#ifdef HK_HAVE_LIBPNG
    UINT w = 0, h = 0;
    bool sixteen = false;
    std::vector<DWORD> expected;
    ASSERT_TRUE(ReferenceDecode(path, &w, &h, &sixteen, &expected));
    // ASSERT rather than EXPECT, because the pixel loop below indexes the texture by the
    // reference's width and height.
    ASSERT_EQ(w, info.Width);
    ASSERT_EQ(h, info.Height);
    // 16-bit channels may be rounded instead of cut: one step of slack there.
    int tolerance = sixteen ? 1 : 0;
    int wrong = 0;
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x) {
            // a is the loaded texel and b the reference; each of the four bytes is compared on its
            // own.
            DWORD a = texture->At(0, x, y), b = expected[static_cast<size_t>(y) * w + x];
            for (int shift = 0; shift < 32; shift += 8)
                if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) >
                    tolerance) {
                    // Only the first differing texel is reported in detail; the break counts each
                    // texel at most once however many channels differ.
                    if (wrong++ == 0)
                        ADD_FAILURE() << name << ": first difference at " << x << "," << y << std::hex << ": got "
                                      << a << ", reference " << b;
                    break;
                }
        }
    EXPECT_EQ(0, wrong) << name << ": texels differ from the reference decode";
#else
    (void)path;
#endif
}

TEST(TextureCorpus, EveryPictureLoadsRightOrFailsCleanly) {
    // Without the corpus the test is skipped rather than failed.
    if (!fs::is_directory(CorpusDir())) GTEST_SKIP() << "picture corpus not found at " << CorpusDir();
#ifndef HK_HAVE_LIBPNG
    std::printf("libpng not found: PNG pixels are not compared with a reference decode\n");
#endif
    std::vector<std::string> names = CorpusPictures();
    ASSERT_FALSE(names.empty());
    int loaded = 0, refused = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::string path = (CorpusDir() / name).string();
        // A fresh device per picture keeps textures and requests of one picture from affecting the
        // next.
        fake::Device device;
        fake::Texture* texture = nullptr;
        D3DXIMAGE_INFO info{};
        // The same arguments as the texture manager: sizes and levels taken from the file, no
        // image filter, default mip filter and no colour key.
        HRESULT hr = D3DXCreateTextureFromFileExA(&device, path.c_str(), 0, 0, 0, 0, D3DFMT_UNKNOWN,
                                                  D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_DEFAULT, 0, &info,
                                                  nullptr, reinterpret_cast<IDirect3DTexture9**>(&texture));
        if (MustFail(name)) {
            EXPECT_EQ(D3DXERR_INVALIDDATA, hr);
        } else if (MayFail(name) && FAILED(hr)) {
            EXPECT_EQ(D3DXERR_INVALIDDATA, hr);
        } else {
            EXPECT_EQ(D3D_OK, hr);
        }
        if (SUCCEEDED(hr)) {
            ++loaded;
            ASSERT_NE(nullptr, texture);
            CheckLoaded(name, path, texture, info);
            texture->Release();
        } else {
            ++refused;
            // A failed load must leave the out pointer as it was, here nullptr.
            EXPECT_EQ(nullptr, texture);
        }
    }
    std::printf("corpus: %d pictures loaded, %d refused\n", loaded, refused);
}

}  // namespace
