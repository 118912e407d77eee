// Fixed-function vertex lighting as Direct3D 9 documents it, computed in camera space:
//   diffuse  = emissive + ambient * (global ambient + sum(atten * spot * light ambient))
//              + sum(diffuse * light diffuse * max(N.L, 0) * atten * spot)
//   specular = sum(specular * light specular * (N.H)^power * atten * spot)
// with the colours of the material or of the vertex, as the material sources say.
#pragma once

#include <d3d9.h>

#include <vector>

namespace d3d9impl {

struct Vec3 {
    float x, y, z;
};

struct Color4 {
    float r, g, b, a;
};

// A light taken into camera space once per draw.
struct CameraLight {
    D3DLIGHTTYPE type;
    Color4 diffuse, specular, ambient;
    Vec3 position;   // point and spot
    Vec3 direction;  // towards where the light shines, normalised (directional and spot)
    float range;
    float attenuation0, attenuation1, attenuation2;
    float cosHalfTheta, cosHalfPhi, falloff;
};

// Where each material colour comes from (D3DMCS_*), already resolved against what the
// vertex format holds: true when the vertex's colour is taken.
struct ColorSources {
    int diffuse, ambient, specular, emissive;  // 0 material, 1 vertex diffuse, 2 vertex specular
};

struct LightingSetup {
    D3DMATERIAL9 material;
    Color4 globalAmbient;  // D3DRS_AMBIENT
    ColorSources sources;
    bool specular;     // D3DRS_SPECULARENABLE
    bool localViewer;  // D3DRS_LOCALVIEWER
    std::vector<CameraLight> lights;
};

// Takes a device light into camera space with the view matrix.
CameraLight ToCameraSpace(const D3DLIGHT9& light, const D3DMATRIX& view);

// What the material sources resolve to for a format with (or without) the vertex colours.
ColorSources ResolveSources(const DWORD* renderStates, bool hasDiffuse, bool hasSpecular);

// Lights one vertex: position and normal in camera space, the vertex colours (ARGB, used
// where the sources say). Returns the diffuse and specular colours, each clamped to 0..1.
void LightVertex(const LightingSetup& setup, const Vec3& position, const Vec3& normal, DWORD vertexDiffuse,
                 DWORD vertexSpecular, Color4* diffuseOut, Color4* specularOut);

// LightVertex for eight vertices at once (positions and normals as rows of x, y and z), with
// results equal to its own, float for float; with `normalize`, each normal n is first taken
// as n / |n| (unless |n| is 0), as D3DRS_NORMALIZENORMALS asks. False, lighting nothing, on a
// processor without AVX2: the caller then lights them one at a time.
bool LightVertices8(const LightingSetup& setup, bool normalize, const float position[3][8], const float normal[3][8],
                    const DWORD vertexDiffuse[8], const DWORD vertexSpecular[8], Color4 diffuseOut[8],
                    Color4 specularOut[8]);

}  // namespace d3d9impl
