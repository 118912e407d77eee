// Window classes and windows. A window is a record of what Windows keeps for
// it (style, outer rectangle, client size, visibility, focus) and a hidden
// SDL window whose client area is the window's client area.
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

#include "failpoint.h"
#include "internal.h"
#include "win32_host.h"

namespace win32 {
namespace {

// Class records and their names are two parallel vectors, so one index from FindClass reaches
// both; windows own their records and are keyed by the numeric handle value, and nextHandle is the
// value the next CreateWindowExA hands out.
struct Registry {
    std::vector<WNDCLASSEXA> classes;
    std::vector<std::string> classNames;
    std::map<uintptr_t, std::unique_ptr<Window>> windows;  // by handle value
    uintptr_t nextHandle = 0x10010;
};

Registry& Reg() {
    // Never destroyed: the device and input objects ask about their window
    // while the program's globals are destroyed after the entry point.
    static Registry* registry = new Registry;
    return *registry;
}

// Compares names without regard to case, so registering "Main" after "MAIN" is refused; returns
// the shared index into classes and classNames, or -1 when no class matches.
int FindClass(const char* name) {
    auto& names = Reg().classNames;
    for (size_t i = 0; i < names.size(); ++i)
        if (strcasecmp(names[i].c_str(), name) == 0) return static_cast<int>(i);
    return -1;
}

// Gives the converter three output bytes per input byte plus four spare, then trims at the
// terminating 0: a 2-byte CP932 name gets a 10-byte buffer.
std::string Utf8(const std::string& cp932) {
    std::string out(cp932.size() * 3 + 4, '\0');
    host::Cp932ToUtf8(cp932.c_str(), out.data(), out.size());
    out.resize(std::strlen(out.c_str()));
    return out;
}

// Top-left corner of the client area on the screen.
POINT ClientOrigin(const Window* window) {
    // For a style with WS_THICKFRAME and a full caption the frame is 8 left and 31 top, so an
    // outer corner at (100,100) puts the client corner at (108,131).
    RECT frame = FrameForStyle(window->style);
    return POINT{window->x + frame.left, window->y + frame.top};
}

LPARAM SizeParam(const Window* window) { return MAKELPARAM(window->clientWidth, window->clientHeight); }

LPARAM MoveParam(const Window* window) {
    POINT origin = ClientOrigin(window);
    return MAKELPARAM(origin.x, origin.y);
}

// Sends WM_ACTIVATEAPP straight to the procedure, while SetActive posts it through the queue; an
// already active window gets nothing.
void Activate(Window* window) {
    if (window->active) return;
    window->active = true;
    // Becoming the active application is sent, as during ShowWindow.
    SendToWindow(window->handle, WM_ACTIVATEAPP, TRUE, 0);
}

// Restores a minimised window first, then shows and activates an invisible one; the first-show
// WM_SIZE and WM_MOVE go out once in the window's life, and an already visible window is only
// activated.
void ShowVisible(Window* window) {
    if (window->minimized) {
        window->minimized = false;
        if (window->sdl) SDL_RestoreWindow(window->sdl);
        SendToWindow(window->handle, WM_SIZE, SIZE_RESTORED, SizeParam(window));
    }
    if (!window->visible) {
        window->visible = true;
        window->style |= WS_VISIBLE;
        if (window->sdl) SDL_ShowWindow(window->sdl);
        Activate(window);
        // A window created invisible learns its size and place on its first show.
        if (!window->shownOnce) {
            window->shownOnce = true;
            SendToWindow(window->handle, WM_SIZE, SIZE_RESTORED, SizeParam(window));
            SendToWindow(window->handle, WM_MOVE, 0, MoveParam(window));
        }
    } else {
        Activate(window);
    }
}

// Deactivation goes through SetActive, so the WM_ACTIVATEAPP with FALSE is posted, not sent.
void Hide(Window* window) {
    if (!window->visible) return;
    window->visible = false;
    window->style &= ~static_cast<DWORD>(WS_VISIBLE);
    if (window->sdl) SDL_HideWindow(window->sdl);
    SetActive(window, false);
}

// Minimising a hidden window shows it without activating it and marks it shown, so a later
// ShowVisible restores it without the first-show WM_SIZE and WM_MOVE.
void MinimizeByCall(Window* window) {
    if (!window->visible) {
        window->visible = true;
        window->style |= WS_VISIBLE;
        if (window->sdl) SDL_ShowWindow(window->sdl);
        window->shownOnce = true;
    }
    if (window->minimized) return;
    window->minimized = true;
    if (window->sdl) SDL_MinimizeWindow(window->sdl);
    SetActive(window, false);
    SendToWindow(window->handle, WM_SIZE, SIZE_MINIMIZED, 0);
}

}  // namespace

Window* LookupWindow(HWND hwnd) {
    auto& windows = Reg().windows;
    auto it = windows.find(reinterpret_cast<uintptr_t>(hwnd));
    return it == windows.end() ? nullptr : it->second.get();
}

// Scans every window for the SDL window's id; an id of 0 is refused at once and never matches.
Window* WindowFromSdlId(unsigned sdlId) {
    if (sdlId == 0) return nullptr;
    for (auto& [handle, window] : Reg().windows)
        if (window->sdl && SDL_GetWindowID(window->sdl) == sdlId) return window.get();
    return nullptr;
}

// Pointers come in ascending handle order, which is creation order since handles only grow.
std::vector<Window*> LiveWindows() {
    std::vector<Window*> out;
    for (auto& [handle, window] : Reg().windows) out.push_back(window.get());
    return out;
}

// Calls the procedure directly and returns its result; an unknown window, or one whose procedure
// DestroyWindow has cleared, gets 0 and nothing is called.
LRESULT SendToWindow(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* window = LookupWindow(hwnd);
    if (!window || !window->proc) return 0;
    return window->proc(hwnd, msg, wParam, lParam);
}

// Fixed frame sizes: a 3-pixel border for a thin or dialog frame, 8 for a
// sizing frame, and a 23-pixel caption bar on top.
RECT FrameForStyle(DWORD style) {
    // WS_CAPTION holds WS_BORDER and WS_DLGFRAME, so removing WS_BORDER leaves the dialog-frame
    // bit; WS_THICKFRAME wins over both, and WS_OVERLAPPEDWINDOW gives a frame of 8, 31, 8, 8.
    const DWORD dialogFrame = WS_CAPTION & ~static_cast<DWORD>(WS_BORDER);
    LONG border = 0;
    if (style & WS_THICKFRAME)
        border = 8;
    else if (style & (WS_BORDER | dialogFrame))
        border = 3;
    RECT frame{border, border, border, border};
    // Only both caption bits together add the caption bar; WS_BORDER alone gives 3 pixels on every
    // side.
    if ((style & WS_CAPTION) == WS_CAPTION) frame.top += 23;
    return frame;
}

// Posts rather than sends, so the procedure learns of the change when the loop next reads the
// queue; an unchanged state posts nothing.
void SetActive(Window* window, bool active) {
    if (window->active == active) return;
    window->active = active;
    PostToQueue(window->handle, WM_ACTIVATEAPP, active ? TRUE : FALSE, 0);
}

// Restoring posts the current client size; minimising posts zero, matching the empty rectangle
// GetClientRect reports while minimised.
void SetMinimized(Window* window, bool minimized) {
    if (window->minimized == minimized) return;
    window->minimized = minimized;
    if (minimized)
        PostToQueue(window->handle, WM_SIZE, SIZE_MINIMIZED, 0);
    else
        PostToQueue(window->handle, WM_SIZE, SIZE_RESTORED, SizeParam(window));
}

// Reads the SDL window's position rather than the event's, since SDL places the client area: a
// client corner at (108,131) with a frame of 8 and 31 gives an outer corner of (100,100).
void OnSystemMoved(Window* window, int, int) {
    if (window->fullscreen || window->minimized || !window->sdl) return;
    // The event may be stale (a switch back from fullscreen): trust the window.
    int clientX = 0, clientY = 0;
    SDL_GetWindowPosition(window->sdl, &clientX, &clientY);
    RECT frame = FrameForStyle(window->style);
    int x = clientX - frame.left, y = clientY - frame.top;
    if (x == window->x && y == window->y) return;
    window->x = x;
    window->y = y;
    PostToQueue(window->handle, WM_MOVE, 0, MoveParam(window));
}

// Takes the client size from SDL and adds the frame for the outer size: a 640 by 480 client with a
// frame of 8, 31, 8, 8 becomes 656 by 519. WM_SIZE is posted only when the client size changed.
void OnSystemResized(Window* window, int, int) {
    if (window->fullscreen || window->minimized || !window->sdl) return;
    int width = 0, height = 0;
    SDL_GetWindowSize(window->sdl, &width, &height);
    if (width == window->clientWidth && height == window->clientHeight) return;
    RECT frame = FrameForStyle(window->style);
    window->clientWidth = width;
    window->clientHeight = height;
    window->width = width + frame.left + frame.right;
    window->height = height + frame.top + frame.bottom;
    PostToQueue(window->handle, WM_SIZE, SIZE_RESTORED, SizeParam(window));
}

// Pushes the recorded client size and origin to SDL, raising a 0 size to 1; nothing happens in
// fullscreen or without an SDL window.
void ApplyGeometry(Window* window) {
    if (!window->sdl || window->fullscreen) return;
    POINT origin = ClientOrigin(window);
    SDL_SetWindowSize(window->sdl, std::max(1, window->clientWidth), std::max(1, window->clientHeight));
    SDL_SetWindowPosition(window->sdl, origin.x, origin.y);
}

}  // namespace win32

