// CTextureManager on the real device: identifiers, sharing, sizes, and the
// log line and box of a failed load.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <testing/msgbox.h>

#include "graphics_env.h"
#include "picture_files.h"

namespace {

// AddRef then Release leaves the count unchanged; Release returns the count after its decrement,
// which is the current count.
ULONG RefCount(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

// Texture manager fixture. Each test starts with captured, empty message boxes and an empty log,
// and the holders a, b and c are released afterwards.
class TextureManagerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(gfx_test::CreateGlobalDevice());
        ASSERT_TRUE(pictures::WritePng("pic.png", 16, 8, pictures::Pattern));
        ASSERT_TRUE(pictures::WritePng("other.png", 3, 5, pictures::Pattern));
        ASSERT_TRUE(pictures::WritePng("wide.png", 800, 600, pictures::Pattern));
        // The PNG signature followed by bytes that are not a valid PNG chunk, so the decoder fails
        // after recognising the format.
        ASSERT_TRUE(pictures::WriteBytes("corrupt.png", std::string("\x89PNG\r\n\x1a\n garbage", 17)));
    }
    void SetUp() override {
        testing_api::CaptureMessageBoxes();
        testing_api::ClearCapturedBoxes();
        gfx_test::ClearErrorLog();
    }
    void TearDown() override {
        for (CResourceID* id : {&a, &b, &c}) manager().Release(id);
    }
    static CTextureManager& manager() { return g_D3D.m_TextureManager; }

    CResourceID a, b, c;
};

// Loading the same file twice gives two separate textures and identifiers, each referenced once.
TEST_F(TextureManagerTest, SameFileTwiceGivesTwoTextures) {
    ASSERT_TRUE(manager().Create(&a, "pic.png", 0));
    ASSERT_TRUE(manager().Create(&b, "pic.png", 0));
    EXPECT_NE(a.Get(), b.Get());
    ASSERT_NE(nullptr, manager().GetTexture(a.Get()));
    EXPECT_NE(manager().GetTexture(a.Get()), manager().GetTexture(b.Get()));
    EXPECT_EQ(1u, RefCount(manager().GetTexture(a.Get())));
}

TEST_F(TextureManagerTest, ReleasedIdentifierZeroIsGivenBackFirst) {
    ASSERT_TRUE(manager().Create(&a, "pic.png", 0));
    ASSERT_TRUE(manager().Create(&b, "pic.png", 0));
    ASSERT_TRUE(manager().Create(&c, "pic.png", 0));
    // Asserting 0 here relies on earlier tests having released every texture, so the table starts
    // empty.
    ASSERT_EQ(0, a.Get());
    ASSERT_TRUE(manager().Release(&a));
    EXPECT_EQ(-1, a.Get());
    EXPECT_FALSE(manager().IsValid(0));
    EXPECT_FALSE(manager().Release(&a));  // a holder at -1
    ASSERT_TRUE(manager().Create(&a, "other.png", 0));
    // The freed slot 0 is handed out before any new slot is opened.
    EXPECT_EQ(0, a.Get());
}

TEST_F(TextureManagerTest, DuplicateSharesTheTextureAndCountsReferences) {
    ASSERT_TRUE(manager().Create(&a, "pic.png", 0));
    IDirect3DTexture9* texture = manager().GetTexture(a.Get());
    ASSERT_TRUE(manager().Duplicate(&b, a.Get()));
    EXPECT_NE(a.Get(), b.Get());
    EXPECT_EQ(texture, manager().GetTexture(b.Get()));
    // Duplicate adds a reference instead of loading again: one texture object, counted twice.
    EXPECT_EQ(2u, RefCount(texture));
    SIZE image{}, surface{};
    ASSERT_TRUE(manager().GetImageSize(b.Get(), &image));
    ASSERT_TRUE(manager().GetSurfaceSize(b.Get(), &surface));
    EXPECT_EQ(16, image.cx);
    EXPECT_EQ(8, image.cy);
    EXPECT_EQ(16, surface.cx);

    // Releasing one leaves the other usable.
    ASSERT_TRUE(manager().Release(&a));
    EXPECT_EQ(texture, manager().GetTexture(b.Get()));
    // The count falls back to 1 and the texture still answers GetLevelDesc, so releasing one
    // identifier does not free a texture that the other still uses.
    EXPECT_EQ(1u, RefCount(texture));
    D3DSURFACE_DESC desc{};
    EXPECT_EQ(D3D_OK, texture->GetLevelDesc(0, &desc));
}

