// The D3DX sprite object against a recording device: what it batches, how it
// sorts, which quads it sends, and which device states it leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <d3dx9.h>
#include <testing/failpoints.h>

#include "recording_device.h"

namespace {

// Each test gets a fresh RecordingDevice and a sprite object created on it. TearDown releases the
// sprite while the device member is still alive. It also disarms fail points, so a point armed but
// not reached cannot fire in the next test.
class SpriteObjectTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(D3DXCreateSprite(&m_Device, &m_pSprite), D3D_OK); }
    void TearDown() override {
        if (m_pSprite) m_pSprite->Release();
        testing_api::DisarmFailPoints();
    }

    RecordingDevice m_Device;
    ID3DXSprite* m_pSprite = nullptr;
};

TEST(SpriteObjectCreate, RefusesNullArgumentsAndHonoursItsFailPoint) {
    RecordingDevice device;
    ID3DXSprite* sprite = nullptr;
    EXPECT_EQ(D3DXCreateSprite(nullptr, &sprite), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateSprite(&device, nullptr), D3DERR_INVALIDCALL);
    // Count 1 arms the point for one call. On that forced failure the out pointer stays null and
    // the device keeps no extra reference.
    testing_api::ArmFailPoint("D3DXCreateSprite", E_OUTOFMEMORY, 1);
    EXPECT_EQ(D3DXCreateSprite(&device, &sprite), E_OUTOFMEMORY);
    EXPECT_EQ(sprite, nullptr);
    EXPECT_EQ(device.Refs(), 1u);
    // The point was armed for one call only.
    ASSERT_EQ(D3DXCreateSprite(&device, &sprite), D3D_OK);
    EXPECT_EQ(device.Refs(), 2u) << "the sprite holds the device";
    EXPECT_EQ(sprite->AddRef(), 2u);
    EXPECT_EQ(sprite->Release(), 1u);
    // The last Release frees the sprite, and with it the sprite's reference on the device.
    EXPECT_EQ(sprite->Release(), 0u);
    EXPECT_EQ(device.Refs(), 1u);
}

// Draw, Flush and End are refused outside Begin … End, and so is a second Begin. A null texture is
// refused even inside a batch. No draw reaches the device because the only Draw inside the batch
// failed.
TEST_F(SpriteObjectTest, CallsOutsideABatchAreInvalid) {
    FakeTexture texture(16, 16);
    D3DXVECTOR3 at(0, 0, 0);
    EXPECT_EQ(m_pSprite->Draw(&texture, nullptr, nullptr, &at, 0xFFFFFFFF), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_pSprite->Flush(), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_pSprite->End(), D3DERR_INVALIDCALL);
    ASSERT_EQ(m_pSprite->Begin(D3DXSPRITE_ALPHABLEND), D3D_OK);
    EXPECT_EQ(m_pSprite->Begin(D3DXSPRITE_ALPHABLEND), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_pSprite->Draw(nullptr, nullptr, nullptr, &at, 0xFFFFFFFF), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_pSprite->End(), D3D_OK);
    EXPECT_TRUE(m_Device.m_Draws.empty());
    // The object-space flag is refused with E_NOTIMPL rather than D3DERR_INVALIDCALL.
    EXPECT_EQ(m_pSprite->Begin(D3DXSPRITE_OBJECTSPACE), E_NOTIMPL);
}

