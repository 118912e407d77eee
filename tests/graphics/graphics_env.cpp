/*
 * Shared set-up for the graphics tests: a test window, the global g_D3D created and initialised on
 * it, error-log helpers and frame capture. Function-local statics create the window and the device
 * on the first call and return the same result afterwards, a failure included. BeginFrame and
 * EndFrame bracket one frame, and EndFrame presents it and reads the back buffer through the
 * testing API.
 */
#include "graphics_env.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include <testing/device.h>

CD3D g_D3D;

namespace gfx_test {

namespace {

LRESULT TestWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

bool IsTimeStamp(const std::string& line) {
    // Only the colons at 2 and 5 and the " - " at 8 are checked, not the digits; a matching line
    // loses its first 11 characters.
    return line.size() >= 11 && line[2] == ':' && line[5] == ':' && line.compare(8, 3, " - ") == 0;
}

}  // namespace

HWND TestWindow() {
    static HWND hwnd = [] {
        WNDCLASSEXA wc = {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = TestWndProc;
        wc.lpszClassName = "GraphicsTest";
        RegisterClassExA(&wc);
        return CreateWindowExA(0, "GraphicsTest", "graphics test", WS_OVERLAPPED | WS_CAPTION, 100, 100,
                               BACK_WIDTH, BACK_HEIGHT, nullptr, nullptr, nullptr, nullptr);
    }();
    return hwnd;
}

bool CreateGlobalDevice() {
    // Being static, Create and Init run once per program and a failed creation is never retried.
    // Init runs only when Create succeeded.
    static bool created = g_D3D.Create(TestWindow(), BACK_WIDTH, BACK_HEIGHT, nullptr, true) && g_D3D.Init();
    return created;
}

void ClearErrorLog() { std::remove("ErrorLog.txt"); }

std::string ReadErrorLog() {
    // A missing file fails the stream, so the loop never runs and the result is empty.
    std::ifstream in("ErrorLog.txt", std::ios::binary);
    std::string line, text;
    while (std::getline(in, line)) {
        if (IsTimeStamp(line)) line = line.substr(11);
        text += line + "\n";
    }
    return text;
}

bool BeginFrame(D3DCOLOR background) {
    g_D3D.Clear(background);
    return g_D3D.BeginScene();
}

Frame EndFrame() {
    g_D3D.Present();
    Frame frame;
    std::vector<uint32_t> pixels;
    // If the read-back fails the frame stays 0×0 with no pixels.
    if (testing_api::ReadBackBuffer(&pixels, &frame.width, &frame.height))
        frame.pixels.assign(pixels.begin(), pixels.end());
    return frame;
}

}  // namespace gfx_test
