// One window with the Direct3D device for a whole test program (the graphics
// classes reach it through the global g_D3D, as in the program), plus the
// error log, message boxes, picture files and the presented frame.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>

#include "CD3D.h"

extern CD3D g_D3D;

namespace text_test {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

// Creates the window and the device once per program (false if impossible).
bool CreateDevice();
HWND Window();

// Entries that "ErrorLog.txt" received since the last call, without their
// time stamps (one entry may span several lines).
std::vector<std::string> NewLogEntries();

// Captures the message boxes shown during the fixture's test; the caption and
// the text in code page 932, as the program passed them.
using Box = std::pair<std::string, std::string>;  // caption, text

// Writes a 32-bit BMP file whose pixels come from `pixel(x, y)` (ARGB).
void WritePicture(const char* fileName, int width, int height,
                  const std::function<uint32_t(int x, int y)>& pixel);

// The last presented frame, 32-bit XRGB, kWidth × kHeight, top row first.
std::vector<uint32_t> PresentedFrame();

// Clears to `color`, begins the scene, runs `draw`, presents; the frame.
std::vector<uint32_t> DrawFrame(const std::function<void()>& draw, D3DCOLOR color = 0xFF0000FF);

class GraphicsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::vector<Box> Boxes() const;
};

}  // namespace text_test
