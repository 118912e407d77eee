// A windowless device for the D3DX tests that draw, and reading its pixels.
#pragma once

#include <d3d9.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

class D3DXDeviceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The back buffer as 0xAARRGGBB values, row by row.
    std::vector<uint32_t> Pixels();
    uint32_t Pixel(int x, int y) { return Pixels()[static_cast<size_t>(y) * kSize + x]; }

    static constexpr int kSize = 64;
    IDirect3D9* m_D3D = nullptr;
    IDirect3DDevice9* m_Device = nullptr;
};

inline int Red(uint32_t c) { return static_cast<int>((c >> 16) & 0xFF); }
inline int Green(uint32_t c) { return static_cast<int>((c >> 8) & 0xFF); }
inline int Blue(uint32_t c) { return static_cast<int>(c & 0xFF); }
