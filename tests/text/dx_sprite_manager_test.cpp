// CDXSpriteManager on the real device: records, identifiers, the sprite
// object's batch, blend factors, and every failure with its log line and box.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "CD3D.h"
#include "graphics_fixture.h"
#include "testing/failpoints.h"

namespace {

using text_test::Box;

// 128×128, every texel a colour of its own: red = 2x, green = 2y.
void WriteRock() {
    // The colour is 0xAARRGGBB with alpha FF, red 2x, green 2y and blue 0x40. The texel at (10, 3)
    // is 0xFF140640.
    text_test::WritePicture("rock.bmp", 128, 128, [](int x, int y) {
        return 0xFF000040u | uint32_t(2 * x) << 16 | uint32_t(2 * y) << 8;
    });
}

// Each test writes rock.bmp fresh. The manager is not initialised here, so tests that draw call
// Init themselves.
class DXSpriteManagerTest : public text_test::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        WriteRock();
    }
    CDXSpriteManager m_Manager;
};

// Before Init, the device notices succeed as no-ops, GetSprite and Begin fail, and nothing is
// logged.
TEST_F(DXSpriteManagerTest, NoticesBeforeInitSucceedAndDoNothing) {
    ID3DXSprite* sprite = nullptr;
    EXPECT_TRUE(m_Manager.OnLostDevice());
    EXPECT_TRUE(m_Manager.OnResetDevice());
    EXPECT_FALSE(m_Manager.GetSprite(&sprite));
    EXPECT_FALSE(m_Manager.Begin()) << "no batch without a sprite object";
    EXPECT_TRUE(text_test::NewLogEntries().empty());
    ASSERT_TRUE(m_Manager.Init());
    ASSERT_TRUE(m_Manager.GetSprite(&sprite));
    EXPECT_NE(sprite, nullptr);
    EXPECT_TRUE(m_Manager.OnLostDevice());
    EXPECT_TRUE(m_Manager.OnResetDevice());
    EXPECT_TRUE(m_Manager.Begin());
    // A second Begin inside an open batch fails, as does an End with no batch open.
    EXPECT_FALSE(m_Manager.Begin()) << "one batch at a time";
    EXPECT_TRUE(m_Manager.End());
    EXPECT_FALSE(m_Manager.End());
}

// Create works without Init: the record and its texture exist even though no sprite object does.
TEST_F(DXSpriteManagerTest, NewSpriteShowsTheWholePictureWithDefaults) {
    CResourceID id;
    ASSERT_TRUE(m_Manager.Create(&id, "rock.bmp", 0));
    const CDXSpriteData* data = m_Manager.Get(id.Get());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->m_SrcRect.left, 0);
    EXPECT_EQ(data->m_SrcRect.top, 0);
    EXPECT_EQ(data->m_SrcRect.right, 128);
    EXPECT_EQ(data->m_SrcRect.bottom, 128);
    EXPECT_EQ(data->m_fRotation, 0.0f);
    EXPECT_EQ(data->m_vScale, D3DXVECTOR2(1, 1));
    EXPECT_EQ(data->m_vCenter, D3DXVECTOR2(0, 0));
    EXPECT_EQ(data->m_vRotationCenter, D3DXVECTOR2(0, 0));
    EXPECT_EQ(data->m_Color, 0xFFFFFFFFu);
    EXPECT_EQ(data->m_nBlendMode, 0);
    EXPECT_TRUE(g_D3D.m_TextureManager.IsValid(data->m_TextureID.Get()));

    // The arguments are left, top, right, bottom. Rotation takes degrees and a centre, scale takes
    // x, y and a centre, and colour takes the blend mode and then the colour.
    ASSERT_TRUE(m_Manager.SetSrcRect(id.Get(), 42, 0, 63, 31));
    ASSERT_TRUE(m_Manager.SetRotation(id.Get(), 90.0f, 3.0f, 4.0f));
    ASSERT_TRUE(m_Manager.SetScale(id.Get(), 2.0f, 0.5f, 5.0f, 6.0f));
    ASSERT_TRUE(m_Manager.SetColor(id.Get(), 1, 0x80402010));
    EXPECT_EQ(data->m_SrcRect.right, 63);
    EXPECT_EQ(data->m_SrcRect.bottom, 31);
    // Degrees are stored as radians, multiplied by 0.017453292 (π/180), so 90 gives about 1.5708.
    EXPECT_EQ(data->m_fRotation, 90.0f * 0.017453292f);
    EXPECT_NEAR(data->m_fRotation, D3DX_PI / 2, 1e-6);
    EXPECT_EQ(data->m_vRotationCenter, D3DXVECTOR2(3, 4));
    EXPECT_EQ(data->m_vScale, D3DXVECTOR2(2, 0.5f));
    EXPECT_EQ(data->m_vCenter, D3DXVECTOR2(5, 6));
    EXPECT_EQ(data->m_Color, 0x80402010u);
    EXPECT_EQ(data->m_nBlendMode, 1);
    // A successful release also resets the holder to -1.
    EXPECT_TRUE(m_Manager.Release(&id));
    EXPECT_EQ(id.Get(), -1);
}

