// A machine without any usable typeface: font creation fails with a code,
// and the font manager's failure is what the caller sees. The process gets a
// font configuration that lists no font folders before fontconfig starts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <d3dx9.h>

#include "recording_device.h"

namespace {

TEST(FontWithoutTypefaces, CreationFailsWithNotAvailable) {
    std::FILE* file = std::fopen("no-fonts.conf", "w");
    ASSERT_NE(file, nullptr);
    std::fputs("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig></fontconfig>\n", file);
    std::fclose(file);
    // A relative name would be looked up in the system's configuration folder.
    char* path = realpath("no-fonts.conf", nullptr);
    ASSERT_NE(path, nullptr);
    ASSERT_EQ(setenv("FONTCONFIG_FILE", path, 1), 0);
    std::free(path);

    RecordingDevice device;
    D3DXFONT_DESCA desc = {};
    desc.Height = 16;
    desc.Weight = FW_NORMAL;
    desc.CharSet = SHIFTJIS_CHARSET;
    desc.Quality = ANTIALIASED_QUALITY;
    std::strcpy(desc.FaceName, "FontNumber0");
    ID3DXFont* font = nullptr;
    EXPECT_EQ(D3DXCreateFontIndirectA(&device, &desc, &font), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(font, nullptr);
    desc.CharSet = ANSI_CHARSET;
    EXPECT_EQ(D3DXCreateFontIndirectA(&device, &desc, &font), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(device.Refs(), 1u);
}

}  // namespace
