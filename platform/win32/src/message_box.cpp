// Message boxes: a modal box in an SDL window of its own, drawn with the
// shared typefaces (no toolkit, no X core fonts, no helper program). While it
// is open its loop keeps the program's windows answering: their events become
// messages that are dispatched at once, and an exposed window shows its last
// frame again. Where nothing can be shown the box goes to standard error and
// the answer is OK.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "box_view.h"
#include "internal.h"
#include "win32_host.h"
#include "win32_testing.h"

namespace {

using namespace win32;

struct BoxHooks {
    host::testing_hooks::MessageBoxHook hook = nullptr;
    void* user = nullptr;
    bool showWithoutDisplay = false;
    host::testing_hooks::MessageBoxObserver observer = nullptr;
    void* observerUser = nullptr;
};

BoxHooks& Hooks() {
    static BoxHooks* hooks = new BoxHooks;  // never destroyed (used until exit)
    return *hooks;
}

std::string Utf8(const char* cp932) {
    // A half-width katakana byte becomes three UTF-8 bytes.
    std::string out(std::strlen(cp932) * 3 + 4, '\0');
    host::Cp932ToUtf8(cp932, out.data(), out.size());
    out.resize(std::strlen(out.c_str()));
    return out;
}

box::Symbol SymbolOf(UINT type) {
    switch (type & 0xF0) {
        case MB_ICONERROR: return box::Symbol::Error;
        case MB_ICONINFORMATION: return box::Symbol::Information;
        default: return box::Symbol::None;
    }
}

// The window a box without a visible owner is centred over: the first shown one.
Window* CentreWindow(HWND owner) {
    Window* window = LookupWindow(owner);
    if (window && window->sdl && window->visible && !window->minimized) return window;
    for (Window* candidate : LiveWindows())
        if (candidate->sdl && candidate->visible && !candidate->minimized) return candidate;
    return nullptr;
}

class Box {
public:
    Box(box::Faces& faces, const std::string& caption, const std::string& text, box::Symbol symbol)
        : m_Faces(faces), m_Heading(box::FromUtf8(caption)), m_Text(box::FromUtf8(text)), m_Symbol(symbol) {}
    ~Box() {
        if (m_pWindow) SDL_DestroyWindow(m_pWindow);
    }

    // Makes and shows the window; false when it cannot be made.
    bool Open(HWND owner, const std::string& caption);
    // The modal loop; returns the answer.
    int Run();

private:
    // Draws the picture anew (the look changed) and shows it.
    void Paint();
    // Shows the picture again (the window was exposed).
    void Show();
    void OnBoxEvent(const SDL_Event& event);
    bool IsBoxEvent(const SDL_Event& event) const;
    void SetButtonLook(box::ButtonLook look);

