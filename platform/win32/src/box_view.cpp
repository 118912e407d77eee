// Message box look: a white panel with the caption as a bold heading, the
// text beside an optional round symbol, and a footer strip holding the OK
// button. Shapes are antialiased by their distance to the pixel centre.
#include "box_view.h"

#include <algorithm>
#include <cmath>

namespace win32::box {
namespace {

// Colours are 0xRRGGBB with a zero top byte, matching the XRGB pixels Paint fills.
const uint32_t PANEL = 0xFFFFFF;
const uint32_t FOOTER = 0xF2F3F5;
const uint32_t FOOTER_LINE = 0xDCDEE2;
const uint32_t HEADING_INK = 0x17191C;
const uint32_t TEXT_INK = 0x34383D;
// Indexed by int(ButtonLook), so the order has to stay Normal, Hot, Pressed.
const uint32_t BUTTON_FILL[] = {0x2F6FD6, 0x3B7DE4, 0x2456AD};  // normal, hot, pressed
const uint32_t BUTTON_INK = 0xFFFFFF;
const uint32_t ERROR_FILL = 0xD83C3C;
const uint32_t INFORMATION_FILL = 0x2F6FD6;
const uint32_t SYMBOL_INK = 0xFFFFFF;

// Sizes in pixels: PADDING surrounds the content and also sets the button's distance from the
// right edge.
const int PADDING = 22;
const int SYMBOL_SIZE = 36;
const int SYMBOL_GAP = 16;
const int HEADING_GAP = 10;
const int LINE_GAP = 5;
const int FOOTER_HEIGHT = 56;
const int BUTTON_WIDTH = 96;
const int BUTTON_HEIGHT = 32;
const int BUTTON_RADIUS = 5;
const int MIN_WIDTH = 320;

// Blends the three colour channels linearly and rounds: Mix(0xFFFFFF, 0x000000, 0.5f) gives 255 -
// 127.5 = 127.5 per channel, rounded to 128, so 0x808080. A blended result has a zero top byte.
uint32_t Mix(uint32_t under, uint32_t over, float alpha) {
    if (alpha <= 0.0f) return under;
    if (alpha >= 1.0f) return over;
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        float a = float((under >> shift) & 0xFF), b = float((over >> shift) & 0xFF);
        out |= uint32_t(std::lround(a + (b - a) * alpha)) << shift;
    }
    return out;
}

struct Canvas {
    std::vector<uint32_t>& pixels;
    int width, height;

    // Pixels outside the canvas are skipped, so shapes and glyphs may lie partly off it.
    void Blend(int x, int y, uint32_t colour, float alpha) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        uint32_t& pixel = pixels[size_t(y) * width + x];
        pixel = Mix(pixel, colour, alpha);
    }

    // Overwrites without blending, clipped to the canvas; an empty or negative rectangle paints
    // nothing.
    void Fill(const Rect& rect, uint32_t colour) {
        for (int y = std::max(0, rect.y); y < std::min(height, rect.y + rect.height); ++y)
            for (int x = std::max(0, rect.x); x < std::min(width, rect.x + rect.width); ++x)
                pixels[size_t(y) * width + x] = colour;
    }

    // Paints a shape given by its signed distance (negative inside) at each
    // pixel centre within the rectangle; the edge is one pixel wide.
    template <class Distance>
    void Shape(const Rect& bounds, uint32_t colour, Distance distance) {
        // Coverage is 0.5 minus the distance, clamped: a centre 0.5 or more inside is fully
        // covered, one 0.5 or more outside is untouched, and one 0.2 outside gets alpha 0.3. The
        // bounds are not clipped here; Blend does that.
        for (int y = bounds.y; y < bounds.y + bounds.height; ++y)
            for (int x = bounds.x; x < bounds.x + bounds.width; ++x)
                Blend(x, y, colour, std::clamp(0.5f - distance(x + 0.5f, y + 0.5f), 0.0f, 1.0f));
    }

