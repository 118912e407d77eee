// Eight vertices lit at once with AVX2: LightVertex's arithmetic lane by lane, in the same
// order and without fused multiply-adds, so that every result is the same float. Where
// LightVertex skips a light for a vertex, the lane keeps what it had (a blend, not an
// added zero, which could turn -0 into +0). Powers stay scalar: the same powf per lane.
#include <immintrin.h>

#include <cmath>

#include "simd_target.h"
#include "vertex/lighting.h"

// Every function below is compiled for AVX2 (the pragma for GCC, HK_AVX2 for clang).
#pragma GCC push_options
#pragma GCC target("avx2")

namespace d3d9impl {
namespace {

// One lane per vertex: x, y and z each hold that coordinate for all eight vertices.
struct V3 {
    __m256 x, y, z;
};

HK_AVX2 __m256 Splat(float v) { return _mm256_set1_ps(v); }
// Every bit set, so a blend takes all lanes, and xor with it inverts a comparison mask.
HK_AVX2 __m256 AllLanes() { return _mm256_castsi256_ps(_mm256_set1_epi32(-1)); }
// Adds x, then y, then z, as the other Dot does, so each sum rounds the same way.
HK_AVX2 __m256 Dot(const V3& a, const V3& b) {
    return _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(a.x, b.x), _mm256_mul_ps(a.y, b.y)), _mm256_mul_ps(a.z, b.z));
}
// Keeps `old` where `mask` is clear.
HK_AVX2 __m256 Where(__m256 mask, __m256 value, __m256 old) { return _mm256_blendv_ps(old, value, mask); }

// v / |v|, or 0 where |v| is not above 0 (NaN included); `length` is |v|.
HK_AVX2 V3 Scaled(const V3& v, __m256 length) {
    // The ordered greater-than is false for NaN, so a NaN or zero length falls to the zero branch,
    // as with `!(len > 0)`.
    const __m256 positive = _mm256_cmp_ps(length, _mm256_setzero_ps(), _CMP_GT_OQ);
    const __m256 zero = _mm256_setzero_ps();
    // All three divisions run in every lane; the inf or NaN that a zero length gives is blended
    // away.
    return V3{Where(positive, _mm256_div_ps(v.x, length), zero), Where(positive, _mm256_div_ps(v.y, length), zero),
              Where(positive, _mm256_div_ps(v.z, length), zero)};
}
HK_AVX2 V3 Normalized(const V3& v) { return Scaled(v, _mm256_sqrt_ps(Dot(v, v))); }

// A channel of packed ARGB colours (shift 16 red, 8 green, 0 blue, 24 alpha) in 0..1.
HK_AVX2 __m256 Channel(__m256i argb, int shift) {
    // After the mask the byte is 0..255, which converts to float exactly, so dividing by 255 gives
    // the same float as the per-vertex FromArgb. A logical shift by 24 already leaves only the
    // alpha byte.
    const __m256i byte = _mm256_and_si256(_mm256_srlv_epi32(argb, _mm256_set1_epi32(shift)), _mm256_set1_epi32(0xFF));
    return _mm256_div_ps(_mm256_cvtepi32_ps(byte), Splat(255.0f));
}

struct Color8 {
    __m256 r, g, b, a;
};

HK_AVX2 Color8 Pick(int source, const D3DCOLORVALUE& material, __m256i vertexDiffuse, __m256i vertexSpecular) {
    // ResolveSources yields only 0, 1 or 2. For those values, this choice matches the per-vertex
    // Pick.
    if (source == 0) return Color8{Splat(material.r), Splat(material.g), Splat(material.b), Splat(material.a)};
    const __m256i c = source == 1 ? vertexDiffuse : vertexSpecular;
    return Color8{Channel(c, 16), Channel(c, 8), Channel(c, 0), Channel(c, 24)};
}

// v > 1: 1; v > 0: v; else (NaN too) 0.
HK_AVX2 __m256 Saturate(__m256 v) {
    const __m256 one = Splat(1.0f);
    // Non-positive and NaN lanes become 0 first. The next blend then puts 1 only where v > 1, and
    // NaN fails that test too.
    __m256 s = Where(_mm256_cmp_ps(v, _mm256_setzero_ps(), _CMP_GT_OQ), v, _mm256_setzero_ps());
    return Where(_mm256_cmp_ps(v, one, _CMP_GT_OQ), one, s);
}