using namespace win32;

// Returns 0 when the fail point trips, on a wrong structure size, a missing name or procedure, or
// a name already registered; otherwise 0xC000 plus the new class's index, so the first class gets
// 0xC000.
WORD RegisterClassExA(const WNDCLASSEXA* wc) {
    if (FailPointCheck("RegisterClassExA") != S_OK) return 0;
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXA) || !wc->lpszClassName || !wc->lpfnWndProc) return 0;
    if (FindClass(wc->lpszClassName) >= 0) return 0;  // already registered
    auto& reg = Reg();
    reg.classes.push_back(*wc);
    reg.classNames.emplace_back(wc->lpszClassName);
    return static_cast<WORD>(0xC000 + reg.classes.size() - 1);
}

// Builds the record and a hidden SDL window over its client area, and only then hands out a handle
// and stores it, so a failure before that leaves nothing in the registry and uses no handle.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND, HMENU, HINSTANCE, LPVOID) {
    if (FailPointCheck("CreateWindowExA") != S_OK) return nullptr;
    if (!className) return nullptr;
    int classIndex = FindClass(className);
    if (classIndex < 0 || !EnsureVideo()) return nullptr;

    auto window = std::make_unique<Window>();
    window->proc = Reg().classes[classIndex].lpfnWndProc;
    // WS_VISIBLE is left out so that the ShowWindow at the end finds the window invisible and
    // takes the first-show path.
    window->style = style & ~static_cast<DWORD>(WS_VISIBLE);
    window->exStyle = exStyle;
    window->title = windowName ? windowName : "";
    window->x = x == CW_USEDEFAULT ? 100 : x;
    window->y = y == CW_USEDEFAULT ? 100 : y;
    RECT frame = FrameForStyle(style);
    // A CW_USEDEFAULT size means a 640 by 480 client plus the frame; a given size is the outer
    // one, and the client is what remains after the frame, never below 0.
    window->width = width == CW_USEDEFAULT ? 640 + frame.left + frame.right : width;
    window->height = height == CW_USEDEFAULT ? 480 + frame.top + frame.bottom : height;
    window->clientWidth = std::max<int>(0, window->width - frame.left - frame.right);
    window->clientHeight = std::max<int>(0, window->height - frame.top - frame.bottom);

    Uint32 flags = SDL_WINDOW_HIDDEN;
    if ((style & WS_CAPTION) != WS_CAPTION) flags |= SDL_WINDOW_BORDERLESS;
    window->sdl = SDL_CreateWindow(Utf8(window->title).c_str(), window->x + frame.left, window->y + frame.top,
                                   std::max(1, window->clientWidth), std::max(1, window->clientHeight), flags);
    if (!window->sdl) return nullptr;
    // The class's icon is the program's own (the stock application icon stands for it).
    if (Reg().classes[classIndex].hIcon || Reg().classes[classIndex].hIconSm) ApplyProgramIcon(window->sdl);

    auto& reg = Reg();
    uintptr_t handle = reg.nextHandle;
    // Handles advance by 4 and are never reused, so a destroyed window's handle stays unknown to
    // LookupWindow.
    reg.nextHandle += 4;
    window->handle = reinterpret_cast<HWND>(handle);
    Window* record = window.get();
    reg.windows.emplace(handle, std::move(window));
    // Shown only after the record is stored, because ShowWindow and the messages it sends find the
    // window by handle.
    if (style & WS_VISIBLE) ShowWindow(record->handle, SW_SHOW);
    return record->handle;
}

