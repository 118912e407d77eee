// Test interface: message boxes answered at once with OK and recorded.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <windows.h>

namespace testing_api {

struct CapturedBox {
    HWND owner;
    UINT type;
    std::string captionCp932;  // the bytes the program passed
    std::string textCp932;
    std::string captionUtf8;  // as shown to the player
    std::string textUtf8;
};

// From now on every MessageBoxA is recorded and answered IDOK.
void CaptureMessageBoxes();
void StopCapturingMessageBoxes();
const std::vector<CapturedBox>& CapturedBoxes();
void ClearCapturedBoxes();
// Called for each box while it is "open" (before MessageBoxA returns).
void OnMessageBox(std::function<void(const CapturedBox&)> callback);

}  // namespace testing_api
