// The audio part of the test interface: capture and direct pulls of the mixer.
#include "testing/audio.h"

#include "../../dsound/src/device.h"
#include "../../dsound/src/mixer.h"

namespace testing_api {

int AudioRate() { return dsound_impl::kDeviceRate; }

void StartAudioCapture() { dsound_impl::Mixer::Instance().StartCapture(); }

std::vector<int16_t> TakeAudioCapture() { return dsound_impl::Mixer::Instance().TakeCapture(); }

void UseManualAudio(bool manual) { dsound_impl::SetManualPull(manual); }

void PullAudio(DWORD ms) { dsound_impl::PullOutput(uint32_t(uint64_t(ms) * dsound_impl::kDeviceRate / 1000)); }

void PullAudioFrames(uint32_t frames) { dsound_impl::PullOutput(frames); }

int PlayingVoiceCount() { return dsound_impl::Mixer::Instance().ActiveVoiceCount(); }

}  // namespace testing_api
