// Texture coordinate generation and transforms (see texcoords.h).
#include "texcoords.h"

#include <cmath>
#include <cstring>

#include "vertex_stage.h"

namespace d3d9impl {

// Only stages 0 .. stages - 1 are copied; value-initialisation leaves the rest zero.
TexCoordSetup MakeTexCoordSetup(int stages, const DWORD (*stage)[kStageStateCount], const D3DMATRIX* matrices,
                                bool pretransformed, bool localViewer) {
    TexCoordSetup s{};
    s.stages = stages;
    s.pretransformed = pretransformed;
    s.localViewer = localViewer;
    for (int k = 0; k < stages; ++k) {
        s.index[k] = stage[k][D3DTSS_TEXCOORDINDEX];
        s.transform[k] = stage[k][D3DTSS_TEXTURETRANSFORMFLAGS];
        s.matrix[k] = matrices[k];
        // The high word of D3DTSS_TEXCOORDINDEX selects a generation mode, and the low word
        // selects a vertex coordinate set. Any mode needs camera-space position or normal, unless
        // the vertices are pretransformed.
        if (!pretransformed && (s.index[k] & 0xFFFF0000u) != 0) s.needsCameraSpace = true;
    }
    return s;
}

namespace {

void Normalize(float v[3]) {
    // A zero or NaN length fails the test and leaves v as it was.
    float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len > 0.0f)
        for (int i = 0; i < 3; ++i) v[i] /= len;
}

// R = 2 (E . N) N - E, with E the unit vector from the vertex towards the eye (straight
// back along the view direction without a local viewer).
void Reflection(const float position[3], const float normal[3], bool localViewer, float r[3]) {
    float n[3] = {normal[0], normal[1], normal[2]};
    Normalize(n);
    float e[3] = {0.0f, 0.0f, -1.0f};
    if (localViewer) {
        e[0] = -position[0], e[1] = -position[1], e[2] = -position[2];
        Normalize(e);
    }
    float d = e[0] * n[0] + e[1] * n[1] + e[2] * n[2];
    // Example with no local viewer: e = (0, 0, -1) and n = (0, 0, -1) give d = 1 and r = (0, 0,
    // -1).
    for (int i = 0; i < 3; ++i) r[i] = 2.0f * d * n[i] - e[i];
}

}  // namespace

void ComputeStageCoords(const TexCoordSetup& setup, const VertexFormat& format, const uint8_t* src,
                        const float position[3], const float normal[3], StageCoords* out) {
    for (int k = 0; k < setup.stages; ++k) {
        float in[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        // Pretransformed vertices never generate coordinates; they always read a coordinate set.
        const DWORD generate = setup.pretransformed ? 0 : (setup.index[k] & 0xFFFF0000u);
        int count = 0;  // values the vertex gave
        switch (generate) {
            case D3DTSS_TCI_CAMERASPACENORMAL:
                // Twelve bytes is three floats.
                std::memcpy(in, normal, 12);
                count = 3;
                break;
            case D3DTSS_TCI_CAMERASPACEPOSITION:
                std::memcpy(in, position, 12);
                count = 3;
                break;
            case D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR:
                Reflection(position, normal, setup.localViewer, in);
                count = 3;
                break;
            case D3DTSS_TCI_SPHEREMAP: {
                // The camera looks along +z: a reflection straight back at it, (0, 0, -1),
                // is the centre of the map; v grows downwards as y falls.
                float r[3];
                Reflection(position, normal, setup.localViewer, r);
                // For r = (0, 0, -1), m = 2 sqrt(4) = 4, so (u, v) = (0.5, 0.5). m is 0 only for r
                // = (0, 0, 1), which falls to the centre.
                float m = 2.0f * std::sqrt(r[0] * r[0] + r[1] * r[1] + (r[2] - 1.0f) * (r[2] - 1.0f));
                in[0] = m > 0.0f ? r[0] / m + 0.5f : 0.5f;
                in[1] = m > 0.0f ? -r[1] / m + 0.5f : 0.5f;
                count = 2;
                break;
            }
            default: {
                DWORD set = setup.index[k] & 0xFFFF;
                // A set beyond the format's sets leaves count 0 and the input all zeros.
                if ((int)set < format.texSets) {
                    count = format.texSetComponents[set];
                    std::memcpy(in, src + format.texSetOffset[set], 4 * (size_t)count);
                }
                break;
            }
        }
        // The first missing component becomes 1. For example, (u, v) becomes (u, v, 1, 0), so the
        // matrix's third row acts as the translation.
        if (count > 0 && count < 4) in[count] = 1.0f;
        float* t = out->t[k];
        const DWORD flags = setup.transform[k];
        const int n = (int)(flags & 0xFF);
        // The low byte is the D3DTTFF_COUNTn value; projection needs two to four components.
        const bool projected = (flags & D3DTTFF_PROJECTED) != 0 && n >= 2 && n <= 4;
        float v[4] = {in[0], in[1], in[2], in[3]};
        if (!setup.pretransformed && n >= 1 && n <= 4) {
            const D3DMATRIX& m = setup.matrix[k];
            for (int c = 0; c < 4; ++c)
                v[c] = in[0] * m.m[0][c] + in[1] * m.m[1][c] + in[2] * m.m[2][c] + in[3] * m.m[3][c];
            // The matrix multiplies the input as a row vector, and results from component n onward
            // are zeroed. With n = 2, v = (v0, v1, 0, 0).
            for (int c = n; c < 4; ++c) v[c] = 0.0f;
        }
        t[0] = v[0];
        t[1] = v[1];
        t[2] = v[2];
        t[3] = 1.0f;
        // The last counted component becomes the divisor and its slot is cleared. For example, n =
        // 3 gives (v0, v1, 0, v2), and n = 4 leaves v3 in place.
        if (projected) {
            t[3] = v[n - 1];
            if (n - 1 < 3) t[n - 1] = 0.0f;
        }
    }
    // Stages beyond setup.stages get (0, 0, 0, 1).
    for (int k = setup.stages; k < kStageCount; ++k) out->t[k][0] = out->t[k][1] = out->t[k][2] = 0.0f, out->t[k][3] = 1.0f;
}

}  // namespace d3d9impl
