// Injected controllers: SDL's virtual joysticks of the controller kind.
#include "testing/pad.h"

#include <SDL.h>

#include <map>

#include <win32_testing.h>

namespace testing_api {
namespace {

std::map<int, SDL_Joystick*>& Pads() {
    static std::map<int, SDL_Joystick*> pads;
    return pads;
}

}  // namespace

// The pad number is the SDL instance id, not the device index; -1 when the controller subsystem,
// the virtual device or opening it fails. Axis and button counts are the controller maxima, so
// every standard input exists.
int AttachPad() {
    host::testing_hooks::StartEvents();
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return -1;
    int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                           SDL_CONTROLLER_BUTTON_MAX, 0);
    if (device < 0) return -1;
    SDL_Joystick* joystick = SDL_JoystickOpen(device);
    if (!joystick) return -1;
    int pad = int(SDL_JoystickInstanceID(joystick));
    // The open joystick is kept so PadButton and PadAxis can set its virtual state; they ignore
    // unknown pad numbers.
    Pads()[pad] = joystick;
    return pad;
}

void PadButton(int pad, int button, bool down) {
    auto it = Pads().find(pad);
    if (it != Pads().end()) SDL_JoystickSetVirtualButton(it->second, button, down ? 1 : 0);
}

void PadAxis(int pad, int axis, int value) {
    auto it = Pads().find(pad);
    // The value is narrowed to Sint16, so it must stay within -32768..32767.
    if (it != Pads().end()) SDL_JoystickSetVirtualAxis(it->second, axis, Sint16(value));
}

void DetachPad(int pad) {
    auto it = Pads().find(pad);
    // Unknown pads are ignored; otherwise the device is detached first, then the joystick closed
    // and dropped from the map.
    if (it == Pads().end()) return;
    // The virtual device goes away by its device index.
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == pad) SDL_JoystickDetachVirtual(i);
    SDL_JoystickClose(it->second);
    Pads().erase(it);
}

}  // namespace testing_api
