// The application's main window: class registration, the window and its
// Direct3D device, the message pump that decides when a frame runs, and the
// switch between windowed and fullscreen display.
#pragma once

#include <windows.h>

#include "CTimer.h"

class CWindow {
public:
    CWindow();
    virtual ~CWindow();

    // Supplied by the application: settings before creation, the frame
    // loop, and the first look at every message of the window.
    void Init();
    void Run(HWND hWnd);
    LRESULT MsgProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    // Registers the class, creates the (hidden) window and the device.
    bool Create(HINSTANCE hInstance);
    // Makes the window visible; the first show resets the device (WM_SIZE).
    void Show();
    HWND GetHWnd() const { return m_hWnd; }

    // The pump: true when one frame is to run now, false on WM_QUIT.
    bool ProcessMessages();

    // Size and mode changes.
    bool ResetDevice();
    void ApplyDisplayMode();
    void ToggleFullscreen();
    // Gives the window the stored title.
    void ApplyTitle();
    // True during the frame after the device was created or reset.
    bool IsDeviceReset() const;

    // Settings, used before Create (the title text must outlive the window).
    void SetTitle(const char* pTitle) { m_pTitle = pTitle; }
    const char* GetTitle() const { return m_pTitle; }
    void SetStyle(DWORD dwStyle) { m_dwStyle = dwStyle; }
    DWORD GetStyle() const { return m_dwStyle; }
    void SetClientSize(int nWidth, int nHeight);
    SIZE GetClientSize() const;
    void SetPosition(int nX, int nY);
    POINT GetPosition() const;
    void SetWindowed(bool bWindowed) { m_bWindowed = bWindowed; }
    bool IsWindowed() const { return m_bWindowed; }
    // Vertical sync of the device; counts only at device creation.
    void SetVSync(bool bVSync);

    // The window procedure of the class.
    static LRESULT WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

private:
    // Outer window size for the client size and style, without a menu.
    void ComputeWindowSize();

    HWND m_hWnd;
    DWORD m_dwStyle;
    const char* m_pTitle;
    const char* m_pClassName;
    int m_nClientWidth;
    int m_nClientHeight;
    int m_nWindowWidth;
    int m_nWindowHeight;
    int m_nX;
    int m_nY;
    WNDCLASSEXA m_WndClass;
    bool m_bWindowed;

public:
    // The frame timer; the game reads the frame time from it.
    CTimer m_Timer;
};
