// Device states and their defaults, viewport, clear, scene, transforms, lights, present.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <testing/clock.h>
#include <testing/device.h>
#include <testing/failpoints.h>

#include "device_fixture.h"

namespace {

// Pairs a state index with a value. The tables below share this type for render, sampler and stage
// states, and the index is cast to the matching enum where it is used.
struct StateDefault {
    DWORD state;
    DWORD value;
};

// Direct3D 9's documented defaults that the program relies on.
const StateDefault kRenderDefaults[] = {
    {D3DRS_ZENABLE, D3DZB_TRUE},  // the device has an automatic depth buffer
    {D3DRS_FILLMODE, D3DFILL_SOLID},
    {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
    {D3DRS_ZWRITEENABLE, TRUE},
    {D3DRS_ALPHATESTENABLE, FALSE},
    {D3DRS_SRCBLEND, D3DBLEND_ONE},
    {D3DRS_DESTBLEND, D3DBLEND_ZERO},
    {D3DRS_CULLMODE, D3DCULL_CCW},
    {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
    {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
    {D3DRS_ALPHABLENDENABLE, FALSE},
    {D3DRS_FOGENABLE, FALSE},
    {D3DRS_SPECULARENABLE, FALSE},
    {D3DRS_STENCILENABLE, FALSE},
    {D3DRS_STENCILMASK, 0xFFFFFFFF},
    {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF},
    {D3DRS_LIGHTING, TRUE},
    {D3DRS_AMBIENT, 0},
    {D3DRS_NORMALIZENORMALS, FALSE},
    {D3DRS_COLORVERTEX, TRUE},
    {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
    {D3DRS_COLORWRITEENABLE, 0xF},
    {D3DRS_BLENDOP, D3DBLENDOP_ADD},
    {D3DRS_FOGEND, 0x3f800000},  // 1.0f
    {D3DRS_POINTSIZE_MAX, 0x42800000},  // 64.0f
    {D3DRS_SEPARATEALPHABLENDENABLE, FALSE},
};

// These are checked on samplers 0 and 15, the first and last sampler the device accepts; sampler
// 16 is refused further down.
const StateDefault kSamplerDefaults[] = {
    {D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP}, {D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP}, {D3DSAMP_ADDRESSW, D3DTADDRESS_WRAP},
    {D3DSAMP_BORDERCOLOR, 0},              {D3DSAMP_MAGFILTER, D3DTEXF_POINT},  {D3DSAMP_MINFILTER, D3DTEXF_POINT},
    {D3DSAMP_MIPFILTER, D3DTEXF_NONE},     {D3DSAMP_MAXANISOTROPY, 1},
};

// Only stage 0 is listed, because stages 1 to 7 are checked separately in ExpectDefaults: their
// operations are off and each coordinate index equals the stage number.
const StateDefault kStage0Defaults[] = {
    {D3DTSS_COLOROP, D3DTOP_MODULATE},    {D3DTSS_COLORARG1, D3DTA_TEXTURE}, {D3DTSS_COLORARG2, D3DTA_CURRENT},
    {D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},  {D3DTSS_ALPHAARG1, D3DTA_TEXTURE}, {D3DTSS_ALPHAARG2, D3DTA_CURRENT},
    {D3DTSS_TEXCOORDINDEX, 0},            {D3DTSS_RESULTARG, D3DTA_CURRENT},
};

class DeviceStateTest : public DeviceTest {
protected:
    // Each read starts from 0xDEADBEEF, a value no table holds, so a Get that reports success
    // without writing anything still fails the comparison.
    void ExpectDefaults() {
        for (const StateDefault& d : kRenderDefaults) {
            DWORD v = 0xDEADBEEF;
            EXPECT_EQ(D3D_OK, m_Device->GetRenderState((D3DRENDERSTATETYPE)d.state, &v));
            EXPECT_EQ(d.value, v) << "render state " << d.state;
        }
        for (DWORD sampler : {0u, 15u})
            for (const StateDefault& d : kSamplerDefaults) {
                DWORD v = 0xDEADBEEF;
                EXPECT_EQ(D3D_OK, m_Device->GetSamplerState(sampler, (D3DSAMPLERSTATETYPE)d.state, &v));
                EXPECT_EQ(d.value, v) << "sampler " << sampler << " state " << d.state;
            }
        for (const StateDefault& d : kStage0Defaults) {
            DWORD v = 0xDEADBEEF;
            EXPECT_EQ(D3D_OK, m_Device->GetTextureStageState(0, (D3DTEXTURESTAGESTATETYPE)d.state, &v));
            EXPECT_EQ(d.value, v) << "stage 0 state " << d.state;
        }
        // Return codes are not checked in this loop; instead, the index starts at 99 so that a
        // read which writes nothing cannot match any stage number from 1 to 7.
        for (DWORD stage = 1; stage < 8; ++stage) {
            DWORD colorOp = 0, alphaOp = 0, index = 99;
            m_Device->GetTextureStageState(stage, D3DTSS_COLOROP, &colorOp);
            m_Device->GetTextureStageState(stage, D3DTSS_ALPHAOP, &alphaOp);
            m_Device->GetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, &index);
            EXPECT_EQ((DWORD)D3DTOP_DISABLE, colorOp) << "stage " << stage;
            EXPECT_EQ((DWORD)D3DTOP_DISABLE, alphaOp) << "stage " << stage;
            EXPECT_EQ(stage, index);
        }
    }
};

TEST_F(DeviceStateTest, NewDeviceHasTheDefaults) { ExpectDefaults(); }

// Without an automatic depth buffer, the ZENABLE default is FALSE, unlike the TRUE in the table.
TEST_F(DeviceStateTest, DepthIsOffByDefaultWithoutAutomaticDepthBuffer) {
    MakeDevice(16, 16, D3DFMT_X8R8G8B8, FALSE);
    DWORD z = 99;
    ASSERT_EQ(D3D_OK, m_Device->GetRenderState(D3DRS_ZENABLE, &z));
    EXPECT_EQ((DWORD)D3DZB_FALSE, z);
}

TEST_F(DeviceStateTest, ResetRestoresEveryDefaultAndKeepsManagedTextures) {
    IDirect3DTexture9* texture = MakeTexture(4, 4, [](UINT x, UINT y) { return 0xFF000000u | (x * 16 + y); });
    ASSERT_NE(nullptr, texture);
    // Every render state except ZENABLE is moved one above its default, which always differs from
    // it: STENCILMASK's 0xFFFFFFFF wraps to 0. ZENABLE is set to FALSE instead. Results are not
    // checked, so a refused value simply stays at its default.
    for (const StateDefault& d : kRenderDefaults)
        if (d.state != D3DRS_ZENABLE) m_Device->SetRenderState((D3DRENDERSTATETYPE)d.state, d.value + 1);
    m_Device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    // Sampler 0 and stage 0 get 7 and 9 in every listed state, and stage 3 gets an operation, so
    // the reset has to restore each of them.
    for (const StateDefault& d : kSamplerDefaults) m_Device->SetSamplerState(0, (D3DSAMPLERSTATETYPE)d.state, 7);
    for (const StateDefault& d : kStage0Defaults) m_Device->SetTextureStageState(0, (D3DTEXTURESTAGESTATETYPE)d.state, 9);
    m_Device->SetTextureStageState(3, D3DTSS_COLOROP, D3DTOP_ADD);
    ASSERT_EQ(D3D_OK, m_Device->SetTexture(0, texture));
    D3DVIEWPORT9 small{1, 1, 4, 4, 0.0f, 1.0f};
    ASSERT_EQ(D3D_OK, m_Device->SetViewport(&small));

    // Resetting to 40x30 must also resize the viewport and the render target; the recorded size is
    // updated by hand so that Pixels checks against 40x30.
    D3DPRESENT_PARAMETERS pp = WindowedParams(40, 30);
    ASSERT_EQ(D3D_OK, m_Device->Reset(&pp));
    m_Width = 40;
    m_Height = 30;
    ExpectDefaults();

    D3DVIEWPORT9 vp{};
    ASSERT_EQ(D3D_OK, m_Device->GetViewport(&vp));
    EXPECT_EQ(0u, vp.X);
    EXPECT_EQ(40u, vp.Width);
    EXPECT_EQ(30u, vp.Height);
    EXPECT_EQ(40u * 30u, Pixels().size());

    // Nothing is bound any more; the texture lives on with its texels.
    IDirect3DBaseTexture9* bound = reinterpret_cast<IDirect3DBaseTexture9*>(0x1);
    ASSERT_EQ(D3D_OK, m_Device->GetTexture(0, &bound));
    EXPECT_EQ(nullptr, bound);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(D3D_OK, texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY));
    // Texel (2, 3) was written as 0xFF000000 | (2 * 16 + 3), that is 35 in the low byte, so
    // reading it back shows the reset kept the managed contents.
    EXPECT_EQ(0xFF000000u | (2 * 16 + 3), static_cast<uint32_t*>(locked.pBits)[3 * 4 + 2]);
    texture->UnlockRect(0);
    // Reaching zero shows the device kept no reference to the texture after the reset.
    EXPECT_EQ(0u, texture->Release());

    // A count of 1 matches the single Reset in this test, with its 40x30 windowed parameters.
    testing_api::ResetInfo info = testing_api::GetResetInfo();
    EXPECT_EQ(1, info.count);
    EXPECT_EQ(40, info.width);
    EXPECT_EQ(30, info.height);
    EXPECT_TRUE(info.windowed);
}

TEST_F(DeviceStateTest, StatesKeepWhatIsSetAndRefuseUnknownIndices) {
    EXPECT_EQ(D3D_OK, m_Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA));
    EXPECT_EQ(D3D_OK, m_Device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_BORDER));
    EXPECT_EQ(D3D_OK, m_Device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE));
    DWORD v = 0;
    m_Device->GetRenderState(D3DRS_SRCBLEND, &v);
    EXPECT_EQ((DWORD)D3DBLEND_SRCALPHA, v);
    m_Device->GetSamplerState(0, D3DSAMP_ADDRESSU, &v);
    EXPECT_EQ((DWORD)D3DTADDRESS_BORDER, v);
    m_Device->GetSamplerState(1, D3DSAMP_ADDRESSU, &v);
    EXPECT_EQ((DWORD)D3DTADDRESS_WRAP, v);  // other samplers untouched
    m_Device->GetTextureStageState(0, D3DTSS_COLORARG2, &v);
    EXPECT_EQ((DWORD)D3DTA_DIFFUSE, v);

