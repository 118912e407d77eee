// Test interface: a game controller plugged in, as SDL's virtual controller
// (a real SDL device: its buttons and stick come through SDL's controller
// mapping, read by the next PeekMessageA or input update).
#pragma once

namespace testing_api {

// Plugs in a controller with the standard buttons and axes; false if SDL
// cannot make one. Returns its number for the calls below.
int AttachPad();
// button: SDL_CONTROLLER_BUTTON_*; axis: SDL_CONTROLLER_AXIS_*, value -32768..32767.
void PadButton(int pad, int button, bool down);
void PadAxis(int pad, int axis, int value);
// Unplugs it.
void DetachPad(int pad);

}  // namespace testing_api
