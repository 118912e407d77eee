// number.png: the digits 0 to 9 side by side, 21x31 each (210x31): thick
// rounded strokes with a warm vertical gradient and a dark outline, on the key.
#include <cmath>

#include "canvas.h"

namespace pg {
namespace {

using Path = std::vector<std::pair<float, float>>;

Path Line(float x0, float y0, float x1, float y1) { return {{x0, y0}, {x1, y1}}; }

// An elliptic arc from angle a0 to a1 (degrees, y pointing down: 270 is the top).
Path Arc(float cx, float cy, float rx, float ry, float a0, float a1) {
    Path p;
    // Takes about one segment per 6 degrees plus two. A full circle gives n = 62, so 63 points,
    // the last meeting the first.
    int n = static_cast<int>(std::fabs(a1 - a0) / 6) + 2;
    for (int i = 0; i <= n; ++i) {
        // Angles past 360 keep turning, which is how the arcs of 2, 3 and 5 wrap over the right
        // side.
        float a = (a0 + (a1 - a0) * i / n) * 3.14159265f / 180;
        p.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    return p;
}

// Returns stroke centrelines in a 21x31 cell; each path is drawn as its chain of segments.
std::vector<Path> Glyph(int d) {
    switch (d) {
    case 0: return {Arc(10.5f, 15.5f, 4.7f, 9.7f, 0, 360)};
    case 1: return {Line(11.5f, 5.8f, 11.5f, 25.2f), Line(11.5f, 5.8f, 7.2f, 9.6f), Line(7.2f, 25.2f, 15.4f, 25.2f)};
    case 2:
        return {Arc(10.5f, 10.6f, 4.7f, 4.8f, 200, 400), Line(14.1f, 13.7f, 5.8f, 25.2f), Line(5.8f, 25.2f, 15.6f, 25.2f)};
    case 3:
        return {Arc(10.5f, 10.3f, 4.5f, 4.5f, 205, 450), Arc(10.5f, 20.4f, 4.8f, 4.8f, 270, 515),
                Line(8.6f, 15.2f, 10.5f, 15.2f)};
    case 4: return {Line(13.4f, 5.8f, 5.6f, 19.2f), Line(5.6f, 19.2f, 16.0f, 19.2f), Line(13.4f, 5.8f, 13.4f, 25.2f)};
    case 5:
        return {Line(15.4f, 5.8f, 6.6f, 5.8f), Line(6.6f, 5.8f, 6.2f, 14.4f), Line(6.2f, 14.4f, 8.6f, 14.2f),
                Arc(10.3f, 19.6f, 5.0f, 5.6f, 250, 510)};
    case 6: return {Arc(10.5f, 19.9f, 4.7f, 5.3f, 0, 360), Arc(10.8f, 12.6f, 5.0f, 6.8f, 180, 308),
                    Line(5.8f, 12.6f, 5.8f, 19.9f)};
    case 7: return {Line(5.6f, 5.8f, 15.4f, 5.8f), Line(15.4f, 5.8f, 9.2f, 25.2f)};
    case 8: return {Arc(10.5f, 10.4f, 4.0f, 4.6f, 0, 360), Arc(10.5f, 20.2f, 4.7f, 5.0f, 0, 360)};
    // Any d other than 0 to 8 falls here and yields a 9.
    default: {
        // 9 is 6 turned half round.
        std::vector<Path> six = Glyph(6);
        for (Path& p : six)
            for (auto& pt : p) pt = {21.0f - pt.first, 31.0f - pt.second};
        return six;
    }
    }
}

// Takes the minimum over consecutive point pairs of every path. A glyph without segments leaves
// 1e9, which MakeNumber draws as background.
float Distance(const std::vector<Path>& glyph, float x, float y) {
    float best = 1e9f;
    for (const Path& p : glyph)
        for (size_t i = 0; i + 1 < p.size(); ++i)
            best = std::fmin(best, SegmentDistance(x, y, p[i].first, p[i].second, p[i + 1].first, p[i + 1].second));
    return best;
}

const std::vector<uint32_t> FILL = {Pack(255, 252, 226), Pack(255, 234, 130), Pack(255, 198, 64),
                                    Pack(248, 146, 36), Pack(226, 100, 26)};

}  // namespace

bool MakeNumber(const std::string& dir) {
    Image sheet(210, 31, KEY);
    // Pixels within 2.45 of a centreline are filled and the next 1.3 pixels form the outline, so
    // strokes are about 4.9 wide.
    const float stroke = 2.45f, outline = 3.75f;
    for (int d = 0; d < 10; ++d) {
        std::vector<Path> glyph = Glyph(d);
        for (int y = 0; y < 31; ++y) {
            for (int x = 0; x < 21; ++x) {
                float dist = Distance(glyph, x + 0.5f, y + 0.5f);
                uint32_t c = KEY;
                // The gradient runs from row 3.5 to 28. A pixel centre at 15.5 gives t = 0.49, the
                // middle FILL entry; rows outside that span clamp to the ends.
                if (dist < stroke) c = Band(FILL, (y + 0.5f - 3.5f) / 24.5f);
                else if (dist < outline) c = Pack(48, 20, 10);
                // Every pixel of the digit's 21-column slot is written, KEY included.
                sheet.At(d * 21 + x, y) = c;
            }
        }
    }
    return SavePng(sheet, dir + "/number.png");
}

}  // namespace pg