// emissive + ambient * its light + diffuse * its light, saturated.
HK_AVX2 __m256 LitDiffuse(__m256 emissive, __m256 ambient, __m256 ambientLight, __m256 diffuse, __m256 diffuseLight) {
    // Emissive is added to the ambient term before the diffuse term, the same left-to-right order
    // as LightVertex.
    return Saturate(_mm256_add_ps(_mm256_add_ps(emissive, _mm256_mul_ps(ambient, ambientLight)),
                                  _mm256_mul_ps(diffuse, diffuseLight)));
}

// base ^ power in the lanes of `mask`, one powf each; `otherwise` in the others.
HK_AVX2 __m256 PowLanes(__m256 base, float power, __m256 mask, __m256 otherwise) {
    alignas(32) float b[8], out[8];
    _mm256_store_ps(b, base);
    _mm256_store_ps(out, otherwise);
    // Comparison masks are all ones or all zeros per lane, so the sign bit that movemask collects
    // tells which lanes to raise.
    const int lanes = _mm256_movemask_ps(mask);
    for (int k = 0; k < 8; ++k)
        if (lanes & (1 << k)) out[k] = std::pow(b[k], power);
    return _mm256_load_ps(out);
}

// Attenuation(): 0 beyond the range, 1 / (a0 + a1 d + a2 d^2), 1 where that is not positive.
HK_AVX2 __m256 Attenuation(const CameraLight& light, __m256 distance) {
    // The association is (a0 + a1 d) + (a2 d) d, matching the per-vertex expression so that the
    // rounding is identical.
    const __m256 denominator =
        _mm256_add_ps(_mm256_add_ps(Splat(light.attenuation0), _mm256_mul_ps(Splat(light.attenuation1), distance)),
                      _mm256_mul_ps(_mm256_mul_ps(Splat(light.attenuation2), distance), distance));
    // The division also runs where the denominator is 0 or negative; the blend discards that
    // value.
    __m256 factor = Where(_mm256_cmp_ps(denominator, _mm256_setzero_ps(), _CMP_GT_OQ),
                          _mm256_div_ps(Splat(1.0f), denominator), Splat(1.0f));
    // Range is applied last, so a lane beyond it is 0 whatever its denominator. A NaN distance
    // fails the ordered test and keeps its factor, as the per-vertex `distance > range` does.
    return Where(_mm256_cmp_ps(distance, Splat(light.range), _CMP_GT_OQ), _mm256_setzero_ps(), factor);
}

// SpotFactor(): 1 inside the inner cone, 0 outside the outer one, the falloff between.
HK_AVX2 __m256 SpotFactor(const CameraLight& light, const V3& toLight) {
    const V3 direction{Splat(light.direction.x), Splat(light.direction.y), Splat(light.direction.z)};
    // Xor with -0 flips only the sign bit, which is exactly the unary minus of the per-vertex
    // code.
    const __m256 rho = _mm256_xor_ps(Dot(direction, toLight), Splat(-0.0f));
    const __m256 inner = _mm256_cmp_ps(rho, Splat(light.cosHalfTheta), _CMP_GT_OQ);
    const __m256 outer = _mm256_cmp_ps(rho, Splat(light.cosHalfPhi), _CMP_LE_OQ);
    // Computed in every lane. The cone difference is taken once in float, as the per-vertex code
    // does.
    __m256 t = _mm256_div_ps(_mm256_sub_ps(rho, Splat(light.cosHalfPhi)), Splat(light.cosHalfTheta - light.cosHalfPhi));
    // The power is taken only in lanes strictly between the cones. Other lanes keep t and are
    // overwritten on the next line. Skipping the power at falloff 1 mirrors the per-vertex
    // shortcut.
    if (light.falloff != 1.0f) t = PowLanes(t, light.falloff, _mm256_xor_ps(_mm256_or_ps(inner, outer), AllLanes()), t);
    // The inner test wins over the outer one, the same order as the per-vertex checks.
    return Where(inner, Splat(1.0f), Where(outer, _mm256_setzero_ps(), t));
}