    // Out-of-range indices are refused: render states 1 and 300, sampler 16, stage 8, sampler
    // state 0 and stage state 12, and so is a null output pointer.
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->SetRenderState((D3DRENDERSTATETYPE)1, 0));
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->SetRenderState((D3DRENDERSTATETYPE)300, 0));
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->GetRenderState(D3DRS_LIGHTING, nullptr));
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->SetSamplerState(16, D3DSAMP_ADDRESSU, 1));
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->SetSamplerState(0, (D3DSAMPLERSTATETYPE)0, 1));
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->SetTextureStageState(8, D3DTSS_COLOROP, 1));
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->SetTextureStageState(0, (D3DTEXTURESTAGESTATETYPE)12, 1));
}

TEST_F(DeviceStateTest, ViewportMustLieInsideTheBackBuffer) {
    D3DVIEWPORT9 vp{0, 0, 64, 64, 0.0f, 1.0f};
    EXPECT_EQ(D3D_OK, m_Device->SetViewport(&vp));
    // Each refused viewport goes past the 64x64 buffer or is empty: X 1 plus width 64 is 65, width
    // 65, width 0, and Y 60 plus height 5 is 65.
    D3DVIEWPORT9 bad[] = {{1, 0, 64, 64, 0, 1}, {0, 0, 65, 1, 0, 1}, {0, 0, 0, 10, 0, 1}, {0, 60, 10, 5, 0, 1}};
    for (const D3DVIEWPORT9& b : bad) EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->SetViewport(&b));
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->SetViewport(nullptr));

    // The fail point makes the next SetViewport fail with the given code, and that call must not
    // store the new viewport.
    testing_api::ArmFailPoint("SetViewport", D3DERR_DRIVERINTERNALERROR, 1);
    D3DVIEWPORT9 other{2, 2, 8, 8, 0.0f, 1.0f};
    EXPECT_EQ(D3DERR_DRIVERINTERNALERROR, m_Device->SetViewport(&other));
    D3DVIEWPORT9 now{};
    m_Device->GetViewport(&now);
    EXPECT_EQ(64u, now.Width);  // unchanged by the failed call
}