TEST_F(TextureManagerTest, DuplicateIntoTheHolderOfTheSourceCreatesNothing) {
    ASSERT_TRUE(manager().Create(&a, "pic.png", 0));
    IDirect3DTexture9* texture = manager().GetTexture(a.Get());
    int slot = a.Get();
    // The source is already in the holder, so the call returns true, takes no extra reference and
    // opens no new slot.
    EXPECT_TRUE(manager().Duplicate(&a, a.Get()));
    EXPECT_EQ(slot, a.Get());
    EXPECT_EQ(1u, RefCount(texture));
    EXPECT_FALSE(manager().IsValid(slot + 1));
}

TEST_F(TextureManagerTest, DuplicateOfAnInvalidSourceLeavesTheHolderAlone) {
    ASSERT_TRUE(manager().Create(&a, "pic.png", 0));
    ASSERT_TRUE(manager().Create(&b, "other.png", 0));
    IDirect3DTexture9* held = manager().GetTexture(b.Get());
    int slot = b.Get();
    // Both the out-of-range and the negative source fail before the holder is touched.
    EXPECT_FALSE(manager().Duplicate(&b, 1000));
    EXPECT_FALSE(manager().Duplicate(&b, -1));
    EXPECT_EQ(slot, b.Get());
    EXPECT_EQ(held, manager().GetTexture(b.Get()));
}

TEST_F(TextureManagerTest, PictureSizeAndSurfaceSizeDiffer) {
    ASSERT_TRUE(manager().Create(&a, "wide.png", 0));
    SIZE image{}, surface{};
    ASSERT_TRUE(manager().GetImageSize(a.Get(), &image));
    ASSERT_TRUE(manager().GetSurfaceSize(a.Get(), &surface));
    EXPECT_EQ(800, image.cx);
    EXPECT_EQ(600, image.cy);
    // The surface rounds each side up to a power of two: 800 becomes 1024, and 600 becomes 1024.
    EXPECT_EQ(1024, surface.cx);
    EXPECT_EQ(1024, surface.cy);
}

TEST_F(TextureManagerTest, InvalidIdentifiersWriteNothing) {
    // Odd starting values reveal any write to `size` by a failed call.
    SIZE size{7, 9};
    for (int id : {-1, 0, 5, 1 << 20}) {
        EXPECT_FALSE(manager().GetImageSize(id, &size));
        EXPECT_FALSE(manager().GetSurfaceSize(id, &size));
        EXPECT_EQ(nullptr, manager().GetTexture(id));
        EXPECT_FALSE(manager().IsValid(id));
    }
    EXPECT_EQ(7, size.cx);
    EXPECT_EQ(9, size.cy);
}

struct FailedLoadCase {
    const char* file;
    const char* error;
};

TEST_F(TextureManagerTest, FailedLoadLogsShowsABoxAndEmptiesTheHolder) {
    const FailedLoadCase cases[] = {
        {"missing.png", "D3DXERR_INVALIDDATA"},
        {"corrupt.png", "D3DXERR_INVALIDDATA"},
    };
    for (const auto& f : cases) {
        SCOPED_TRACE(f.file);
        gfx_test::ClearErrorLog();
        testing_api::ClearCapturedBoxes();
        // The holder held a texture shared with b: it is released first.
        ASSERT_TRUE(manager().Create(&b, "pic.png", 0));
        ASSERT_TRUE(manager().Duplicate(&a, b.Get()));
        IDirect3DTexture9* shared = manager().GetTexture(b.Get());
        int slot = a.Get();

        // A missing file and a corrupt file both report D3DXERR_INVALIDDATA, and each gives one OK
        // box with a caption and a text.
        EXPECT_FALSE(manager().Create(&a, f.file, 0xFFFF0080));
        EXPECT_EQ(-1, a.Get());
        EXPECT_FALSE(manager().IsValid(slot));
        EXPECT_EQ(1u, RefCount(shared));
        EXPECT_EQ(std::string("CTextureManager::Create() D3DXCreateTextureFromFileEx()\n\t\t") + f.file + "\n\t\t" +
                      f.error + "\n",
                  gfx_test::ReadErrorLog());
        ASSERT_EQ(1u, testing_api::CapturedBoxes().size());
        EXPECT_EQ("エラー", testing_api::CapturedBoxes()[0].captionCp932);
        EXPECT_EQ(std::string(f.file) + " の読み込みに失敗しました", testing_api::CapturedBoxes()[0].textCp932);
        EXPECT_EQ(MB_OK, testing_api::CapturedBoxes()[0].type);

        // The emptied slot is taken again by the next texture.
        ASSERT_TRUE(manager().Create(&c, "other.png", 0));
        EXPECT_EQ(slot, c.Get());
        manager().Release(&c);
    }
}

