/*
 * Answers MessageBoxA calls instead of showing them: a host hook routes each box to Record, which
 * stores the CP932 bytes with their UTF-8 form, runs the optional callback and returns IDOK. Boxes
 * accumulate until cleared.
 */
#include "testing/msgbox.h"

#include <cstring>

#include <win32_host.h>
#include <win32_testing.h>

namespace testing_api {
namespace {

struct Capture {
    std::vector<CapturedBox> boxes;
    std::function<void(const CapturedBox&)> callback;
};

Capture& Cap() {
    static Capture capture;
    return capture;
}

std::string Utf8(const char* cp932) {
    // Three output bytes per input byte plus slack; the zero-filled buffer is trimmed at the first
    // NUL after conversion.
    std::string out(std::strlen(cp932) * 3 + 4, '\0');
    host::Cp932ToUtf8(cp932, out.data(), out.size());
    out.resize(std::strlen(out.c_str()));
    return out;
}

int Record(HWND owner, const char* text, const char* caption, UINT type, void*) {
    Capture& capture = Cap();
    capture.boxes.push_back(CapturedBox{owner, type, caption, text, Utf8(caption), Utf8(text)});
    // Runs while the box counts as open, before IDOK is returned to the program.
    if (capture.callback) capture.callback(capture.boxes.back());
    return IDOK;
}

}  // namespace

void CaptureMessageBoxes() { host::testing_hooks::SetMessageBoxHook(Record, nullptr); }
void StopCapturingMessageBoxes() { host::testing_hooks::SetMessageBoxHook(nullptr, nullptr); }
const std::vector<CapturedBox>& CapturedBoxes() { return Cap().boxes; }
void ClearCapturedBoxes() { Cap().boxes.clear(); }
void OnMessageBox(std::function<void(const CapturedBox&)> callback) { Cap().callback = std::move(callback); }

}  // namespace testing_api
