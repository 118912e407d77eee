// Game controllers play as the keyboard does: through SDL's controller
// mapping, the d-pad and the left stick stand for the arrow keys, the south
// button for Space, the west button for Z and back/select for the digit 1.
// A control's key goes to the window and the input devices like a real key.
#include <SDL.h>

#include <map>

#include "internal.h"

namespace win32 {
namespace {

// The left stick counts as pushed beyond a quarter of its travel.
const int STICK_DEAD_ZONE = 8000;

struct ButtonKey {
    SDL_GameControllerButton button;
    SDL_Scancode key;
};

const ButtonKey BUTTON_KEYS[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_SCANCODE_LEFT},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_SCANCODE_RIGHT},
    {SDL_CONTROLLER_BUTTON_A, SDL_SCANCODE_SPACE},  // south: fire
    {SDL_CONTROLLER_BUTTON_X, SDL_SCANCODE_Z},      // west: switch weapon
    {SDL_CONTROLLER_BUTTON_BACK, SDL_SCANCODE_1},   // back/select: window or fullscreen
};

// Holders of a controller's controls: its instance number and the control.
enum Control : long long { STICK_LEFT = 100, STICK_RIGHT = 101 };
long long HolderOf(SDL_JoystickID instance, long long control) { return (static_cast<long long>(instance) << 8) | control; }

struct Pad {
    SDL_GameController* controller = nullptr;
    bool stickLeft = false, stickRight = false;
};

std::map<SDL_JoystickID, Pad>& Pads() {
    static auto* pads = new std::map<SDL_JoystickID, Pad>;  // never destroyed
    return *pads;
}

void OnButton(SDL_JoystickID instance, Uint8 button, bool down) {
    if (!Pads().count(instance)) return;
    for (const ButtonKey& entry : BUTTON_KEYS)
        if (entry.button == button) HoldKeyForController(entry.key, HolderOf(instance, button), down);
}

void SetStick(SDL_JoystickID instance, bool* held, bool now, SDL_Scancode key, long long control) {
    if (*held == now) return;
    *held = now;
    HoldKeyForController(key, HolderOf(instance, control), now);
}

void OnAxis(SDL_JoystickID instance, Uint8 axis, Sint16 value) {
    auto it = Pads().find(instance);
    if (it == Pads().end() || axis != SDL_CONTROLLER_AXIS_LEFTX) return;
    Pad& pad = it->second;
    SetStick(instance, &pad.stickLeft, value <= -STICK_DEAD_ZONE, SDL_SCANCODE_LEFT, STICK_LEFT);
    SetStick(instance, &pad.stickRight, value >= STICK_DEAD_ZONE, SDL_SCANCODE_RIGHT, STICK_RIGHT);
}

void Open(int deviceIndex) {
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (!controller) return;
    SDL_JoystickID instance = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    Pad& pad = Pads()[instance];
    if (pad.controller) {
        SDL_GameControllerClose(controller);  // already open (reported twice)
        return;
    }
    pad.controller = controller;
}

// A controller that goes away lets go of everything it held.
void Close(SDL_JoystickID instance) {
    auto it = Pads().find(instance);
    if (it == Pads().end()) return;
    for (const ButtonKey& entry : BUTTON_KEYS)
        HoldKeyForController(entry.key, HolderOf(instance, entry.button), false);
    SetStick(instance, &it->second.stickLeft, false, SDL_SCANCODE_LEFT, STICK_LEFT);
    SetStick(instance, &it->second.stickRight, false, SDL_SCANCODE_RIGHT, STICK_RIGHT);
    SDL_GameControllerClose(it->second.controller);
    Pads().erase(it);
}

}  // namespace

void StartGameControllers() {
    // Which window may take a controller's keys is the window system's rule
    // (the active window), not SDL's: let its events through at all times.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // Controllers already plugged in are reported as added when the service starts.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool TranslateControllerEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED:
            Open(event.cdevice.which);
            return true;
        case SDL_CONTROLLERDEVICEREMOVED:
            Close(event.cdevice.which);
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            OnButton(event.cbutton.which, event.cbutton.button, event.type == SDL_CONTROLLERBUTTONDOWN);
            return true;
        case SDL_CONTROLLERAXISMOTION:
            OnAxis(event.caxis.which, event.caxis.axis, event.caxis.value);
            return true;
        default:
            return false;
    }
}

}  // namespace win32
