// What the examples' process tests read of the PNG that F12 saved: screenshot_000.png in
// the scenario folder.
#pragma once

#include <d3dx9.h>

#include <fstream>
#include <iterator>
#include <vector>

inline HRESULT ScreenshotInfo(D3DXIMAGE_INFO* info) {
    std::ifstream in("screenshot_000.png", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return D3DXGetImageInfoFromFileInMemory(bytes.data(), (UINT)bytes.size(), info);
}