TEST_F(DeviceStateTest, ClearHonoursTheViewportAndRectangles) {
    // The sequence is blue everywhere, then green within the 16x16 viewport at (8, 8), then red
    // where the rectangle meets the viewport. That red covers pixels 20 to 23 in x and y, because
    // the viewport ends at 24.
    ASSERT_EQ(D3D_OK, m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0));
    D3DVIEWPORT9 vp{8, 8, 16, 16, 0.0f, 1.0f};
    ASSERT_EQ(D3D_OK, m_Device->SetViewport(&vp));
    ASSERT_EQ(D3D_OK, m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0));
    D3DRECT rect{20, 20, 40, 40};  // reaches out of the viewport: cut at 24
    ASSERT_EQ(D3D_OK, m_Device->Clear(1, &rect, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0));
    std::vector<uint32_t> px = Pixels();
    auto at = [&](int x, int y) { return px[(size_t)y * 64 + x]; };
    EXPECT_EQ(0xFF0000FFu, at(7, 7));
    EXPECT_EQ(0xFF00FF00u, at(8, 8));
    EXPECT_EQ(0xFF00FF00u, at(19, 23));
    EXPECT_EQ(0xFFFF0000u, at(20, 20));
    EXPECT_EQ(0xFFFF0000u, at(23, 23));
    EXPECT_EQ(0xFF0000FFu, at(24, 23));
    EXPECT_EQ(0xFF0000FFu, at(30, 30));

    // Rectangles with a count of 0 clear nothing; a count without rectangles clears the
    // whole viewport, as no rectangles do.
    ASSERT_EQ(D3D_OK, m_Device->Clear(0, &rect, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0));
    px = Pixels();
    EXPECT_EQ(0xFFFF0000u, at(20, 20));
    EXPECT_EQ(0xFF00FF00u, at(8, 8));
    ASSERT_EQ(D3D_OK, m_Device->Clear(1, nullptr, D3DCLEAR_TARGET, 0xFF123456, 1.0f, 0));
    px = Pixels();
    EXPECT_EQ(0xFF123456u, at(8, 8));
    EXPECT_EQ(0xFF123456u, at(23, 23));
    EXPECT_EQ(0xFF0000FFu, at(7, 7));
    EXPECT_EQ(0xFF0000FFu, at(24, 24));
}

