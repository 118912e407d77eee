// The thread's message queue: posted messages in order, and the quit flag,
// which yields WM_QUIT once no other message is waiting.
#include <deque>

#include "internal.h"
#include "mmsystem.h"
#include "win32_host.h"

namespace win32 {
namespace {

// Posted messages wait in order; the quit request is only a flag, so WM_QUIT is produced after
// every waiting message has been taken.
struct Queue {
    std::deque<MSG> posted;
    bool quit = false;
    int quitCode = 0;
    POINT cursor{0, 0};
};

Queue& Q() {
    static Queue* queue = new Queue;  // never destroyed (used until exit)
    return *queue;
}

// A null hwnd accepts messages of any window, and a 0/0 filter accepts every message; otherwise
// both bounds are inclusive.
bool Matches(const MSG& msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    if (hwnd && msg.hwnd != hwnd) return false;
    if (filterMin == 0 && filterMax == 0) return true;
    return msg.message >= filterMin && msg.message <= filterMax;
}

}  // namespace

void PostToQueue(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Queue& queue = Q();
    // Time and cursor are stamped when the message is posted, not when it is read.
    queue.posted.push_back(MSG{hwnd, message, wParam, lParam, timeGetTime(), queue.cursor});
}

void PurgeQueue(HWND hwnd) {
    auto& posted = Q().posted;
    // erase returns the next element, so the other windows' messages keep their order.
    for (auto it = posted.begin(); it != posted.end();) it = it->hwnd == hwnd ? posted.erase(it) : it + 1;
}

void SetCursorPoint(int x, int y) { Q().cursor = POINT{x, y}; }

// The quit flag is not looked at here, so a modal loop leaves WM_QUIT to the program's own loop.
bool TakePostedMessage(MSG* msg) {
    auto& posted = Q().posted;
    if (posted.empty()) return false;
    *msg = posted.front();
    posted.pop_front();
    return true;
}

}  // namespace win32

using namespace win32;

BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg) {
    if (!msg) return FALSE;
    // System events are turned into messages first, so they are found by the scan below.
    host::PumpEvents();
    Queue& queue = Q();
    for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
        if (!Matches(*it, hwnd, filterMin, filterMax)) continue;
        *msg = *it;
        // Only the first matching message is taken; it returns at once, so the erased iterator is
        // never used again.
        if (removeMsg & PM_REMOVE) queue.posted.erase(it);
        return TRUE;
    }
    bool quitWanted = filterMin == 0 && filterMax == 0 ? true : WM_QUIT >= filterMin && WM_QUIT <= filterMax;
    if (queue.quit && hwnd == nullptr && quitWanted) {
        *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0, timeGetTime(), queue.cursor};
        // Without PM_REMOVE the flag stays, and the next call yields WM_QUIT again.
        if (removeMsg & PM_REMOVE) queue.quit = false;
        return TRUE;
    }
    return FALSE;
}

// Key messages are not turned into character messages: nothing reads them.
BOOL TranslateMessage(const MSG* msg) {
    if (!msg) return FALSE;
    switch (msg->message) {
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
            return TRUE;
        default:
            return FALSE;
    }
}

LRESULT DispatchMessageA(const MSG* msg) {
    // A thread message (null hwnd) has no procedure to go to and yields 0.
    if (!msg || !msg->hwnd) return 0;
    return SendToWindow(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM, LPARAM) {
    // Closing a window destroys it (and so sends WM_DESTROY).
    if (msg == WM_CLOSE) DestroyWindow(hwnd);
    return 0;
}

void PostQuitMessage(int exitCode) {
    Queue& queue = Q();
    // A second call before WM_QUIT is taken keeps only the latest exit code.
    queue.quit = true;
    queue.quitCode = exitCode;
}

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // A null hwnd posts to the thread; a handle that is not a live window is refused.
    if (hwnd && !LookupWindow(hwnd)) return FALSE;
    PostToQueue(hwnd, msg, wParam, lParam);
    return TRUE;
}
