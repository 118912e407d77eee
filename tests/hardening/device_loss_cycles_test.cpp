// A thousand device losses and resets while every manager holds resources
// (textures, sprites, DX sprites, fonts with glyphs in their cache, lights):
// the heap does not grow, and the frame drawn after them is the frame drawn
// before them, pixel for pixel.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "graphics_fixture.h"
#include "heap_usage.h"
#include "testing/clock.h"
#include "testing/device.h"

namespace {

class DeviceLossCycles : public text_test::GraphicsTest {};

// Draws a frame, has it fail to present as a lost device does, and brings the
// device back through the checks the message pump makes.
bool LoseAndRestore(const std::function<void()>& draw) {
    testing_api::ForceDeviceLost(1);
    if (!text_test::DrawFrame(draw).empty()) return false;  // the present must fail
    for (int check = 0; check < 4; ++check)
        if (g_D3D.CheckDevice()) return true;
    return false;
}

TEST_F(DeviceLossCycles, AThousandCyclesLeakNothingAndDrawTheSameFrame) {
    testing_api::UseVirtualClock(1000);  // the checks' sleeps cost no real time
    ASSERT_TRUE(g_D3D.Init());
    text_test::WritePicture("cycle.bmp", 64, 64, [](int x, int y) {
        return (x + y) % 16 == 0 ? 0x00000000u : 0xFF000000u | uint32_t(x * 4) << 16 | uint32_t(y * 4) << 8 | 0x80;
    });
    CResourceID texture, sprite, dxSprite, font, light;
    ASSERT_TRUE(g_D3D.m_TextureManager.Create(&texture, "cycle.bmp", 0));
    ASSERT_TRUE(g_D3D.m_SpriteManager.Create(&sprite, texture.Get()));
    ASSERT_TRUE(g_D3D.m_SpriteManager.SetRotation(sprite.Get(), 30, 32, 32));
    ASSERT_TRUE(g_D3D.m_DXSpriteManager.Create(&dxSprite, "cycle.bmp", 0));
    ASSERT_TRUE(g_D3D.m_DXSpriteManager.SetScale(dxSprite.Get(), 2, 2, 0, 0));
    ASSERT_TRUE(g_D3D.m_Font.Create(&font, 24, 0, true, false, 128));
    ASSERT_TRUE(g_D3D.m_Font.SetColor(font.Get(), 0xFFFFFF00));
    ASSERT_TRUE(g_D3D.m_LightManager.Create(&light, D3DLIGHT_POINT));
    ASSERT_TRUE(g_D3D.m_LightManager.SetDiffuse(light.Get(), 1, 0.5f, 0.25f, 1));
    ASSERT_TRUE(g_D3D.m_LightManager.SetPosition(light.Get(), 1, 2, 3));
    ASSERT_TRUE(g_D3D.m_LightManager.SetEnable(light.Get(), true));

    auto draw = [&] {
        g_D3D.m_SpriteManager.Draw(sprite.Get(), 100, 100, 0);
        if (g_D3D.m_DXSpriteManager.Begin()) {
            g_D3D.m_DXSpriteManager.Draw(dxSprite.Get(), 400, 300, 0);
            g_D3D.m_DXSpriteManager.End();
        }
        g_D3D.m_Font.DrawText(font.Get(), 300, 40, "ホシクダキ スコア = %d", 12345);
        g_D3D.m_Font.DrawText(0, 20, 500, "既定のフォント ABC 123");
    };
    auto lightState = [&] {
        D3DLIGHT9 l{};
        BOOL enabled = FALSE;
        g_D3D.GetDevice()->GetLight(DWORD(light.Get()), &l);
        g_D3D.GetDevice()->GetLightEnable(DWORD(light.Get()), &enabled);
        std::vector<unsigned char> bytes(reinterpret_cast<unsigned char*>(&l), reinterpret_cast<unsigned char*>(&l + 1));
        bytes.push_back(enabled ? 1 : 0);
        return bytes;
    };

    const std::vector<uint32_t> before = text_test::DrawFrame(draw);
    ASSERT_FALSE(before.empty());
    // The comparison means something only if the text and the sprites are there.
    int yellow = 0, sprites = 0;
    for (uint32_t p : before) {
        yellow += (p & 0xFFFFFF) == 0xFFFF00;
        sprites += (p & 0xFF) == 0x80 && (p & 0xFFFF00) != 0;
    }
    ASSERT_GT(yellow, 100) << "no text in the frame";
    ASSERT_GT(sprites, 2000) << "no sprites in the frame";
    const std::vector<unsigned char> lightBefore = lightState();
    // Caches and pools reach their size in the first cycles.
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(LoseAndRestore(draw)) << "cycle " << i;
    const size_t heapBefore = hardening::HeapBytesInUse();
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(LoseAndRestore(draw)) << "cycle " << i;
    const size_t heapAfter = hardening::HeapBytesInUse();

    const std::vector<uint32_t> after = text_test::DrawFrame(draw);
    ASSERT_EQ(before.size(), after.size());
    size_t differing = 0;
    for (size_t i = 0; i < before.size(); ++i) differing += before[i] != after[i];
    EXPECT_EQ(0u, differing) << "pixels differ after the cycles";
    EXPECT_EQ(lightBefore, lightState());
    std::printf("heap in use: %zu bytes before 1000 cycles, %zu after\n", heapBefore, heapAfter);
    // Less than one byte per cycle: nothing is lost on the way.
    EXPECT_LT(heapAfter, heapBefore + 1000);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(text_test::NewLogEntries().empty());

    g_D3D.m_LightManager.Release(&light);
    g_D3D.m_Font.Release(&font);
    g_D3D.m_DXSpriteManager.Release(&dxSprite);
    g_D3D.m_SpriteManager.Release(&sprite);
    g_D3D.m_TextureManager.Release(&texture);
    testing_api::UseRealClock();
}

}  // namespace
