// Hooks of the Direct3D 9 stand-in that only the test interface (platform/testing)
// sets. The device reads them; in the game they stay at their idle values.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "d3d9.h"

namespace d3d9_hooks {

// The widest vectors the sprite path's span loops may use (where the processor has them).
enum class SpanVectors { Widest, Avx2, None };

struct State {
    // Called after each successful Present with the presented back buffer.
    std::function<void(const uint32_t* pixels, int width, int height, int pitchBytes)> onPresent;
    // Copy of the last presented frame (XRGB, tightly packed; kept only while
    // captureFrames is set) and the number of presents.
    bool captureFrames = false;
    std::vector<uint32_t> lastFrame;
    int lastWidth = 0;
    int lastHeight = 0;
    int presentCount = 0;
    // Forced loss: the next Present fails with D3DERR_DEVICELOST, then TestCooperativeLevel
    // answers D3DERR_DEVICELOST `forcedLostChecks` times before D3DERR_DEVICENOTRESET.
    bool forceLostPending = false;
    int forcedLostChecks = 0;
    // Successful resets and the parameters of the last one.
    int resetCount = 0;
    D3DPRESENT_PARAMETERS lastReset{};
    // Lets tests compare the sprite fast path with the general triangle path.
    bool fastPathEnabled = true;
    // Quads drawn by the sprite path (once per band of rows that draws a part of one).
    std::atomic<int> spritePathQuads{0};
    // Threads a device made from now on draws with (0: one per processor core).
    int rasterThreads = 0;
    std::atomic<SpanVectors> spanVectors{SpanVectors::Widest};
};

State& Get();

// Copies a device's render target (XRGB; alpha forced to 0xFF for X8R8G8B8) or its
// depth/stencil buffer (D24S8 packed: depth << 8 | stencil). False for no buffer.
bool ReadRenderTarget(IDirect3DDevice9* device, std::vector<uint32_t>* pixels, int* width, int* height);
bool ReadDepthStencil(IDirect3DDevice9* device, std::vector<uint32_t>* values, int* width, int* height);

}  // namespace d3d9_hooks
