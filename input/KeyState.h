// The state of a key or mouse button in the current frame, one byte each,
// rewritten by every input update.
#pragma once

#include <windows.h>

const BYTE KEY_UP = 0;        // not down
const BYTE KEY_PRESSED = 1;   // went down (the buffered event consumed this frame)
const BYTE KEY_HELD = 2;      // down
const BYTE KEY_RELEASED = 3;  // went up (the buffered event consumed this frame)
