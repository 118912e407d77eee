// The application: start-up in its fixed order, the frame loop, and the
// application's part of the main window.
#include "WinMain.h"

#include "CD3D.h"
#include "CDSoundManager.h"
#include "CGame.h"
#include "CInput.h"
#include "CWindow.h"
#include "Globals.h"

// Virtual-key code of the digit 1 on the main keyboard.
static const WPARAM VK_DIGIT_1 = 0x31;

int WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int) {
    g_Window.Init();
    if (!g_Window.Create(hInstance)) return 0;
    g_Window.Show();
    HWND hWnd = g_Window.GetHWnd();
    if (!g_D3D.Init()) return 0;
    if (!g_DSoundManager.Init(hWnd)) return 0;
    if (!g_Input.Create(hWnd, hInstance)) return 0;
    g_Window.Run(hWnd);
    return 0;
}

void CWindow::Init() { g_Game.Init(); }

void CWindow::Run(HWND) {
    g_Game.Create();
    while (ProcessMessages()) {
        if (!g_Game.Update()) break;
        g_D3D.Clear(0xFF0000FF);
        if (g_D3D.BeginScene()) {
            g_Game.Draw();
            if (g_D3D.m_Font.Begin()) g_D3D.m_Font.End();
            g_D3D.Present();
        }
    }
}

LRESULT CWindow::MsgProc(HWND, UINT uMsg, WPARAM wParam, LPARAM) {
    if (uMsg == WM_KEYDOWN && wParam == VK_DIGIT_1) ToggleFullscreen();
    return 0;
}
