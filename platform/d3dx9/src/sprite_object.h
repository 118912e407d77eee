// Internal to the D3DX stand-in: a sprite object made without the public fail
// point, for objects (fonts) that draw through a sprite of their own.
#pragma once

#include "d3dx9core.h"

namespace d3dx_sprite {

// A new sprite object with one reference, or null when out of memory.
ID3DXSprite* CreateSpriteObject(IDirect3DDevice9* device);

}  // namespace d3dx_sprite
