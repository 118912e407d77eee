// The font reader's memory budget (host_font.h): a glyph that would cover more
// pixels than kMaxGlyphPixels is refused before its bitmap is made.
#include <gtest/gtest.h>

#include <host_font.h>

namespace {

std::unique_ptr<host_font::FontFace> OpenAt(int emPixels) {
    host_font::FaceRequest request;
    request.height = -emPixels;
    request.charSet = 128;  // the Japanese typeface the set-up installs
    return host_font::FontFace::Open(request);
}

TEST(FontBudget, AGlyphPastTheBudgetIsRefusedBeforeItsBitmap) {
    auto usual = OpenAt(200), huge = OpenAt(8000);
    if (!usual || !huge) GTEST_SKIP() << "no typeface for code page 932 is installed";
    host_font::GlyphImage image;
    ASSERT_TRUE(usual->Render(U'A', &image));
    EXPECT_GT(image.width * image.height, 1000);
    EXPECT_LE(int64_t(image.width) * image.height, host_font::kMaxGlyphPixels);

    // At an 8000-pixel em an "A" or a kanji covers tens of millions of pixels.
    for (char32_t c : {U'A', U'\u6f22'}) {
        host_font::GlyphImage refused;
        EXPECT_FALSE(huge->Render(c, &refused));
        EXPECT_EQ(0u, refused.coverage.capacity());
    }
    // A space has no outline to cover anything: it still advances.
    host_font::GlyphImage space;
    EXPECT_TRUE(huge->Render(U' ', &space));
    EXPECT_GT(space.advance, 1000);
}

}  // namespace