    // A run of glyphs with its pen starting at (x, baseline).
    void Text(Face& face, const std::u32string& text, int x, int baseline, uint32_t ink) {
        // A glyph's first row sits top rows above the baseline and its first column left pixels
        // right of the pen; the pen then moves by advance, even for a glyph with no pixels.
        for (char32_t character : text) {
            const host_font::GlyphImage& glyph = face.Glyph(character);
            for (int row = 0; row < glyph.height; ++row)
                for (int column = 0; column < glyph.width; ++column) {
                    uint8_t coverage = glyph.coverage[size_t(row) * glyph.width + column];
                    if (coverage)
                        Blend(x + glyph.left + column, baseline - glyph.top + row, ink, coverage / 255.0f);
                }
            x += glyph.advance;
        }
    }
};

// Signed distance to a rectangle with rounded corners: qx and qy measure how far the point lies
// beyond the rectangle shrunk by the radius. For the 96 x 32 button with radius 5, its centre
// gives qx = -43 and qy = -11, so -11 - 5 = -16, half the height inside.
float RoundedRectDistance(const Rect& r, float radius, float px, float py) {
    float cx = r.x + r.width * 0.5f, cy = r.y + r.height * 0.5f;
    float qx = std::fabs(px - cx) - (r.width * 0.5f - radius);
    float qy = std::fabs(py - cy) - (r.height * 0.5f - radius);
    float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

// t is the point's projection along a to b, clamped to 0..1 so that points past either end measure
// to that end.
float SegmentDistance(float px, float py, float ax, float ay, float bx, float by) {
    float dx = bx - ax, dy = by - ay;
    float t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

void PaintSymbol(Canvas& canvas, const Rect& r, Symbol symbol) {
    float cx = r.x + r.width * 0.5f, cy = r.y + r.height * 0.5f, radius = r.width * 0.5f;
    canvas.Shape(r, symbol == Symbol::Error ? ERROR_FILL : INFORMATION_FILL,
                 [&](float x, float y) { return std::hypot(x - cx, y - cy) - radius; });
    const float stroke = radius * 0.13f;
    if (symbol == Symbol::Error) {
        // A cross of two strokes.
        float arm = radius * 0.38f;
        // Each arm reaches 0.38 of the radius along both axes from the centre (6.84 pixels for
        // radius 18); the smaller of the two distances paints their union.
        canvas.Shape(r, SYMBOL_INK, [&](float x, float y) {
            float a = SegmentDistance(x, y, cx - arm, cy - arm, cx + arm, cy + arm);
            float b = SegmentDistance(x, y, cx - arm, cy + arm, cx + arm, cy - arm);
            return std::min(a, b) - stroke;
        });
    } else {
        // A dot over a stem.
        canvas.Shape(r, SYMBOL_INK, [&](float x, float y) {
            // The dot is centred 0.42 of the radius above the centre with a radius of 1.35
            // strokes; the stem runs from 0.08 of the radius above the centre to 0.48 below.
            float dot = std::hypot(x - cx, y - (cy - radius * 0.42f)) - stroke * 1.35f;
            float stem = SegmentDistance(x, y, cx, cy - radius * 0.08f, cx, cy + radius * 0.48f) - stroke;
            return std::min(dot, stem);
        });
    }
}

}  // namespace

// Renders each character once; a failed render is kept as an empty glyph with zero advance, so it
// is not tried again. std::map keeps references to its elements valid across later insertions, so
// the returned reference survives further Glyph calls.
const host_font::GlyphImage& Face::Glyph(char32_t character) {
    auto it = m_Glyphs.find(character);
    if (it != m_Glyphs.end()) return it->second;
    host_font::GlyphImage glyph;
    if (!m_pFace->Render(character, &glyph)) glyph = host_font::GlyphImage{};
    return m_Glyphs.emplace(character, std::move(glyph)).first->second;
}

// Sums whole-pixel advances with no kerning, matching how Canvas::Text moves the pen.
int Face::Measure(const std::u32string& text) {
    int width = 0;
    for (char32_t character : text) width += Glyph(character).advance;
    return width;
}

std::unique_ptr<Faces> Faces::Open() {
    // A negative height asks for the em height, per FaceRequest. Character set 128 is tried first
    // so that a typeface with Japanese is preferred.
    auto open = [](int emPixels, unsigned weight) -> std::unique_ptr<Face> {
        host_font::FaceRequest request;
        request.height = -emPixels;
        request.weight = weight;
        // The proportional face of the Japanese typefaces the set-up installs,
        // else any typeface that shows Japanese, else whatever is installed.
        request.faceName = "IPAPGothic";
        request.charSet = 128;
        std::unique_ptr<host_font::FontFace> face = host_font::FontFace::Open(request);
        if (!face) {
            request.charSet = 1;  // else whatever is installed
            face = host_font::FontFace::Open(request);
        }
        return face ? std::make_unique<Face>(std::move(face)) : nullptr;
    };
    auto faces = std::make_unique<Faces>();
    // The heading is 19 pixels and bold (700; 600 and above is bold), the text 15 pixels regular;
    // if either cannot open, the whole set is null.
    faces->heading = open(19, 700);
    faces->text = open(15, 400);
    if (!faces->heading || !faces->text) return nullptr;
    return faces;
}

std::u32string FromUtf8(const std::string& text) {
    std::u32string out;
    size_t i = 0;
    while (i < text.size()) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        // extra is the number of continuation bytes the lead announces: 0 for ASCII, 1 for
        // 110xxxxx, 2 for 1110xxxx, 3 for 11110xxx, and -1 for a stray continuation or any other
        // byte.
        int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
        // A bad lead or a sequence cut off by the end of the text yields U+FFFD and moves one
        // byte; for extra 0 the added 1 keeps the test false. For example E3 81 at the end: i = 0,
        // extra = 2, 2 >= 2 gives U+FFFD, then 81 is a bad lead and gives a second one.
        if (extra < 0 || i + extra >= text.size() + (extra == 0 ? 1 : 0)) {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        // The lead keeps 5, 4 or 3 payload bits (masks 0x1F, 0x0F, 0x07) for 1, 2 or 3
        // continuation bytes.
        char32_t value = extra == 0 ? lead : lead & (0x3F >> extra);
        bool valid = true;
        for (int k = 1; k <= extra; ++k) {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) valid = false;
            value = (value << 6) | (next & 0x3F);
        }
        out.push_back(valid ? value : U'\uFFFD');
        // On a bad continuation only the lead is consumed, so the bytes after it are read again as
        // leads.
        i += valid ? extra + 1 : 1;
    }
    return out;
}