TEST_F(TextureManagerTest, CorpusFilesLoadOrFailWithLogAndBox) {
    namespace fs = std::filesystem;
    fs::path dir = fs::path(HK_CORPUS_DIR) / "png";
    // The corpus is optional; without it the test is skipped, not failed.
    if (!fs::is_directory(dir)) GTEST_SKIP() << "picture corpus not found at " << dir;
    struct CorpusCase {
        const char* name;
        bool loads;
        int width, height, surface;
    };
    // Surfaces round up to powers of two, so 35 and 33 both give 64. The failing files must each
    // yield one log line and one box.
    const CorpusCase cases[] = {
        {"basn6a08.png", true, 32, 32, 32}, {"s35n3p04.png", true, 35, 35, 64},
        {"jd-jpg-size-33x33.jpg", true, 33, 33, 64}, {"xs1n0g01.png", false, 0, 0, 0},
        {"xdtn0g01.png", false, 0, 0, 0}, {"jd-empty.jpg", false, 0, 0, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        gfx_test::ClearErrorLog();
        testing_api::ClearCapturedBoxes();
        std::string path = (dir / k.name).string();
        EXPECT_EQ(k.loads, manager().Create(&a, path.c_str(), 0));
        if (k.loads) {
            SIZE image{}, surface{};
            ASSERT_TRUE(manager().GetImageSize(a.Get(), &image));
            ASSERT_TRUE(manager().GetSurfaceSize(a.Get(), &surface));
            EXPECT_EQ(k.width, image.cx);
            EXPECT_EQ(k.height, image.cy);
            EXPECT_EQ(k.surface, surface.cx);
            EXPECT_TRUE(testing_api::CapturedBoxes().empty());
        } else {
            EXPECT_EQ(-1, a.Get());
            EXPECT_EQ("CTextureManager::Create() D3DXCreateTextureFromFileEx()\n\t\t" + path +
                          "\n\t\tD3DXERR_INVALIDDATA\n",
                      gfx_test::ReadErrorLog());
            ASSERT_EQ(1u, testing_api::CapturedBoxes().size());
            EXPECT_EQ(path + " の読み込みに失敗しました", testing_api::CapturedBoxes()[0].textCp932);
        }
    }
}

TEST_F(TextureManagerTest, SetFilterSetsMinAndMagFilterOfSamplerZero) {
    IDirect3DDevice9* device = g_D3D.GetDevice();
    // The mip filter is set beforehand so that the loop can show SetFilter leaves it alone and
    // changes only the min and mag filters.
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
    for (D3DTEXTUREFILTERTYPE filter : {D3DTEXF_LINEAR, D3DTEXF_POINT}) {
        manager().SetFilter(filter);
        DWORD minFilter = 0, magFilter = 0, mipFilter = 0;
        device->GetSamplerState(0, D3DSAMP_MINFILTER, &minFilter);
        device->GetSamplerState(0, D3DSAMP_MAGFILTER, &magFilter);
        device->GetSamplerState(0, D3DSAMP_MIPFILTER, &mipFilter);
        EXPECT_EQ(DWORD(filter), minFilter);
        EXPECT_EQ(DWORD(filter), magFilter);
        EXPECT_EQ(DWORD(D3DTEXF_POINT), mipFilter);
    }
}

}  // namespace