    box::Faces& m_Faces;
    std::u32string m_Heading, m_Text;
    box::Symbol m_Symbol;
    box::Layout m_Layout;
    SDL_Window* m_pWindow = nullptr;
    Uint32 m_nWindowId = 0;
    std::vector<uint32_t> m_Pixels;
    box::ButtonLook m_Look = box::ButtonLook::Normal;
    bool m_bButtonDown = false;  // the left button went down on OK
    bool m_bAnswered = false;
    std::set<int> m_KeysDown;  // keys that went down in the box
};

bool Box::Open(HWND owner, const std::string& caption) {
    Window* centre = CentreWindow(owner);
    SDL_Rect usable{0, 0, 0, 0};
    int display = centre ? SDL_GetWindowDisplayIndex(centre->sdl) : 0;
    bool haveBounds = SDL_GetDisplayUsableBounds(std::max(display, 0), &usable) == 0 && usable.w > 0;
    int maxWidth = haveBounds ? std::min(760, usable.w - 80) : 760;
    m_Layout = box::LayOut(m_Faces, m_Heading, m_Text, m_Symbol, maxWidth);

    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    if (centre) {
        int cx = 0, cy = 0, cw = 0, ch = 0;
        SDL_GetWindowPosition(centre->sdl, &cx, &cy);
        SDL_GetWindowSize(centre->sdl, &cw, &ch);
        x = cx + (cw - m_Layout.width) / 2;
        y = cy + (ch - m_Layout.height) / 2;
        if (haveBounds) {
            x = std::clamp(x, usable.x, std::max(usable.x, usable.x + usable.w - m_Layout.width));
            y = std::clamp(y, usable.y, std::max(usable.y, usable.y + usable.h - m_Layout.height));
        }
    }
    // Over a window of the program it needs no place in the taskbar; alone it
    // keeps one, so that it can be found behind other programs.
    Uint32 flags = SDL_WINDOW_HIDDEN | (centre ? SDL_WINDOW_SKIP_TASKBAR : 0);
    m_pWindow = SDL_CreateWindow(caption.c_str(), x, y, m_Layout.width, m_Layout.height, flags);
    if (!m_pWindow) return false;
    m_nWindowId = SDL_GetWindowID(m_pWindow);
    ApplyProgramIcon(m_pWindow);
    // Kept above its window (and marked modal for the window manager).
    if (centre) SDL_SetWindowModalFor(m_pWindow, centre->sdl);
    SDL_ShowWindow(m_pWindow);
    SDL_RaiseWindow(m_pWindow);
    SDL_SetWindowInputFocus(m_pWindow);
    Paint();
    return true;
}

void Box::Paint() {
    box::Paint(m_Faces, m_Layout, m_Heading, m_Symbol, m_Look, &m_Pixels);
    Show();
    BoxHooks& hooks = Hooks();
    if (hooks.observer) {
        const box::Rect& b = m_Layout.button;
        host::testing_hooks::ShownBox shown{m_nWindowId, m_Pixels.data(), m_Layout.width, m_Layout.height,
                                           b.x, b.y, b.width, b.height};
        hooks.observer(shown, hooks.observerUser);
    }
}

void Box::Show() {
    SDL_Surface* target = SDL_GetWindowSurface(m_pWindow);
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(m_Pixels.data(), m_Layout.width, m_Layout.height,
                                                             32, m_Layout.width * 4, SDL_PIXELFORMAT_RGB888);
    if (target && source) {
        SDL_BlitSurface(source, nullptr, target, nullptr);
        SDL_UpdateWindowSurface(m_pWindow);
    }
    if (source) SDL_FreeSurface(source);
}

void Box::SetButtonLook(box::ButtonLook look) {
    if (look == m_Look) return;
    m_Look = look;
    Paint();
}

bool Box::IsBoxEvent(const SDL_Event& event) const {
    switch (event.type) {
        case SDL_WINDOWEVENT: return event.window.windowID == m_nWindowId;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            return event.key.windowID == m_nWindowId ||
                   (event.key.windowID == 0 && SDL_GetKeyboardFocus() == m_pWindow);
        case SDL_MOUSEMOTION: return event.motion.windowID == m_nWindowId;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: return event.button.windowID == m_nWindowId;
        case SDL_MOUSEWHEEL: return event.wheel.windowID == m_nWindowId;
        case SDL_TEXTINPUT: return event.text.windowID == m_nWindowId;
        case SDL_TEXTEDITING: return event.edit.windowID == m_nWindowId;
        default: return false;
    }
}

void Box::OnBoxEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) m_bAnswered = true;
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SHOWN ||
                event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                Show();
            break;
        case SDL_KEYDOWN: {
            int scancode = event.key.keysym.scancode;
            if (event.key.repeat) break;
            // Keys typed into the box are the box's: their releases never reach the program.
            m_KeysDown.insert(scancode);
            if (scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER ||
                scancode == SDL_SCANCODE_SPACE || scancode == SDL_SCANCODE_ESCAPE)
                m_bAnswered = true;
            break;
        }
        case SDL_KEYUP:
            // The release of a key that was down before the box opened is the program's.
            if (m_KeysDown.erase(event.key.keysym.scancode) == 0) TranslateEvent(event);
            break;
        case SDL_MOUSEMOTION: {
            bool over = m_Layout.button.Contains(event.motion.x, event.motion.y);
            SetButtonLook(over ? (m_bButtonDown ? box::ButtonLook::Pressed : box::ButtonLook::Hot)
                               : box::ButtonLook::Normal);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT && m_Layout.button.Contains(event.button.x, event.button.y)) {
                m_bButtonDown = true;
                SetButtonLook(box::ButtonLook::Pressed);
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button != SDL_BUTTON_LEFT) break;
            // A click: down and up both on the button.
            if (m_bButtonDown && m_Layout.button.Contains(event.button.x, event.button.y)) m_bAnswered = true;
            m_bButtonDown = false;
            SetButtonLook(m_Layout.button.Contains(event.button.x, event.button.y) ? box::ButtonLook::Hot
                                                                                    : box::ButtonLook::Normal);
            break;
        default:
            break;
    }
}

