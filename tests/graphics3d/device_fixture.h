// One CD3D with its device on an 800x600 test window, shared by the tests of
// the program (the managers reach the device through the global g_D3D).
#pragma once

#include <gtest/gtest.h>

#include "CD3D.h"

extern CD3D g_D3D;

// Creates the window and the device on first use; false if that failed.
bool EnsureDevice();

// Tests that need the device: it is created once, and reset before each test
// so that no light or transform of an earlier test is left on it.
class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(EnsureDevice());
        ASSERT_TRUE(g_D3D.Reset());
    }
    IDirect3DDevice9* Device() { return g_D3D.GetDevice(); }
};
