/*
 * Implements the main window around the shared device `g_D3D` and input `g_Input`. `Create`
 * registers the class, makes the window hidden and then asks `g_D3D` to create the device for the
 * client size. `ProcessMessages` drains the message queue. When the queue is empty and the device
 * is usable, it advances the timer, keyboard and mouse, then returns so the caller runs one frame.
 * Size and mode changes all go through `ResetDevice`, which recomputes the outer size and resets
 * the device to the stored client size and mode. `WndProc` is static and works on the global
 * `g_Window`, so only that instance receives its messages.
 */
#include "CWindow.h"

#include "CD3D.h"
#include "CInput.h"
#include "CKeyboard.h"
#include "CMouse.h"
#include "Globals.h"

// Defaults: a 640x480 client area at (100,100), windowed, with caption, system menu and minimize
// box but no sizing border or maximize box.
CWindow::CWindow()
    : m_hWnd(nullptr),
      m_dwStyle(WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX),
      m_pTitle(""),
      m_pClassName("DirectXApplication"),
      m_nClientWidth(640),
      m_nClientHeight(480),
      m_nWindowWidth(0),
      m_nWindowHeight(0),
      m_nX(100),
      m_nY(100),
      m_WndClass(),
      m_bWindowed(true) {
    m_WndClass.cbSize = sizeof(WNDCLASSEXA);
    m_WndClass.style = CS_HREDRAW | CS_VREDRAW;
    m_WndClass.lpfnWndProc = WndProc;
    m_WndClass.cbClsExtra = 0;
    m_WndClass.cbWndExtra = 0;
    // Left empty here; `Create` fills it in, since the instance handle is only known then.
    m_WndClass.hInstance = nullptr;
    m_WndClass.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    m_WndClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    m_WndClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    m_WndClass.lpszMenuName = nullptr;
    m_WndClass.lpszClassName = m_pClassName;
    m_WndClass.hIconSm = LoadIconA(nullptr, IDI_APPLICATION);
}

CWindow::~CWindow() {}

// `AdjustWindowRect` grows the client rectangle by the frame and caption that `m_dwStyle` adds;
// the margin depends on the system's metrics, and FALSE matches a window without a menu.
void CWindow::ComputeWindowSize() {
    RECT rect = {0, 0, m_nClientWidth, m_nClientHeight};
    AdjustWindowRect(&rect, m_dwStyle, FALSE);
    m_nWindowWidth = rect.right - rect.left;
    m_nWindowHeight = rect.bottom - rect.top;
}

bool CWindow::Create(HINSTANCE hInstance) {
    // A second call is refused and leaves the existing window and device untouched.
    if (m_hWnd) return false;
    m_WndClass.hInstance = hInstance;
    // The class must be registered before `CreateWindowExA`, which looks it up by `m_pClassName`.
    RegisterClassExA(&m_WndClass);
    ComputeWindowSize();
    // `WS_VISIBLE` is masked off so the window stays hidden until `Show`, whatever style was set.
    m_hWnd = CreateWindowExA(0, m_pClassName, m_pTitle, m_dwStyle & ~static_cast<DWORD>(WS_VISIBLE), m_nX, m_nY,
                             m_nWindowWidth, m_nWindowHeight, nullptr, nullptr, hInstance, nullptr);
    // The back buffer takes the client size, not the outer size, and the returned value is the
    // device creation's outcome.
    return g_D3D.Create(m_hWnd, m_nClientWidth, m_nClientHeight, nullptr, m_bWindowed);
}

void CWindow::Show() {
    ShowWindow(m_hWnd, SW_SHOWDEFAULT);
    UpdateWindow(m_hWnd);
    // In fullscreen the style is replaced by a borderless popup only after the window has been
    // shown with its normal style.
    if (!m_bWindowed) SetWindowLongA(m_hWnd, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_VISIBLE));
}

