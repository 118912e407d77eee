/*
 * Shared plumbing for the text tests: one window and one CD3D device, made on first use and kept
 * for the rest of the process, a reader that splits ErrorLog.txt into time-stamped entries, a
 * 32-bit BMP writer, and frame capture through the back buffer. GraphicsTest::SetUp makes sure the
 * device exists, reads the log to its end so later NewLogEntries calls return only the running
 * test's entries, and starts capturing message boxes; TearDown disarms fail points and stops the
 * capture. DrawFrame clears, draws inside a scene and presents, returning the presented pixels or
 * an empty vector when no present happened.
 */
#include "graphics_fixture.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "testing/device.h"
#include "testing/failpoints.h"
#include "testing/msgbox.h"

CD3D g_D3D;

namespace text_test {
namespace {

HWND s_hWnd = nullptr;
// Kept across tests so each NewLogEntries call returns only text appended since the previous call.
size_t s_LogRead = 0;  // bytes of "ErrorLog.txt" already handed out

LRESULT TestWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

std::string ReadFile(const char* name) {
    std::ifstream file(name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Matches an 11-character prefix of the form "12:34:56 - ": digits at offsets 0, 1, 3, 4, 6 and 7,
// colons at 2 and 5, and " - " at 8.
bool IsTimeStamp(const std::string& text, size_t at) {
    if (at + 11 > text.size()) return false;
    for (size_t i : {0, 1, 3, 4, 6, 7})
        if (!isdigit(static_cast<unsigned char>(text[at + i]))) return false;
    return text[at + 2] == ':' && text[at + 5] == ':' && text.compare(at + 8, 3, " - ") == 0;
}

}  // namespace

bool CreateDevice() {
    // Later calls reuse the window and report whether the device made the first time still exists.
    if (s_hWnd) return g_D3D.GetDevice() != nullptr;
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = TestWindowProc;
    wc.lpszClassName = "TextTestWindow";
    RegisterClassExA(&wc);
    s_hWnd = CreateWindowExA(0, "TextTestWindow", "text", WS_CAPTION | WS_SYSMENU, 100, 100, kWidth, kHeight,
                             nullptr, nullptr, nullptr, nullptr);
    if (!s_hWnd) return false;
    ShowWindow(s_hWnd, SW_SHOWDEFAULT);
    return g_D3D.Create(s_hWnd, kWidth, kHeight, nullptr, true);
}

HWND Window() { return s_hWnd; }

std::vector<std::string> NewLogEntries() {
    std::string text = ReadFile("ErrorLog.txt");
    // The first entry of a run empties the file: start again from its beginning.
    if (text.size() < s_LogRead) s_LogRead = 0;
    std::vector<std::string> entries;
    size_t at = s_LogRead;
    while (at < text.size()) {
        if (!IsTimeStamp(text, at)) {
            // Text without a leading time stamp is returned whole as one marked entry and reading
            // stops there.
            entries.push_back("<no time stamp>" + text.substr(at));
            break;
        }
        size_t start = at + 11, end = start;
        // An entry runs to the line end before the next time stamp (or the end).
        for (;;) {
            size_t lineEnd = text.find('\n', end);
            if (lineEnd == std::string::npos) {
                end = text.size();
                break;
            }
            end = lineEnd + 1;
            // Lines that do not start with a time stamp stay in the current entry, so
            // "...D3DXCreateFontIndirect()\n\t\tE_OUTOFMEMORY" comes back as one entry, as the
            // failure rows expect.
            if (end >= text.size() || IsTimeStamp(text, end)) break;
        }
        std::string entry = text.substr(start, end - start);
        if (!entry.empty() && entry.back() == '\n') entry.pop_back();
        entries.push_back(entry);
        at = end;
    }
    // Set to the file's size even when nothing was read, so a missing file leaves the offset at 0.
    s_LogRead = text.size();
    return entries;
}

void WritePicture(const char* fileName, int width, int height, const std::function<uint32_t(int, int)>& pixel) {
    // BITMAPFILEHEADER + BITMAPV4 header with an alpha mask, bottom-up rows of BGRA.
    std::vector<uint8_t> data;
    auto put16 = [&](uint32_t v) { data.push_back(v & 0xFF); data.push_back((v >> 8) & 0xFF); };
    auto put32 = [&](uint32_t v) { put16(v & 0xFFFF); put16(v >> 16); };
    // 14 bytes of file header plus 108 of V4 header put the pixels at offset 122; a 2 by 2 picture
    // has 16 bytes of pixels and a file of 138 bytes.
    const uint32_t headerSize = 108, offset = 14 + headerSize, imageSize = uint32_t(width) * height * 4;
    data.push_back('B');
    data.push_back('M');
    put32(offset + imageSize);
    put32(0);
    put32(offset);
    put32(headerSize);
    put32(uint32_t(width));
    put32(uint32_t(height));
    put16(1);
    put16(32);
    put32(3);  // BI_BITFIELDS
    put32(imageSize);
    put32(2835);
    put32(2835);
    put32(0);
    put32(0);
    put32(0x00FF0000);  // red
    put32(0x0000FF00);  // green
    put32(0x000000FF);  // blue
    put32(0xFF000000);  // alpha
    put32(0x73524742);  // 'sRGB'
    for (int i = 0; i < 12; ++i) put32(0);  // end points and gamma
    // A positive height means bottom-up rows, so the last row is written first; put32 stores each
    // 0xAARRGGBB value little-endian, as the bytes B, G, R, A.
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x) put32(pixel(x, y));
    std::ofstream file(fileName, std::ios::binary);
    file.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

std::vector<uint32_t> PresentedFrame() {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    // A failed read or a back buffer of any other size yields an empty vector.
    if (!testing_api::ReadBackBuffer(&pixels, &width, &height) || width != kWidth || height != kHeight) return {};
    return pixels;
}

// Empty when nothing was presented (a lost device, a failed scene).
std::vector<uint32_t> DrawFrame(const std::function<void()>& draw, D3DCOLOR color) {
    // Counting presents before and after lets a skipped present, from a failed scene or a lost
    // device, return empty rather than a stale back buffer.
    int presents = testing_api::GetPresentCount();
    g_D3D.Clear(color);
    if (g_D3D.BeginScene()) {
        draw();
        g_D3D.Present();
    }
    if (testing_api::GetPresentCount() == presents) return {};
    return PresentedFrame();
}

void GraphicsTest::SetUp() {
    ASSERT_TRUE(CreateDevice());
    // Discards entries left by earlier tests.
    NewLogEntries();
    testing_api::CaptureMessageBoxes();
    testing_api::ClearCapturedBoxes();
}

void GraphicsTest::TearDown() {
    testing_api::DisarmFailPoints();
    testing_api::StopCapturingMessageBoxes();
}

std::vector<Box> GraphicsTest::Boxes() const {
    std::vector<Box> boxes;
    for (const testing_api::CapturedBox& box : testing_api::CapturedBoxes())
        boxes.emplace_back(box.captionCp932, box.textCp932);
    return boxes;
}

}  // namespace text_test
