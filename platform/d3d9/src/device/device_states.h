// State blocks of the device with Direct3D 9's documented defaults.
#pragma once

#include <d3d9.h>

namespace d3d9impl {

constexpr int kRenderStateCount = 256;
constexpr int kSamplerCount = 16;
constexpr int kSamplerStateCount = 14;
constexpr int kStageCount = 8;
constexpr int kStageStateCount = 33;

struct DeviceStates {
    DWORD render[kRenderStateCount];
    DWORD sampler[kSamplerCount][kSamplerStateCount];
    DWORD stage[kStageCount][kStageStateCount];
};

// Fills every state with its default; ZENABLE depends on the auto depth buffer.
void SetDefaultStates(DeviceStates* states, bool autoDepthStencil);

// Whether a state index names a state this device stores.
bool IsRenderState(DWORD state);
bool IsSamplerState(DWORD type);
bool IsStageState(DWORD type);

}  // namespace d3d9impl
