// Test interface of the Direct3D 9 device: read-back of presented frames and of the
// buffers, forced device loss, and a switch between the rasterizer's two paths.
#pragma once

#include <d3d9.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace testing_api {

// Called after each successful Present with the presented back buffer (rows of 32-bit
// XRGB, top row first; pitch in bytes). An empty function removes the hook.
using PresentHook = std::function<void(const uint32_t* pixels, int width, int height, int pitchBytes)>;
void SetPresentHook(PresentHook hook);

// The last presented frame, tightly packed, alpha 0xFF; false before the first Present.
bool ReadBackBuffer(std::vector<uint32_t>* pixels, int* width, int* height);
// Successful presents since the process started (or since ResetDeviceTestState).
int GetPresentCount();

// The device's back buffer as it is now, without presenting (alpha 0xFF for X8R8G8B8).
bool ReadRenderTarget(IDirect3DDevice9* device, std::vector<uint32_t>* pixels, int* width, int* height);
// The depth/stencil buffer: each value is depth (24 bits, 0xFFFFFF = 1.0) << 8 | stencil.
bool ReadDepthStencil(IDirect3DDevice9* device, std::vector<uint32_t>* values, int* width, int* height);

// Makes the next Present fail with D3DERR_DEVICELOST; TestCooperativeLevel then answers
// D3DERR_DEVICELOST for `lostChecks` calls and D3DERR_DEVICENOTRESET after that, until a
// Reset succeeds. Reset while checks remain fails with D3DERR_DEVICELOST.
void ForceDeviceLost(int lostChecks = 1);

// Successful device resets, and the parameters (sizes and format filled in) of the last.
struct ResetInfo {
    int count;
    int width;
    int height;
    bool windowed;
};
ResetInfo GetResetInfo();

// false: every triangle takes the general path, and the perspective path draws without its
// vectorised spans (to compare the fast loops with the plain ones).
void SetSpritePathEnabled(bool enabled);
// Quads drawn by the sprite path so far (a quad drawn in bands of rows by several
// threads counts once per band).
int GetSpritePathCount();
// The widest vectors the sprite path's span loops may use, where the processor has them:
// 512 (AVX-512), 256 (AVX2 at most) or 0 (the plain loops).
void LimitSpanVectors(int bits);

// Threads that devices created from now on draw with (0: one per processor core).
void SetRasterThreads(int threads);

// Forgets hooks, counters, captured frames and pending forced loss.
void ResetDeviceTestState();

}  // namespace testing_api
