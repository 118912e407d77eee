// An example of a program built on the framework: the application supplies
// CWindow::Init, CWindow::Run and CWindow::MsgProc and the global objects the
// framework reaches, and starts them up in the framework's order.
#include "ExampleMain.h"

#include "CD3D.h"
#include "Screenshot.h"
#include "CInput.h"
#include "CWindow.h"
#include "ExampleScene.h"

// The framework's global objects (the game has a CGame and a sound manager too).
CWindow g_Window;
CD3D g_D3D;
CInput g_Input;

namespace {

ExampleScene s_Scene;

const WPARAM VK_DIGIT_1 = 0x31;

}  // namespace

void CWindow::Init() {
    SetClientSize(800, 600);
    SetTitle("ホシクダキ - 文字とDXスプライトの例");
    // Shown as the display refreshes: a program left open needs no more frames than that.
    SetVSync(true);
}

void CWindow::Run(HWND) {
    if (!s_Scene.Create()) return;
    while (ProcessMessages()) {
        s_Scene.Update(m_Timer.GetElapsedTime());
        g_D3D.Clear(0xFF101830);
        if (g_D3D.BeginScene()) {
            s_Scene.Draw(m_Timer.GetFPS(), IsWindowed());
            if (g_D3D.m_Font.Begin()) g_D3D.m_Font.End();
            g_D3D.Present();
        }
    }
}

LRESULT CWindow::MsgProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM) {
    if (uMsg == WM_KEYDOWN && wParam == VK_DIGIT_1) ToggleFullscreen();
    if (uMsg == WM_KEYDOWN && wParam == VK_F12) SaveScreenshot(g_D3D.GetDevice());
    if (uMsg == WM_KEYDOWN && wParam == VK_ESCAPE) DestroyWindow(hWnd);
    return 0;
}

int ExampleMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int) {
    g_Window.Init();
    if (!g_Window.Create(hInstance)) return 1;
    g_Window.Show();
    HWND hWnd = g_Window.GetHWnd();
    if (!g_D3D.Init()) return 1;
    if (!g_Input.Create(hWnd, hInstance)) return 1;
    g_Window.Run(hWnd);
    return 0;
}
