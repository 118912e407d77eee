// Hooks of the window-system stand-in for the test interface (platform/testing).
// The game never calls them.
#pragma once

#include <cstdint>

#include "windows.h"

namespace host::testing_hooks {

// ---- Clock ----
// timeGetTime reads a virtual clock starting at startMs; Sleep advances it.
void UseVirtualClock(DWORD startMs);
void UseRealClock();
// Moves the virtual clock forward and calls the clock listeners.
void AdvanceVirtualClock(DWORD ms);

// ---- Message boxes ----
// While set, MessageBoxA calls the hook instead of showing a box and
// returns its answer. Text and caption are the caller's code page 932 bytes.
typedef int (*MessageBoxHook)(HWND owner, const char* text, const char* caption, UINT type, void* user);
void SetMessageBoxHook(MessageBoxHook hook, void* user);
// Boxes are drawn in their own window even on SDL's dummy driver (where they
// otherwise go to standard error), so that tests can answer them with events.
void ShowMessageBoxesWithoutDisplay(bool show);
// A box as drawn: its SDL window, its picture (XRGB, valid during the call)
// and where its OK button is, in box coordinates.
struct ShownBox {
    unsigned sdlWindowId;
    const uint32_t* pixels;
    int width, height;
    int buttonX, buttonY, buttonWidth, buttonHeight;
};
// Called each time a drawn box is painted (first when it opens); it may push
// events for the box or the program's windows.
typedef void (*MessageBoxObserver)(const ShownBox& box, void* user);
void SetMessageBoxObserver(MessageBoxObserver observer, void* user);

// ---- Windows as the system sees them ----
// Starts SDL's event service (for injecting events); false if it cannot.
bool StartEvents();
// The SDL window id of a window, 0 for none.
unsigned SdlWindowId(HWND hwnd);
// The first live window, or null.
HWND FirstWindow();
// Whether the window is shown as desktop fullscreen.
bool IsShownFullscreen(HWND hwnd);
bool IsVisible(HWND hwnd);

// ---- Frames ----
// Called at the end of every host::PresentFrame with the frame shown.
typedef void (*PresentObserver)(HWND hwnd, const uint32_t* pixels, int width, int height, int pitchBytes,
                                bool fullscreen, void* user);
void SetPresentObserver(PresentObserver observer, void* user);

}  // namespace host::testing_hooks
