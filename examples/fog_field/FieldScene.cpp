/*
 * Builds and draws a fogged scene: a floor textured and multiplied by a light map, a 5 x 5 field
 * of turning meshes with a chrome teapot in the middle reflecting a cube map, and fireflies drawn
 * as point sprites. Create fills the file-scope resources, falling back to generated meshes and
 * textures where corpus files are missing. Update advances one clock that drives every motion.
 * Draw sets the orbiting view and draws floor, field, teapot and fireflies in that order, the
 * blended fireflies last. Destroy releases everything and also copes with a Create that stopped
 * part way.
 */
#include "FieldScene.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <d3dx9.h>

#include "CD3D.h"
#include "SoftSpot.h"

// Create and Draw both take the device from this global.
extern CD3D g_D3D;

namespace {

// Also the clear colour in Draw, so fully fogged geometry merges with the background.
const D3DCOLOR FOG_COLOR = 0xFF8A9AAA;
// Linear fog over eye depth: none before 10, full from 48. At depth 29 the fog factor is (48 - 29)
// / 38 = 0.5.
const float FOG_START = 10.0f;
const float FOG_END = 48.0f;
const float FLOOR_HALF = 40.0f;    // the floor spans -40 .. 40 on x and z
const int FLOOR_GRID = 16;         // quads a side
const float FLOOR_REPEAT = 20.0f;  // the base texture this many times a side
// Each light-map texel covers 80 / 128 = 0.625 units of floor.
const UINT LIGHT_MAP_SIZE = 128;
const int FIELD = 5;              // meshes a side
// Places fall at -18, -9, 0, 9 and 18 on each axis.
const float SPACING = 9.0f;
const float MESH_SIZE = 1.6f;     // radius each mesh is scaled to
const float ORBIT_RADIUS = 24.0f;
// A full orbit takes 2π / 0.12 ≈ 52 seconds.
const float ORBIT_SPEED = 0.12f;  // radians per second
const int FIREFLIES = 240;
const D3DCOLOR FIREFLY_COLOR = 0xFFE8FF50;

// The corpus, seen from the folders a program is started in.
const char* const CORPUS_FOLDERS[] = {"../shared/corpus/x/dxsdk/", "../../shared/corpus/x/dxsdk/"};
// Indexed by face number in MakeEnvironment, so the order must follow D3DCUBEMAP_FACES: +x, -x,
// +y, -y, +z, -z.
const char* const CUBE_FACE_FILES[6] = {"lobbyxpos.JPG", "lobbyxneg.JPG", "lobbyypos.JPG",
                                         "lobbyyneg.JPG", "lobbyzpos.JPG", "lobbyzneg.JPG"};

// The field order must match FLOOR_FVF's layout: position, diffuse, then the two 2D coordinate
// sets.
struct FloorVertex {
    float x, y, z;
    D3DCOLOR diffuse;
    float u0, v0;  // base texture
    float u1, v1;  // light map
};
const DWORD FLOOR_FVF = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2;

// materials and textures are parallel, one entry per subset, and a texture entry may be null.
// centre and radius are the bounding sphere that DrawField uses to centre and scale the mesh.
struct Mesh {
    ID3DXMesh* mesh = nullptr;
    std::vector<D3DMATERIAL9> materials;
    std::vector<IDirect3DTexture9*> textures;
    D3DXVECTOR3 centre{0, 0, 0};
    float radius = 1.0f;
};

Mesh s_Field;
ID3DXMesh* s_pTeapot = nullptr;
D3DXVECTOR3 s_vShinyCentre(0, 0, 0);
float s_fShinyRadius = 1.0f;
IDirect3DTexture9* s_pFloorTexture = nullptr;
IDirect3DTexture9* s_pLightMap = nullptr;
IDirect3DCubeTexture9* s_pEnvironment = nullptr;
std::vector<FloorVertex> s_Floor;
// Seconds since start, summed by Update; every animation is a function of it.
float s_fTime = 0.0f;

// home is the point a firefly circles, phase its offset in radians, and speed a multiplier on the
// clock.
struct Firefly {
    D3DXVECTOR3 home;
    float phase, speed;
};
struct FireflyVertex {
    float x, y, z;
    D3DCOLOR diffuse;
};
const DWORD FIREFLY_FVF = D3DFVF_XYZ | D3DFVF_DIFFUSE;
std::vector<Firefly> s_Fireflies;
std::vector<FireflyVertex> s_FireflyPoints;
IDirect3DTexture9* s_pGlow = nullptr;

// SetRenderState takes a DWORD, and the float states need the float's bit pattern. A cast would
// turn 10.0f into the integer 10 instead.
DWORD FloatBits(float f) {
    DWORD d;
    std::memcpy(&d, &f, 4);
    return d;
}

// The first corpus folder that holds `file`, or an empty string.
std::string CorpusPath(const char* file) {
    // Folders are tried in order, relative to the working folder. A file that exists but cannot be
    // opened for reading counts as absent.
    for (const char* folder : CORPUS_FOLDERS) {
        std::string path = std::string(folder) + file;
        FILE* f = std::fopen(path.c_str(), "rb");
        if (f) {
            std::fclose(f);
            return path;
        }
    }
    return std::string();
}

// Keeps the trailing slash so a name can be appended: "../shared/corpus/x/dxsdk/tiger.x" gives
// "../shared/corpus/x/dxsdk/". A path without a slash gives an empty string.
std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The corpus's tiger with its texture, or a torus where the corpus is absent.
bool LoadMesh(IDirect3DDevice9* device, Mesh* out) {
    std::string file = CorpusPath("tiger.x");
    ID3DXBuffer* materials = nullptr;
    DWORD count = 0;
    if (!file.empty() &&
        SUCCEEDED(D3DXLoadMeshFromXA(file.c_str(), D3DXMESH_MANAGED, device, nullptr, &materials, nullptr, &count,
                                     &out->mesh))) {
        const D3DXMATERIAL* m = materials ? static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer()) : nullptr;
        for (DWORD i = 0; i < count; ++i) {
            D3DMATERIAL9 material = m[i].MatD3D;
            material.Ambient = material.Diffuse;  // the loader leaves ambient black
            out->materials.push_back(material);
            IDirect3DTexture9* texture = nullptr;
            if (m[i].pTextureFilename)
                D3DXCreateTextureFromFileA(device, (FolderOf(file) + m[i].pTextureFilename).c_str(), &texture);
            out->textures.push_back(texture);
        }
        if (materials) materials->Release();
    } else {
        // The torus has one subset, so it gets one material and one null texture.
        if (FAILED(D3DXCreateTorus(device, 0.35f, 0.8f, 16, 32, &out->mesh, nullptr))) return false;
        D3DMATERIAL9 material{};
        material.Diffuse = material.Ambient = {0.95f, 0.6f, 0.25f, 1.0f};
        out->materials.push_back(material);
        out->textures.push_back(nullptr);
    }
    // Lighting needs normals. If the clone fails, the mesh is kept without them and loading still
    // succeeds.
    if (!(out->mesh->GetFVF() & D3DFVF_NORMAL)) {
        ID3DXMesh* withNormals = nullptr;
        if (SUCCEEDED(out->mesh->CloneMeshFVF(D3DXMESH_MANAGED, out->mesh->GetFVF() | D3DFVF_NORMAL, device,
                                              &withNormals))) {
            D3DXComputeNormals(withNormals, nullptr);
            out->mesh->Release();
            out->mesh = withNormals;
        }
    }
    void* vertices = nullptr;
    if (SUCCEEDED(out->mesh->LockVertexBuffer(D3DLOCK_READONLY, &vertices))) {
        // Positions are read as the first three floats of each vertex, stepping by the vertex
        // size. If the lock fails, the defaults (centre 0, radius 1) remain.
        D3DXComputeBoundingSphere(static_cast<const D3DXVECTOR3*>(vertices), out->mesh->GetNumVertices(),
                                  out->mesh->GetNumBytesPerVertex(), &out->centre, &out->radius);
        out->mesh->UnlockVertexBuffer();
    }
    // Keeps DrawField's division by the radius finite.
    if (out->radius <= 0.0f) out->radius = 1.0f;
    return true;
}