// `s_Msg` is static so the `WM_QUIT` test at the bottom of the loop still sees the last message
// retrieved on passes that retrieve none.
bool CWindow::ProcessMessages() {
    // The last message retrieved and the armed flag of the device-reset pulse.
    static MSG s_Msg;
    static bool s_bResetArmed = true;
    for (;;) {
        if (PeekMessageA(&s_Msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&s_Msg);
            DispatchMessageA(&s_Msg);
        } else {
            // An idle pass sleeps about a millisecond; a frame runs only when `CheckDevice`
            // reports a usable device, otherwise the loop keeps pumping.
            Sleep(1);
            if (g_D3D.CheckDevice()) {
                // The reset flag stays visible for the pass that first sees
                // it and its frame; the next pass clears it.
                if (!s_bResetArmed) g_D3D.SetDeviceReset(false);
                // Trace: pass A finds the flag set, so it stays disarmed and its frame sees
                // `IsDeviceReset` true; pass B clears the flag and rearms, so its frame sees
                // false.
                s_bResetArmed = true;
                if (g_D3D.IsDeviceReset()) s_bResetArmed = false;
                // Updated only on passes that return a frame, so the elapsed time covers the idle
                // passes in between.
                m_Timer.Update();
                g_Input.GetKeyboard()->Update();
                g_Input.GetMouse()->Update();
                return true;
            }
        }
        // A quit dispatched during this pass ends the pump with false instead of running another
        // frame.
        if (s_Msg.message == WM_QUIT) return false;
    }
}

// The outer size is recomputed first because `ApplyDisplayMode` positions the window with it right
// after the reset.
bool CWindow::ResetDevice() {
    ComputeWindowSize();
    g_D3D.SetBackBufferSize(m_nClientWidth, m_nClientHeight);
    g_D3D.SetWindowMode(m_bWindowed);
    return g_D3D.Reset();
}

void CWindow::ApplyDisplayMode() {
    ResetDevice();
    if (m_bWindowed) {
        SetWindowLongA(m_hWnd, GWL_STYLE, static_cast<LONG>(m_dwStyle | WS_VISIBLE));
        // Windowed: restores the stored style, leaves the topmost band and moves the window back
        // to its stored position and outer size.
        SetWindowPos(m_hWnd, HWND_NOTOPMOST, m_nX, m_nY, m_nWindowWidth, m_nWindowHeight, SWP_SHOWWINDOW);
    } else {
        SetWindowLongA(m_hWnd, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_VISIBLE));
    }
}

void CWindow::ToggleFullscreen() {
    // Flips the stored mode and applies it immediately through a device reset.
    m_bWindowed = !m_bWindowed;
    ApplyDisplayMode();
}

void CWindow::ApplyTitle() { SetWindowTextA(m_hWnd, m_pTitle); }

bool CWindow::IsDeviceReset() const { return g_D3D.IsDeviceReset(); }

void CWindow::SetClientSize(int nWidth, int nHeight) {
    m_nClientWidth = nWidth;
    m_nClientHeight = nHeight;
}

SIZE CWindow::GetClientSize() const { return SIZE{m_nClientWidth, m_nClientHeight}; }

void CWindow::SetPosition(int nX, int nY) {
    m_nX = nX;
    m_nY = nY;
}

POINT CWindow::GetPosition() const { return POINT{m_nX, m_nY}; }

void CWindow::SetVSync(bool bVSync) { g_D3D.SetVSync(bVSync); }

LRESULT CWindow::WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // `MsgProc` sees every message first; its return value is ignored and the handling below
    // always follows.
    g_Window.MsgProc(hWnd, uMsg, wParam, lParam);
    switch (uMsg) {
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        // Stores the outer window's top-left corner, the same point `SetWindowPos` later uses for
        // `m_nX` and `m_nY`.
        case WM_MOVE: {
            RECT rect;
            GetWindowRect(hWnd, &rect);
            g_Window.m_nX = rect.left;
            g_Window.m_nY = rect.top;
            return 0;
        }
        // Takes the new client size and resets the device to it, so the back buffer follows every
        // resize.
        case WM_SIZE: {
            RECT rect;
            GetClientRect(hWnd, &rect);
            g_Window.m_nClientWidth = rect.right - rect.left;
            g_Window.m_nClientHeight = rect.bottom - rect.top;
            g_Window.ResetDevice();
            return 0;
        }
        case WM_ACTIVATEAPP:
            // A nonzero `wParam` means the application is being activated; input is re-acquired
            // only then.
            if (LOWORD(wParam) != 0) g_Input.Acquire();
            return 0;
        case WM_MOUSEMOVE:
            // The client coordinates are read as unsigned 16-bit values from the two halves of
            // `lParam`.
            g_Input.GetMouse()->SetPosition(static_cast<WORD>(LOWORD(lParam)), static_cast<WORD>(HIWORD(lParam)));
            return 0;
        default:
            return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    }
}