BOOL DestroyWindow(HWND hwnd) {
    Window* window = LookupWindow(hwnd);
    if (!window || window->proc == nullptr) return FALSE;
    // WM_DESTROY is sent while the window still exists; a second
    // DestroyWindow from its handler finds the procedure gone.
    WNDPROC proc = window->proc;
    window->proc = nullptr;
    proc(hwnd, WM_DESTROY, 0, 0);
    // The presenter and SDL window go while the record still exists; erasing it frees the record,
    // so window must not be used past that point.
    ReleasePresenter(window);
    if (window->sdl) SDL_DestroyWindow(window->sdl);
    Reg().windows.erase(reinterpret_cast<uintptr_t>(hwnd));
    PurgeQueue(hwnd);
    return TRUE;
}

// Returns whether the window was visible before the call; every command other than SW_HIDE and the
// two minimise ones shows, restores and activates.
BOOL ShowWindow(HWND hwnd, int cmdShow) {
    Window* window = LookupWindow(hwnd);
    if (!window) return FALSE;
    BOOL wasVisible = window->visible ? TRUE : FALSE;
    switch (cmdShow) {
        case SW_HIDE:
            Hide(window);
            break;
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
            MinimizeByCall(window);
            break;
        default:
            ShowVisible(window);
            break;
    }
    return wasVisible;
}