int Box::Run() {
    while (!m_bAnswered) {
        SDL_Event event;
        if (!SDL_WaitEventTimeout(&event, 100)) continue;
        do {
            if (IsBoxEvent(event))
                OnBoxEvent(event);
            else
                TranslateEvent(event);
            // SIGINT, SIGTERM or the session ending: the box goes too, so
            // that the program can end.
            if (event.type == SDL_QUIT) m_bAnswered = true;
            // The program's windows answer their messages meanwhile; the quit
            // message stays for the program's own loop.
            MSG msg;
            while (TakePostedMessage(&msg)) DispatchMessageA(&msg);
        } while (!m_bAnswered && SDL_PollEvent(&event));
    }
    for (int scancode : m_KeysDown) IgnoreKeyRelease(scancode);
    return IDOK;
}

int ShowBox(HWND owner, const std::string& caption, const std::string& text, UINT type) {
    // Kept for later boxes once found; a lookup that failed is tried again at the next box.
    static box::Faces* faces = nullptr;
    if (!faces) faces = box::Faces::Open().release();
    if (!faces) {
        std::fprintf(stderr, "message box: no typeface to draw it with\n");
        return 0;
    }
    HWND active = GetForegroundWindow();
    int answer = 0;
    {
        Box box(*faces, caption, text, SymbolOf(type));
        if (!box.Open(owner, caption)) return 0;
        answer = box.Run();
    }
    // Activation goes back to the window that had it (else to the program's window).
    Window* back = LookupWindow(active);
    if (!back) back = CentreWindow(owner);
    if (back && back->sdl && back->visible) {
        SDL_RaiseWindow(back->sdl);
        SDL_SetWindowInputFocus(back->sdl);
    }
    return answer;
}

}  // namespace

namespace host::testing_hooks {
void SetMessageBoxHook(MessageBoxHook hook, void* user) {
    Hooks().hook = hook;
    Hooks().user = user;
}
void ShowMessageBoxesWithoutDisplay(bool show) { Hooks().showWithoutDisplay = show; }
void SetMessageBoxObserver(MessageBoxObserver observer, void* user) {
    Hooks().observer = observer;
    Hooks().observerUser = user;
}
}  // namespace host::testing_hooks

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    if (!text) text = "";
    if (!caption) caption = "Error";
    BoxHooks& hooks = Hooks();
    if (hooks.hook) return hooks.hook(owner, text, caption, type, hooks.user);

    std::string captionUtf8 = Utf8(caption), textUtf8 = Utf8(text);
    bool canShow = hooks.showWithoutDisplay || !IsHeadless();
    if (canShow && EnsureVideo() && (hooks.showWithoutDisplay || !IsHeadless())) {
        if (int answer = ShowBox(owner, captionUtf8, textUtf8, type)) return answer;
    }
    std::fprintf(stderr, "%s: %s\n", captionUtf8.c_str(), textUtf8.c_str());
    std::fflush(stderr);
    return IDOK;
}
