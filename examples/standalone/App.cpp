// What a program supplies to the framework: the global objects it reaches,
// the window's three hooks, and the start-up in the framework's order.
#include "App.h"

#include "CD3D.h"
#include "CDSoundManager.h"
#include "CInput.h"
#include "CWindow.h"
#include "Scene.h"

CWindow g_Window;
CD3D g_D3D;
CDSoundManager g_DSoundManager;
CInput g_Input;

namespace {

Scene s_Scene;

}  // namespace

// Before the window exists: its size, title and vertical sync.
void CWindow::Init() {
    SetClientSize(800, 600);
    SetTitle("はじめてのシーン");
    SetVSync(true);
}

// The frame loop: messages, timer and input (ProcessMessages), then update and draw.
void CWindow::Run(HWND) {
    if (!s_Scene.Create()) return;
    while (ProcessMessages()) {
        s_Scene.Update(m_Timer.GetElapsedTime());
        g_D3D.Clear(0xFF102040);
        if (g_D3D.BeginScene()) {
            s_Scene.Draw();
            g_D3D.Present();
        }
    }
}

// Every window message passes here first.
LRESULT CWindow::MsgProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM) {
    if (uMsg == WM_KEYDOWN && wParam == VK_ESCAPE) DestroyWindow(hWnd);
    return 0;
}

int StandaloneMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int) {
    g_Window.Init();
    if (!g_Window.Create(hInstance)) return 1;  // also creates the Direct3D device
    g_Window.Show();
    HWND hWnd = g_Window.GetHWnd();
    if (!g_D3D.Init()) return 1;
    if (!g_DSoundManager.Init(hWnd)) return 1;
    if (!g_Input.Create(hWnd, hInstance)) return 1;
    g_Window.Run(hWnd);
    return 0;
}
