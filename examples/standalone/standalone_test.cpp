// The program run headless by the framework's test interface: the real entry
// point, frame by frame on the virtual clock, message boxes captured, keys
// injected. It must draw its sprite and its lit cube, move the sprite with the
// right arrow, play its sound on Space, show no box and end with 0 when closed.
#include <SDL_scancode.h>

#include <cstdio>
#include <cstdlib>

#include <testing/audio.h>
#include <testing/events.h>
#include <testing/msgbox.h>
#include <testing/run.h>

#include "App.h"

namespace {

int s_nFailures = 0;

void Check(bool ok, const char* what, uint32_t value) {
    std::printf("%s %s (%#010x)\n", ok ? "ok:  " : "FAIL:", what, value);
    if (!ok) ++s_nFailures;
}

int Red(uint32_t c) { return (c >> 16) & 0xFF; }
int Green(uint32_t c) { return (c >> 8) & 0xFF; }
int Blue(uint32_t c) { return c & 0xFF; }

const uint32_t GEM_BODY = 0xFF40E0FF;  // the colour of gem.png's body

void CheckFrame(const testing_api::Frame& frame) {
    uint32_t corner = frame.Pixel(790, 300);
    Check(corner == 0xFF102040, "the clear colour beside the cube", corner);
    // gem.png drawn at (40, 40): its body's middle.
    uint32_t gem = frame.Pixel(56, 58);
    Check(gem == GEM_BODY, "the sprite's picture at its place", gem);
    // The cube in the middle: its coral material, lit.
    uint32_t cube = frame.Pixel(400, 300);
    Check(Red(cube) >= 0x60 && Red(cube) > Green(cube) + 0x20 && Green(cube) > Blue(cube), "the lit cube", cube);
}

// Half a second of the right arrow (16 ms frames, 200 pixels per second):
// the gem has moved on by about 100 pixels.
void CheckMovedGem(const testing_api::Frame& frame) {
    uint32_t left = frame.Pixel(56, 58), moved = frame.Pixel(156, 58);
    Check(left != GEM_BODY && moved == GEM_BODY, "the sprite moved right with the arrow key", moved);
}

}  // namespace

int main() {
    const int CHECKED_FRAME = 30;
    const int MOVED_FRAME = CHECKED_FRAME + 40;
    int voicesAfterSpace = 0;
    testing_api::RunOptions options;
    options.maxFrames = 200;
    testing_api::RunResult result = testing_api::RunProgram(StandaloneMain, [&](const testing_api::Frame& frame) {
        if (frame.index == 10) testing_api::KeyDown(SDL_SCANCODE_SPACE);
        if (frame.index == 12) {
            voicesAfterSpace = testing_api::PlayingVoiceCount();
            testing_api::KeyUp(SDL_SCANCODE_SPACE);
        }
        if (frame.index == CHECKED_FRAME) {
            CheckFrame(frame);
            testing_api::KeyDown(SDL_SCANCODE_RIGHT);
        }
        if (frame.index == CHECKED_FRAME + 32) testing_api::KeyUp(SDL_SCANCODE_RIGHT);
        if (frame.index == MOVED_FRAME) CheckMovedGem(frame);
        if (frame.index == MOVED_FRAME + 1) testing_api::RequestClose();
    }, options);
    Check(voicesAfterSpace == 1, "Space started the sound", uint32_t(voicesAfterSpace));
    Check(result.exitCode == 0 && !result.stoppedBySafetyNet, "ended with 0 by the close request",
          uint32_t(result.exitCode));
    Check(result.frames > MOVED_FRAME, "frames were presented", uint32_t(result.frames));
    Check(testing_api::CapturedBoxes().empty(), "no message box", 0);
    return s_nFailures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
