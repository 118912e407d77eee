// Test interface: runs the program's real entry point once in this process,
// frame by frame, on the virtual clock. Boxes are captured (testing/msgbox.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <windows.h>

namespace testing_api {

typedef int (*EntryPoint)(HINSTANCE, HINSTANCE, LPSTR, int);

// One presented frame; the pixels are valid during the frame script only.
struct Frame {
    int index;  // 1 for the first presented frame
    const uint32_t* pixels;
    int width;
    int height;
    int pitchBytes;
    bool fullscreen;
    DWORD now;  // virtual clock when presented

    // XRGB of the pixel at (x, y), alpha forced opaque.
    uint32_t Pixel(int x, int y) const {
        return pixels[static_cast<size_t>(y) * (pitchBytes / 4) + x] | 0xFF000000u;
    }
};

struct RunOptions {
    DWORD startMs = 100000;
    // Virtual time added after each frame (besides the pump's own sleeps).
    DWORD frameMs = 16;
    // Safety nets: a quit request after this many frames or this much virtual time.
    int maxFrames = 5000;
    DWORD maxVirtualMs = 30 * 60 * 1000;
};

struct RunResult {
    int exitCode;
    int frames;       // frames presented
    bool stoppedBySafetyNet;
};

// Called after each presented frame; may inject events, read pixels, advance the clock.
typedef std::function<void(const Frame&)> FrameScript;

// Runs entry(GetModuleHandleA(nullptr), nullptr, "", 0) with the virtual clock and
// captured message boxes. Only once per process (the program's globals live on).
RunResult RunProgram(EntryPoint entry, FrameScript script, const RunOptions& options = RunOptions());

// Makes a fresh working folder `name` below the current one, without an
// ErrorLog.txt, with the game's pictures/ and sounds/ linked from assetDir
// (when there), and enters it.
void EnterScenarioFolder(const char* name, const char* assetDir);

// The content of ErrorLog.txt in the working folder; empty when there is none.
std::string ReadErrorLog();
bool ErrorLogExists();

}  // namespace testing_api
