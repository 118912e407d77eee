// The narrow seam between the window system and the other stand-ins
// (Direct3D, DirectSound, DirectInput). Only platform code includes this.
#pragma once

#include <cstdint>

#include "windows.h"

namespace host {

// ---- Showing frames --------------------------------------------------------
// Shows a finished frame (32-bit XRGB, top row first) in the window: 1:1 in a
// window, scaled with its aspect kept (black bars) when fullscreen, which uses
// desktop fullscreen. Switching the fullscreen flag switches the window.
// vsync: wait for the display's refresh where the renderer can (an accelerated
// renderer with vsync; without one, the software renderer, which never waits).
// *pacedByDisplay (may be null): the display's refresh paced this frame.
// False when the window cannot show it (no such window).
bool PresentFrame(HWND hwnd, const uint32_t* pixels, int width, int height, int pitchBytes,
                  bool fullscreen, bool vsync = false, bool* pacedByDisplay = nullptr);

// The refresh rate in Hz of the display that shows the window (60 when unknown).
int GetRefreshRate(HWND hwnd);

// The desktop's size in pixels (display 0); false without a display.
bool GetDesktopSize(int* width, int* height);

// Whether the window is the active (focused) one and not minimised.
bool IsWindowForeground(HWND hwnd);
bool IsWindowMinimized(HWND hwnd);

// Reads pending system events into the message queue and the input sinks.
// PeekMessageA calls it; DirectInput may call it before reading device state.
void PumpEvents();

// ---- Input for DirectInput --------------------------------------------------
// One keyboard or mouse event as the system delivered it, after the window
// system has seen it. Keys carry the SDL scancode; repeats are not delivered.
struct InputEvent {
    enum Kind { KeyDown, KeyUp, MouseMotion, MouseButtonDown, MouseButtonUp, MouseWheel, FocusLost };
    Kind kind;
    int scancode;  // keys: SDL scancode
    int button;    // mouse buttons: 0 left, 1 right, 2 middle, 3.. extra
    int dx, dy;    // mouse motion (relative) or wheel (dy)
    DWORD timeMs;  // timeGetTime() when delivered
};
typedef void (*InputSink)(const InputEvent& event, void* user);
void AddInputSink(InputSink sink, void* user);
void RemoveInputSink(InputSink sink, void* user);

// ---- Clock ------------------------------------------------------------------
// True while the test interface drives the virtual clock.
bool IsClockVirtual();
// Called after the virtual clock moved forward by `ms` milliseconds
// (the sound mixer renders that much audio then).
typedef void (*ClockListener)(DWORD nowMs, DWORD advancedMs, void* user);
void AddClockListener(ClockListener listener, void* user);
void RemoveClockListener(ClockListener listener, void* user);

// ---- The program's icon ----------------------------------------------------------
// The picture (32-bit ARGB, top row first) that windows of a class with an
// icon show, as the icon resource of an executable. The pixels are copied.
void SetProgramIcon(const uint32_t* argb, int width, int height);

// ---- Process start ------------------------------------------------------------------
// Enters the folder that holds the running executable when the working folder
// has no entry named `marker`, as starting a program from its icon does.
// True when the working folder changed.
bool EnterProgramFolderUnless(const char* marker);

// ---- Text ---------------------------------------------------------------------
// Converts code page 932 text to UTF-8 (invalid bytes become U+FFFD).
// The result is cut to fit outSize bytes and always zero-terminated.
void Cp932ToUtf8(const char* cp932, char* out, size_t outSize);

}  // namespace host