Layout LayOut(Faces& faces, const std::u32string& heading, const std::u32string& text, Symbol symbol,
              int maxWidth) {
    Layout layout;
    const int indent = symbol == Symbol::None ? 0 : SYMBOL_SIZE + SYMBOL_GAP;
    // The room for text: for maxWidth 600 with a symbol, 600 - 44 - 52 = 504 pixels; a maxWidth
    // below MIN_WIDTH is raised to 320 first.
    const int widest = std::max(MIN_WIDTH, maxWidth) - 2 * PADDING - indent;

    // Lines as given; one too wide is broken after its last space that fits,
    // else (Japanese has no spaces) before the character that would not fit.
    std::u32string line;
    auto endLine = [&] {
        layout.lines.push_back(line);
        line.clear();
    };
    for (char32_t character : text) {
        // Carriage returns are dropped so that CR LF ends one line, and tabs become single spaces.
        if (character == U'\r') continue;
        if (character == U'\n') {
            endLine();
            continue;
        }
        if (character == U'\t') character = U' ';
        line.push_back(character);
        // The line is measured after each added character; a lone character is never broken, even
        // when wider than widest.
        if (line.size() < 2 || faces.text->Measure(line) <= widest) continue;
        // The search starts before the character just added, and a space at index 0 is ignored.
        // For example "ab cd" overflowing on d: space is 2, cut is 3, the line becomes "ab" and
        // "cd" carries on.
        size_t space = line.find_last_of(U' ', line.size() - 2);
        size_t cut = space != std::u32string::npos && space > 0 ? space + 1 : line.size() - 1;
        std::u32string rest = line.substr(cut);
        line.resize(cut);
        while (!line.empty() && line.back() == U' ') line.pop_back();
        endLine();
        line = rest;
    }
    // The last line is always added: empty text gives one empty line, and text ending in a line
    // feed gives a trailing empty one.
    endLine();

    int textWidth = 0;
    for (const std::u32string& l : layout.lines) textWidth = std::max(textWidth, faces.text->Measure(l));
    int headingWidth = faces.heading->Measure(heading);
    int contentWidth = std::max(textWidth + indent, headingWidth);
    // The box is at least MIN_WIDTH and at most max(MIN_WIDTH, maxWidth). The heading is not
    // broken, so a wider one runs past the right edge, where Blend clips it.
    layout.width = std::clamp(contentWidth + 2 * PADDING, MIN_WIDTH, std::max(MIN_WIDTH, maxWidth));

    layout.headingX = PADDING;
    layout.headingBaseline = PADDING + faces.heading->Ascent();
    int top = PADDING + faces.heading->CellHeight() + HEADING_GAP;
    layout.lineHeight = faces.text->CellHeight() + LINE_GAP;
    layout.textX = PADDING + indent;
    layout.firstBaseline = top + faces.text->Ascent();
    // Lines are lineHeight apart and the last has no gap after it, hence the subtraction; empty
    // lines still take a row.
    int textHeight = int(layout.lines.size()) * layout.lineHeight - LINE_GAP;
    if (symbol != Symbol::None) layout.symbol = Rect{PADDING, top, SYMBOL_SIZE, SYMBOL_SIZE};
    int contentBottom = top + std::max(textHeight, symbol == Symbol::None ? 0 : SYMBOL_SIZE);

    layout.footer = Rect{0, contentBottom + PADDING, layout.width, FOOTER_HEIGHT};
    layout.height = layout.footer.y + FOOTER_HEIGHT;
    // The button sits PADDING from the right edge, centred in the footer: (56 - 32) / 2 = 12
    // pixels below its top.
    layout.button = Rect{layout.width - PADDING - BUTTON_WIDTH, layout.footer.y + (FOOTER_HEIGHT - BUTTON_HEIGHT) / 2,
                         BUTTON_WIDTH, BUTTON_HEIGHT};
    return layout;
}