// Every operation that names a sprite is false for an invalid identifier.
TEST_F(DXSpriteManagerTest, InvalidIdentifiersChangeNothing) {
    // No sprite has been created, so 0 is as invalid as −1 and 3.
    ASSERT_TRUE(m_Manager.Init());
    CResourceID none(3);
    for (int id : {-1, 0, 3}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(m_Manager.Get(id), nullptr);
        EXPECT_FALSE(m_Manager.SetRotation(id, 1, 0, 0));
        EXPECT_FALSE(m_Manager.SetScale(id, 1, 1, 0, 0));
        EXPECT_FALSE(m_Manager.SetColor(id, 0, 0));
        EXPECT_FALSE(m_Manager.SetSrcRect(id, 0, 0, 1, 1));
        EXPECT_FALSE(m_Manager.Draw(id, 0, 0, 0));
    }
    // A failed release leaves the holder's value as it was.
    EXPECT_FALSE(m_Manager.Release(&none));
    EXPECT_EQ(none.Get(), 3);
}

TEST_F(DXSpriteManagerTest, CreateFromATextureIdentifier) {
    CResourceID texture, first, held;
    ASSERT_TRUE(g_D3D.m_TextureManager.Create(&texture, "rock.bmp", 0));
    // A sprite made from a texture identifier gets its own identifier for the same texture, as the
    // checks below show.
    ASSERT_TRUE(m_Manager.Create(&first, texture.Get()));
    ASSERT_TRUE(m_Manager.Create(&held, texture.Get()));
    ASSERT_EQ(held.Get(), 1);

    // An invalid texture identifier: false before anything else happens.
    EXPECT_FALSE(m_Manager.Create(&held, 999));
    EXPECT_EQ(held.Get(), 1) << "the holder keeps what it held";
    EXPECT_NE(m_Manager.Get(1), nullptr);
    CResourceID next;
    ASSERT_TRUE(m_Manager.Create(&next, texture.Get()));
    EXPECT_EQ(next.Get(), 2) << "no slot was taken or freed";

    const CDXSpriteData* data = m_Manager.Get(first.Get());
    EXPECT_NE(data->m_TextureID.Get(), texture.Get()) << "a texture identifier of its own";
    EXPECT_EQ(g_D3D.m_TextureManager.GetTexture(data->m_TextureID.Get()),
              g_D3D.m_TextureManager.GetTexture(texture.Get()));
    EXPECT_EQ(data->m_SrcRect.right, 128);
    // Releasing the test's own holder leaves the sprites' identifiers as they are.
    g_D3D.m_TextureManager.Release(&texture);
}

