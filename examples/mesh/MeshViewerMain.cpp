// The application part of the framework for the viewer: CWindow::Init,
// CWindow::Run and CWindow::MsgProc and the global objects the framework reaches.
#include "MeshViewerMain.h"

#include "CD3D.h"
#include "Screenshot.h"
#include "CInput.h"
#include "CWindow.h"
#include "MeshViewer.h"

CWindow g_Window;
CD3D g_D3D;
CInput g_Input;

namespace {

MeshViewer s_Viewer;
const char* s_pFileName = "";

const WPARAM VK_DIGIT_1 = 0x31;

}  // namespace

void CWindow::Init() {
    SetClientSize(800, 600);
    SetTitle(s_pFileName);
    // Shown as the display refreshes: a program left open needs no more frames than that.
    SetVSync(true);
}

void CWindow::Run(HWND) {
    if (!s_Viewer.Create(s_pFileName)) return;
    while (ProcessMessages()) {
        s_Viewer.Update(m_Timer.GetElapsedTime());
        g_D3D.Clear(0xFF1C2430);
        if (g_D3D.BeginScene()) {
            s_Viewer.Draw(m_Timer.GetFPS());
            if (g_D3D.m_Font.Begin()) g_D3D.m_Font.End();
            g_D3D.Present();
        }
    }
    s_Viewer.Destroy();
}

LRESULT CWindow::MsgProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_MOUSEMOVE) s_Viewer.SetMouse(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
    if (uMsg == WM_KEYDOWN && wParam == VK_DIGIT_1) ToggleFullscreen();
    if (uMsg == WM_KEYDOWN && wParam == VK_F12) SaveScreenshot(g_D3D.GetDevice());
    if (uMsg == WM_KEYDOWN && wParam == VK_ESCAPE) DestroyWindow(hWnd);
    return 0;
}

int MeshViewerMain(HINSTANCE hInstance, const char* fileName) {
    s_pFileName = fileName;
    g_Window.Init();
    if (!g_Window.Create(hInstance)) return 1;
    g_Window.Show();
    HWND hWnd = g_Window.GetHWnd();
    if (!g_D3D.Init()) return 1;
    if (!g_Input.Create(hWnd, hInstance)) return 1;
    g_Window.Run(hWnd);
    return 0;
}
