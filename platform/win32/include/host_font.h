// A typeface found through fontconfig and rendered with FreeType, shared by
// the font object of the D3DX stand-in and the window system's message boxes.
// Only platform code includes this.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

namespace host_font {

// What a font description asks of the typeface.
struct FaceRequest {
    int height = 0;         // > 0 cell height, < 0 character (em) height, 0 default, in pixels
    unsigned width = 0;     // average character width in pixels; 0 keeps the aspect
    unsigned weight = 400;  // 100..900; 600 and more is bold
    bool italic = false;
    BYTE charSet = 1;       // the character set decides the fallback language
    bool antialiased = true;
    std::string faceName;
};

// The font reader's memory budget: the largest glyph rendered, in pixels
// (2048 x 2048, 4 MB of coverage). A glyph whose outline would cover more (a
// typeface with a runaway outline, or a size no screen shows) is not rendered:
// Render answers false before FreeType or this code allocates its bitmap.
constexpr int64_t kMaxGlyphPixels = int64_t(2048) * 2048;

// One rendered glyph: 8-bit coverage, top row first, placed relative to the
// pen position on the baseline.
struct GlyphImage {
    int left = 0;     // pixels from the pen to the first column
    int top = 0;      // rows from the first row down to the baseline
    int width = 0;
    int height = 0;
    int advance = 0;  // whole pixels the pen moves on
    std::vector<uint8_t> coverage;
};

class FontFace {
public:
    // The typeface that best fits the request, or null when no installed
    // typeface fits (or fontconfig or FreeType cannot start).
    static std::unique_ptr<FontFace> Open(const FaceRequest& request);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    int Ascent() const { return m_nAscent; }
    int CellHeight() const { return m_nAscent + m_nDescent; }
    // The family name of the typeface in use (for the log and tests).
    const std::string& Family() const { return m_Family; }

    // Renders one character (the typeface's missing-glyph shape when it has
    // none); false when it cannot, or when it would pass kMaxGlyphPixels.
    bool Render(char32_t character, GlyphImage* out);

private:
    struct Impl;
    explicit FontFace(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_pImpl;
    int m_nAscent = 0;
    int m_nDescent = 0;
    std::string m_Family;
};

}  // namespace host_font
