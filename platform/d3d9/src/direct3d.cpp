// IDirect3D9: first cut, the object is not built yet.
#include <d3d9.h>

IDirect3D9* Direct3DCreate9(UINT) { return nullptr; }
