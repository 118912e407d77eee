/*
 * Records pre-transformed draws with copies of their states and holds on their textures, then on
 * Flush draws them either one by one on the calling thread or, when the queued area is large and
 * there are helpers, in bands of rows run by Workers. Add stores an entry with its row range and
 * area. Flush cuts the covered rows with BandCosts, Bin finds the first and last band of each
 * triangle of long triangle lists, and each band job draws every entry clipped to its band, in
 * recorded order, through DrawInBand. The bands' times go to BandCosts::Learn for the next flush,
 * and Release drops the texture holds.
 */
#include "draw_queue.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

#include "device/texture.h"

namespace d3d9impl {
namespace {

// The rows [top, bottom) of the clip that vertices between y0 and y1 may touch; the whole
// clip when a position is not a number or beyond any row.
void RowsOf(const RECT& clip, float y0, float y1, int* top, int* bottom) {
    *top = (int)clip.top;
    *bottom = (int)clip.bottom;
    // A NaN position fails both comparisons, so it also leaves the whole clip; one row of margin
    // is added on each side of the box.
    if (!(y0 >= -1e9f && y1 <= 1e9f)) return;
    *top = (int)std::clamp<double>(std::floor(y0) - 1, clip.top, clip.bottom);
    *bottom = (int)std::clamp<double>(std::ceil(y1) + 1, clip.top, clip.bottom);
}

// A clock for the bands' times, in seconds.
double Now() {
    timespec ts;
    // A monotonic clock is not moved by changes to the wall clock, so a band's time cannot come
    // out negative that way.
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + ts.tv_nsec * 1e-9;
}

}  // namespace

DrawQueue::Extent DrawQueue::ExtentOf(const std::vector<RasterVertex>& vertices) {
    // Needs at least one vertex: Find returns early on an empty list and Add on an empty draw
    // before either calls this.
    Extent box{vertices[0].x, vertices[0].x, vertices[0].y, vertices[0].y};
    for (const RasterVertex& v : vertices) {
        box.x0 = std::min(box.x0, v.x);
        box.x1 = std::max(box.x1, v.x);
        box.y0 = std::min(box.y0, v.y);
        box.y1 = std::max(box.y1, v.y);
    }
    return box;
}

void DrawQueue::Find(const std::vector<RasterVertex>& triangles, Found* found) {
    // Resized before the empty check, so an empty list leaves no rows behind.
    found->rows.resize(triangles.size() / 3);
    if (triangles.empty()) return;
    found->extent = ExtentOf(triangles);
    for (size_t k = 0; k < found->rows.size(); ++k) {
        const RasterVertex* v = &triangles[3 * k];
        int top, bottom;
        found->rows[k] = kNoRows;
        // Example: rows 10 to 50 pack as 10 | 50 << 16 = 0x0032000A; a triangle that
        // TriangleRowBound refuses keeps kNoRows.
        if (TriangleRowBound(v[0], v[1], v[2], &top, &bottom))
            found->rows[k] = (uint32_t)std::clamp(top, 0, 0xFFFF) | (uint32_t)std::clamp(bottom, 0, 0xFFFF) << 16;
    }
}

void DrawQueue::Add(const RenderTarget& target, const RasterStates& states, D3DPRIMITIVETYPE type,
                    std::vector<RasterVertex>* taken, std::vector<StageCoords>* stageCoords, Found* found) {
    if (taken->empty()) return;
    // Drawn before this draw is taken over, so the new draw opens a fresh queue instead of
    // overflowing the limits.
    if (m_Count == kMaxEntries || m_Vertices + taken->size() > kMaxVertices) Flush();
    if (m_Count == m_Entries.size()) m_Entries.emplace_back();  // may throw: nothing is queued then
    Entry& e = m_Entries[m_Count];
    // The swap hands the entry's old buffer back to the caller for reuse.
    e.vertices.swap(*taken);
    e.rows.clear();
    // Only triangle lists keep the rows; any other entry's rows stay empty, and Bin then works the
    // bounds out from the vertices.
    if (found && type == D3DPT_TRIANGLELIST) e.rows.swap(found->rows);
    const std::vector<RasterVertex>& vertices = e.vertices;
    e.target = target;
    std::memcpy(e.render, states.render, sizeof e.render);
    std::memcpy(e.sampler0, states.sampler0, sizeof e.sampler0);
    std::memcpy(e.stage0, states.stage0, sizeof e.stage0);
    e.texture = states.texture;
    // Each hold taken here is dropped by ReleaseFromDraw in Release.
    if (e.texture) e.texture->HoldForDraw();
    e.allowSpritePath = states.allowSpritePath;
    e.staged = states.stages != nullptr;
    if (e.staged) {
        StageDraw& d = e.stageDraw;
        const StageDraw& from = *states.stages;
        std::memcpy(d.sampler, from.sampler, sizeof d.sampler);
        std::memcpy(d.stage, from.stage, sizeof d.stage);
        d.stages = from.stages;
        d.projectionW = from.projectionW;
        // The coordinates are taken over like the vertices.
        if (stageCoords) d.coords.swap(*stageCoords);
        else d.coords = from.coords;
        for (int k = 0; k < kStageCount; ++k) {
            d.textures[k] = from.textures[k];
            if (d.textures[k]) d.textures[k]->HoldForDraw();
            for (int f = 0; f < 6; ++f) {
                d.cubeFaces[k][f] = from.cubeFaces[k][f];
                if (d.cubeFaces[k][f]) d.cubeFaces[k][f]->HoldForDraw();
            }
        }
    }
    e.type = type;

    const Extent box = found ? found->extent : ExtentOf(vertices);
    RowsOf(target.clip, box.y0, box.y1, &e.top, &e.bottom);
    // Example: a box with x from 100 to 300 in a clip from 0 to 200 and rows 50 to 150 gives 100 ×
    // 100 = 10000 pixels.
    double w = std::min<double>(box.x1, target.clip.right) - std::max<double>(box.x0, target.clip.left);
    double h = e.bottom - e.top;
    e.pixels = w > 0 && h > 0 ? w * h : 0;

    ++m_Count;
    m_Vertices += vertices.size();
    m_Pixels += e.pixels;
}

RasterStates DrawQueue::StatesOf(const Entry& e) {
    return RasterStates{e.render, e.sampler0, e.stage0, e.texture, e.allowSpritePath, e.staged ? &e.stageDraw : nullptr};
}

void DrawQueue::Draw(const Entry& e, const RenderTarget& target) const {
    const RasterStates states = StatesOf(e);
    DrawVertices(e.type, target, states, e.vertices.data(), (int)e.vertices.size());
}

void DrawQueue::Flush() {
    if (m_Count == 0) return;
    // With one thread, or a queue whose boxes add up to less than kSplitPixels, each entry is
    // drawn whole on this thread.
    if (m_Workers->Count() == 1 || !(m_Pixels >= kSplitPixels)) {
        for (size_t i = 0; i < m_Count; ++i) Draw(m_Entries[i], m_Entries[i].target);
        Release();
        return;
    }
    // Textures read get their padded copies here, before the threads share them.
    for (size_t i = 0; i < m_Count; ++i) {
        const Entry& e = m_Entries[i];
        if (e.texture && (int64_t)e.texture->Width() * e.texture->Height() <= 2048 * 2048)
            e.texture->Padded(e.sampler0[D3DSAMP_ADDRESSU], e.sampler0[D3DSAMP_ADDRESSV], e.sampler0[D3DSAMP_BORDERCOLOR]);
    }
    // The union of the entries' row ranges is what gets cut into bands.
    int top = m_Entries[0].top, bottom = m_Entries[0].bottom;
    for (size_t i = 1; i < m_Count; ++i) {
        top = std::min(top, m_Entries[i].top);
        bottom = std::max(bottom, m_Entries[i].bottom);
    }
    // More bands than threads, so that a thread that gets no processor time leaves only a
    // small share to the others. Each band draws every draw that reaches it, in order.
    const int threads = std::min(m_Workers->Count(), kMaxBands / kBandsPerThread);
    const int bands = threads * kBandsPerThread;
    const int rows = bottom - top;
    m_Costs.Cut(top, rows, threads, kBandsPerThread, &m_BandTops);
    Bin(top, rows, bands);
    m_Workers->Run(bands, [&](int band) {
        const double start = Now();
        // m_BandTops counts from `top`, so it is added back here.
        const int bandTop = top + m_BandTops[band], bandBottom = top + m_BandTops[band + 1];
        for (size_t i = 0; i < m_Count; ++i) {
            const Entry& e = m_Entries[i];
            RenderTarget t = e.target;
            t.band = true;
            t.clip.top = std::max(e.top, bandTop);
            // Each entry is clipped to the rows it shares with the band; an entry that misses the
            // band is skipped.
            t.clip.bottom = std::min(e.bottom, bandBottom);
            if (t.clip.top < t.clip.bottom) DrawInBand(i, band, t);
        }
        m_Costs.Took(band, Now() - start);
    });
    // Run has returned, so every band of the cut has its time by now.
    m_Costs.Learn(m_BandTops);
    Release();
}

void DrawQueue::Bin(int top, int rows, int bands) {
    // Prefix counts of binned triangles. Example: entries of 40, 10 (fewer than kBinTriangles) and
    // 100 triangles give 0, 40, 40, 140.
    m_BinnedFrom.assign(1, 0);
    for (size_t i = 0; i < m_Count; ++i) {
        const Entry& e = m_Entries[i];
        const size_t triangles = e.vertices.size() / 3;
        const bool binned = e.type == D3DPT_TRIANGLELIST && triangles >= kBinTriangles;
        m_BinnedFrom.push_back(m_BinnedFrom.back() + (binned ? triangles : 0));
    }
    m_BandTriangles.resize(bands);
    const size_t total = m_BinnedFrom.back();
    m_TriangleBands.resize(total);
    // With nothing binned, DrawInBand finds a count of zero for every entry and draws each whole,
    // clipped.
    if (total == 0) return;
    m_RowBand.resize(rows);
    for (int b = 0; b < bands; ++b)
        std::fill(m_RowBand.begin() + m_BandTops[b], m_RowBand.begin() + m_BandTops[b + 1], (uint8_t)b);
    // Finding the bands costs a fraction of drawing: shared out only where it is long
    // enough to be worth waking the helpers for.
    const int parts = total >= kShareBinning ? m_Workers->Count() * kBandsPerThread : 1;
    m_Workers->Run(parts, [&](int part) {
        const size_t begin = total * part / parts, end = total * (part + 1) / parts;
        // The entry of the part's first triangle, then entry after entry.
        size_t i = std::upper_bound(m_BinnedFrom.begin(), m_BinnedFrom.end(), begin) - m_BinnedFrom.begin() - 1;
        // When an entry's triangles run out, ++i moves to the next entry.
        for (size_t n = begin; n < end; ++i) {
            const Entry& e = m_Entries[i];
            const size_t last = std::min(end, m_BinnedFrom[i + 1]);
            for (; n < last; ++n) {
                const size_t k = n - m_BinnedFrom[i];
                // Every row that the rasterizer's set-up could give it; each band's set-up
                // culls and refuses as it would without bands.
                int rowTop, rowBottom;
                m_TriangleBands[n] = kNoBand;
                if (!e.rows.empty()) {
                    if (e.rows[k] == kNoRows) continue;
                    rowTop = (int)(e.rows[k] & 0xFFFF), rowBottom = (int)(e.rows[k] >> 16);
                } else if (!TriangleRowBound(e.vertices[3 * k], e.vertices[3 * k + 1], e.vertices[3 * k + 2], &rowTop,
                                             &rowBottom)) {
                    continue;
                }
                // Limited to the flush's rows, so that rowTop - top and rowBottom - 1 - top index
                // inside m_RowBand.
                rowTop = std::max(rowTop, top);
                rowBottom = std::min(rowBottom, top + rows);
                if (rowTop >= rowBottom) continue;
                // The first band in the low byte, the band of the triangle's last row in the high
                // byte.
                m_TriangleBands[n] = (uint16_t)(m_RowBand[rowTop - top] | m_RowBand[rowBottom - 1 - top] << 8);
            }
        }
    });
}

void DrawQueue::DrawInBand(size_t i, int band, const RenderTarget& target) {
    const Entry& e = m_Entries[i];
    const size_t from = m_BinnedFrom[i], count = m_BinnedFrom[i + 1] - from;
    // An entry that was not binned is drawn whole, clipped to the band.
    if (count == 0) {
        Draw(e, target);
        return;
    }
    // Workers hands out each band once, so this band's list has one writer at a time.
    std::vector<uint32_t>& mine = m_BandTriangles[band].triangles;
    mine.clear();
    const uint16_t* bands = m_TriangleBands.data() + from;
    for (size_t k = 0; k < count; ++k)
        if ((bands[k] & 0xFF) <= band && band <= (bands[k] >> 8)) mine.push_back((uint32_t)k);
    if (mine.empty()) return;
    const RasterStates states = StatesOf(e);
    // The indices count triangles from the start of the entry's own vertices.
    DrawTriangleListSubset(target, states, e.vertices.data(), mine.data(), (int)mine.size());
}

void DrawQueue::Discard() { Release(); }

void DrawQueue::Release() {
    for (size_t i = 0; i < m_Count; ++i) {
        Entry& e = m_Entries[i];
        if (e.texture) e.texture->ReleaseFromDraw();
        e.texture = nullptr;
        if (e.staged) {
            for (Texture*& t : e.stageDraw.textures) {
                if (t) t->ReleaseFromDraw();
                t = nullptr;
            }
            for (auto& faces : e.stageDraw.cubeFaces)
                for (Texture*& t : faces) {
                    if (t) t->ReleaseFromDraw();
                    t = nullptr;
                }
            e.staged = false;
        }
    }
    // Buffers passed on by swapping would otherwise gather in the entries: together they
    // keep room for as many vertices as the queue takes, no more.
    size_t kept = 0;
    // The running total of capacities keeps the buffers of the first entries; each entry whose
    // buffer would push it past kMaxVertices loses its vertices and rows.
    for (Entry& e : m_Entries) {
        kept += e.vertices.capacity();
        if (kept > kMaxVertices) {
            kept -= e.vertices.capacity();
            std::vector<RasterVertex>().swap(e.vertices);
            std::vector<uint32_t>().swap(e.rows);
        }
    }
    // Only the counts are reset; entries beyond m_Count keep whatever memory survived the trim.
    m_Count = 0;
    m_Vertices = 0;
    m_Pixels = 0;
}

}  // namespace d3d9impl
