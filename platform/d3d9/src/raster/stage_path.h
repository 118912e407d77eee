// The stage path: every pixel through the eight texture stages, mipmapped sampling with
// each stage's own sampler states, specular and fog. Draws take it when their states go
// beyond what the sprite and perspective paths handle (see NeedsStagePath); those keep the
// commonest set-ups (one stage, one level, no fog) fast.
#pragma once

#include <d3d9.h>

#include <cstdint>
#include <vector>

#include "device/device_states.h"
#include "raster.h"

namespace d3d9impl {

class Texture;

// What each stage samples with, per vertex: coordinates as the stage reads them (after
// generation and the texture transform) and the value that divides them (1 unless the
// stage projects).
struct StageCoords {
    float t[kStageCount][4];  // u, v, w, q
};

// What the stage path reads of a draw beyond RasterStates: the states of every stage and
// sampler, the textures bound (held while the draw waits in a queue) and the coordinates
// of each vertex, found through RasterVertex::ext.
struct StageDraw {
    DWORD sampler[kStageCount][kSamplerStateCount];
    DWORD stage[kStageCount][kStageStateCount];
    Texture* textures[kStageCount];
    Texture* cubeFaces[kStageCount][6];  // a cube texture's faces (D3DCUBEMAP_FACES order), or null
    int stages;          // stages in use: those before the first whose colour op is DISABLE
    bool projectionW;    // table fog uses eye depth (1/rhw): the projection is not affine
    std::vector<StageCoords> coords;
};

// Whether a draw with these states needs the stage path.
bool NeedsStagePath(const DWORD* render, const DWORD (*sampler)[kSamplerStateCount],
                    const DWORD (*stage)[kStageStateCount], Texture* const* textures, bool stage0Cube);
// The stages in use: those before the first whose colour operation is DISABLE.
int ActiveStages(const DWORD (*stage)[kStageStateCount]);

// Fog factor (1: no fog, 0: all fog colour) at distance d for the render states' fog mode.
float FogFactor(DWORD mode, const DWORD* render, float d);

// One channel of a texture operation: a0, a1, a2 the arguments' channel, alpha1 arg1's
// alpha, blend the alpha that the BLEND* operations weigh by. DISABLE and what the caps
// leave out give `current`.
uint32_t StageOperation(DWORD op, uint32_t a0, uint32_t a1, uint32_t a2, uint32_t alpha1, uint32_t blend,
                        uint32_t current);

struct Pipeline;
struct RenderTarget;
// One triangle through the stage path. It decodes the draw's states first; a caller drawing
// many triangles of one draw decodes them once into a StageProgram (stage_program.h) and
// passes that instead.
void DrawStageTriangle(const Pipeline& p, const RenderTarget& target, const StageDraw& draw, const DWORD* render,
                       const RasterVertex& v0, const RasterVertex& v1, const RasterVertex& v2);

}  // namespace d3d9impl

namespace d3d9impl {

// A pixel that a line covers, with its depth (24 bits, bias applied).
struct StageLinePixel {
    int x, y;
    uint32_t z;
};

// A line from a to b through the stage path: `pixels` are those the line rasterizer found
// it covers, in drawing order. Every value is taken at the pixel centre's place along the
// line (its projection, kept within the ends), interpolated in perspective when the ends
// differ in 1/w; a texture's level of detail follows from the coordinates' steps along
// the line.
void DrawStageLine(const Pipeline& p, const RenderTarget& target, const StageDraw& draw, const DWORD* render,
                   const RasterVertex& a, const RasterVertex& b, const StageLinePixel* pixels, int count);

}  // namespace d3d9impl
