// Fixed-function vertex blending (geometry blending) for the vertex stage.
//
// In: the D3DRS_VERTEXBLEND and D3DRS_INDEXEDVERTEXBLENDENABLE states, the
// world matrices D3DTS_WORLDMATRIX(0..255), the view matrix, and a vertex whose
// format carries blend weights (D3DFVF_XYZB1..5, the last of them the packed
// matrix indices with D3DFVF_LASTBETA_UBYTE4 / _D3DCOLOR).
// Out: the vertex's position and normal in camera space:
//   position = sum over i of w_i (p x World_i x View), the last weight being 1 - the others;
//   normal   = sum over i of w_i (n x inverse transpose of World_i x View).
// Without indexed blending, weight i goes with world matrix i; with it, with
// the matrix named by index byte i of the vertex.
#pragma once

#include <d3d9.h>

#include <cstdint>
#include <vector>

namespace d3d9impl {

// What the caps report: matrices one vertex may blend, and the highest index.
constexpr DWORD kMaxBlendMatrices = 4;
constexpr DWORD kMaxBlendMatrixIndex = 255;

// Where a format keeps its blend data.
struct BlendLayout {
    int weights = 0;      // blend weight floats right after the position
    int indices = -1;     // byte offset of the packed index DWORD, -1 when none
    bool colorOrder = false;  // indices packed as a D3DCOLOR (b, g, r, a bytes: index 0 in r)
};

// Reads the blend part of an FVF whose position is XYZ or XYZBn; returns the
// bytes the position and its betas take, or 0 for another position type.
UINT DecodeBlendLayout(DWORD fvf, BlendLayout* layout);

// Whether a draw of untransformed vertices of this layout can run under the
// render states: blending asks for no more weights than the format has, indexed
// blending needs the format's indices, and tweening is not available.
bool BlendDrawable(const DWORD* render, const BlendLayout& layout);

class VertexBlend {
public:
    // Prepares a draw; Active() tells whether its vertices blend at all.
    void Begin(const DWORD* render, const D3DMATRIX* worldMatrices, const D3DMATRIX& view, const BlendLayout& layout);
    bool Active() const { return m_bActive; }
    // Camera-space position and normal of one vertex (src: the vertex's first byte).
    void Transform(const uint8_t* src, const float position[3], const float normal[3], float outPosition[3],
                   float outNormal[3]) const;

private:
    // A world x view matrix and its normal matrix.
    struct Blended {
        float m[4][3];
        float normal[3][3];
    };
    void Prepare(int index, const D3DMATRIX& world, const D3DMATRIX& view);

    bool m_bActive = false;
    bool m_bIndexed = false;
    int m_nWeights = 0;  // weights read from each vertex; one matrix more is blended
    BlendLayout m_Layout;
    std::vector<Blended> m_Matrices;  // by matrix index
};

}  // namespace d3d9impl