// A 1:1 sprite: its quad's edges lie half a pixel up and left of the pixel
// centres, with the texture coordinates of the source rectangle.
TEST_F(SpriteObjectTest, DrawsASourceRectangleOneToOne) {
    // Worked numbers: the source is 32×16 at (8, 4), and centre (2, 3) is subtracted from position
    // (100, 50), so the top-left lands at (98, 47). Less half a pixel that gives 97.5, 46.5; the
    // right edge is 98 + 32 − 0.5 = 129.5 and the bottom is 47 + 16 − 0.5 = 62.5. u runs 8/64 …
    // 40/64 and v runs 4/32 … 20/32; z comes from the position and rhw is 1.
    FakeTexture texture(64, 32);
    RECT source = {8, 4, 40, 20};
    D3DXVECTOR3 center(2, 3, 0), position(100, 50, 0.25f);
    ASSERT_EQ(m_pSprite->Begin(0), D3D_OK);
    ASSERT_EQ(m_pSprite->Draw(&texture, &source, &center, &position, 0x80FF0000), D3D_OK);
    EXPECT_TRUE(m_Device.m_Draws.empty()) << "nothing is drawn before Flush or End";
    ASSERT_EQ(m_pSprite->End(), D3D_OK);

    ASSERT_EQ(m_Device.m_Draws.size(), 1u);
    const RecordedDraw& draw = m_Device.m_Draws[0];
    EXPECT_EQ(draw.type, D3DPT_TRIANGLEFAN);
    EXPECT_EQ(draw.primitives, 2u);
    EXPECT_EQ(draw.fvf, DWORD(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1));
    // 28 is the size of RecordedVertex, so each recorded vertex lines up with one sent vertex.
    EXPECT_EQ(m_Device.m_Stride, 28u);
    EXPECT_EQ(draw.texture, &texture);
    struct Corner { float x, y, u, v; };
    const Corner expected[4] = {
        {97.5f, 46.5f, 8 / 64.f, 4 / 32.f}, {129.5f, 46.5f, 40 / 64.f, 4 / 32.f},
        {129.5f, 62.5f, 40 / 64.f, 20 / 32.f}, {97.5f, 62.5f, 8 / 64.f, 20 / 32.f}};
    ASSERT_EQ(draw.vertices.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const RecordedVertex& v = draw.vertices[i];
        const Corner& c = expected[i];
        EXPECT_FLOAT_EQ(v.x, c.x);
        EXPECT_FLOAT_EQ(v.y, c.y);
        EXPECT_FLOAT_EQ(v.z, 0.25f);
        EXPECT_FLOAT_EQ(v.rhw, 1.0f);
        EXPECT_FLOAT_EQ(v.u, c.u);
        EXPECT_FLOAT_EQ(v.v, c.v);
        EXPECT_EQ(v.diffuse, 0x80FF0000u);
    }
}

// A positive rotation turns clockwise on a screen whose y points down.
TEST_F(SpriteObjectTest, TransformAppliesToCentreAndPosition) {
    FakeTexture texture(16, 8);
    D3DXMATRIX transform;
    D3DXVECTOR2 translation(200, 100);
    // Rotation π/2 followed by translation (200, 100). The local corner (16, 0) becomes (0, 16),
    // then (200, 116), then half a pixel is taken off each axis. Vertex 1 is that corner in the
    // order of the previous test.
    D3DXMatrixTransformation2D(&transform, nullptr, 0, nullptr, nullptr, D3DX_PI / 2, &translation);
    ASSERT_EQ(m_pSprite->Begin(0), D3D_OK);
    ASSERT_EQ(m_pSprite->SetTransform(&transform), D3D_OK);
    ASSERT_EQ(m_pSprite->Draw(&texture, nullptr, nullptr, nullptr, 0xFFFFFFFF), D3D_OK);
    ASSERT_EQ(m_pSprite->End(), D3D_OK);
    ASSERT_EQ(m_Device.m_Draws.size(), 1u);
    const RecordedVertex& topRight = m_Device.m_Draws[0].vertices[1];  // local (16, 0)
    EXPECT_NEAR(topRight.x, 200 - 0.5f, 1e-4);
    EXPECT_NEAR(topRight.y, 116 - 0.5f, 1e-4);
    D3DXMATRIX back;
    ASSERT_EQ(m_pSprite->GetTransform(&back), D3D_OK);
    EXPECT_EQ(back, transform);
}

struct SortCase {
    const char* name;
    DWORD flags;
    // Orders (indices of the quads as they reach the device) that are right;
    // grouping by texture may put either texture first.
    std::vector<std::vector<int>> accepted;
};

class SpriteSortTest : public SpriteObjectTest, public ::testing::WithParamInterface<SortCase> {};

