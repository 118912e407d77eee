// Vertex declarations: checking them, the FVF that is the same layout (and back), and the
// gathering of the vertices a declaration describes, from any streams and in any of the
// element types, into the FVF layout that the device draws.
#pragma once

#include <d3d9.h>

#include <cstdint>
#include <vector>

namespace d3d9impl {

constexpr UINT kMaxStreams = 8;

// The elements up to D3DDECL_END() (not counted); false when the list is refused: no end
// within MAXD3DDECLLENGTH elements, a stream beyond kMaxStreams, an unknown type, method
// or usage, an offset not a multiple of 4, or the same usage and index twice.
bool ReadDeclaration(const D3DVERTEXELEMENT9* elements, std::vector<D3DVERTEXELEMENT9>* out);

// The FVF with exactly this layout (stream 0, the FVF order and offsets), or 0 when none has.
DWORD FvfFromDeclaration(const std::vector<D3DVERTEXELEMENT9>& elements);
// The elements of an FVF's layout, closed by D3DDECL_END(); false for an FVF without a
// position or with more than eight sets of texture coordinates.
bool DeclarationFromFvf(DWORD fvf, std::vector<D3DVERTEXELEMENT9>* out);

// Bytes one element takes.
UINT ElementSize(BYTE type);

// Where one stream's vertices are: vertex v at data + v * stride, `size` bytes readable from data.
struct StreamView {
    const uint8_t* data;
    uint64_t size;
    UINT stride;
};

// A declaration the fixed function reads through an FVF layout of its own: positions
// (POSITION or POSITIONT), normal, point size, colours 0 and 1, texture coordinates 0-7,
// each converted from its element type; other usages are not read.
class DeclarationGather {
public:
    // False when the declaration has no position.
    bool Begin(const std::vector<D3DVERTEXELEMENT9>& elements);
    DWORD Fvf() const { return m_Fvf; }
    UINT Size() const { return m_Size; }
    // False when a stream the elements name is missing or too short for vertices first ..
    // first + count - 1.
    bool Fits(const StreamView streams[kMaxStreams], int64_t first, UINT count) const;
    // Writes vertices first .. first + count - 1 into out, Size() bytes each.
    void Gather(const StreamView streams[kMaxStreams], int64_t first, UINT count, std::vector<uint8_t>* out) const;

private:
    enum class Kind { Floats, Color };
    struct Copy {
        D3DVERTEXELEMENT9 element;
        UINT to;         // byte offset in the FVF vertex
        int components;  // floats written (Floats)
        Kind kind;
    };
    std::vector<Copy> m_Copies;
    DWORD m_Fvf = 0;
    UINT m_Size = 0;
};

}  // namespace d3d9impl