// The shiny object: the corpus's teapot, or a sphere; with normals, which the reflection
// vector is made from.
bool LoadShiny(IDirect3DDevice9* device) {
    std::string file = CorpusPath("teapot.x");
    // The sphere is made only when the file is missing or fails to load. If the sphere also fails,
    // loading fails.
    if (file.empty() ||
        FAILED(D3DXLoadMeshFromXA(file.c_str(), D3DXMESH_MANAGED, device, nullptr, nullptr, nullptr, nullptr, &s_pTeapot)))
        if (FAILED(D3DXCreateSphere(device, 1.0f, 32, 16, &s_pTeapot, nullptr))) return false;
    if (!(s_pTeapot->GetFVF() & D3DFVF_NORMAL)) {
        ID3DXMesh* withNormals = nullptr;
        // Unlike LoadMesh, a clone failure here is fatal, since the reflection lookup is built
        // from normals.
        if (FAILED(s_pTeapot->CloneMeshFVF(D3DXMESH_MANAGED, s_pTeapot->GetFVF() | D3DFVF_NORMAL, device, &withNormals)))
            return false;
        D3DXComputeNormals(withNormals, nullptr);
        s_pTeapot->Release();
        s_pTeapot = withNormals;
    }
    // Scaled to a radius of one about its centre.
    void* vertices = nullptr;
    if (SUCCEEDED(s_pTeapot->LockVertexBuffer(D3DLOCK_READONLY, &vertices))) {
        D3DXComputeBoundingSphere(static_cast<const D3DXVECTOR3*>(vertices), s_pTeapot->GetNumVertices(),
                                  s_pTeapot->GetNumBytesPerVertex(), &s_vShinyCentre, &s_fShinyRadius);
        s_pTeapot->UnlockVertexBuffer();
    }
    // DrawTeapot divides by this radius.
    if (s_fShinyRadius <= 0.0f) s_fShinyRadius = 1.0f;
    return true;
}

