// D3DXSaveSurfaceToFileA and D3DXSaveTextureToFileA: what is saved reads back through
// D3DX's own loader as the same pixels, from lockable surfaces, render targets and the
// back buffer; the refusals answer D3DERR_INVALIDCALL.
#include <d3dx9.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "d3dx_device.h"

namespace {

class TextureSaveTest : public D3DXDeviceTest {
protected:
    // gtest's TempDir ends with a path separator, so the name is appended directly.
    static std::string Path(const char* name) { return ::testing::TempDir() + name; }
    // The file's pixels as the loader reads them, unscaled; its info too.
    std::vector<uint32_t> Load(const std::string& path, D3DXIMAGE_INFO* info) {
        std::ifstream in(path, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The stored size is read first and then passed to the loader as the exact size, with 1
        // level, A8R8G8B8 and no filter. That way no rescaling or format choice changes the texels
        // read back.
        EXPECT_EQ(D3D_OK, D3DXGetImageInfoFromFileInMemory(bytes.data(), (UINT)bytes.size(), info));
        IDirect3DTexture9* t = nullptr;
        EXPECT_EQ(D3D_OK, D3DXCreateTextureFromFileExA(m_Device, path.c_str(), info->Width, info->Height, 1, 0,
                                                       D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                                       D3DX_FILTER_NONE, 0, nullptr, nullptr, &t));
        std::vector<uint32_t> out;
        // When the load fails, the EXPECT above has already recorded it; the empty result then
        // fails the size asserts in the caller.
        if (!t) return out;
        D3DLOCKED_RECT locked;
        t->LockRect(0, &locked, nullptr, D3DLOCK_READONLY);
        // Copies row by row through Pitch into a flat row-major vector of Width times Height
        // texels, dropping row padding.
        for (UINT y = 0; y < info->Height; ++y)
            for (UINT x = 0; x < info->Width; ++x)
                out.push_back(reinterpret_cast<const uint32_t*>(static_cast<const char*>(locked.pBits) +
                                                                y * locked.Pitch)[x]);
        t->UnlockRect(0);
        t->Release();
        return out;
    }
};

// Packs x and y into all four channels, so each texel of the 5x3 texture differs and alpha varies.
// Nothing overflows a byte at this size: Texel(1,2) = 42<<24 | 30<<16 | 100<<8 | 14 = 0x2A1E640E,
// and the largest alpha is Texel(4,2) = 162.
uint32_t Texel(UINT x, UINT y) { return (x * 40 + y) << 24 | (x * 30) << 16 | (y * 50) << 8 | (x * y * 7 & 0xFF); }

// A managed texture with alpha saved as both formats reads back texel for texel, alpha too.
TEST_F(TextureSaveTest, TextureWithAlphaReadsBackTheSameInBothFormats) {
    IDirect3DTexture9* texture = nullptr;
    // A 5x3 texture, not a power of two, in the managed pool so that it can be locked and filled.
    ASSERT_EQ(D3D_OK, m_Device->CreateTexture(5, 3, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr));
    D3DLOCKED_RECT locked;
    ASSERT_EQ(D3D_OK, texture->LockRect(0, &locked, nullptr, 0));
    for (UINT y = 0; y < 3; ++y)
        for (UINT x = 0; x < 5; ++x)
            reinterpret_cast<uint32_t*>(static_cast<char*>(locked.pBits) + y * locked.Pitch)[x] = Texel(x, y);
    texture->UnlockRect(0);
    // The same texture is saved in both formats, so any difference comes from the writer or the
    // reader of that format.
    for (D3DXIMAGE_FILEFORMAT format : {D3DXIFF_BMP, D3DXIFF_PNG}) {
        SCOPED_TRACE(format == D3DXIFF_BMP ? "bmp" : "png");
        const std::string path = Path(format == D3DXIFF_BMP ? "saved_alpha.bmp" : "saved_alpha.png");
        ASSERT_EQ(D3D_OK, D3DXSaveTextureToFileA(path.c_str(), format, texture, nullptr));
        D3DXIMAGE_INFO info;
        std::vector<uint32_t> back = Load(path, &info);
        EXPECT_EQ(format, info.ImageFileFormat);
        ASSERT_EQ(5u, info.Width);
        ASSERT_EQ(3u, info.Height);
        // The sizes are asserted before the loop indexes back[y * 5 + x].
        ASSERT_EQ(15u, back.size());
        for (UINT y = 0; y < 3; ++y)
            for (UINT x = 0; x < 5; ++x) EXPECT_EQ(Texel(x, y), back[y * 5 + x]) << x << "," << y;
        std::remove(path.c_str());
    }
    texture->Release();
}

// A screenshot: the back buffer, which cannot be locked here, saved through a copy; a
// rectangle of it saves that part alone. X8R8G8B8 is saved opaque.
TEST_F(TextureSaveTest, BackBufferScreenshotAndARectangleOfIt) {
    // A second device with a 16x16 X8R8G8B8 back buffer, so the pixel positions below are known.
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = pp.BackBufferHeight = 16;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    pp.hDeviceWindow = reinterpret_cast<HWND>(uintptr_t{0x5EED});
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(D3D_OK, m_D3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                          D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device));
    // The clear colors have alpha 0, and they read back as 0xFF because an X8 surface is saved
    // opaque. The second clear fills the top-right 4x4 block: x 12 to 15 and y 0 to 3, since the
    // right and bottom edges are exclusive.
    ASSERT_EQ(D3D_OK, device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00204060, 1.0f, 0));
    D3DRECT corner{12, 0, 16, 4};
    ASSERT_EQ(D3D_OK, device->Clear(1, &corner, D3DCLEAR_TARGET, 0x00FF8000, 1.0f, 0));
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(D3D_OK, device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back));
    D3DLOCKED_RECT locked;
    ASSERT_EQ(D3DERR_INVALIDCALL, back->LockRect(&locked, nullptr, 0)) << "not lockable: the copy is needed";

    const std::string whole = Path("shot.png"), part = Path("shot_part.bmp");
    ASSERT_EQ(D3D_OK, D3DXSaveSurfaceToFileA(whole.c_str(), D3DXIFF_PNG, back, nullptr, nullptr));
    // Columns 10 to 15 of rows 0 and 1 give a 6x2 picture. Its columns 0 and 1 (x 10 and 11) are
    // background, and columns 2 to 5 (x 12 to 15) fall in the corner block.
    RECT r{10, 0, 16, 2};
    ASSERT_EQ(D3D_OK, D3DXSaveSurfaceToFileA(part.c_str(), D3DXIFF_BMP, back, nullptr, &r));
    // Both saved files are complete on disk, so the device is released before they are read back
    // through m_Device.
    back->Release();
    device->Release();

    D3DXIMAGE_INFO info;
    std::vector<uint32_t> px = Load(whole, &info);
    ASSERT_EQ(256u, px.size());
    // px[15] is (15,0), inside the corner block. px[4 * 16 + 15] is (15,4), the row just below it,
    // because the clear's bottom edge is exclusive.
    EXPECT_EQ(0xFF204060u, px[0]);
    EXPECT_EQ(0xFFFF8000u, px[15]);
    EXPECT_EQ(0xFF204060u, px[4 * 16 + 15]);
    px = Load(part, &info);
    ASSERT_EQ(6u, info.Width);
    ASSERT_EQ(2u, info.Height);
    EXPECT_EQ(0xFF204060u, px[0]);
    EXPECT_EQ(0xFF204060u, px[1]);
    EXPECT_EQ(0xFFFF8000u, px[2]);
    // px[6 + 5] is row 1, x 15, the last pixel of the rectangle.
    EXPECT_EQ(0xFFFF8000u, px[6 + 5]);
    std::remove(whole.c_str());
    std::remove(part.c_str());
}

