/*
 * Creates one window and the global g_D3D device on it once per process: EnsureDevice does the
 * work inside a static initializer, so later calls return the first result without retrying, and
 * Create is reached only if the window was made.
 */
#include "device_fixture.h"

#include <windows.h>

CD3D g_D3D;

namespace {

LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

HWND MakeWindow() {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = WindowProc;
    wc.lpszClassName = "Graphics3DTest";
    RegisterClassExA(&wc);
    const DWORD style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT rect{0, 0, 800, 600};
    AdjustWindowRect(&rect, style, FALSE);
    return CreateWindowExA(0, "Graphics3DTest", "graphics3d", style, 100, 100, rect.right - rect.left,
                           rect.bottom - rect.top, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

}  // namespace

bool EnsureDevice() {
    static const bool created = [] {
        HWND hwnd = MakeWindow();
        return hwnd != nullptr && g_D3D.Create(hwnd, 800, 600, nullptr, true);
    }();
    return created;
}