// Where mesh (i, j) of the field stands; the middle place is the teapot's.
D3DXVECTOR3 FieldPosition(int i, int j) {
    // With FIELD = 5, FIELD / 2 is 2: i = 0 gives -18, i = 4 gives 18, and (2, 2) is the origin.
    return D3DXVECTOR3((i - FIELD / 2) * SPACING, 0.0f, (j - FIELD / 2) * SPACING);
}

// The floor's base texture: the corpus's cell floor with the whole mip chain that D3DX
// makes, or a checker of our own with its chain filtered the same way.
IDirect3DTexture9* MakeFloorTexture(IDirect3DDevice9* device) {
    IDirect3DTexture9* texture = nullptr;
    std::string file = CorpusPath("cellfloor.jpg");
    if (!file.empty() && SUCCEEDED(D3DXCreateTextureFromFileA(device, file.c_str(), &texture))) return texture;
    // Zero levels asks for the full chain, 64 down to 1. Only level 0 is written, and
    // D3DXFilterTexture then box-filters the smaller levels from it.
    if (FAILED(D3DXCreateTexture(device, 64, 64, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture))) return nullptr;
    D3DLOCKED_RECT locked;
    texture->LockRect(0, &locked, nullptr, 0);
    // (x / 32 + y / 32) % 2 splits the 64 x 64 picture into four 32 x 32 squares of alternating
    // colour. The floor then repeats it 20 times a side.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            static_cast<DWORD*>(locked.pBits)[y * locked.Pitch / 4 + x] = ((x / 32 + y / 32) % 2) ? 0xFF9C8E78 : 0xFF6E6458;
    texture->UnlockRect(0);
    D3DXFilterTexture(texture, nullptr, 0, D3DX_FILTER_BOX);
    return texture;
}

