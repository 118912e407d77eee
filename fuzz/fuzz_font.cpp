// The font's text drawing: any bytes as code page 932 text, drawn as the font
// manager draws (zero-terminated, no clipping) and with an explicit count.
#include <cstdint>
#include <cstring>
#include <vector>

#include <d3dx9.h>

#include "fuzz_support.h"

namespace {

ID3DXFont* Font() {
    static ID3DXFont* font = [] {
        D3DXFONT_DESCA desc{};
        desc.Height = 16;
        desc.Weight = 400;
        desc.CharSet = 128;  // SHIFTJIS_CHARSET
        desc.Quality = 4;    // ANTIALIASED_QUALITY
        std::strcpy(desc.FaceName, "FontNumber0");
        ID3DXFont* made = nullptr;
        if (FAILED(D3DXCreateFontIndirectA(fuzz::Device(), &desc, &made))) __builtin_trap();
        return made;
    }();
    return font;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The typeface and its configuration are loaded once, outside any input.
    RECT rect{0, 0, 0, 0};
    Font()->DrawTextA(nullptr, "init", -1, &rect, DT_NOCLIP, 0xFF000000);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    // The first bytes place the text; the rest is the text.
    RECT rect{static_cast<int8_t>(data[0]) * 8, static_cast<int8_t>(data[1]) * 6, 0, 0};
    const D3DCOLOR color = 0xFF000000u | data[2] << 16 | data[3] * 0x101u;
    std::vector<char> text(data + 4, data + size);
    text.push_back(0);
    IDirect3DDevice9* device = fuzz::Device();
    device->BeginScene();
    Font()->DrawTextA(nullptr, text.data(), -1, &rect, DT_NOCLIP, color);
    Font()->DrawTextA(nullptr, text.data(), static_cast<INT>(size - 4), &rect, DT_NOCLIP | DT_CENTER, color);
    device->EndScene();
    return 0;
}