TEST_F(DeviceStateTest, ClearOfDepthAndStencil) {
    ASSERT_EQ(D3D_OK, m_Device->Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 0.5f, 0x1234));
    std::vector<uint32_t> depth;
    ASSERT_TRUE(testing_api::ReadDepthStencil(m_Device, &depth, nullptr, nullptr));
    EXPECT_EQ((0x800000u << 8) | 0x34u, depth[100]);  // 0.5 * 0xFFFFFF rounded; stencil keeps 8 bits
    ASSERT_EQ(D3D_OK, m_Device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0));
    ASSERT_TRUE(testing_api::ReadDepthStencil(m_Device, &depth, nullptr, nullptr));
    EXPECT_EQ((0xFFFFFFu << 8) | 0x34u, depth[100]);  // stencil left alone
    // A depth of 2.0 lies outside 0 to 1 and is refused.
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 2.0f, 0));

    // On a device without a depth buffer, a depth clear is refused while a target clear still
    // succeeds.
    MakeDevice(16, 16, D3DFMT_X8R8G8B8, FALSE);
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0));
    EXPECT_EQ(D3D_OK, m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0));
}

TEST_F(DeviceStateTest, SceneBracketsDrawing) {
    // The quad is all zeros, because these calls test only the checks around drawing, not what
    // gets drawn.
    SpriteVertex quad[4] = {};
    m_Device->SetFVF(kSpriteFvf);
    // Drawing and ending a scene are both refused before BeginScene, and a second BeginScene
    // inside a scene is refused too.
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof quad[0]));
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->EndScene());
    EXPECT_EQ(D3D_OK, m_Device->BeginScene());
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->BeginScene());
    EXPECT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof quad[0]));
    // SpriteVertex is 32 bytes, so a stride of 16 cannot hold one vertex.
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, 16));  // stride too small
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 0, quad, sizeof quad[0]));
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->DrawPrimitiveUP((D3DPRIMITIVETYPE)7, 1, quad, sizeof quad[0]));  // no such type
    // XYZB1 with DIFFUSE needs 20 bytes per vertex (four floats and a colour), so the 32-byte
    // stride passes.
    m_Device->SetFVF(D3DFVF_XYZB1 | D3DFVF_DIFFUSE);  // blended positions are drawn (one weight, blending off)
    EXPECT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof quad[0]));
    EXPECT_EQ(D3D_OK, m_Device->EndScene());

    testing_api::ArmFailPoint("BeginScene", D3DERR_DRIVERINTERNALERROR, 1);
    EXPECT_EQ(D3DERR_DRIVERINTERNALERROR, m_Device->BeginScene());
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->EndScene());  // the failed call began nothing
}

