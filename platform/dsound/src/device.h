// The audio output that pulls the mixer: SDL's audio callback, the virtual
// clock of the test interface, or a silent real-time device when no audio
// device opens. Opened with the first DirectSound object, closed with the last.
#pragma once

#include <cstdint>

namespace dsound_impl {

// How the output is driven; decided when it opens.
enum class OutputMode { None, SdlDevice, VirtualClock, SilentRealTime, Manual };

void AcquireOutput();
void ReleaseOutput();
OutputMode CurrentOutputMode();

// Test hooks: with manual pulling the next output opens neither a device nor a
// clock listener, and only PullOutput advances the voices.
void SetManualPull(bool manual);
void PullOutput(uint32_t frames);

}  // namespace dsound_impl
