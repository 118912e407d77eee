// The vertex stage of the 3D path: untransformed vertices are transformed by
// world x view x projection, lit per vertex, clipped in homogeneous space, divided by w
// and mapped onto the viewport. What comes out are screen-space triangles with 1/w,
// three RasterVertex each, for the rasterizer.
#pragma once

#include <d3d9.h>

#include <cstdint>
#include <vector>

#include "clip_planes.h"
#include "lighting.h"
#include "vertex_blend.h"
#include "raster/raster.h"
#include "raster/stage_path.h"
#include "texcoords.h"

namespace d3d9impl {

// Where the parts of one vertex are, for any FVF of positions, normal, colours and
// texture coordinates that the device draws.
struct VertexFormat {
    bool pretransformed;  // XYZRHW: screen positions with 1/w
    UINT size;
    int normal;  // byte offsets, -1 when absent
    int diffuse;
    int specular;
    int psize;     // the point size (D3DFVF_PSIZE)
    int texCoord;  // of the set that stage 0 reads
    int texComponents;
    int texSets;                 // every set, for the stage path
    int texSetOffset[8];
    int texSetComponents[8];
    BlendLayout blend;  // blend weights and indices after an XYZBn position
};

// The largest point the device draws (D3DCAPS9::MaxPointSize), in pixels.
constexpr float kMaxPointSize = 256.0f;
// A point's size on screen from its size before clamping (D3DRS_POINTSIZE or the vertex's),
// clamped to D3DRS_POINTSIZE_MIN and the smaller of D3DRS_POINTSIZE_MAX and kMaxPointSize.
float ClampPointSize(const DWORD* render, float size);

// False for formats the device does not draw (no position).
bool DecodeVertexFormat(DWORD fvf, DWORD texCoordIndex, VertexFormat* format);

// The device state that the vertex stage reads, gathered for one draw.
struct VertexStageState {
    const DWORD* render;  // indexed by D3DRENDERSTATETYPE
    D3DMATRIX world, view, projection;
    const D3DMATRIX* worldMatrices;  // D3DTS_WORLDMATRIX(0..255), for vertex blending
    D3DMATERIAL9 material;
    std::vector<const D3DLIGHT9*> lights;  // the enabled lights that the pipeline uses
    D3DVIEWPORT9 viewport;
    const float (*clipPlanes)[4] = nullptr;  // SetClipPlane's planes (world space), D3DRS_CLIPPLANEENABLE picks
    bool pointSizes = false;  // work out each vertex's point size (a draw of points)
    // For the stage path (null otherwise): the stages' states and D3DTS_TEXTURE0..7.
    const DWORD (*stages)[kStageStateCount] = nullptr;
    const D3DMATRIX* textureMatrices = nullptr;
};

class VertexStage {
public:
    // Prepares a draw: combined matrices, the normal matrix, lights in camera space.
    void Begin(const VertexStageState& state, const VertexFormat& format);
    // Makes room for `count` vertices, named 0 .. count - 1.
    void Reserve(UINT count);
    // Transforms and lights vertices begin .. end - 1, read from `vertices` (vertex 0;
    // stride apart), those of them with used[i] set when `used` is given. Ranges that do not
    // overlap may be processed at the same time.
    void Process(const uint8_t* vertices, UINT stride, UINT begin, UINT end, const uint8_t* used = nullptr);
    // Clips and projects one triangle of processed vertices and appends what is left of
    // it (none, one or several triangles) to `out`. Outside the stage path it changes
    // nothing of the stage: several threads may emit at once, each into its own list.
    void EmitTriangle(uint32_t a, uint32_t b, uint32_t c, std::vector<RasterVertex>* out);
    // Clips and projects one line; appends its two ends to `out` unless nothing is left.
    void EmitLine(uint32_t a, uint32_t b, std::vector<RasterVertex>* out);
    // A processed vertex as a point: false when its centre lies outside a clip plane
    // (the guard band's for x and y), else its position and its size on screen.
    bool EmitPoint(uint32_t a, RasterVertex* out, float* size) const;
    // A processed vertex on screen whatever the clip planes say (ProcessVertices), and its
    // point size (when the stage worked out point sizes).
    RasterVertex Projected(uint32_t a) const { return Project(m_Vertices[a]); }
    // Whether a processed vertex lies inside the view frustum (-w <= x, y <= w, 0 <= z <= w),
    // and its clip-space position x, y, z, w.
    bool InsideFrustum(uint32_t a) const;
    void ClipPosition(uint32_t a, float out[4]) const {
        out[0] = m_Vertices[a].x, out[1] = m_Vertices[a].y, out[2] = m_Vertices[a].z, out[3] = m_Vertices[a].w;
    }
    float PointSizeOf(uint32_t a) const { return m_Vertices[a].pointSize; }
    // The stage path's coordinates of the vertices emitted since Begin (RasterVertex::ext
    // indexes them); swapped out, leaving *coords' old contents here.
    void TakeCoords(std::vector<StageCoords>* coords) { coords->swap(m_Coords); }

private:
    // A vertex in clip space with what is interpolated across it.
    struct ClipVertex {
        float x, y, z, w;
        float diffuse[4];   // a, r, g, b in 0..1
        float specular[3];  // r, g, b in 0..1
        float u, v;
        float fog;         // the fog factor (stage path only)
        uint32_t ext;      // its stage coordinates in m_Coords (stage path only)
        unsigned outcode;  // clip planes it is outside of
        float pointSize;   // on screen, clamped; only in a draw of points
    };