// Quads 0..3: texture A at depth 0.5, B at 0.2, A at 0.8, B at 0.5.
TEST_P(SpriteSortTest, OrdersTheBatchAsTheFlagsSay) {
    // Quad i is placed at x = 10·i, so (x + 0.5) / 10 of its first vertex gives its index back.
    // Front to back, depths 0.2, 0.5, 0.5, 0.8 give 1, 0, 3, 2, where the tie keeps call order
    // with 0 before 3. Back to front gives 2, 0, 3, 1.
    FakeTexture a(8, 8), b(8, 8);
    IDirect3DTexture9* textures[4] = {&a, &b, &a, &b};
    const float depths[4] = {0.5f, 0.2f, 0.8f, 0.5f};
    ASSERT_EQ(m_pSprite->Begin(GetParam().flags), D3D_OK);
    for (int i = 0; i < 4; ++i) {
        D3DXVECTOR3 position(float(10 * i), 0, depths[i]);
        ASSERT_EQ(m_pSprite->Draw(textures[i], nullptr, nullptr, &position, 0xFFFFFFFF), D3D_OK);
    }
    // Texture a carries quads 0 and 2, so it has 1 + 2 references until End releases them.
    EXPECT_EQ(a.Refs(), 3u) << "a batched quad holds its texture";
    ASSERT_EQ(m_pSprite->End(), D3D_OK);
    EXPECT_EQ(a.Refs(), 1u);
    EXPECT_EQ(b.Refs(), 1u);
    std::vector<int> drawn;
    for (const RecordedDraw& draw : m_Device.m_Draws) {
        int quad = int((draw.vertices[0].x + 0.5f) / 10);
        EXPECT_EQ(draw.texture, textures[quad]) << "quad " << quad << " drawn with its own texture";
        drawn.push_back(quad);
    }
    const auto& accepted = GetParam().accepted;
    EXPECT_NE(std::find(accepted.begin(), accepted.end(), drawn), accepted.end())
        << ::testing::PrintToString(drawn);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, SpriteSortTest,
    ::testing::Values(SortCase{"none", 0, {{0, 1, 2, 3}}},
                      SortCase{"front_to_back", D3DXSPRITE_SORT_DEPTH_FRONTTOBACK, {{1, 0, 3, 2}}},
                      SortCase{"back_to_front", D3DXSPRITE_SORT_DEPTH_BACKTOFRONT, {{2, 0, 3, 1}}},
                      SortCase{"texture", D3DXSPRITE_SORT_TEXTURE, {{0, 2, 1, 3}, {1, 3, 0, 2}}},
                      SortCase{"depth_then_texture", D3DXSPRITE_SORT_DEPTH_FRONTTOBACK | D3DXSPRITE_SORT_TEXTURE,
                               {{1, 0, 3, 2}, {1, 3, 0, 2}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Begin sets the sprite's states and End gives back what was there, unless
// the batch was begun with DONOTSAVESTATE.
TEST_F(SpriteObjectTest, SavesAndRestoresDeviceStates) {
    FakeTexture previous(4, 4);
    m_Device.SetTexture(0, &previous);
    // An FVF different from the sprite's own, so its restore at End can be seen.
    m_Device.SetFVF(0x1C4);
    ASSERT_EQ(m_pSprite->Begin(D3DXSPRITE_ALPHABLEND), D3D_OK);
    EXPECT_EQ(m_Device.m_Render[D3DRS_ALPHABLENDENABLE], DWORD(TRUE));
    EXPECT_EQ(m_Device.m_Render[D3DRS_SRCBLEND], DWORD(D3DBLEND_SRCALPHA));
    EXPECT_EQ(m_Device.m_Render[D3DRS_DESTBLEND], DWORD(D3DBLEND_INVSRCALPHA));
    EXPECT_EQ(m_Device.m_Render[D3DRS_CULLMODE], DWORD(D3DCULL_NONE));
    // A factor set inside the batch is what the flush draws with.
    m_Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    FakeTexture texture(8, 8);
    ASSERT_EQ(m_pSprite->Draw(&texture, nullptr, nullptr, nullptr, 0xFFFFFFFF), D3D_OK);
    ASSERT_EQ(m_pSprite->Flush(), D3D_OK);
    ASSERT_EQ(m_Device.m_Draws.size(), 1u);
    // The recorded draw holds a copy of the states taken at Flush, so it shows the factor set
    // after Begin.
    EXPECT_EQ(m_Device.m_Draws[0].renderStates[D3DRS_DESTBLEND], DWORD(D3DBLEND_ONE));
    ASSERT_EQ(m_pSprite->End(), D3D_OK);
    EXPECT_EQ(m_Device.m_Draws.size(), 1u) << "End after Flush has nothing more to draw";
    // End restores the values from before Begin, which are the device constructor's defaults, and
    // not the DESTBLEND set inside the batch.
    EXPECT_EQ(m_Device.m_Render[D3DRS_ALPHABLENDENABLE], DWORD(FALSE));
    EXPECT_EQ(m_Device.m_Render[D3DRS_SRCBLEND], DWORD(D3DBLEND_ONE));
    EXPECT_EQ(m_Device.m_Render[D3DRS_DESTBLEND], DWORD(D3DBLEND_ZERO));
    EXPECT_EQ(m_Device.m_Render[D3DRS_CULLMODE], DWORD(D3DCULL_CCW));
    EXPECT_EQ(m_Device.m_Sampler[D3DSAMP_MAGFILTER], DWORD(D3DTEXF_POINT));
    EXPECT_EQ(m_Device.m_pTexture, &previous);
    EXPECT_EQ(m_Device.m_FVF, 0x1C4u);
    // The reference that GetTexture added while saving is released at End, leaving only the test's
    // own.
    EXPECT_EQ(previous.Refs(), 1u) << "the saved texture's reference is given back";

    // With DONOTSAVESTATE, End leaves the blend state that Begin set.
    ASSERT_EQ(m_pSprite->Begin(D3DXSPRITE_ALPHABLEND | D3DXSPRITE_DONOTSAVESTATE), D3D_OK);
    ASSERT_EQ(m_pSprite->End(), D3D_OK);
    EXPECT_EQ(m_Device.m_Render[D3DRS_ALPHABLENDENABLE], DWORD(TRUE));

    // With DONOTMODIFY_RENDERSTATE, Begin keeps the cull mode set just before.
    m_Device.SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    ASSERT_EQ(m_pSprite->Begin(D3DXSPRITE_DONOTMODIFY_RENDERSTATE), D3D_OK);
    EXPECT_EQ(m_Device.m_Render[D3DRS_CULLMODE], DWORD(D3DCULL_CW));
    ASSERT_EQ(m_pSprite->End(), D3D_OK);
}

// OnLostDevice drops the queued quad, releases its texture reference and closes the batch, so a
// new Begin succeeds and End draws nothing. Each notice and Draw then has its own fail point,
// armed for one call, so the second Draw succeeds again.
TEST_F(SpriteObjectTest, LostDeviceDropsTheBatchAndFailPointsReachTheNotices) {
    FakeTexture texture(8, 8);
    ASSERT_EQ(m_pSprite->Begin(0), D3D_OK);
    ASSERT_EQ(m_pSprite->Draw(&texture, nullptr, nullptr, nullptr, 0xFFFFFFFF), D3D_OK);
    ASSERT_EQ(m_pSprite->OnLostDevice(), D3D_OK);
    EXPECT_EQ(texture.Refs(), 1u);
    ASSERT_EQ(m_pSprite->OnResetDevice(), D3D_OK);
    EXPECT_EQ(m_pSprite->Begin(0), D3D_OK) << "the batch was closed by the loss";
    EXPECT_EQ(m_pSprite->End(), D3D_OK);
    EXPECT_TRUE(m_Device.m_Draws.empty());

    testing_api::ArmFailPoint("OnLostDevice.Sprite", D3DERR_DEVICELOST, 1);
    testing_api::ArmFailPoint("OnResetDevice.Sprite", E_OUTOFMEMORY, 1);
    testing_api::ArmFailPoint("Draw.Sprite", D3DERR_INVALIDCALL, 1);
    EXPECT_EQ(m_pSprite->OnLostDevice(), D3DERR_DEVICELOST);
    EXPECT_EQ(m_pSprite->OnResetDevice(), E_OUTOFMEMORY);
    ASSERT_EQ(m_pSprite->Begin(0), D3D_OK);
    EXPECT_EQ(m_pSprite->Draw(&texture, nullptr, nullptr, nullptr, 0xFFFFFFFF), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_pSprite->Draw(&texture, nullptr, nullptr, nullptr, 0xFFFFFFFF), D3D_OK);
    EXPECT_EQ(m_pSprite->End(), D3D_OK);
}

}  // namespace
