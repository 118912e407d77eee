/*
 * Keeps one process-wide audio output that drives Mixer::Instance().Render, counted by
 * AcquireOutput and ReleaseOutput so that it opens on the first acquire and closes on the last
 * release. Open picks exactly one mode, in this order: a manual request, the host's virtual clock,
 * an SDL device, or a silent thread paced by the wall clock. Close undoes only what its mode set
 * up. Output.mutex guards the count, mode and request, while the silent thread uses only
 * silentMutex, so Close can join it while holding output.mutex.
 */
#include "device.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "mixer.h"
#include "win32_host.h"

namespace dsound_impl {

namespace {

constexpr int kCallbackFrames = 1024;  // about 21 ms per SDL callback

struct Output {
    std::mutex mutex;
    // Acquire calls not yet matched by a Release; the output opens on the step from 0 to 1 and
    // closes on the step from 1 to 0.
    int users = 0;
    OutputMode mode = OutputMode::None;
    // Read only by Open, so changing it while the output is open takes effect at the next open.
    bool manualRequested = false;
    SDL_AudioDeviceID device = 0;
    // Silent real-time device.
    std::thread silentThread;
    std::mutex silentMutex;
    std::condition_variable silentWake;
    bool silentStop = false;
};

Output& TheOutput() {
    // Allocated and never deleted, so the object outlives static destructors and stays usable from
    // calls made during process exit.
    static Output* output = new Output();
    return *output;
}

// Renders in chunks of at most 4096 frames into a per-thread scratch buffer and drops the result,
// e.g. 10000 frames go as 4096, 4096 and 1808.
void RenderDiscarding(uint32_t frames) {
    static thread_local std::vector<int16_t> scratch;
    while (frames > 0) {
        uint32_t n = frames < 4096 ? frames : 4096;
        scratch.resize(size_t(n) * kDeviceChannels);
        Mixer::Instance().Render(scratch.data(), int(n));
        frames -= n;
    }
}

void SDLCALL AudioCallback(void*, Uint8* stream, int length) {
    // A frame is sizeof(int16_t) * kDeviceChannels bytes; with two channels a 4096-byte stream
    // holds 1024 frames.
    int frames = length / int(sizeof(int16_t) * kDeviceChannels);
    Mixer::Instance().Render(reinterpret_cast<int16_t*>(stream), frames);
}

// The virtual clock moved: render exactly that much audio (48 frames per ms).
void OnClockAdvanced(DWORD, DWORD advancedMs, void*) {
    // Widened to 64 bits before multiplying; for 250 ms at 48000 Hz this renders 12000 frames, and
    // any fractional frame is dropped.
    RenderDiscarding(uint32_t(uint64_t(advancedMs) * kDeviceRate / 1000));
}

// Advances the voices by wall-clock time when no device could be opened.
void SilentLoop(Output* output) {
    using Clock = std::chrono::steady_clock;
    // Frames due are counted from a fixed start, so rounding never builds up: at 25 ms elapsed
    // 1200 frames are due, minus those already rendered.
    const Clock::time_point start = Clock::now();
    uint64_t rendered = 0;
    std::unique_lock<std::mutex> lock(output->silentMutex);
    while (!output->silentStop) {
        // Wakes every 10 ms, or sooner when Close notifies; the stop flag is checked by the loop
        // condition.
        output->silentWake.wait_for(lock, std::chrono::milliseconds(10));
        auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
        uint64_t due = uint64_t(elapsed.count()) * kDeviceRate / 1000000;
        if (due > rendered) {
            // The lock is dropped while rendering so Close can set silentStop without waiting for
            // a render to finish.
            lock.unlock();
            RenderDiscarding(uint32_t(due - rendered));
            lock.lock();
            rendered = due;
        }
    }
}

bool OpenSdlDevice(Output& output) {
    // Each failure path and Close call SDL_QuitSubSystem to balance this init.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{};
    want.freq = kDeviceRate;
    want.format = AUDIO_S16SYS;
    want.channels = kDeviceChannels;
    want.samples = kCallbackFrames;
    want.callback = AudioCallback;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware wants.
    output.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (output.device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // Unpausing starts the callbacks; from here AudioCallback runs on SDL's own thread.
    SDL_PauseAudioDevice(output.device, 0);
    return true;
}

void StartSilent(Output& output) {
    // Static, so the warning prints once per process even if the output falls back to silent mode
    // again later.
    static bool told = false;
    if (!told) {
        std::fprintf(stderr, "dsound: no audio device could be opened (%s); sound runs silently\n",
                     SDL_GetError());
        told = true;
    }
    // Cleared first because the previous Close left it true.
    output.silentStop = false;
    output.silentThread = std::thread(SilentLoop, &output);
}

void Open(Output& output) {
    if (output.manualRequested) {
        output.mode = OutputMode::Manual;
    } else if (host::IsClockVirtual()) {
        host::AddClockListener(OnClockAdvanced, nullptr);
        output.mode = OutputMode::VirtualClock;
    } else if (OpenSdlDevice(output)) {
        output.mode = OutputMode::SdlDevice;
    } else {
        StartSilent(output);
        output.mode = OutputMode::SilentRealTime;
    }
}

void Close(Output& output) {
    switch (output.mode) {
        case OutputMode::SdlDevice:
            SDL_CloseAudioDevice(output.device);  // waits for a running callback
            output.device = 0;
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            break;
        case OutputMode::VirtualClock:
            host::RemoveClockListener(OnClockAdvanced, nullptr);
            break;
        case OutputMode::SilentRealTime: {
            {
                std::lock_guard<std::mutex> lock(output.silentMutex);
                output.silentStop = true;
            }
            output.silentWake.notify_all();
            // Joined before the mode resets, so a later Open can assign a new thread to
            // silentThread, which would call std::terminate if it were still joinable.
            output.silentThread.join();
            break;
        }
        default: break;
    }
    output.mode = OutputMode::None;
}

}  // namespace

void AcquireOutput() {
    Output& output = TheOutput();
    std::lock_guard<std::mutex> lock(output.mutex);
    // Post-increment: only the call that finds zero users opens the output.
    if (output.users++ == 0) Open(output);
}

void ReleaseOutput() {
    Output& output = TheOutput();
    std::lock_guard<std::mutex> lock(output.mutex);
    // An unmatched release with no users does nothing instead of going below zero.
    if (output.users > 0 && --output.users == 0) Close(output);
}

OutputMode CurrentOutputMode() {
    Output& output = TheOutput();
    std::lock_guard<std::mutex> lock(output.mutex);
    return output.mode;
}

void SetManualPull(bool manual) {
    Output& output = TheOutput();
    std::lock_guard<std::mutex> lock(output.mutex);
    output.manualRequested = manual;
}

// Takes no output lock and ignores the mode; it renders whatever the voices produce.
void PullOutput(uint32_t frames) { RenderDiscarding(frames); }

}  // namespace dsound_impl
