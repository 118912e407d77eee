// Per-vertex lighting of the fixed-function pipeline.
#include "lighting.h"

#include <algorithm>
#include <cmath>

namespace d3d9impl {
namespace {

Vec3 Sub(const Vec3& a, const Vec3& b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Add(const Vec3& a, const Vec3& b) { return Vec3{a.x + b.x, a.y + b.y, a.z + b.z}; }
float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec3 Normalized(const Vec3& v) {
    float len = std::sqrt(Dot(v, v));
    if (!(len > 0.0f)) return Vec3{0.0f, 0.0f, 0.0f};
    return Vec3{v.x / len, v.y / len, v.z / len};
}

Color4 FromValue(const D3DCOLORVALUE& c) { return Color4{c.r, c.g, c.b, c.a}; }

Color4 FromArgb(DWORD c) {
    return Color4{((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f, (c >> 24) / 255.0f};
}

float Saturate(float v) { return v > 1.0f ? 1.0f : (v > 0.0f ? v : 0.0f); }  // NaN gives 0

// A material colour from its source: the material, the vertex diffuse or the vertex specular.
Color4 Pick(int source, const D3DCOLORVALUE& material, DWORD vertexDiffuse, DWORD vertexSpecular) {
    if (source == 1) return FromArgb(vertexDiffuse);
    if (source == 2) return FromArgb(vertexSpecular);
    return FromValue(material);
}

// Distance attenuation of a point or spot light; 0 beyond its range. Constants that are
// all zero (which the documentation forbids) leave the light unattenuated rather than
// dividing by zero.
float Attenuation(const CameraLight& light, float distance) {
    if (distance > light.range) return 0.0f;
    float denominator =
        light.attenuation0 + light.attenuation1 * distance + light.attenuation2 * distance * distance;
    if (!(denominator > 0.0f)) return 1.0f;
    return 1.0f / denominator;
}

// The spotlight factor: 1 inside the inner cone, 0 outside the outer one, and between them
// ((rho - cos(phi/2)) / (cos(theta/2) - cos(phi/2))) ^ falloff.
float SpotFactor(const CameraLight& light, const Vec3& toLight) {
    float rho = -Dot(light.direction, toLight);
    if (rho > light.cosHalfTheta) return 1.0f;
    if (rho <= light.cosHalfPhi) return 0.0f;
    float t = (rho - light.cosHalfPhi) / (light.cosHalfTheta - light.cosHalfPhi);
    if (light.falloff == 1.0f) return t;
    return std::pow(t, light.falloff);
}

}  // namespace

CameraLight ToCameraSpace(const D3DLIGHT9& light, const D3DMATRIX& view) {
    CameraLight c{};
    c.type = light.Type;
    c.diffuse = FromValue(light.Diffuse);
    c.specular = FromValue(light.Specular);
    c.ambient = FromValue(light.Ambient);
    const D3DVECTOR& p = light.Position;
    c.position = Vec3{p.x * view._11 + p.y * view._21 + p.z * view._31 + view._41,
                      p.x * view._12 + p.y * view._22 + p.z * view._32 + view._42,
                      p.x * view._13 + p.y * view._23 + p.z * view._33 + view._43};
    const D3DVECTOR& d = light.Direction;
    c.direction = Normalized(Vec3{d.x * view._11 + d.y * view._21 + d.z * view._31,
                                  d.x * view._12 + d.y * view._22 + d.z * view._32,
                                  d.x * view._13 + d.y * view._23 + d.z * view._33});
    c.range = light.Range;
    c.attenuation0 = light.Attenuation0;
    c.attenuation1 = light.Attenuation1;
    c.attenuation2 = light.Attenuation2;
    c.cosHalfTheta = std::cos(light.Theta * 0.5f);
    c.cosHalfPhi = std::cos(light.Phi * 0.5f);
    c.falloff = light.Falloff;
    return c;
}

ColorSources ResolveSources(const DWORD* rs, bool hasDiffuse, bool hasSpecular) {
    // Vertex colours stand in for material colours only with D3DRS_COLORVERTEX, and only
    // where the vertex has the colour named.
    auto resolve = [&](DWORD source) {
        if (rs[D3DRS_COLORVERTEX] == FALSE) return 0;
        if (source == D3DMCS_COLOR1 && hasDiffuse) return 1;
        if (source == D3DMCS_COLOR2 && hasSpecular) return 2;
        return 0;
    };
    return ColorSources{resolve(rs[D3DRS_DIFFUSEMATERIALSOURCE]), resolve(rs[D3DRS_AMBIENTMATERIALSOURCE]),
                        resolve(rs[D3DRS_SPECULARMATERIALSOURCE]), resolve(rs[D3DRS_EMISSIVEMATERIALSOURCE])};
}

void LightVertex(const LightingSetup& s, const Vec3& position, const Vec3& normal, DWORD vertexDiffuse,
                 DWORD vertexSpecular, Color4* diffuseOut, Color4* specularOut) {
    const D3DMATERIAL9& m = s.material;
    Color4 cd = Pick(s.sources.diffuse, m.Diffuse, vertexDiffuse, vertexSpecular);
    Color4 ca = Pick(s.sources.ambient, m.Ambient, vertexDiffuse, vertexSpecular);
    Color4 cs = Pick(s.sources.specular, m.Specular, vertexDiffuse, vertexSpecular);
    Color4 ce = Pick(s.sources.emissive, m.Emissive, vertexDiffuse, vertexSpecular);

    Color4 ambient = s.globalAmbient;
    Color4 diffuse{0, 0, 0, 0}, specular{0, 0, 0, 0};
    // The eye term of the half vector: towards the camera at the origin with a local
    // viewer, else the direction the camera looks back along (-z in camera space).
    Vec3 toEye = s.localViewer ? Normalized(Vec3{-position.x, -position.y, -position.z}) : Vec3{0.0f, 0.0f, -1.0f};
    for (const CameraLight& light : s.lights) {
        Vec3 toLight;
        float factor = 1.0f;
        if (light.type == D3DLIGHT_DIRECTIONAL) {
            toLight = Vec3{-light.direction.x, -light.direction.y, -light.direction.z};
        } else {
            Vec3 d = Sub(light.position, position);
            float distance = std::sqrt(Dot(d, d));
            factor = Attenuation(light, distance);
            if (factor == 0.0f) continue;
            toLight = Normalized(d);
            if (light.type == D3DLIGHT_SPOT) {
                factor *= SpotFactor(light, toLight);
                if (factor == 0.0f) continue;
            }
        }
        ambient.r += light.ambient.r * factor;
        ambient.g += light.ambient.g * factor;
        ambient.b += light.ambient.b * factor;
        float nDotL = Dot(normal, toLight);
        if (nDotL <= 0.0f) continue;  // facing away: no diffuse, no highlight
        float d = nDotL * factor;
        diffuse.r += light.diffuse.r * d;
        diffuse.g += light.diffuse.g * d;
        diffuse.b += light.diffuse.b * d;
        if (s.specular) {
            Vec3 half = Normalized(Add(toEye, toLight));
            float nDotH = Dot(normal, half);
            if (nDotH > 0.0f) {
                float sp = (m.Power > 0.0f ? std::pow(nDotH, m.Power) : 1.0f) * factor;
                specular.r += light.specular.r * sp;
                specular.g += light.specular.g * sp;
                specular.b += light.specular.b * sp;
            }
        }
    }
    diffuseOut->r = Saturate(ce.r + ca.r * ambient.r + cd.r * diffuse.r);
    diffuseOut->g = Saturate(ce.g + ca.g * ambient.g + cd.g * diffuse.g);
    diffuseOut->b = Saturate(ce.b + ca.b * ambient.b + cd.b * diffuse.b);
    diffuseOut->a = Saturate(cd.a);
    specularOut->r = Saturate(cs.r * specular.r);
    specularOut->g = Saturate(cs.g * specular.g);
    specularOut->b = Saturate(cs.b * specular.b);
    specularOut->a = 0.0f;
}

}  // namespace d3d9impl
