// Draws of a scene recorded and drawn together. On a device with helper threads every
// thread then draws every recorded draw in its own bands of rows, in the order they were
// recorded: a frame of many medium-sized draws pays one synchronisation instead of one
// per draw, with the same pixels as drawing each at once. The triangles of long lists (the
// 3D path's output) are first sorted into the bands they reach, so that a band sets up
// only its own triangles instead of passing over all of them.
#pragma once

#include <d3d9.h>

#include <cstddef>
#include <vector>

#include "device/device_states.h"
#include "raster/raster.h"
#include "raster/stage_path.h"
#include "band_costs.h"
#include "workers.h"

namespace d3d9impl {

class DrawQueue {
public:
    explicit DrawQueue(Workers* workers) : m_Workers(workers) {}
    ~DrawQueue() { Discard(); }
    DrawQueue(const DrawQueue&) = delete;
    DrawQueue& operator=(const DrawQueue&) = delete;

    // What the thread that made a triangle list finds of it while the list is in its cache
    // (Find), so that queueing and binning need not read the vertices again: their box, and
    // each triangle's TriangleRowBound as first row | end row << 16, clamped to 0 .. 65535
    // (kNoRows beyond the guard band).
    struct Extent {
        float x0, x1, y0, y1;
    };
    struct Found {
        Extent extent;
        std::vector<uint32_t> rows;
    };
    static constexpr uint32_t kNoRows = 0xFFFFFFFFu;
    static void Find(const std::vector<RasterVertex>& triangles, Found* found);

    // Records a list, strip or fan of pre-transformed vertices with a copy of the states
    // that drawing reads (the texture is held until it is drawn). The vertices are taken
    // over: *vertices comes back with other contents (a buffer to reuse). May draw what
    // is recorded already when the queue has grown large.
    // A draw for the stage path (states.stages) takes over *stageCoords the same way
    // (copies states.stages->coords when it is null). `found`, when given, is Find of a
    // triangle list's vertices; its rows are taken over like them.
    void Add(const RenderTarget& target, const RasterStates& states, D3DPRIMITIVETYPE type,
             std::vector<RasterVertex>* vertices, std::vector<StageCoords>* stageCoords = nullptr,
             Found* found = nullptr);
    // Draws everything recorded, in order, and empties the queue.
    void Flush();
    // Forgets everything recorded without drawing it (the buffers are going away).
    void Discard();
    bool Empty() const { return m_Count == 0; }

    // Draws smaller than this many pixels (of their box), together, stay on the calling thread.
    static constexpr double kSplitPixels = 65536.0;
    static constexpr int kBandsPerThread = 4;

private:
    struct Entry {
        RenderTarget target;
        DWORD render[kRenderStateCount];
        DWORD sampler0[kSamplerStateCount];
        DWORD stage0[kStageStateCount];
        Texture* texture;  // held until drawn
        bool allowSpritePath;
        bool staged;           // drawn by the stage path with stageDraw (its textures held)
        StageDraw stageDraw;
        D3DPRIMITIVETYPE type;
        std::vector<RasterVertex> vertices;
        std::vector<uint32_t> rows;  // Found::rows, or none
        int top, bottom;  // the rows the vertices may reach, inside the clip
        double pixels;    // the area of their box inside the clip
    };

    void Draw(const Entry& entry, const RenderTarget& target) const;
    static RasterStates StatesOf(const Entry& e);
    // Finds, for every triangle of the long lists, the first and last of the bands of rows
    // [top, top + rows) that it reaches, on all the threads; the other draws are left to
    // pass over in every band.
    void Bin(int top, int rows, int bands);
    // Entry i's share of a band: the triangles of it that reach the band, or the whole
    // draw clipped to it.
    void DrawInBand(size_t i, int band, const RenderTarget& target);
    static Extent ExtentOf(const std::vector<RasterVertex>& vertices);
    void Release();

    // Lists of at least this many triangles are binned; from this many in all, on every thread.
    static constexpr size_t kBinTriangles = 32;
    static constexpr size_t kShareBinning = 4096;

    // Queued vertices or draws past which the queue is drawn before it takes more.
    static constexpr size_t kMaxVertices = 1 << 18;
    static constexpr size_t kMaxEntries = 4096;

    Workers* m_Workers;
    std::vector<Entry> m_Entries;  // the first m_Count are queued; the rest keep their memory
    size_t m_Count = 0;
    // The bands that each triangle of the binned entries reaches (first | last << 8, or
    // kNoBand), entry after entry; entry i's start at m_BinnedFrom[i] (m_Count + 1 of them,
    // an entry that is not binned has none). Each band's triangles gather in its own list.
    static constexpr uint16_t kNoBand = 0xFFFF;
    static constexpr int kMaxBands = 255;  // a band's number fits a byte, kNoBand's none
    std::vector<uint16_t> m_TriangleBands;
    BandCosts m_Costs;
    std::vector<int> m_BandTops;     // the first row of each band of the flush, then its end
    std::vector<uint8_t> m_RowBand;  // the band of each row of the flush, counted from its first
    std::vector<size_t> m_BinnedFrom;
    // A cache line each: the threads fill their bands' lists side by side.
    struct alignas(64) BandList {
        std::vector<uint32_t> triangles;
    };
    std::vector<BandList> m_BandTriangles;
    size_t m_Vertices = 0;
    double m_Pixels = 0;
};

}  // namespace d3d9impl
