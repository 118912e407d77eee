// The application part of the framework for the fog-field example: CWindow::Init,
// CWindow::Run and CWindow::MsgProc and the global objects the framework reaches.
#include "FieldMain.h"

#include "CD3D.h"
#include "CInput.h"
#include "CWindow.h"
#include "FieldScene.h"
#include "Screenshot.h"

CWindow g_Window;
CD3D g_D3D;
CInput g_Input;

namespace {

FieldScene s_Scene;
// FieldMain reads this after Run returns, to choose the exit code.
bool s_bCreated = false;

}  // namespace

void CWindow::Init() {
    SetClientSize(800, 600);
    SetTitle("Fog, light map and environment map");
    SetVSync(true);
}

// A failed Create still calls Destroy to release what was made. The loop advances the scene by
// elapsed time, then draws and presents only when BeginScene succeeds.
void CWindow::Run(HWND) {
    s_bCreated = s_Scene.Create();
    if (!s_bCreated) {
        s_Scene.Destroy();
        return;
    }
    while (ProcessMessages()) {
        s_Scene.Update(m_Timer.GetElapsedTime());
        if (g_D3D.BeginScene()) {
            s_Scene.Draw();
            g_D3D.Present();
        }
    }
    s_Scene.Destroy();
}

// Every message is answered with 0. F12's screenshot result is ignored, and Escape destroys the
// window.
LRESULT CWindow::MsgProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM) {
    if (uMsg == WM_KEYDOWN && wParam == VK_F12) SaveScreenshot(g_D3D.GetDevice());
    if (uMsg == WM_KEYDOWN && wParam == VK_ESCAPE) DestroyWindow(hWnd);
    return 0;
}

// Each start-up step that fails returns 1 before the next runs. Init comes first so the size and
// title are set before Create.
int FieldMain(HINSTANCE hInstance) {
    g_Window.Init();
    if (!g_Window.Create(hInstance)) return 1;
    g_Window.Show();
    HWND hWnd = g_Window.GetHWnd();
    if (!g_D3D.Init()) return 1;
    if (!g_Input.Create(hWnd, hInstance)) return 1;
    g_Window.Run(hWnd);
    return s_bCreated ? 0 : 1;
}
