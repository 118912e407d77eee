// The program run headless by the framework's test interface: the real entry
// point, frame by frame on the virtual clock, message boxes captured. It must
// draw its sprite and its lit cube, show no box and end with 0 when closed.
#include <cstdio>
#include <cstdlib>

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

void CheckFrame(const testing_api::Frame& frame) {
    uint32_t corner = frame.Pixel(790, 300);
    Check(corner == 0xFF102040, "the clear colour beside the cube", corner);
    // gem.png drawn at (40, 40): its body is 0x40E0FF.
    uint32_t gem = frame.Pixel(56, 58);
    Check(gem == 0xFF40E0FF, "the sprite's picture at its place", gem);
    // The cube in the middle: its coral material, lit.
    uint32_t cube = frame.Pixel(400, 300);
    Check(Red(cube) >= 0x60 && Red(cube) > Green(cube) + 0x20 && Green(cube) > Blue(cube), "the lit cube", cube);
}

}  // namespace

int main() {
    const int CHECKED_FRAME = 30;
    testing_api::RunOptions options;
    options.maxFrames = 100;
    testing_api::RunResult result = testing_api::RunProgram(StandaloneMain, [&](const testing_api::Frame& frame) {
        if (frame.index == CHECKED_FRAME) CheckFrame(frame);
        if (frame.index == CHECKED_FRAME + 1) testing_api::RequestClose();
    });
    Check(result.exitCode == 0 && !result.stoppedBySafetyNet, "ended with 0 by the close request",
          uint32_t(result.exitCode));
    Check(result.frames > CHECKED_FRAME, "frames were presented", uint32_t(result.frames));
    Check(testing_api::CapturedBoxes().empty(), "no message box", 0);
    return s_nFailures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
