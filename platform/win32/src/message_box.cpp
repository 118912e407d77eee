// Message boxes: the code page 932 text is shown through SDL's modal box; where
// nothing can be shown it goes to standard error and the answer is OK.
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "internal.h"
#include "win32_host.h"
#include "win32_testing.h"

namespace {

struct BoxHook {
    host::testing_hooks::MessageBoxHook hook = nullptr;
    void* user = nullptr;
};

BoxHook& Hook() {
    static BoxHook* hook = new BoxHook;  // never destroyed (used until exit)
    return *hook;
}

std::string Utf8(const char* cp932) {
    // A half-width katakana byte becomes three UTF-8 bytes.
    std::string out(std::strlen(cp932) * 3 + 4, '\0');
    host::Cp932ToUtf8(cp932, out.data(), out.size());
    out.resize(std::strlen(out.c_str()));
    return out;
}

Uint32 BoxFlags(UINT type) {
    if (type & MB_ICONERROR) return SDL_MESSAGEBOX_ERROR;
    if (type & MB_ICONINFORMATION) return SDL_MESSAGEBOX_INFORMATION;
    return 0;
}

}  // namespace

namespace host::testing_hooks {
void SetMessageBoxHook(MessageBoxHook hook, void* user) { Hook() = BoxHook{hook, user}; }
}  // namespace host::testing_hooks

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    if (!text) text = "";
    if (!caption) caption = "Error";
    BoxHook& hook = Hook();
    if (hook.hook) return hook.hook(owner, text, caption, type, hook.user);

    std::string captionUtf8 = Utf8(caption), textUtf8 = Utf8(text);
    if (!win32::IsHeadless()) {
        win32::Window* window = win32::LookupWindow(owner);
        SDL_Window* parent = window ? window->sdl : nullptr;
        if (SDL_ShowSimpleMessageBox(BoxFlags(type), captionUtf8.c_str(), textUtf8.c_str(), parent) == 0)
            return IDOK;
    }
    std::fprintf(stderr, "%s: %s\n", captionUtf8.c_str(), textUtf8.c_str());
    std::fflush(stderr);
    return IDOK;
}
