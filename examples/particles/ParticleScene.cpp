#include "ParticleScene.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <d3dx9.h>

#include "CD3D.h"
#include "SoftSpot.h"

extern CD3D g_D3D;

namespace {

const int PARTICLES = 4000;
const float GRAVITY = -9.8f;
const float LIFETIME = 2.5f;  // seconds from the nozzle to the end
const D3DCOLOR BACKGROUND = 0xFF080C14;
const int GRID_LINES = 21;  // each way, one unit apart
const float BASIN = 1.5f;   // half the side of the box around the nozzle

struct ColorVertex {
    float x, y, z;
    D3DCOLOR diffuse;
};
const DWORD COLOR_FVF = D3DFVF_XYZ | D3DFVF_DIFFUSE;

struct Particle {
    D3DXVECTOR3 position, velocity;
    float age;
};

std::vector<Particle> s_Particles;
std::vector<ColorVertex> s_Points;
std::vector<ColorVertex> s_Grid;
IDirect3DTexture9* s_pSpot = nullptr;
ID3DXMesh* s_pBox = nullptr;
float s_fTime = 0.0f;
bool s_bWireframe = true;
unsigned s_Seed = 12345;

float Random() {
    s_Seed = s_Seed * 1664525u + 1013904223u;
    return (s_Seed >> 8) / 16777216.0f;
}

DWORD FloatBits(float f) {
    DWORD d;
    std::memcpy(&d, &f, 4);
    return d;
}

// A particle leaving the nozzle: upwards, spread a little, at a speed of its own.
void Launch(Particle* p, float age) {
    float angle = Random() * 6.2831853f, spread = 0.6f + Random() * 0.8f;
    p->position = D3DXVECTOR3(0, 0.2f, 0);
    p->velocity = D3DXVECTOR3(std::cos(angle) * spread, 6.0f + Random() * 2.0f, std::sin(angle) * spread);
    p->age = age;
}

// The floor grid: lines one unit apart, the middle ones brighter.
void MakeGrid() {
    s_Grid.clear();
    const float half = (GRID_LINES - 1) / 2.0f;
    for (int i = 0; i < GRID_LINES; ++i) {
        float t = i - half;
        D3DCOLOR c = i == GRID_LINES / 2 ? 0xFF6080A0 : 0xFF283848;
        s_Grid.push_back(ColorVertex{t, 0, -half, c});
        s_Grid.push_back(ColorVertex{t, 0, half, c});
        s_Grid.push_back(ColorVertex{-half, 0, t, c});
        s_Grid.push_back(ColorVertex{half, 0, t, c});
    }
}

}  // namespace

bool ParticleScene::Create() {
    IDirect3DDevice9* device = g_D3D.GetDevice();
    s_pSpot = MakeSoftSpot(device, SpotFalloff::kSquare);
    if (!s_pSpot) return false;
    if (FAILED(D3DXCreateBox(device, 2 * BASIN, 0.6f, 2 * BASIN, &s_pBox, nullptr))) return false;
    s_Particles.resize(PARTICLES);
    // Started at every age, so that the fountain is full from the first frame.
    for (int i = 0; i < PARTICLES; ++i) Launch(&s_Particles[i], 0.0f);
    for (int i = 0; i < PARTICLES; ++i) {
        float age = LIFETIME * i / PARTICLES;
        Particle& p = s_Particles[i];
        p.position += p.velocity * age + D3DXVECTOR3(0, 0.5f * GRAVITY * age * age, 0);
        p.velocity.y += GRAVITY * age;
        p.age = age;
    }
    s_Points.resize(PARTICLES);
    MakeGrid();
    return true;
}

void ParticleScene::Destroy() {
    if (s_pSpot) s_pSpot->Release();
    s_pSpot = nullptr;
    if (s_pBox) s_pBox->Release();
    s_pBox = nullptr;
}

void ParticleScene::Update(float seconds) {
    if (seconds > 0.1f) seconds = 0.1f;  // after a pause, not everything at once
    s_fTime += seconds;
    for (Particle& p : s_Particles) {
        p.age += seconds;
        if (p.age > LIFETIME) {
            Launch(&p, p.age - LIFETIME);
            continue;
        }
        p.velocity.y += GRAVITY * seconds;
        p.position += p.velocity * seconds;
        // Drops that reach the floor splash back, losing most of their speed.
        if (p.position.y < 0 && p.velocity.y < 0) {
            p.position.y = 0;
            p.velocity *= 0.35f;
            p.velocity.y = -p.velocity.y;
        }
    }
}