TEST_F(DeviceStateTest, TransformsMaterialAndLights) {
    D3DMATRIX m{};
    // A new device's world transform is the identity.
    ASSERT_EQ(D3D_OK, m_Device->GetTransform(D3DTS_WORLD, &m));
    EXPECT_EQ(1.0f, m._11);
    EXPECT_EQ(0.0f, m._12);
    EXPECT_EQ(1.0f, m._44);
    m._41 = 5.0f;
    ASSERT_EQ(D3D_OK, m_Device->SetTransform(D3DTS_VIEW, &m));
    D3DMATRIX back{};
    ASSERT_EQ(D3D_OK, m_Device->GetTransform(D3DTS_VIEW, &back));
    EXPECT_EQ(5.0f, back._41);
    // Transform state 1 is not a valid transform and is refused.
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->SetTransform((D3DTRANSFORMSTATETYPE)1, &m));

    D3DMATERIAL9 mat{};
    mat.Diffuse = D3DCOLORVALUE{0.5f, 0.25f, 1.0f, 1.0f};
    mat.Power = 8.0f;
    ASSERT_EQ(D3D_OK, m_Device->SetMaterial(&mat));
    D3DMATERIAL9 got{};
    ASSERT_EQ(D3D_OK, m_Device->GetMaterial(&got));
    EXPECT_EQ(0.25f, got.Diffuse.g);
    EXPECT_EQ(8.0f, got.Power);

    D3DLIGHT9 light{};
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->GetLight(3, &light));  // never set
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->SetLight(3, &light));   // type 0 is no light
    // A spot light with a range is accepted, with all its other fields left at zero.
    light.Type = D3DLIGHT_SPOT;
    light.Range = 10.0f;
    ASSERT_EQ(D3D_OK, m_Device->SetLight(3, &light));
    ASSERT_EQ(D3D_OK, m_Device->LightEnable(3, TRUE));
    BOOL on = FALSE;
    ASSERT_EQ(D3D_OK, m_Device->GetLightEnable(3, &on));
    EXPECT_TRUE(on);
    D3DLIGHT9 gotLight{};
    ASSERT_EQ(D3D_OK, m_Device->GetLight(3, &gotLight));
    EXPECT_EQ(D3DLIGHT_SPOT, gotLight.Type);
    EXPECT_EQ(10.0f, gotLight.Range);
    // Enabling a light never set gives it a white directional light.
    ASSERT_EQ(D3D_OK, m_Device->LightEnable(5, TRUE));
    ASSERT_EQ(D3D_OK, m_Device->GetLight(5, &gotLight));
    EXPECT_EQ(D3DLIGHT_DIRECTIONAL, gotLight.Type);
    EXPECT_EQ(1.0f, gotLight.Diffuse.r);
}

