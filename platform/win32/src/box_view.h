// The look of a message box: its layout for a caption, a text and a symbol,
// and its picture, painted into 32-bit XRGB pixels with the shared typefaces.
// Knows nothing of windows; internal to the window system.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host_font.h"

namespace win32::box {

enum class Symbol { None, Error, Information };

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool Contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

// A typeface with its rendered glyphs kept for repaints.
class Face {
public:
    explicit Face(std::unique_ptr<host_font::FontFace> face) : m_pFace(std::move(face)) {}
    int Ascent() const { return m_pFace->Ascent(); }
    int CellHeight() const { return m_pFace->CellHeight(); }
    const host_font::GlyphImage& Glyph(char32_t character);
    // Width of a run of characters in whole pixels.
    int Measure(const std::u32string& text);

private:
    std::unique_ptr<host_font::FontFace> m_pFace;
    std::map<char32_t, host_font::GlyphImage> m_Glyphs;
};

// The two faces of a box: the heading (bold, larger) and the text. Null when
// no installed typeface fits (then nothing can be drawn).
struct Faces {
    std::unique_ptr<Face> heading, text;
    static std::unique_ptr<Faces> Open();
};

// Where everything goes in a box of the given content.
struct Layout {
    int width = 0, height = 0;
    Rect symbol;  // empty without a symbol
    int headingX = 0, headingBaseline = 0;
    std::vector<std::u32string> lines;  // the text, broken at its line ends and where too wide
    int textX = 0, firstBaseline = 0, lineHeight = 0;
    Rect footer, button;
};

// Decodes UTF-8 (bad bytes become U+FFFD).
std::u32string FromUtf8(const std::string& text);

// maxWidth: the widest the box may be (a line wider than fits is broken).
Layout LayOut(Faces& faces, const std::u32string& heading, const std::u32string& text, Symbol symbol,
              int maxWidth);

enum class ButtonLook { Normal, Hot, Pressed };

// Paints the whole box; pixels has layout.width * layout.height entries.
void Paint(Faces& faces, const Layout& layout, const std::u32string& heading, Symbol symbol, ButtonLook button,
           std::vector<uint32_t>* pixels);

}  // namespace win32::box