// A render-target texture (drawn into, not lockable) and a 16-bit surface.
TEST_F(TextureSaveTest, RenderTargetTextureAndSixteenBitSurface) {
    IDirect3DTexture9* target = nullptr;
    // A render target in the default pool cannot be locked, so saving it needs a copy made by the
    // save call.
    ASSERT_EQ(D3D_OK, m_Device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                              &target, nullptr));
    IDirect3DSurface9* level = nullptr, *old = nullptr;
    target->GetSurfaceLevel(0, &level);
    // The current target is kept so it can be restored. GetRenderTarget and GetSurfaceLevel each
    // add a reference, which is why old and level are released.
    m_Device->GetRenderTarget(0, &old);
    ASSERT_EQ(D3D_OK, m_Device->SetRenderTarget(0, level));
    ASSERT_EQ(D3D_OK, m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0));
    m_Device->SetRenderTarget(0, old);
    old->Release();
    level->Release();
    const std::string path = Path("target.png");
    ASSERT_EQ(D3D_OK, D3DXSaveTextureToFileA(path.c_str(), D3DXIFF_PNG, target, nullptr));
    target->Release();
    D3DXIMAGE_INFO info;
    std::vector<uint32_t> px = Load(path, &info);
    ASSERT_EQ(64u, px.size());
    // px[63] is the last of the 8x8 texels, so the clear reached the whole surface.
    EXPECT_EQ(0xFF00FF00u, px[63]);

    IDirect3DSurface9* s16 = nullptr;
    ASSERT_EQ(D3D_OK, m_Device->CreateOffscreenPlainSurface(2, 1, D3DFMT_R5G6B5, D3DPOOL_SYSTEMMEM, &s16, nullptr));
    D3DLOCKED_RECT locked;
    ASSERT_EQ(D3D_OK, s16->LockRect(&locked, nullptr, 0));
    static_cast<uint16_t*>(locked.pBits)[0] = 0xF800;  // full red
    static_cast<uint16_t*>(locked.pBits)[1] = 0x07E0;  // full green
    s16->UnlockRect();
    ASSERT_EQ(D3D_OK, D3DXSaveSurfaceToFileA(path.c_str(), D3DXIFF_PNG, s16, nullptr, nullptr));
    s16->Release();
    px = Load(path, &info);
    ASSERT_EQ(2u, px.size());
    // Full 5-bit red (31) and full 6-bit green (63) each widen to 0xFF, and the format has no
    // alpha, so both read back opaque.
    EXPECT_EQ(0xFFFF0000u, px[0]);
    EXPECT_EQ(0xFF00FF00u, px[1]);
    std::remove(path.c_str());
}

