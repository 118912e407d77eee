// A process-wide world for the game's tests: the real window, device and
// sound manager brought up as start-up does, the virtual clock driving the
// frame timer, and message boxes captured.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "CKeyboard.h"

namespace game_test {

// Advances the virtual clock by `ms` and updates the frame timer, as the pump does before a frame.
void Step(DWORD ms);

// The frame time that the components read now.
float FrameTime();

// The back buffer after `draw` ran in a scene on black (800 x 600, row by row).
std::vector<uint32_t> Render(const std::function<void()>& draw);

// A keyboard state array; every key KEY_UP until set.
struct Keys {
    BYTE state[256];
    Keys() { std::memset(state, KEY_UP, sizeof state); }
    Keys& Set(int dik, BYTE value) {
        state[dik] = value;
        return *this;
    }
    operator const BYTE*() const { return state; }
};

}  // namespace game_test
