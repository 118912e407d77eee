// How the DirectInput stand-in reaches the window system, and the one entry
// through which its devices receive input events. The game never uses this
// header; tests use it to drive the devices without a window system.
#pragma once

#include <win32_host.h>

namespace dinput_host {

// The window-system calls the devices make.
struct WindowSystem {
    void (*pumpEvents)();                   // before every read
    bool (*isWindowForeground)(HWND hwnd);  // the foreground rule
    void (*addInputSink)(host::InputSink sink, void* user);
};

// Replaces the window system (null: the real one, host::). The table must
// outlive its use.
void SetWindowSystem(const WindowSystem* system);

// Hands one event to every live device, as the window system's input sink does.
void DeliverEvent(const host::InputEvent& event);

}  // namespace dinput_host
