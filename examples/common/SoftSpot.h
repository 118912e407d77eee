// A soft round spot for point sprites and particles, made in code: white, its alpha falling
// off from the centre to nothing at the edge.
#pragma once

#include <d3d9.h>

enum class SpotFalloff {
    kSquare,      // alpha (1 - r)^2: a small bright core, a faint rim
    kSquareRoot,  // alpha (1 - r)^0.5: a broad glow
};

// A 32 x 32 A8R8G8B8 managed texture, or null when it cannot be made.
IDirect3DTexture9* MakeSoftSpot(IDirect3DDevice9* device, SpotFalloff falloff);