// Painting runs back to front: panel, heading, symbol, text, then the footer fill over anything
// that reached it, its one-pixel top line, the button and its label. pixels is resized here to
// width * height.
void Paint(Faces& faces, const Layout& layout, const std::u32string& heading, Symbol symbol, ButtonLook button,
           std::vector<uint32_t>* pixels) {
    pixels->assign(size_t(layout.width) * layout.height, PANEL);
    Canvas canvas{*pixels, layout.width, layout.height};

    canvas.Text(*faces.heading, heading, layout.headingX, layout.headingBaseline, HEADING_INK);
    if (symbol != Symbol::None) PaintSymbol(canvas, layout.symbol, symbol);
    int baseline = layout.firstBaseline;
    for (const std::u32string& line : layout.lines) {
        canvas.Text(*faces.text, line, layout.textX, baseline, TEXT_INK);
        baseline += layout.lineHeight;
    }

    canvas.Fill(layout.footer, FOOTER);
    canvas.Fill(Rect{0, layout.footer.y, layout.width, 1}, FOOTER_LINE);
    const Rect& b = layout.button;
    canvas.Shape(b, BUTTON_FILL[int(button)],
                 [&](float x, float y) { return RoundedRectDistance(b, BUTTON_RADIUS, x, y); });
    std::u32string ok = U"OK";
    int okWidth = faces.text->Measure(ok);
    // Centres the text face's cell in the button and puts the baseline its ascent below the cell's
    // top.
    int okBaseline = b.y + (b.height - faces.text->CellHeight()) / 2 + faces.text->Ascent();
    canvas.Text(*faces.text, ok, b.x + (b.width - okWidth) / 2, okBaseline, BUTTON_INK);
}

}  // namespace win32::box