// The light map: dim everywhere, a pool of warm light around each place of the field.
IDirect3DTexture9* MakeLightMap(IDirect3DDevice9* device) {
    IDirect3DTexture9* texture = nullptr;
    // A single level, so the light map has no mip chain.
    if (FAILED(device->CreateTexture(LIGHT_MAP_SIZE, LIGHT_MAP_SIZE, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture,
                                     nullptr)))
        return nullptr;
    D3DLOCKED_RECT locked;
    texture->LockRect(0, &locked, nullptr, 0);
    for (UINT y = 0; y < LIGHT_MAP_SIZE; ++y)
        for (UINT x = 0; x < LIGHT_MAP_SIZE; ++x) {
            // The texel's place on the floor (v runs along +z from the far edge).
            float fx = -FLOOR_HALF + (x + 0.5f) * 2.0f * FLOOR_HALF / LIGHT_MAP_SIZE;
            // Row y = 0 lies at the far edge, fz ≈ +40. This matches the floor, whose t = 0 row is
            // at z = +40.
            float fz = FLOOR_HALF - (y + 0.5f) * 2.0f * FLOOR_HALF / LIGHT_MAP_SIZE;
            // The base level of light everywhere, before the pools are added.
            float light = 0.3f;
            for (int i = 0; i < FIELD; ++i)
                for (int j = 0; j < FIELD; ++j) {
                    D3DXVECTOR3 p = FieldPosition(i, j);
                    float d2 = (fx - p.x) * (fx - p.x) + (fz - p.z) * (fz - p.z);
                    // A Gaussian pool per place. At a place's centre, d2 = 0 adds 0.9; three units
                    // away, d2 = 9 adds 0.9 · e^-1.5 ≈ 0.2.
                    light += 0.9f * std::exp(-d2 / 6.0f);
                }
            // At a place's centre the sum is 0.3 + 0.9 = 1.2, clamped here to 1.
            light = light > 1.0f ? 1.0f : light;
            // Full light gives r = 255, g = 230 and b = 190, so the pools are warmer than white.
            DWORD r = (DWORD)(light * 255.0f), g = (DWORD)(light * 230.0f), b = (DWORD)(light * 190.0f);
            static_cast<DWORD*>(locked.pBits)[y * locked.Pitch / 4 + x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    texture->UnlockRect(0);
    return texture;
}

// The environment: the corpus's lobby pictures on the six faces, or a sky-and-ground
// gradient made in code where they are absent.
IDirect3DCubeTexture9* MakeEnvironment(IDirect3DDevice9* device) {
    // One level of 128 x 128 per face.
    const UINT edge = 128;
    IDirect3DCubeTexture9* cube = nullptr;
    if (FAILED(device->CreateCubeTexture(edge, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr))) return nullptr;
    for (int f = 0; f < 6; ++f) {
        D3DLOCKED_RECT face;
        // A face that cannot be locked is skipped.
        if (FAILED(cube->LockRect((D3DCUBEMAP_FACES)f, 0, &face, nullptr, 0))) continue;
        IDirect3DTexture9* picture = nullptr;
        std::string file = CorpusPath(CUBE_FACE_FILES[f]);
        D3DLOCKED_RECT from{};
        // The picture is loaded resized to 128 x 128 in the cube's own format, so each row can be
        // copied as edge * 4 bytes. The copy goes row by row because the two pitches may differ.
        if (!file.empty() &&
            SUCCEEDED(D3DXCreateTextureFromFileExA(device, file.c_str(), edge, edge, 1, 0, D3DFMT_X8R8G8B8,
                                                   D3DPOOL_MANAGED, D3DX_FILTER_LINEAR, D3DX_FILTER_NONE, 0, nullptr,
                                                   nullptr, &picture)) &&
            SUCCEEDED(picture->LockRect(0, &from, nullptr, D3DLOCK_READONLY))) {
            for (UINT y = 0; y < edge; ++y)
                std::memcpy(static_cast<char*>(face.pBits) + y * face.Pitch, static_cast<char*>(from.pBits) + y * from.Pitch,
                            edge * 4);
            picture->UnlockRect(0);
        } else {
            for (UINT y = 0; y < edge; ++y)
                for (UINT x = 0; x < edge; ++x) {
                    // Sky above, ground below, the horizon across the side faces.
                    float t = f == 2 ? 0.0f : (f == 3 ? 1.0f : (float)y / edge);
                    DWORD sky = (DWORD)(255 * (1 - t)), ground = (DWORD)(200 * t);
                    static_cast<DWORD*>(face.pBits)[y * face.Pitch / 4 + x] =
                        0xFF000000u | (ground / 2 + sky / 3) << 16 | (ground / 2 + sky / 2) << 8 | sky;
                }
        }
        // Released whether or not its lock succeeded.
        if (picture) picture->Release();
        cube->UnlockRect((D3DCUBEMAP_FACES)f, 0);
    }
    return cube;
}

// Fireflies over the whole floor, each hovering about a place of its own.
void MakeFireflies() {
    // A fixed seed gives the same layout on every run, and the order of the random() calls below
    // decides it.
    unsigned seed = 2024;
    auto random = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // A linear congruential step; its top 24 bits divided by 2^24 give a value in [0, 1).
        return (seed >> 8) / 16777216.0f;
    };
    s_Fireflies.resize(FIREFLIES);
    for (Firefly& f : s_Fireflies) {
        // x and z are uniform over the floor's -40 .. 40, and the height lies between 0.6 and 3.6.
        f.home = D3DXVECTOR3((random() * 2 - 1) * FLOOR_HALF, 0.6f + random() * 3.0f, (random() * 2 - 1) * FLOOR_HALF);
        f.phase = random() * 6.2831853f;
        // Phase in 0 .. 2π, speed in 0.5 .. 1.5.
        f.speed = 0.5f + random();
    }
    // Sized once here and refilled each frame by DrawFireflies.
    s_FireflyPoints.resize(FIREFLIES);
}

void MakeFloor() {
    // Cleared first, so a second call does not append another floor.
    s_Floor.clear();
    // Grid corner (i, j) runs from i, j = 0 at x = -40, z = +40 to 16 at the opposite corner. The
    // base coordinates span 0 .. 20 and the light-map coordinates 0 .. 1.
    auto at = [](int i, int j) {
        float s = (float)i / FLOOR_GRID, t = (float)j / FLOOR_GRID;
        return FloorVertex{-FLOOR_HALF + 2 * FLOOR_HALF * s, 0.0f, FLOOR_HALF - 2 * FLOOR_HALF * t, 0xFFFFFFFF,
                           s * FLOOR_REPEAT, t * FLOOR_REPEAT, s, t};
    };
    // Two triangles per quad, without indices: 16 · 16 · 6 = 1536 vertices for DrawPrimitiveUP.
    for (int j = 0; j < FLOOR_GRID; ++j)
        for (int i = 0; i < FLOOR_GRID; ++i) {
            s_Floor.insert(s_Floor.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            s_Floor.insert(s_Floor.end(), {at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
}

// Called once, at the end of Create. The draw functions change some of these states and put them
// back.
void SetUpStates(IDirect3DDevice9* device) {
    D3DLIGHT9 sun{};
    sun.Type = D3DLIGHT_DIRECTIONAL;
    sun.Diffuse = {0.85f, 0.8f, 0.7f, 1};
    sun.Ambient = {0.35f, 0.35f, 0.4f, 1};
    sun.Direction = {-0.4f, -1.0f, 0.6f};
    device->SetLight(0, &sun);
    device->LightEnable(0, TRUE);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    // With culling off, both sides draw, so the winding of the floor triangles does not matter.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Table fog over eye depth (the projection is a perspective one), linear.
    device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    device->SetRenderState(D3DRS_FOGCOLOR, FOG_COLOR);
    device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    device->SetRenderState(D3DRS_FOGSTART, FloatBits(FOG_START));
    device->SetRenderState(D3DRS_FOGEND, FloatBits(FOG_END));
    // The framework starts sampler 0 with border addressing; the floor and the meshes repeat.
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    // Linear filtering with linear mip blending on both stages the floor uses.
    for (DWORD s = 0; s < 2; ++s) {
        device->SetSamplerState(s, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(s, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(s, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    }
    D3DXMATRIX projection;
    // The aspect matches the 800 x 600 client size set in CWindow::Init. The far plane at 120 lies
    // beyond the fog end at 48, so distant geometry arrives already fully fogged.
    D3DXMatrixPerspectiveFovLH(&projection, 0.9f, 800.0f / 600.0f, 0.5f, 120.0f);
    device->SetTransform(D3DTS_PROJECTION, &projection);
}

void DrawFloor(IDirect3DDevice9* device) {
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    device->SetTransform(D3DTS_WORLD, &identity);
    // With lighting off, the white vertex diffuse passes through, and stage 0 gives the base
    // texture unchanged.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    // Stage 0: the base texture; stage 1: times twice the light map, through set 1.
    device->SetTexture(0, s_pFloorTexture);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTexture(1, s_pLightMap);
    // Clamped because the light-map coordinates span exactly 0 .. 1. Wrapping would blend in the
    // opposite edge at the borders.
    device->SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(1, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    // MODULATE2X doubles the product. A light-map value of 0.5 leaves the base unchanged, 1.0
    // doubles it, and the 0.3 floor gives 0.6 times the base.
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE2X);
    device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    device->SetFVF(FLOOR_FVF);
    // 1536 / 3 = 512 triangles.
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, (UINT)(s_Floor.size() / 3), s_Floor.data(), sizeof(FloorVertex));
    // Turns stage 1 off so that later draws use stage 0 alone.
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetTexture(1, nullptr);
}

void DrawField(IDirect3DDevice9* device) {
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    // The mesh's bounding sphere is scaled to MESH_SIZE; for example, a radius of 4 gives a scale
    // of 0.4.
    const float scale = MESH_SIZE / s_Field.radius;
    for (int i = 0; i < FIELD; ++i)
        for (int j = 0; j < FIELD; ++j) {
            if (i == FIELD / 2 && j == FIELD / 2) continue;  // the teapot's place
            D3DXVECTOR3 p = FieldPosition(i, j);
            D3DXMATRIX centre, size, turn, place, world;
            D3DXMatrixTranslation(&centre, -s_Field.centre.x, -s_Field.centre.y, -s_Field.centre.z);
            D3DXMatrixScaling(&size, scale, scale, scale);
            // Each mesh starts at its own angle, i * FIELD + j radians, and turns at 0.5 rad/s.
            D3DXMatrixRotationY(&turn, s_fTime * 0.5f + (float)(i * FIELD + j));
            // Raised by its own radius, so the bounding sphere touches the floor at y = 0.
            D3DXMatrixTranslation(&place, p.x, MESH_SIZE, p.z);
            // Row-vector order: centre at the origin first, then scale, turn and place.
            world = centre * size * turn * place;
            device->SetTransform(D3DTS_WORLD, &world);
            for (DWORD k = 0; k < s_Field.materials.size(); ++k) {
                device->SetMaterial(&s_Field.materials[k]);
                device->SetTexture(0, s_Field.textures[k]);
                s_Field.mesh->DrawSubset(k);
            }
        }
}

void DrawTeapot(IDirect3DDevice9* device, const D3DXMATRIX& view) {
    D3DXMATRIX centre, size, turn, place, world;
    D3DXMatrixTranslation(&centre, -s_vShinyCentre.x, -s_vShinyCentre.y, -s_vShinyCentre.z);
    // Radius 2.4 raised to 2.6, so the bounding sphere's bottom sits 0.2 above the floor.
    const float scale = 2.4f / s_fShinyRadius;
    D3DXMatrixScaling(&size, scale, scale, scale);
    D3DXMatrixRotationY(&turn, -s_fTime * 0.7f);
    D3DXMatrixTranslation(&place, 0.0f, 2.6f, 0.0f);
    world = centre * size * turn * place;
    device->SetTransform(D3DTS_WORLD, &world);
    D3DMATERIAL9 chrome{};
    chrome.Diffuse = {0.9f, 0.9f, 0.95f, 1};
    chrome.Ambient = {0.9f, 0.9f, 0.95f, 1};
    device->SetMaterial(&chrome);
    // The reflection vector in camera space, turned back into the world by the inverse of
    // the view's rotation, looks up the cube texture.
    D3DXMATRIX toWorld = view;
    // Dropping the translation leaves the view's rotation. That rotation is orthonormal, so its
    // transpose is its inverse and turns camera-space reflection vectors back into world
    // directions. The environment therefore stays fixed while the camera orbits.
    toWorld._41 = toWorld._42 = toWorld._43 = 0.0f;
    D3DXMatrixTranspose(&toWorld, &toWorld);
    device->SetTransform(D3DTS_TEXTURE0, &toWorld);
    device->SetTexture(0, s_pEnvironment);
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
    // A cube lookup needs all three coordinates.
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    for (DWORD k = 0; k < 8; ++k) s_pTeapot->DrawSubset(k);  // every subset it has (the rest draw nothing)
    // Restores stage 0 to coordinate set 0 with no transform for the draws that follow.
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    device->SetTexture(0, nullptr);
}

// The fireflies: point sprites of the glow texture, blended over the scene, tested against
// depth but not writing it. They are fogged like the rest: far ones fade into the fog.
void DrawFireflies(IDirect3DDevice9* device) {
    // Each firefly circles its home with radius 0.8 in x and z, and bobs 0.3 up and down at 1.7
    // times that rate.
    for (int i = 0; i < FIREFLIES; ++i) {
        const Firefly& f = s_Fireflies[i];
        const float t = s_fTime * f.speed + f.phase;
        s_FireflyPoints[i] = FireflyVertex{f.home.x + 0.8f * std::sin(t), f.home.y + 0.3f * std::sin(1.7f * t),
                                           f.home.z + 0.8f * std::cos(t), FIREFLY_COLOR};
    }
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetTexture(0, s_pGlow);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    // The stage alpha is the glow's alpha times the vertex alpha.
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    // Depth writes are off so overlapping sprites do not cut each other. The depth test still
    // hides fireflies behind meshes.
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
    // With A = B = 0 and C = 1, screen size is viewport height · 0.35 / distance. At distance 20
    // that is 600 · 0.35 / 20 ≈ 10 pixels, so sprites shrink like world objects.
    device->SetRenderState(D3DRS_POINTSCALEENABLE, TRUE);
    device->SetRenderState(D3DRS_POINTSIZE, FloatBits(0.35f));
    device->SetRenderState(D3DRS_POINTSCALE_A, FloatBits(0.0f));
    device->SetRenderState(D3DRS_POINTSCALE_B, FloatBits(0.0f));
    device->SetRenderState(D3DRS_POINTSCALE_C, FloatBits(1.0f));
    device->SetFVF(FIREFLY_FVF);
    device->DrawPrimitiveUP(D3DPT_POINTLIST, FIREFLIES, s_FireflyPoints.data(), sizeof(FireflyVertex));
    // Restores the states the other draws expect.
    device->SetRenderState(D3DRS_POINTSPRITEENABLE, FALSE);
    device->SetRenderState(D3DRS_POINTSCALEENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTexture(0, nullptr);
}

}  // namespace

bool FieldScene::Create() {
    IDirect3DDevice9* device = g_D3D.GetDevice();
    // A failed step returns false without releasing anything, leaving that to Destroy.
    if (!device || !LoadMesh(device, &s_Field)) return false;
    if (!LoadShiny(device)) return false;
    s_pFloorTexture = MakeFloorTexture(device);
    s_pLightMap = MakeLightMap(device);
    s_pEnvironment = MakeEnvironment(device);
    s_pGlow = MakeSoftSpot(device, SpotFalloff::kSquareRoot);
    // All four textures are attempted before any failure is reported.
    if (!s_pFloorTexture || !s_pLightMap || !s_pEnvironment || !s_pGlow) return false;
    MakeFloor();
    MakeFireflies();
    SetUpStates(device);
    return true;
}

// Each release is guarded by a null check, so Destroy also works after a partial Create.
// Reassigning s_Field empties its vectors.
void FieldScene::Destroy() {
    if (s_Field.mesh) s_Field.mesh->Release();
    for (IDirect3DTexture9* t : s_Field.textures)
        if (t) t->Release();
    s_Field = Mesh{};
    if (s_pTeapot) s_pTeapot->Release();
    if (s_pFloorTexture) s_pFloorTexture->Release();
    if (s_pLightMap) s_pLightMap->Release();
    if (s_pEnvironment) s_pEnvironment->Release();
    if (s_pGlow) s_pGlow->Release();
    s_pGlow = nullptr;
    s_pTeapot = nullptr;
    s_pFloorTexture = s_pLightMap = nullptr;
    s_pEnvironment = nullptr;
}

// Accumulates seconds, so all motion follows total elapsed time.
void FieldScene::Update(float seconds) { s_fTime += seconds; }

void FieldScene::Draw() {
    IDirect3DDevice9* device = g_D3D.GetDevice();
    // The camera orbits at radius 24 and height 5, starting 0.6 rad round, looking at (0, 1.5, 0).
    const float angle = s_fTime * ORBIT_SPEED + 0.6f;
    D3DXVECTOR3 eye(ORBIT_RADIUS * std::sin(angle), 5.0f, -ORBIT_RADIUS * std::cos(angle)), at(0, 1.5f, 0), up(0, 1, 0);
    D3DXMATRIX view;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    device->SetTransform(D3DTS_VIEW, &view);
    // Clears colour and depth to the fog colour before the draws in their fixed order.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, FOG_COLOR, 1.0f, 0);
    DrawFloor(device);
    DrawField(device);
    DrawTeapot(device, view);
    DrawFireflies(device);
}
