// The hooks that the test interface sets, and read-back of a device's buffers.
#include "d3d9_test_hooks.h"

#include "device.h"

namespace d3d9_hooks {

// A function-local static, built on the first call and shared by every caller for the rest of the
// process.
State& Get() {
    static State state;
    return state;
}

// Returns false when the device is not this implementation's Device or `pixels` is null. For an
// X8R8G8B8 back buffer the unused alpha byte is forced to 0xFF; other formats return the stored
// values. Either size pointer may be null.
bool ReadRenderTarget(IDirect3DDevice9* device, std::vector<uint32_t>* pixels, int* width, int* height) {
    auto* d = dynamic_cast<d3d9impl::Device*>(device);
    if (!d || !pixels) return false;
    const std::vector<uint32_t>& color = d->ColorBuffer();
    uint32_t alpha = d->Parameters().BackBufferFormat == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0u;
    pixels->resize(color.size());
    for (size_t i = 0; i < color.size(); ++i) (*pixels)[i] = color[i] | alpha;
    if (width) *width = (int)d->Parameters().BackBufferWidth;
    if (height) *height = (int)d->Parameters().BackBufferHeight;
    return true;
}

// Returns false when the device has no depth buffer. The buffer's values are copied exactly as
// stored.
bool ReadDepthStencil(IDirect3DDevice9* device, std::vector<uint32_t>* values, int* width, int* height) {
    auto* d = dynamic_cast<d3d9impl::Device*>(device);
    if (!d || !values || d->DepthBuffer().empty()) return false;
    *values = d->DepthBuffer();
    if (width) *width = (int)d->Parameters().BackBufferWidth;
    if (height) *height = (int)d->Parameters().BackBufferHeight;
    return true;
}

}  // namespace d3d9_hooks
