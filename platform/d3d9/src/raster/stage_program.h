// A draw's stage states decoded once for all its triangles: what each stage reads and does,
// each sampler's levels and filters, the fog and factor states. The stage path's triangles
// read this instead of the raw states, so that nothing of it is decided per triangle or pixel.
#pragma once

#include <d3d9.h>

#include <cstdint>

#include "stage_path.h"

namespace d3d9impl {

constexpr int kStageMaxLevels = 16;

struct StageLevel {
    const uint32_t* texels;
    int w, h;
};

// How a sampler's address modes map texel positions, both axes alike: a mask (WRAP on a
// power-of-two size), CLAMP, or any other mix.
enum class StageAddressing { kWrapMask, kClamp, kAny };

// One stage's texture and sampler states as sampling reads them.
struct StageSampler {
    bool bound = false;
    int levels = 0;
    StageLevel level[kStageMaxLevels];
    uint32_t alphaFill = 0;
    DWORD addressU, addressV, border, minFilter, magFilter, mipFilter;
    bool minLinear = false, magLinear = false;  // the filters' bilinear or nearest sample
    float lodBias;
    int maxLevel;
    bool wrapMaskU, wrapMaskV;  // WRAP on a power-of-two size (every level then is one): a mask
    StageAddressing addressing = StageAddressing::kAny;
    bool cube = false;          // six faces, sampled by direction (each face clamped at its edges)
    // Whether the sample depends on the level of detail: false when the magnification and
    // minification filters agree and only one level can be reached.
    bool needsLod = true;
    StageLevel face[6][kStageMaxLevels];
    // The sampling of a chain of levels at (u, v) with a level of detail, made for this
    // sampler's addressing (set when bound).
    uint32_t (*sample)(const StageSampler&, const StageLevel* chain, double u, double v, float lod) = nullptr;
};

// What one stage reads and does.
struct StageOps {
    DWORD colorOp, alphaOp;
    DWORD colorArg[3], alphaArg[3];  // ARG0, ARG1, ARG2
    DWORD result;
    uint32_t constant;
    bool readsTexture;  // some argument or the operation reads the texture
    bool colorReadsTexture, alphaReadsTexture;
    // Both operations work channel by channel on ARG1 and ARG2 (the alpha one may be
    // DISABLE), and a texture they read is bound: the stage runs on packed channels, its
    // arguments read by register number (argSelect) and modifiers (argMods).
    bool packed = false;
    uint8_t colorPacked = 0, alphaPacked = 0;  // PackedOp
    uint8_t argSelect[4];                      // colour ARG1, ARG2, alpha ARG1, ARG2
    DWORD argMods[4];
};

struct StageProgram {
    StageProgram(const StageDraw& draw, const DWORD* render);

    const StageDraw& draw;
    const DWORD* render;
    int stages;
    StageOps ops[kStageCount];
    StageSampler samplers[kStageCount];  // set up for the stages that read their texture
    uint32_t factor;
    bool fog;
    DWORD tableMode;
    uint32_t fogColor;
};

// One triangle through the stage path, with the draw's states decoded beforehand.
void DrawStageTriangle(const Pipeline& p, const RenderTarget& target, const StageProgram& program,
                       const RasterVertex& v0, const RasterVertex& v1, const RasterVertex& v2);

}  // namespace d3d9impl
