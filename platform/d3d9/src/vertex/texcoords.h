// Texture coordinates of the stage path: each stage's set from the vertex (or generated
// from the camera-space position and normal), through its texture transform.
//
// Direct3D 9's rules, as applied below:
// - D3DTSS_TEXCOORDINDEX names the set in its low word; its high word may instead generate
//   the coordinates: the camera-space normal, position or reflection vector (x, y, z), or
//   sphere-map coordinates from the reflection vector;
// - a set of fewer than four values reaches the texture transform as a 4-vector with 1
//   after its last value and 0 beyond ((u, v) becomes (u, v, 1, 0)); generated ones as
//   (x, y, z, 1);
// - D3DTSS_TEXTURETRANSFORMFLAGS COUNTn takes the first n values of vector x D3DTS_TEXTUREi;
//   with PROJECTED the nth value divides the others (per pixel);
// - pre-transformed vertices skip the matrix; PROJECTED still divides by the nth value.
#pragma once

#include <d3d9.h>

#include <cstdint>

#include "raster/stage_path.h"

namespace d3d9impl {

struct VertexFormat;

struct TexCoordSetup {
    int stages;
    DWORD index[kStageCount];      // D3DTSS_TEXCOORDINDEX
    DWORD transform[kStageCount];  // D3DTSS_TEXTURETRANSFORMFLAGS
    D3DMATRIX matrix[kStageCount];
    bool pretransformed;
    bool localViewer;
    bool needsCameraSpace;  // some stage generates its coordinates
};

TexCoordSetup MakeTexCoordSetup(int stages, const DWORD (*stage)[kStageStateCount], const D3DMATRIX* matrices,
                                bool pretransformed, bool localViewer);

// The coordinates of every stage in use for one vertex at src; position and normal in
// camera space (read only when some stage generates coordinates).
void ComputeStageCoords(const TexCoordSetup& setup, const VertexFormat& format, const uint8_t* src,
                        const float position[3], const float normal[3], StageCoords* out);

}  // namespace d3d9impl
