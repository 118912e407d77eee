// The end-to-end harness: the entry point runs on the test's thread; each
// presented frame hands control to the scenario's script.
#include "testing/run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <win32_host.h>
#include <win32_testing.h>

#include "testing/clock.h"
#include "testing/events.h"
#include "testing/msgbox.h"

namespace testing_api {
namespace {

// State of the one run, shared with the present observer and the clock listener through their user
// pointer; it lives on RunProgram's stack while the entry point runs.
struct Run {
    FrameScript script;
    RunOptions options;
    int frames = 0;
    bool quitRequested = false;
};

// Pushes at most one quit event, however many safety nets trip.
void StopOnce(Run& run) {
    if (run.quitRequested) return;
    run.quitRequested = true;
    RequestQuit();
}

// Counts the frame, runs the script unless a quit is already pending, checks the frame limit, then
// advances the virtual clock by frameMs, which also calls the clock listeners such as OnClock.
void OnPresent(HWND, const uint32_t* pixels, int width, int height, int pitchBytes, bool fullscreen, void* user) {
    Run& run = *static_cast<Run*>(user);
    ++run.frames;
    // Now is read before the clock advances, so it is the time of the present.
    Frame frame{run.frames, pixels, width, height, pitchBytes, fullscreen, Now()};
    if (run.script && !run.quitRequested) run.script(frame);
    if (run.frames >= run.options.maxFrames) StopOnce(run);
    AdvanceClock(run.options.frameMs);
}

void OnClock(DWORD now, DWORD, void* user) {
    Run& run = *static_cast<Run*>(user);
    // Unsigned subtraction measures elapsed time across wraparound: start 100000 and now 1900000
    // give 1800000, which meets the default 30-minute limit.
    if (now - run.options.startMs >= run.options.maxVirtualMs) StopOnce(run);
}

}  // namespace

RunResult RunProgram(EntryPoint entry, FrameScript script, const RunOptions& options) {
    // A second call aborts, since the program's globals keep their state from the first run.
    static bool ran = false;
    if (ran) {
        std::fprintf(stderr, "RunProgram: the entry point runs once per process (one scenario per process)\n");
        std::abort();
    }
    ran = true;

    Run run{std::move(script), options};
    UseVirtualClock(options.startMs);
    CaptureMessageBoxes();
    host::AddClockListener(OnClock, &run);
    host::testing_hooks::SetPresentObserver(OnPresent, &run);
    int exitCode = entry(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), 0);
    host::testing_hooks::SetPresentObserver(nullptr, nullptr);
    host::RemoveClockListener(OnClock, &run);
    // stoppedBySafetyNet is true only when the frame limit was reached with a quit requested; a
    // stop by maxVirtualMs alone reports false.
    return RunResult{exitCode, run.frames, run.quitRequested && run.frames >= options.maxFrames};
}

void EnterScenarioFolder(const char* name, const char* assetDir) {
    namespace fs = std::filesystem;
    fs::path folder = fs::current_path() / name;
    // Any earlier folder of that name is deleted with its contents, which also drops an old
    // ErrorLog.txt.
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const char* assets : {"pictures", "sounds"}) {
        fs::path source = fs::path(assetDir) / assets;
        // Asset folders are linked, not copied; a missing one is skipped.
        if (fs::exists(source)) fs::create_directory_symlink(source, folder / assets);
    }
    // Changes the process's working directory, so relative paths such as ErrorLog.txt resolve
    // inside the folder.
    fs::current_path(folder);
}

std::string ReadErrorLog() {
    // When the file is absent nothing is read and the result is empty.
    std::ifstream in("ErrorLog.txt", std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

bool ErrorLogExists() {
    struct stat info {};
    // Only existence is tested; an empty log still counts.
    return stat("ErrorLog.txt", &info) == 0;
}

}  // namespace testing_api
