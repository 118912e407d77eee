// Test interface: the mixed audio output of the DirectSound stand-in.
#pragma once

#include <cstdint>
#include <vector>

#include <windows.h>

namespace testing_api {

// The output format: interleaved signed 16-bit stereo at this rate.
int AudioRate();

// Starts recording every frame the mixer produces (an earlier capture is dropped).
void StartAudioCapture();
// Stops recording and returns what was mixed since StartAudioCapture.
std::vector<int16_t> TakeAudioCapture();

// Call before the DirectSound object is created: the output then opens no
// device and listens to no clock; only PullAudio advances the voices.
void UseManualAudio(bool manual);
// Mixes `ms` milliseconds of audio at once (48 frames per millisecond).
void PullAudio(DWORD ms);
// Mixes exactly `frames` frames.
void PullAudioFrames(uint32_t frames);

// Number of buffers playing in the mixer.
int PlayingVoiceCount();

}  // namespace testing_api
