// A window whose procedure records every message it receives, with the
// client rectangle as the procedure saw it.
#pragma once

#include <vector>

#include <windows.h>

// One procedure call, with the client rectangle read during that call. Tests can then tell whether
// placement had already changed the client size when WM_SIZE arrived.
struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    RECT client;
};

// A function-local static lets this header define the single list shared by every test in a
// binary. Tests clear it themselves.
inline std::vector<Received>& ReceivedMessages() {
    static std::vector<Received> received;
    return received;
}

// Each message is recorded first and then passed to DefWindowProcA, so default handling still
// happens. WM_CLOSE destroying the window is one example.
inline LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    RECT client{};
    GetClientRect(hwnd, &client);
    ReceivedMessages().push_back(Received{msg, wParam, lParam, client});
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

inline void RegisterRecordingClass() {
    // The class is registered once per process. If registration fails, the flag stays false and
    // the next call tries again.
    static bool registered = false;
    if (registered) return;
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "Recording";
    registered = RegisterClassExA(&wc) != 0;
}

constexpr DWORD kWindowedStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// An 800x600 client area at 100, 100, created hidden.
inline HWND MakeRecordingWindow() {
    RegisterRecordingClass();
    RECT rect{0, 0, 800, 600};
    // The rectangle grows to the outer size for this framed style. window_test expects {-3, -26,
    // 803, 603}, which gives 806x629.
    AdjustWindowRect(&rect, kWindowedStyle, FALSE);
    return CreateWindowExA(0, "Recording", "test", kWindowedStyle, 100, 100, rect.right - rect.left,
                           rect.bottom - rect.top, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

// Dispatches every waiting message.
inline int DrainQueue() {
    MSG msg;
    int count = 0;
    // The count covers every message dispatched, including any posted by procedures while the loop
    // runs.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        ++count;
    }
    return count;
}

// Copies the matching records in the order they arrived.
inline std::vector<Received> Only(UINT message) {
    std::vector<Received> out;
    for (const Received& r : ReceivedMessages())
        if (r.message == message) out.push_back(r);
    return out;
}
