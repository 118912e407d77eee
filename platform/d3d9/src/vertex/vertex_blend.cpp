// Geometry blending of the fixed-function pipeline: D3DRS_VERTEXBLEND with
// D3DVBF_0WEIGHTS..D3DVBF_3WEIGHTS, optionally indexed (see vertex_blend.h).
#include "vertex_blend.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace d3d9impl {
namespace {

// Upper 3x3 of the inverse transpose of a 4x3 affine matrix (row vectors); the
// identity when it has no inverse, so such a vertex is still lit.
void NormalOf(const float m[4][3], float out[3][3]) {
    const float a = m[0][0], b = m[0][1], c = m[0][2];
    const float d = m[1][0], e = m[1][1], f = m[1][2];
    const float g = m[2][0], h = m[2][1], i = m[2][2];
    const float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    if (!(std::fabs(det) > 1e-30f)) {
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) out[r][k] = r == k ? 1.0f : 0.0f;
        return;
    }
    // The inverse's transpose is the cofactor matrix over the determinant.
    const float s = 1.0f / det;
    out[0][0] = (e * i - f * h) * s;
    out[0][1] = -(d * i - f * g) * s;
    out[0][2] = (d * h - e * g) * s;
    out[1][0] = -(b * i - c * h) * s;
    out[1][1] = (a * i - c * g) * s;
    out[1][2] = -(a * h - b * g) * s;
    out[2][0] = (b * f - c * e) * s;
    out[2][1] = -(a * f - c * d) * s;
    out[2][2] = (a * e - b * d) * s;
}

// Weights the state asks each vertex for (D3DVBF_0WEIGHTS: none, one matrix).
int StateWeights(DWORD blend) { return blend == D3DVBF_0WEIGHTS ? 0 : (int)blend; }

}  // namespace

UINT DecodeBlendLayout(DWORD fvf, BlendLayout* layout) {
    *layout = BlendLayout{};
    int betas;
    switch (fvf & D3DFVF_POSITION_MASK) {
        case D3DFVF_XYZ: return 12;
        case D3DFVF_XYZB1: betas = 1; break;
        case D3DFVF_XYZB2: betas = 2; break;
        case D3DFVF_XYZB3: betas = 3; break;
        case D3DFVF_XYZB4: betas = 4; break;
        case D3DFVF_XYZB5: betas = 5; break;
        default: return 0;
    }
    layout->weights = betas;
    if (fvf & (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR)) {
        layout->weights = betas - 1;
        layout->indices = 12 + 4 * (betas - 1);
        layout->colorOrder = (fvf & D3DFVF_LASTBETA_D3DCOLOR) != 0;
    }
    return 12 + 4 * (UINT)betas;
}

bool BlendDrawable(const DWORD* render, const BlendLayout& layout) {
    const DWORD blend = render[D3DRS_VERTEXBLEND];
    if (blend == D3DVBF_DISABLE) return true;
    if (blend != D3DVBF_0WEIGHTS && blend > D3DVBF_3WEIGHTS) return false;  // tweening, or no such value
    if (StateWeights(blend) > layout.weights) return false;
    return !render[D3DRS_INDEXEDVERTEXBLENDENABLE] || layout.indices >= 0;
}

void VertexBlend::Prepare(int index, const D3DMATRIX& world, const D3DMATRIX& view) {
    Blended& b = m_Matrices[index];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            b.m[r][c] = world.m[r][0] * view.m[0][c] + world.m[r][1] * view.m[1][c] + world.m[r][2] * view.m[2][c] +
                        world.m[r][3] * view.m[3][c];
    NormalOf(b.m, b.normal);
}

void VertexBlend::Begin(const DWORD* render, const D3DMATRIX* worldMatrices, const D3DMATRIX& view,
                        const BlendLayout& layout) {
    const DWORD blend = render[D3DRS_VERTEXBLEND];
    m_Layout = layout;
    m_bIndexed = render[D3DRS_INDEXEDVERTEXBLENDENABLE] != FALSE && layout.indices >= 0;
    // D3DVBF_DISABLE, and D3DVBF_0WEIGHTS without indices, use world matrix 0 alone:
    // the vertex stage's own path.
    m_bActive = blend != D3DVBF_DISABLE && (blend != D3DVBF_0WEIGHTS || m_bIndexed);
    if (!m_bActive) return;
    m_nWeights = StateWeights(blend);
    const int count = m_bIndexed ? (int)kMaxBlendMatrixIndex + 1 : m_nWeights + 1;
    m_Matrices.resize((size_t)count);
    for (int i = 0; i < count; ++i) Prepare(i, worldMatrices[i], view);
}

void VertexBlend::Transform(const uint8_t* src, const float p[3], const float n[3], float outP[3],
                            float outN[3]) const {
    float weights[4];
    std::memcpy(weights, src + 12, sizeof(float) * (size_t)m_nWeights);
    float last = 1.0f;
    for (int i = 0; i < m_nWeights; ++i) last -= weights[i];
    weights[m_nWeights] = last;

    uint8_t index[4] = {0, 1, 2, 3};
    if (m_bIndexed) {
        std::memcpy(index, src + m_Layout.indices, 4);
        if (m_Layout.colorOrder) std::swap(index[0], index[2]);  // D3DCOLOR: r (index 0) is byte 2
    }
    for (int k = 0; k < 3; ++k) outP[k] = outN[k] = 0.0f;
    for (int i = 0; i <= m_nWeights; ++i) {
        const Blended& b = m_Matrices[index[i]];
        const float w = weights[i];
        for (int k = 0; k < 3; ++k) {
            outP[k] += w * (p[0] * b.m[0][k] + p[1] * b.m[1][k] + p[2] * b.m[2][k] + b.m[3][k]);
            outN[k] += w * (n[0] * b.normal[0][k] + n[1] * b.normal[1][k] + n[2] * b.normal[2][k]);
        }
    }
}

}  // namespace d3d9impl