TEST_F(DXSpriteManagerTest, DuplicateCopiesASnapshotWithItsOwnTexture) {
    ASSERT_TRUE(m_Manager.Init());
    CResourceID source, copy;
    ASSERT_TRUE(m_Manager.Create(&source, "rock.bmp", 0));
    m_Manager.SetSrcRect(source.Get(), 1, 2, 3, 4);
    m_Manager.SetColor(source.Get(), 1, 0x11223344);
    // This call succeeds, yet the holder still refers to sprite 0 and no copy is made.
    EXPECT_TRUE(m_Manager.Duplicate(&source, source.Get()));
    EXPECT_EQ(source.Get(), 0) << "duplicating into the holder of the source makes nothing";
    // An unknown source fails and leaves the holder at −1.
    EXPECT_FALSE(m_Manager.Duplicate(&copy, 7));
    EXPECT_EQ(copy.Get(), -1);
    ASSERT_TRUE(m_Manager.Duplicate(&copy, source.Get()));
    const CDXSpriteData* a = m_Manager.Get(source.Get());
    const CDXSpriteData* b = m_Manager.Get(copy.Get());
    EXPECT_EQ(b->m_SrcRect.bottom, 4);
    EXPECT_EQ(b->m_Color, 0x11223344u);
    EXPECT_EQ(b->m_nBlendMode, 1);
    EXPECT_NE(b->m_TextureID.Get(), a->m_TextureID.Get());
    m_Manager.SetColor(source.Get(), 0, 0xFFFFFFFF);
    EXPECT_EQ(b->m_Color, 0x11223344u) << "later changes do not reach the copy";
    // After the source is released, the copy still draws, because its texture identifier is its
    // own.
    ASSERT_TRUE(m_Manager.Release(&source));
    ASSERT_TRUE(m_Manager.Begin());
    EXPECT_TRUE(m_Manager.Draw(copy.Get(), 0, 0, 0)) << "the copy keeps the shared texture";
    EXPECT_TRUE(m_Manager.End());
}

struct BlendCase {
    const char* name;
    int mode;
    DWORD src, dest;  // factors on the device after Draw
};

class DXSpriteBlendTest : public DXSpriteManagerTest, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(DXSpriteBlendTest, DrawSetsTheModesFactors) {
    ASSERT_TRUE(m_Manager.Init());
    CResourceID id;
    ASSERT_TRUE(m_Manager.Create(&id, "rock.bmp", 0));
    m_Manager.SetColor(id.Get(), GetParam().mode, 0xFFFFFFFF);
    IDirect3DDevice9* device = g_D3D.GetDevice();
    ASSERT_TRUE(g_D3D.BeginScene());
    ASSERT_TRUE(m_Manager.Begin());
    // Factors set beforehand show what Draw changes: mode 5 ("other") expects these to stay
    // untouched.
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_DESTCOLOR);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVDESTCOLOR);
    EXPECT_TRUE(m_Manager.Draw(id.Get(), 10, 10, 0));
    DWORD src = 0, dest = 0;
    device->GetRenderState(D3DRS_SRCBLEND, &src);
    device->GetRenderState(D3DRS_DESTBLEND, &dest);
    EXPECT_EQ(src, GetParam().src);
    EXPECT_EQ(dest, GetParam().dest);
    EXPECT_TRUE(m_Manager.End());
    device->EndScene();
}

INSTANTIATE_TEST_SUITE_P(
    Modes, DXSpriteBlendTest,
    ::testing::Values(BlendCase{"translucent", 0, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
                      BlendCase{"additive", 1, D3DBLEND_ONE, D3DBLEND_ONE},
                      BlendCase{"other", 5, D3DBLEND_DESTCOLOR, D3DBLEND_INVDESTCOLOR}),
    [](const auto& info) { return std::string(info.param.name); });

// The failure rows: what fails, the log entries it writes and the boxes it shows.
struct FailureCase {
    const char* name;
    const char* failPoint;
    HRESULT code;
    std::function<bool(CDXSpriteManager&)> action;  // expected to return false
    std::vector<std::string> log;
    std::vector<Box> boxes;
};

class DXSpriteFailureTest : public DXSpriteManagerTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DXSpriteFailureTest, LogsAndShowsWhatTheRowSays) {
    const FailureCase& row = GetParam();
    // The init row's action is Init itself, so the manager must stay uninitialised for it.
    if (std::string(row.name) != "init") {
        ASSERT_TRUE(m_Manager.Init());
    }
    // Rows with a null failPoint arm nothing and rely on the manager's own failure.
    if (row.failPoint) testing_api::ArmFailPoint(row.failPoint, row.code, 1);
    EXPECT_FALSE(row.action(m_Manager));
    EXPECT_EQ(text_test::NewLogEntries(), row.log);
    EXPECT_EQ(Boxes(), row.boxes);
}