HK_AVX2 void LightVerticesAvx2(const LightingSetup& s, bool normalize, const float position[3][8],
                               const float normal[3][8], const DWORD vertexDiffuse[8], const DWORD vertexSpecular[8],
                               Color4 diffuseOut[8], Color4 specularOut[8]) {
    const D3DMATERIAL9& m = s.material;
    const __m256i vd = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(vertexDiffuse));
    const __m256i vs = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(vertexSpecular));
    const Color8 cd = Pick(s.sources.diffuse, m.Diffuse, vd, vs);
    const Color8 ca = Pick(s.sources.ambient, m.Ambient, vd, vs);
    const Color8 cs = Pick(s.sources.specular, m.Specular, vd, vs);
    const Color8 ce = Pick(s.sources.emissive, m.Emissive, vd, vs);
    const V3 p{_mm256_loadu_ps(position[0]), _mm256_loadu_ps(position[1]), _mm256_loadu_ps(position[2])};
    V3 n{_mm256_loadu_ps(normal[0]), _mm256_loadu_ps(normal[1]), _mm256_loadu_ps(normal[2])};
    // Unlike Scaled, which gives 0, a lane whose length is zero or NaN keeps its normal unchanged.
    if (normalize) {
        const __m256 length = _mm256_sqrt_ps(Dot(n, n));
        const __m256 positive = _mm256_cmp_ps(length, _mm256_setzero_ps(), _CMP_GT_OQ);
        const V3 unit = Scaled(n, length);
        n = V3{Where(positive, unit.x, n.x), Where(positive, unit.y, n.y), Where(positive, unit.z, n.z)};
    }
    // -0.0f has only the sign bit set; xor with it negates.
    const __m256 zero = _mm256_setzero_ps(), sign = Splat(-0.0f);

    // The alpha lane of ambient is never read; the diffuse alpha comes from cd.a alone.
    Color8 ambient{Splat(s.globalAmbient.r), Splat(s.globalAmbient.g), Splat(s.globalAmbient.b), zero};
    Color8 diffuse{zero, zero, zero, zero}, specular{zero, zero, zero, zero};
    const V3 toEye = s.localViewer
                         ? Normalized(V3{_mm256_xor_ps(p.x, sign), _mm256_xor_ps(p.y, sign), _mm256_xor_ps(p.z, sign)})
                         : V3{zero, zero, Splat(-1.0f)};
    for (const CameraLight& light : s.lights) {
        V3 toLight;
        __m256 factor = Splat(1.0f);
        // A directional light has no range or cone, so every lane takes part.
        __m256 active = AllLanes();
        if (light.type == D3DLIGHT_DIRECTIONAL) {
            toLight = V3{Splat(-light.direction.x), Splat(-light.direction.y), Splat(-light.direction.z)};
        } else {
            const V3 d{_mm256_sub_ps(Splat(light.position.x), p.x), _mm256_sub_ps(Splat(light.position.y), p.y),
                       _mm256_sub_ps(Splat(light.position.z), p.z)};
            const __m256 distance = _mm256_sqrt_ps(Dot(d, d));
            factor = Attenuation(light, distance);
            // Unordered not-equal counts a NaN factor as active, as LightVertex's `factor == 0`
            // skip also does.
            active = _mm256_cmp_ps(factor, zero, _CMP_NEQ_UQ);
            // LightVertex takes the same sqrt of the same dot product twice, so reusing distance
            // gives the same float.
            toLight = Scaled(d, distance);  // Normalized(d): its length is the distance
            if (light.type == D3DLIGHT_SPOT) {
                factor = _mm256_mul_ps(factor, SpotFactor(light, toLight));
                active = _mm256_and_ps(active, _mm256_cmp_ps(factor, zero, _CMP_NEQ_UQ));
            }
        }
        // Only a shortcut: with no lane active, every blend below would keep the old values
        // anyway.
        if (_mm256_movemask_ps(active) == 0) continue;
        ambient.r = Where(active, _mm256_add_ps(ambient.r, _mm256_mul_ps(Splat(light.ambient.r), factor)), ambient.r);
        ambient.g = Where(active, _mm256_add_ps(ambient.g, _mm256_mul_ps(Splat(light.ambient.g), factor)), ambient.g);
        ambient.b = Where(active, _mm256_add_ps(ambient.b, _mm256_mul_ps(Splat(light.ambient.b), factor)), ambient.b);
        const __m256 nDotL = Dot(n, toLight);
        // NLE_UQ is true where nDotL is not <= 0, NaN included, mirroring LightVertex's `nDotL <=
        // 0` skip.
        const __m256 lit = _mm256_and_ps(active, _mm256_cmp_ps(nDotL, zero, _CMP_NLE_UQ));  // facing it
        if (_mm256_movemask_ps(lit) == 0) continue;
        const __m256 d = _mm256_mul_ps(nDotL, factor);
        diffuse.r = Where(lit, _mm256_add_ps(diffuse.r, _mm256_mul_ps(Splat(light.diffuse.r), d)), diffuse.r);
        diffuse.g = Where(lit, _mm256_add_ps(diffuse.g, _mm256_mul_ps(Splat(light.diffuse.g), d)), diffuse.g);
        diffuse.b = Where(lit, _mm256_add_ps(diffuse.b, _mm256_mul_ps(Splat(light.diffuse.b), d)), diffuse.b);
        // Specular lighting is a device-wide state, so its skip applies to all eight lanes at
        // once.
        if (!s.specular) continue;
        const V3 half = Normalized(V3{_mm256_add_ps(toEye.x, toLight.x), _mm256_add_ps(toEye.y, toLight.y),
                                      _mm256_add_ps(toEye.z, toLight.z)});
        const __m256 nDotH = Dot(n, half);
        // The ordered test leaves out NaN, like `nDotH > 0`.
        const __m256 shiny = _mm256_and_ps(lit, _mm256_cmp_ps(nDotH, zero, _CMP_GT_OQ));
        if (_mm256_movemask_ps(shiny) == 0) continue;
        // Lanes outside shiny get 0 here, but the blends below never add it. A power that is not
        // positive gives 1, as in LightVertex.
        const __m256 power = m.Power > 0.0f ? PowLanes(nDotH, m.Power, shiny, zero) : Splat(1.0f);
        const __m256 sp = _mm256_mul_ps(power, factor);
        specular.r = Where(shiny, _mm256_add_ps(specular.r, _mm256_mul_ps(Splat(light.specular.r), sp)), specular.r);
        specular.g = Where(shiny, _mm256_add_ps(specular.g, _mm256_mul_ps(Splat(light.specular.g), sp)), specular.g);
        specular.b = Where(shiny, _mm256_add_ps(specular.b, _mm256_mul_ps(Splat(light.specular.b), sp)), specular.b);
    }
    // Rows 0..3 hold diffuse r, g, b and a; rows 4..6 hold specular r, g and b. The loop below
    // transposes them into one Color4 per vertex.
    alignas(32) float out[7][8];
    _mm256_store_ps(out[0], LitDiffuse(ce.r, ca.r, ambient.r, cd.r, diffuse.r));
    _mm256_store_ps(out[1], LitDiffuse(ce.g, ca.g, ambient.g, cd.g, diffuse.g));
    _mm256_store_ps(out[2], LitDiffuse(ce.b, ca.b, ambient.b, cd.b, diffuse.b));
    _mm256_store_ps(out[3], Saturate(cd.a));
    _mm256_store_ps(out[4], Saturate(_mm256_mul_ps(cs.r, specular.r)));
    _mm256_store_ps(out[5], Saturate(_mm256_mul_ps(cs.g, specular.g)));
    _mm256_store_ps(out[6], Saturate(_mm256_mul_ps(cs.b, specular.b)));
    for (int k = 0; k < 8; ++k) {
        diffuseOut[k] = Color4{out[0][k], out[1][k], out[2][k], out[3][k]};
        specularOut[k] = Color4{out[4][k], out[5][k], out[6][k], 0.0f};
    }
}

}  // namespace

}  // namespace d3d9impl

#pragma GCC pop_options

namespace d3d9impl {

bool LightVertices8(const LightingSetup& s, bool normalize, const float position[3][8], const float normal[3][8],
                    const DWORD vertexDiffuse[8], const DWORD vertexSpecular[8], Color4 diffuseOut[8],
                    Color4 specularOut[8]) {
    // A function-local static, so the processor is queried once. Its initialisation is thread-safe
    // under C++11.
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    if (!hasAvx2) return false;
    // The AVX2 code is reached only after the check, so it never runs on a processor that lacks
    // AVX2.
    LightVerticesAvx2(s, normalize, position, normal, vertexDiffuse, vertexSpecular, diffuseOut, specularOut);
    return true;
}

}  // namespace d3d9impl