void ParticleScene::ToggleWireframe() { s_bWireframe = !s_bWireframe; }

void ParticleScene::Draw() {
    IDirect3DDevice9* device = g_D3D.GetDevice();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, BACKGROUND, 1.0f, 0);

    // The camera goes slowly round the fountain.
    float a = s_fTime * 0.25f;
    D3DXVECTOR3 eye(std::sin(a) * 9.0f, 4.0f, -std::cos(a) * 9.0f), at(0, 2.0f, 0), up(0, 1, 0);
    D3DXMATRIX view, projection, world;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, 0.8f, 800.0f / 600.0f, 0.5f, 100.0f);
    D3DXMatrixIdentity(&world);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);

    // Debug lines: the floor grid, and the axes as one strip each way from the origin.
    device->SetFVF(COLOR_FVF);
    device->DrawPrimitiveUP(D3DPT_LINELIST, (UINT)s_Grid.size() / 2, s_Grid.data(), sizeof(ColorVertex));
    const ColorVertex axes[] = {{3, 0.01f, 0, 0xFFFF4040}, {0, 0.01f, 0, 0xFFFFFFFF}, {0, 3, 0, 0xFF40FF40},
                                {0, 0.01f, 0, 0xFFFFFFFF}, {0, 0.01f, 3, 0xFF4080FF}};
    device->DrawPrimitiveUP(D3DPT_LINESTRIP, 4, axes, sizeof(ColorVertex));

    // The basin: a box, lit in a flat colour, solid or as its edges.
    D3DMATERIAL9 stone{};
    stone.Diffuse = D3DCOLORVALUE{0.5f, 0.55f, 0.6f, 1};
    stone.Ambient = D3DCOLORVALUE{0.3f, 0.3f, 0.35f, 1};
    D3DLIGHT9 sun{};
    sun.Type = D3DLIGHT_DIRECTIONAL;
    sun.Diffuse = D3DCOLORVALUE{1, 1, 0.9f, 1};
    sun.Direction = D3DVECTOR{-0.5f, -1, 0.3f};
    device->SetLight(0, &sun);
    device->LightEnable(0, TRUE);
    device->SetMaterial(&stone);
    device->SetRenderState(D3DRS_AMBIENT, 0xFF404040);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    D3DXMatrixTranslation(&world, 0, 0.3f, 0);
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetRenderState(D3DRS_FILLMODE, s_bWireframe ? D3DFILL_WIREFRAME : D3DFILL_SOLID);
    s_pBox->DrawSubset(0);
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    D3DXMatrixIdentity(&world);
    device->SetTransform(D3DTS_WORLD, &world);

    // The particles: point sprites added over the scene, tested against depth but not
    // writing it, their size in world units shrinking with distance, fading with age.
    for (int i = 0; i < PARTICLES; ++i) {
        const Particle& p = s_Particles[i];
        float life = 1.0f - p.age / LIFETIME;
        DWORD alpha = (DWORD)(life * 200), blue = 0xFF, green = (DWORD)(120 + 100 * life);
        s_Points[i] = ColorVertex{p.position.x, p.position.y, p.position.z, alpha << 24 | 0x40 << 16 | green << 8 | blue};
    }
    device->SetTexture(0, s_pSpot);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
    device->SetRenderState(D3DRS_POINTSCALEENABLE, TRUE);
    device->SetRenderState(D3DRS_POINTSIZE, FloatBits(0.12f));
    device->SetRenderState(D3DRS_POINTSCALE_A, FloatBits(0.0f));
    device->SetRenderState(D3DRS_POINTSCALE_B, FloatBits(0.0f));
    device->SetRenderState(D3DRS_POINTSCALE_C, FloatBits(1.0f));
    device->SetFVF(COLOR_FVF);  // the box's mesh set its own
    device->DrawPrimitiveUP(D3DPT_POINTLIST, PARTICLES, s_Points.data(), sizeof(ColorVertex));
    device->SetRenderState(D3DRS_POINTSPRITEENABLE, FALSE);
    device->SetRenderState(D3DRS_POINTSCALEENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device->SetTexture(0, nullptr);
}