BOOL UpdateWindow(HWND hwnd) { return LookupWindow(hwnd) ? TRUE : FALSE; }

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
    Window* window = LookupWindow(hwnd);
    if (!window || !rect) return FALSE;
    *rect = RECT{window->x, window->y, window->x + window->width, window->y + window->height};
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
    Window* window = LookupWindow(hwnd);
    if (!window || !rect) return FALSE;
    // A minimised window has no client area.
    if (window->minimized)
        *rect = RECT{0, 0, 0, 0};
    else
        *rect = RECT{0, 0, window->clientWidth, window->clientHeight};
    return TRUE;
}

// Grows a client rectangle by the frame, ignoring the menu flag: {0,0,640,480} with
// WS_OVERLAPPEDWINDOW becomes {-8,-31,648,488}.
BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL) {
    if (!rect) return FALSE;
    RECT frame = FrameForStyle(style);
    rect->left -= frame.left;
    rect->top -= frame.top;
    rect->right += frame.right;
    rect->bottom += frame.bottom;
    return TRUE;
}

LONG SetWindowLongA(HWND hwnd, int index, LONG value) {
    Window* window = LookupWindow(hwnd);
    if (!window) return 0;
    // Returns the previous value; only GWL_STYLE and GWL_EXSTYLE are stored, and any other index
    // returns 0 and changes nothing.
    if (index == GWL_STYLE) {
        LONG previous = static_cast<LONG>(window->style);
        window->style = static_cast<DWORD>(value);
        // The rectangles stay as they are until the next SetWindowPos.
        if (window->sdl && !window->fullscreen)
            SDL_SetWindowBordered(window->sdl, (window->style & WS_CAPTION) == WS_CAPTION ? SDL_TRUE : SDL_FALSE);
        return previous;
    }
    if (index == GWL_EXSTYLE) {
        LONG previous = static_cast<LONG>(window->exStyle);
        window->exStyle = static_cast<DWORD>(value);
        return previous;
    }
    return 0;
}

