// Test interface of the Direct3D 9 device, over the device's own hooks.
#include <d3d9_test_hooks.h>

#include "testing/device.h"

namespace testing_api {
namespace {

// Linking the test interface turns frame capture on: the game alone never copies frames.
const bool s_captureOn = (d3d9_hooks::Get().captureFrames = true);

}  // namespace

// Replaces any earlier hook in the shared hook state; an empty function clears it.
void SetPresentHook(PresentHook hook) { d3d9_hooks::Get().onPresent = std::move(hook); }

bool ReadBackBuffer(std::vector<uint32_t>* pixels, int* width, int* height) {
    (void)s_captureOn;
    const d3d9_hooks::State& s = d3d9_hooks::Get();
    // Fails when pixels is null or no frame has been captured yet; width and height are optional
    // outputs and are skipped when null.
    if (!pixels || s.lastFrame.empty()) return false;
    *pixels = s.lastFrame;
    if (width) *width = s.lastWidth;
    if (height) *height = s.lastHeight;
    return true;
}

int GetPresentCount() { return d3d9_hooks::Get().presentCount; }

bool ReadRenderTarget(IDirect3DDevice9* device, std::vector<uint32_t>* pixels, int* width, int* height) {
    return d3d9_hooks::ReadRenderTarget(device, pixels, width, height);
}

bool ReadDepthStencil(IDirect3DDevice9* device, std::vector<uint32_t>* values, int* width, int* height) {
    return d3d9_hooks::ReadDepthStencil(device, values, width, height);
}

void ForceDeviceLost(int lostChecks) {
    d3d9_hooks::State& s = d3d9_hooks::Get();
    s.forceLostPending = true;
    // Negative counts become 0.
    s.forcedLostChecks = lostChecks < 0 ? 0 : lostChecks;
}

ResetInfo GetResetInfo() {
    const d3d9_hooks::State& s = d3d9_hooks::Get();
    // Windowed is a BOOL, so any non-zero value counts as windowed; after ResetDeviceTestState the
    // sizes read 0.
    return ResetInfo{s.resetCount, (int)s.lastReset.BackBufferWidth, (int)s.lastReset.BackBufferHeight,
                     s.lastReset.Windowed != FALSE};
}

void SetSpritePathEnabled(bool enabled) { d3d9_hooks::Get().fastPathEnabled = enabled; }

int GetSpritePathCount() { return d3d9_hooks::Get().spritePathQuads; }

void LimitSpanVectors(int bits) {
    using d3d9_hooks::SpanVectors;
    // Thresholds pick one of three levels: 512 and above gives Widest, 256 to 511 gives Avx2,
    // anything lower gives None; for example 300 gives Avx2 and 128 gives None.
    d3d9_hooks::Get().spanVectors = bits >= 512 ? SpanVectors::Widest : bits >= 256 ? SpanVectors::Avx2 : SpanVectors::None;
}

void SetRasterThreads(int threads) { d3d9_hooks::Get().rasterThreads = threads; }

// Restores the defaults of the sprite path, span vectors and capture; rasterThreads keeps whatever
// SetRasterThreads last stored.
void ResetDeviceTestState() {
    d3d9_hooks::State& s = d3d9_hooks::Get();
    s.onPresent = nullptr;
    s.lastFrame.clear();
    s.lastWidth = s.lastHeight = 0;
    s.presentCount = 0;
    s.forceLostPending = false;
    s.forcedLostChecks = 0;
    s.resetCount = 0;
    s.lastReset = D3DPRESENT_PARAMETERS{};
    s.fastPathEnabled = true;
    s.spanVectors = d3d9_hooks::SpanVectors::Widest;
    s.spritePathQuads = 0;
    // Capture stays on as linking this file set it, so ReadBackBuffer still works after a reset.
    s.captureFrames = true;
}

}  // namespace testing_api