    // A vertex between its transform and its lighting, which takes kBatch of them at once.
    static constexpr int kBatch = 8;
    struct Pending {
        const uint8_t* src;
        UINT index;
        float p[3], n[3];  // as the vertex holds them
        bool blended;
        float blendedP[3], blendedN[3];  // in camera space, when blended
        DWORD diffuse, specular;         // the vertex colours
        Vec3 position, normal;           // what lighting reads, in camera space; the normal not normalised yet
    };
    void Prepare(const uint8_t* src, UINT i, Pending* v);
    void Finish(const Pending* batch, int count);
    bool LightBatch(const Pending* batch, Color4* d, Color4* s) const;
    void Complete(const Pending& v, const Color4& d, const Color4& s);
    unsigned Outcode(const ClipVertex& v) const;
    void StageVertex(const uint8_t* src, const float p[3], const float n[3], const float* blendedP,
                     const float* blendedN, DWORD specular, UINT i);
    float Distance(const ClipVertex& v, int plane) const;
    RasterVertex Project(const ClipVertex& v) const;
    ClipVertex Between(const ClipVertex& a, const ClipVertex& b, float t);
    int ClipPolygon(ClipVertex* polygon, int count, unsigned planes, ClipVertex* scratch);
    float PointSize(const uint8_t* src, const float p[3], const float* cameraPosition) const;

    VertexFormat m_Format{};
    VertexBlend m_Blend;
    D3DMATRIX m_Projection{};
    const DWORD* m_Render = nullptr;
    float m_WorldView[4][4] = {};
    float m_WorldViewProj[4][4] = {};
    float m_Normal[3][3] = {};  // inverse transpose of world x view
    bool m_Lighting = false;
    bool m_NormalizeNormals = false;
    bool m_FlatShade = false;
    bool m_PointSizes = false;
    LightingSetup m_Light;
    float m_GuardX = 1.0f, m_GuardY = 1.0f;
    UserClipPlanes m_UserPlanes;
    int m_PlaneCount = 0;  // the view's planes, then the user's
    D3DVIEWPORT9 m_Viewport{};
    std::vector<ClipVertex> m_Vertices;
    std::vector<RasterVertex> m_Projected;  // of the vertices inside every clip plane
    // Each vertex's outcode again, packed: what emitting a triangle reads of a vertex that no
    // plane cuts (with m_Projected), two bytes instead of the whole ClipVertex's line.
    std::vector<uint16_t> m_Outcodes;
    // The stage path: texture coordinates per stage, and vertex fog.
    bool m_Staged = false;
    TexCoordSetup m_TexCoords{};
    DWORD m_FogVertexMode = 0;  // D3DFOG_NONE: the fog factor is the specular alpha
    bool m_RangeFog = false;
    const DWORD* m_FogRender = nullptr;
    std::vector<StageCoords> m_Coords;
};

}  // namespace d3d9impl