// Returns true when Create or Begin fails, so the row's EXPECT_FALSE catches set-up failures
// instead of passing them off as a failed Draw.
bool DrawOne(CDXSpriteManager& manager, bool begin) {
    CResourceID id;
    if (!manager.Create(&id, "rock.bmp", 0)) return true;
    if (begin && !manager.Begin()) return true;
    bool drawn = manager.Draw(id.Get(), 0, 0, 0);
    // End's result is ignored; only Draw's result is returned.
    if (begin) manager.End();
    return drawn;
}

// Draw failures log a line but show no box. Drawing outside a batch logs D3DERR_INVALIDCALL
// without any fail point.
INSTANTIATE_TEST_SUITE_P(
    Rows, DXSpriteFailureTest,
    ::testing::Values(
        FailureCase{"init", "D3DXCreateSprite", E_OUTOFMEMORY, [](CDXSpriteManager& m) { return m.Init(); },
                    {"CDXSpriteManager::Init() : D3DXCreateSprite()\n\t\tE_OUTOFMEMORY"},
                    {{"エラー", "DXスプライトの初期化に失敗しました"}}},
        FailureCase{"lost", "OnLostDevice.Sprite", D3DERR_DEVICELOST,
                    [](CDXSpriteManager& m) { return m.OnLostDevice(); },
                    {"CDXSpriteManager::OnLostDevice() : OnLostDevice()\n\t\tD3DERR_DEVICELOST"},
                    {{"エラー", "DXスプライト・デバイスの消失に失敗しました"}}},
        FailureCase{"reset", "OnResetDevice.Sprite", E_OUTOFMEMORY,
                    [](CDXSpriteManager& m) { return m.OnResetDevice(); },
                    {"CDXSpriteManager::OnResetDevice() : OnResetDevice()\n\t\tE_OUTOFMEMORY"},
                    {{"エラー", "DXスプライト・デバイスの復元に失敗しました"}}},
        FailureCase{"draw", "Draw.Sprite", D3DERR_INVALIDCALL, [](CDXSpriteManager& m) { return DrawOne(m, true); },
                    {"CDXSpriteManager::Draw() : Draw()\n\t\tD3DERR_INVALIDCALL"}, {}},
        FailureCase{"draw_outside_batch", nullptr, S_OK, [](CDXSpriteManager& m) { return DrawOne(m, false); },
                    {"CDXSpriteManager::Draw() : Draw()\n\t\tD3DERR_INVALIDCALL"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A picture that cannot be loaded: the texture manager reports it, then the
// sprite manager adds its own line; the holder ends empty and no record stays.
TEST_F(DXSpriteManagerTest, MissingPictureLeavesNoSprite) {
    // kept takes slot 0 and id takes slot 1, so the failed Create below starts from a holder that
    // already names a sprite.
    CResourceID id, kept;
    ASSERT_TRUE(m_Manager.Create(&kept, "rock.bmp", 0));
    ASSERT_TRUE(m_Manager.Create(&id, "rock.bmp", 0));
    ASSERT_EQ(id.Get(), 1);
    EXPECT_FALSE(m_Manager.Create(&id, "missing.png", 0));
    EXPECT_EQ(id.Get(), -1);
    // After the failure the holder is −1 and slot 1 holds no record.
    EXPECT_EQ(m_Manager.Get(1), nullptr);
    std::vector<std::string> log = text_test::NewLogEntries();
    ASSERT_EQ(log.size(), 2u);
    // rfind at position 0 is a starts-with check; the HRESULT text after the prefix is not
    // compared.
    EXPECT_EQ(log[0].rfind("CTextureManager::Create() D3DXCreateTextureFromFileEx()\n\t\tmissing.png\n\t\t", 0), 0u);
    EXPECT_EQ(log[1], "CDXSpriteManager::Create() : Create()\n\t\tmissing.png");
    EXPECT_EQ(Boxes(), (std::vector<Box>{{"エラー", "missing.png の読み込みに失敗しました"}}));
    CResourceID next;
    ASSERT_TRUE(m_Manager.Create(&next, "rock.bmp", 0));
    // The next Create reuses slot 1, which proves the failed Create freed it.
    EXPECT_EQ(next.Get(), 1) << "the slot was given back";
}

}  // namespace
