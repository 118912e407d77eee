/*
 * Loads a colour-keyed sprite, an X-file mesh and a sound, then aims the camera and adds one
 * directional light. Update turns the cube and moves the gem from the keyboard. Draw renders the
 * cube, the gem at (m_fGemX, 40) and a line of text.
 */
#include "Scene.h"

#include <dinput.h>

#include "CD3D.h"
#include "CDSoundManager.h"
#include "CInput.h"
#include "KeyState.h"

extern CD3D g_D3D;
extern CDSoundManager g_DSoundManager;
extern CInput g_Input;

namespace {

const D3DCOLOR COLOR_KEY = 0xFFFF00FF;  // magenta pixels of gem.png are transparent
const int DEFAULT_FONT = 0;             // the font manager's own 16-pixel font

}  // namespace

bool Scene::Create() {
    // Returns false at the first failure; what was loaded before it stays loaded.
    if (!g_D3D.m_SpriteManager.Create(&m_Gem, "gem.png", COLOR_KEY)) return false;
    if (!g_D3D.m_XFileManager.Create(&m_Cube, "cube.x")) return false;
    if (!g_DSoundManager.Create(&m_Blip, "blip.wav")) return false;

    CCamera& camera = g_D3D.m_Camera;
    camera.SetEye(0.0f, 3.0f, -6.0f);  // a little above, to see the top
    camera.SetLookAt(0.0f, 0.0f, 0.0f);
    camera.SetTransform();

    CLightManager& lights = g_D3D.m_LightManager;
    if (!lights.Create(&m_Light, D3DLIGHT_DIRECTIONAL)) return false;
    lights.SetDirection(m_Light.Get(), 0.5f, -0.7f, 0.6f);
    lights.SetDiffuse(m_Light.Get(), 1.0f, 1.0f, 1.0f, 1.0f);
    lights.SetAmbient(m_Light.Get(), 0.3f, 0.3f, 0.3f, 1.0f);
    lights.SetEnable(m_Light.Get(), true);
    return true;
}

void Scene::Update(float seconds) {
    m_fAngle += 60.0f * seconds;  // degrees per second
    g_D3D.m_XFileManager.SetRotation(m_Cube.Get(), 0.0f, m_fAngle, 0.0f);

    // Key states are updated once per frame by the framework's pump.
    const BYTE* keys = g_Input.GetKeyboard()->GetState();
    // KEY_HELD moves the gem on every frame the key is down, at 200 pixels a second. KEY_PRESSED
    // plays the blip once per press, not every frame.
    if (keys[DIK_LEFT] == KEY_HELD) m_fGemX -= 200.0f * seconds;
    if (keys[DIK_RIGHT] == KEY_HELD) m_fGemX += 200.0f * seconds;
    if (keys[DIK_SPACE] == KEY_PRESSED) g_DSoundManager.Play(m_Blip.Get(), false);
}

void Scene::Draw() {
    g_D3D.m_XFileManager.Draw(m_Cube.Get());
    g_D3D.m_SpriteManager.Draw(m_Gem.Get(), m_fGemX, 40.0f, 0.0f);
    // Text is drawn only when Begin succeeds, and End closes it.
    if (g_D3D.m_Font.Begin()) {
        g_D3D.m_Font.SetColor(DEFAULT_FONT, 0xFFFFFFFF);
        g_D3D.m_Font.DrawText(DEFAULT_FONT, 40, 560, "← → でジェムを動かす  スペースで音  Esc で終わる");
        g_D3D.m_Font.End();
    }
}
