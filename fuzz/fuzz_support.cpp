/*
 * Helpers shared by the fuzz targets. InputAsFile writes each input to one fixed path per
 * extension and returns that path. The path lies in /dev/shm when it is writable, else /tmp, and
 * is named by process id. Device creates one windowed 800 × 600 device with a D24S8 depth-stencil,
 * once, and returns it on every call. Any failure aborts.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>

#include <d3d9.h>

namespace fuzz {

const char* InputAsFile(const uint8_t* data, size_t size, const char* extension) {
    static std::map<std::string, std::string> names;
    // One name per extension, so each input overwrites the last. The returned pointer stays valid
    // because map entries never move and the name is set only once.
    std::string& name = names[extension];
    if (name.empty()) {
        const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        name = std::string(dir) + "/hk-fuzz-" + std::to_string(getpid()) + extension;
        // Removed at exit, also after a crash report's exit.
        std::atexit([] {
            for (auto& entry : names) std::remove(entry.second.c_str());
        });
    }
    FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) std::abort();
    // An empty input leaves an empty file.
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    return name.c_str();
}

IDirect3DDevice9* Device() {
    static IDirect3DDevice9* device = [] {
        IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
        if (!d3d) std::abort();
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = 800;
        pp.BackBufferHeight = 600;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        // A handle that names no window: the device draws off screen and never presents.
        pp.hDeviceWindow = reinterpret_cast<HWND>(uintptr_t{0x5EED});
        pp.Windowed = TRUE;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D24S8;
        pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        IDirect3DDevice9* made = nullptr;
        if (FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                     &pp, &made)))
            std::abort();
        return made;
    }();
    return device;
}

}  // namespace fuzz