TEST_F(DeviceStateTest, PresentHandsTheBackBufferToTheHook) {
    ASSERT_EQ(D3D_OK, m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0));
    D3DRECT corner{0, 0, 1, 1};
    ASSERT_EQ(D3D_OK, m_Device->Clear(1, &corner, D3DCLEAR_TARGET, 0xFFFFFF00, 1.0f, 0));
    int calls = 0;
    uint32_t first = 0, second = 0;
    // The hook sees the presented frame: 64x64 with a pitch of 64 * 4 = 256 bytes. Its first pixel
    // is the yellow of the 1x1 corner clear and its second is still blue, with the alpha byte
    // masked off.
    testing_api::SetPresentHook([&](const uint32_t* pixels, int w, int h, int pitch) {
        ++calls;
        EXPECT_EQ(64, w);
        EXPECT_EQ(64, h);
        EXPECT_EQ(256, pitch);
        first = pixels[0] & 0xFFFFFF;
        second = pixels[1] & 0xFFFFFF;
    });
    ASSERT_EQ(D3D_OK, m_Device->Present(nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(1, calls);
    EXPECT_EQ(0xFFFF00u, first);
    EXPECT_EQ(0x0000FFu, second);
    EXPECT_EQ(1, testing_api::GetPresentCount());
    std::vector<uint32_t> frame;
    int w = 0, h = 0;
    // After the present, the back buffer still holds what was drawn, so its last pixel is the blue
    // of the full clear.
    ASSERT_TRUE(testing_api::ReadBackBuffer(&frame, &w, &h));
    EXPECT_EQ(64 * 64, (int)frame.size());
    EXPECT_EQ(0xFF0000FFu, frame[64 * 64 - 1]);

    testing_api::ArmFailPoint("Present", D3DERR_DRIVERINTERNALERROR, 1);
    EXPECT_EQ(D3DERR_DRIVERINTERNALERROR, m_Device->Present(nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(1, calls);  // a failed present shows nothing
}

}  // namespace

TEST_F(DeviceStateTest, FrameStatisticsAreSaidWhenTheDeviceGoes) {
    // Frames every 10 ms of the virtual clock, one of them 40 ms late: 101 frames, 100
    // intervals, 1,030 ms; the 99th percentile of the intervals is the 10 ms bucket's edge.
    testing_api::UseVirtualClock(1000);
    // The variable is set only around MakeDevice, so the device reads it when it is created; the
    // statistics still appear when that device is released.
    setenv("HK_FRAME_STATS", "1", 1);
    MakeDevice(64, 64);
    unsetenv("HK_FRAME_STATS");
    // The advance after present i is the gap to present i + 1. That gives 99 gaps of 10 ms and one
    // of 40 ms, 1,030 ms in all, and the advance after the last present falls outside the measured
    // span.
    for (int i = 0; i <= 100; ++i) {
        ASSERT_EQ(D3D_OK, m_Device->Present(nullptr, nullptr, nullptr, nullptr));
        testing_api::AdvanceClock(i == 50 ? 40 : 10);
    }
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(0u, m_Device->Release());
    // Set to null so TearDown does not release the device a second time.
    m_Device = nullptr;
    std::string said = ::testing::internal::GetCapturedStderr();
    unsigned long long frames = 0;
    double fps = 0, cpu = -1, p99 = 0;
    // All four fields must parse; if they do not, the raw output is printed.
    ASSERT_EQ(4, std::sscanf(said.c_str(), "frame stats: frames=%llu fps=%lf cpu_ms_per_frame=%lf p99_frame_ms=%lf",
                             &frames, &fps, &cpu, &p99))
        << said;
    EXPECT_EQ(101u, frames);
    // 100 intervals over 1.030 s give 100 * 1000 / 1030 ≈ 97.09 frames a second.
    EXPECT_NEAR(100 * 1000.0 / 1030.0, fps, 0.1);
    EXPECT_GE(cpu, 0.0);
    EXPECT_NEAR(10.0, p99, 0.06);
    testing_api::UseRealClock();
}