LONG GetWindowLongA(HWND hwnd, int index) {
    Window* window = LookupWindow(hwnd);
    if (!window) return 0;
    if (index == GWL_STYLE) return static_cast<LONG>(window->style);
    if (index == GWL_EXSTYLE) return static_cast<LONG>(window->exStyle);
    return 0;
}

// cx and cy are the outer size and the client size is derived with the current style's frame, so a
// style set earlier by SetWindowLongA takes effect here; the SDL window is updated on every call.
BOOL SetWindowPos(HWND hwnd, HWND, int x, int y, int cx, int cy, UINT flags) {
    Window* window = LookupWindow(hwnd);
    if (!window) return FALSE;
    bool moved = false, sized = false;
    if (!(flags & SWP_NOMOVE) && (x != window->x || y != window->y)) {
        window->x = x;
        window->y = y;
        moved = true;
    }
    if (!(flags & SWP_NOSIZE)) {
        RECT frame = FrameForStyle(window->style);
        int clientWidth = std::max<int>(0, cx - frame.left - frame.right);
        int clientHeight = std::max<int>(0, cy - frame.top - frame.bottom);
        window->width = cx;
        window->height = cy;
        if (clientWidth != window->clientWidth || clientHeight != window->clientHeight) {
            window->clientWidth = clientWidth;
            window->clientHeight = clientHeight;
            sized = true;
        }
    }
    ApplyGeometry(window);
    if (flags & SWP_SHOWWINDOW) ShowVisible(window);
    if (flags & SWP_HIDEWINDOW) Hide(window);
    // Size and place changes are sent at once, as Windows does.
    if (moved && LookupWindow(hwnd)) SendToWindow(hwnd, WM_MOVE, 0, MoveParam(window));
    if (sized && LookupWindow(hwnd)) SendToWindow(hwnd, WM_SIZE, SIZE_RESTORED, SizeParam(window));
    return TRUE;
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
    Window* window = LookupWindow(hwnd);
    if (!window) return FALSE;
    window->title = text ? text : "";
    if (window->sdl) SDL_SetWindowTitle(window->sdl, Utf8(window->title).c_str());
    return TRUE;
}

BOOL IsWindow(HWND hwnd) { return LookupWindow(hwnd) ? TRUE : FALSE; }

// Returns the first active window in creation order, or null when none is active.
HWND GetForegroundWindow() {
    for (Window* window : LiveWindows())
        if (window->active) return window->handle;
    return nullptr;
}

// The program has one module and uses the stock icon, cursor and brush only:
// fixed non-null handles stand for them.
HINSTANCE GetModuleHandleA(LPCSTR name) {
    return name ? nullptr : reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000));
}

HICON LoadIconA(HINSTANCE, LPCSTR name) {
    return name == IDI_APPLICATION ? reinterpret_cast<HICON>(static_cast<uintptr_t>(0x10003)) : nullptr;
}

HCURSOR LoadCursorA(HINSTANCE, LPCSTR name) {
    return name == IDC_ARROW ? reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(0x10005)) : nullptr;
}

// Each stock object from WHITE_BRUSH to BLACK_BRUSH gets its own handle, offset by its index; any
// other object gives null.
HGDIOBJ GetStockObject(int object) {
    return object >= WHITE_BRUSH && object <= BLACK_BRUSH
               ? reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(0x10100 + object))
               : nullptr;
}