TEST_F(TextureSaveTest, RefusalsReturnInvalidCall) {
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(D3D_OK, m_Device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back));
    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(D3D_OK, m_Device->GetDepthStencilSurface(&depth));
    const std::string path = Path("refused.png");
    // Reaches one column past kSize on the right edge.
    RECT outside{0, 0, kSize + 1, 4};
    struct Case {
        const char* what;
        HRESULT got;
    };
    // Every call runs while the array is built, before any check. One unexpected result therefore
    // does not stop the remaining calls, and each result is reported with its case name.
    const Case cases[] = {
        {"a file format not written", D3DXSaveSurfaceToFileA(path.c_str(), D3DXIFF_JPG, back, nullptr, nullptr)},
        {"no surface", D3DXSaveSurfaceToFileA(path.c_str(), D3DXIFF_PNG, nullptr, nullptr, nullptr)},
        {"no file name", D3DXSaveSurfaceToFileA(nullptr, D3DXIFF_PNG, back, nullptr, nullptr)},
        {"a rectangle outside", D3DXSaveSurfaceToFileA(path.c_str(), D3DXIFF_PNG, back, nullptr, &outside)},
        {"a depth surface", D3DXSaveSurfaceToFileA(path.c_str(), D3DXIFF_PNG, depth, nullptr, nullptr)},
        {"a folder that is not there",
         D3DXSaveSurfaceToFileA((::testing::TempDir() + "no/such/folder/x.png").c_str(), D3DXIFF_PNG, back, nullptr,
                                nullptr)},
        {"no texture", D3DXSaveTextureToFileA(path.c_str(), D3DXIFF_PNG, nullptr, nullptr)},
    };
    for (const Case& c : cases) EXPECT_EQ(D3DERR_INVALIDCALL, c.got) << c.what;
    depth->Release();
    back->Release();
    // Removed in case any refused call still wrote the file.
    std::remove(path.c_str());
}

}  // namespace
