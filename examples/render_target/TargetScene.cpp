/*
 * Renders a mesh into a 256 x 256 texture each frame, then shows that texture on a turning cube
 * mirrored in a glass-like floor through the stencil buffer, and the texture itself in a framed
 * inset on the back buffer. Create loads the mesh, or a torus when no file loads, builds the
 * cube's vertices and makes the render targets. ReleaseTargets and RestoreTargets free and remake
 * the default-pool resources, which a D3D9 device reset requires. Update only advances s_fTime,
 * which drives every motion. Draw renders the texture first and the main frame second; all state
 * lives in the file's statics.
 */
#include "TargetScene.h"

#include <cmath>
#include <string>
#include <vector>

#include <d3dx9.h>

#include "CD3D.h"

extern CD3D g_D3D;

namespace {

// Both the texture and its depth surface use this size, so the depth buffer always matches the
// target.
const UINT TARGET_SIZE = 256;
const D3DCOLOR TARGET_BACKGROUND = 0xFF1E3252;
const D3DCOLOR BACKGROUND = 0xFF0E1116;
const D3DCOLOR INSET_FRAME = 0xFFE8D8A0;
const RECT INSET = {576, 16, 768, 208};  // the texture shown as it is, shrunk to 192 x 192
// The frame rectangle grows by 4 on each side: 572..772 by 12..212, 200 x 200 around the 192 x 192
// picture.
const LONG FRAME_WIDTH = 4;
const float FLOOR_Y = -1.5f;
const float CUBE_SIZE = 1.0f;  // half of a side
const float TURN_SPEED = 0.6f;  // radians per second
const float MESH_TURN_SPEED = 1.1f;

// Where the corpus's tiger is, seen from the folders a program is started in.
const char* const MESH_FILES[] = {"../shared/corpus/x/dxsdk/tiger.x", "../../shared/corpus/x/dxsdk/tiger.x"};

// The field order must follow CUBE_FVF: position, diffuse colour, then one pair of texture
// coordinates.
struct CubeVertex {
    float x, y, z;
    D3DCOLOR diffuse;
    float u, v;
};
const DWORD CUBE_FVF = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct FloorVertex {
    float x, y, z;
    D3DCOLOR diffuse;
};
const DWORD FLOOR_FVF = D3DFVF_XYZ | D3DFVF_DIFFUSE;

// s_Materials and s_MeshTextures run in parallel with the mesh's subsets: entry i is used for
// DrawSubset(i).
ID3DXMesh* s_pMesh = nullptr;
std::vector<D3DMATERIAL9> s_Materials;
std::vector<IDirect3DTexture9*> s_MeshTextures;
// These defaults stay in use when the vertex buffer cannot be locked for the bounding sphere.
D3DXVECTOR3 s_vCentre(0, 0, 0);
float s_fRadius = 1.0f;

IDirect3DTexture9* s_pTarget = nullptr;
// Level 0 of s_pTarget, with its own reference, released apart from the texture.
IDirect3DSurface9* s_pTargetSurface = nullptr;
IDirect3DSurface9* s_pTargetDepth = nullptr;

// 6 faces x 2 triangles x 3 vertices = 36.
CubeVertex s_Cube[36];
float s_fTime = 0.0f;

// The cube's six faces, each two triangles wound clockwise seen from outside, the whole
// texture on each, every face a shade of its own.
void MakeCube() {
    const float s = CUBE_SIZE;
    // Corners of each face seen from outside: top-left, top-right, bottom-right, bottom-left.
    const D3DXVECTOR3 faces[6][4] = {
        {{-s, s, -s}, {s, s, -s}, {s, -s, -s}, {-s, -s, -s}},  // front (-z)
        {{s, s, s}, {-s, s, s}, {-s, -s, s}, {s, -s, s}},      // back
        {{-s, s, s}, {-s, s, -s}, {-s, -s, -s}, {-s, -s, s}},  // left
        {{s, s, -s}, {s, s, s}, {s, -s, s}, {s, -s, -s}},      // right
        {{-s, s, s}, {s, s, s}, {s, s, -s}, {-s, s, -s}},      // top
        {{-s, -s, -s}, {s, -s, -s}, {s, -s, s}, {-s, -s, s}},  // bottom
    };
    const D3DCOLOR shades[6] = {0xFFFFFFFF, 0xFFD8D8D8, 0xFFC0C0C0, 0xFFE8E8E8, 0xFFF4F4F4, 0xFFA8A8A8};
    // Per corner: top-left (0,0), top-right (1,0), bottom-right (1,1), bottom-left (0,1), so the
    // texture stands upright on each face.
    const float u[4] = {0, 1, 1, 0}, v[4] = {0, 0, 1, 1};
    // Triangles (top-left, top-right, bottom-right) and (top-left, bottom-right, bottom-left) keep
    // the clockwise winding that D3DCULL_CCW leaves visible.
    const int order[6] = {0, 1, 2, 0, 2, 3};
    int n = 0;
    for (int f = 0; f < 6; ++f)
        for (int k : order) s_Cube[n++] = {faces[f][k].x, faces[f][k].y, faces[f][k].z, shades[f], u[k], v[k]};
}

// Keeps the trailing slash, e.g. "a/b.x" gives "a/"; a bare name gives an empty folder, so texture
// names are used as they stand.
std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The corpus's tiger with its texture, or a torus where the corpus is absent.
bool LoadMesh(IDirect3DDevice9* device) {
    // The paths are tried in order and the first that loads wins; a failure moves on to the next.
    for (const char* file : MESH_FILES) {
        ID3DXBuffer* materials = nullptr;
        DWORD count = 0;
        if (FAILED(D3DXLoadMeshFromXA(file, D3DXMESH_MANAGED, device, nullptr, &materials, nullptr, &count, &s_pMesh)))
            continue;
        const D3DXMATERIAL* m = materials ? static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer()) : nullptr;
        for (DWORD i = 0; i < count; ++i) {
            D3DMATERIAL9 material = m[i].MatD3D;
            material.Ambient = material.Diffuse;  // the loader leaves ambient black
            s_Materials.push_back(material);
            IDirect3DTexture9* texture = nullptr;
            // A texture that is not named or does not load leaves null, still pushed so the
            // indices stay aligned; that subset draws untextured.
            if (m[i].pTextureFilename)
                D3DXCreateTextureFromFileA(device, (FolderOf(file) + m[i].pTextureFilename).c_str(), &texture);
            s_MeshTextures.push_back(texture);
        }
        // The names from pTextureFilename point into this buffer, so it is released only after the
        // loop has used them.
        if (materials) materials->Release();
        break;
    }
    // The torus has a single subset, matched by one untextured orange material.
    if (!s_pMesh) {
        if (FAILED(D3DXCreateTorus(device, 0.35f, 0.8f, 24, 48, &s_pMesh, nullptr))) return false;
        D3DMATERIAL9 material{};
        material.Diffuse = material.Ambient = {0.95f, 0.6f, 0.25f, 1.0f};
        s_Materials.push_back(material);
        s_MeshTextures.push_back(nullptr);
    }
    // A mesh without normals gets smooth ones, so that it is lit.
    if (!(s_pMesh->GetFVF() & D3DFVF_NORMAL)) {
        ID3DXMesh* withNormals = nullptr;
        // If the clone fails, the mesh is kept without normals.
        if (SUCCEEDED(s_pMesh->CloneMeshFVF(D3DXMESH_MANAGED, s_pMesh->GetFVF() | D3DFVF_NORMAL, device, &withNormals))) {
            D3DXComputeNormals(withNormals, nullptr);
            s_pMesh->Release();
            s_pMesh = withNormals;
        }
    }
    void* vertices = nullptr;
    if (SUCCEEDED(s_pMesh->LockVertexBuffer(D3DLOCK_READONLY, &vertices))) {
        // The position is the first element of each vertex, read with the mesh's stride.
        D3DXComputeBoundingSphere(static_cast<const D3DXVECTOR3*>(vertices), s_pMesh->GetNumVertices(),
                                  s_pMesh->GetNumBytesPerVertex(), &s_vCentre, &s_fRadius);
        s_pMesh->UnlockVertexBuffer();
    }
    return true;
}

void SetLight(IDirect3DDevice9* device) {
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.0f, 0.96f, 0.9f, 1.0f};
    // Added through each material's ambient, which LoadMesh sets equal to its diffuse.
    light.Ambient = {0.3f, 0.3f, 0.35f, 1.0f};
    light.Direction = {0.4f, -0.6f, 0.7f};
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
}

void SetCamera(IDirect3DDevice9* device, const D3DXVECTOR3& eye, const D3DXVECTOR3& at, float aspect) {
    D3DXMATRIX view, projection;
    D3DXVECTOR3 up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    // The aspect is 1 for the square target and 800/600 for the back buffer.
    D3DXMatrixPerspectiveFovLH(&projection, 0.8f, aspect, 0.5f, 60.0f);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);
}

// The texture's scene: the mesh turning, lit, on a background of its own.
void DrawMeshIntoTarget(IDirect3DDevice9* device) {
    device->SetRenderTarget(0, s_pTargetSurface);  // the viewport becomes 256 x 256
    device->SetDepthStencilSurface(s_pTargetDepth);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, TARGET_BACKGROUND, 1.0f, 0);
    // The distance scales with the radius (radius 2 puts the eye at (0, 1.2, -5.2)), so a mesh of
    // any size fills the texture alike.
    SetCamera(device, D3DXVECTOR3(0, s_fRadius * 0.6f, -s_fRadius * 2.6f), D3DXVECTOR3(0, 0, 0), 1.0f);
    D3DXMATRIX centre, turn, world;
    D3DXMatrixTranslation(&centre, -s_vCentre.x, -s_vCentre.y, -s_vCentre.z);
    D3DXMatrixRotationY(&turn, s_fTime * MESH_TURN_SPEED);
    // With D3DX's row vectors the centring applies first, so the mesh turns about its own centre
    // rather than about the origin.
    world = centre * turn;
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    // No culling, so a loaded mesh's winding cannot hide its faces.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // DrawMirroredCube leaves clamping set, so wrapping must be set again here every frame.
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    for (DWORD i = 0; i < s_Materials.size(); ++i) {
        device->SetMaterial(&s_Materials[i]);
        device->SetTexture(0, s_MeshTextures[i]);
        s_pMesh->DrawSubset(i);
    }
    device->SetTexture(0, nullptr);
}

D3DXMATRIX CubeWorld() {
    D3DXMATRIX turn, lift;
    // Yaw grows with time, pitch swings between 0.25 and 0.65, roll stays at 0.15.
    D3DXMatrixRotationYawPitchRoll(&turn, s_fTime * TURN_SPEED, 0.45f + 0.2f * std::sin(s_fTime * 0.7f), 0.15f);
    D3DXMatrixTranslation(&lift, 0, 0.35f, 0);
    return turn * lift;
}

void DrawCube(IDirect3DDevice9* device, const D3DXMATRIX& world) {
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetTexture(0, s_pTarget);
    device->SetFVF(CUBE_FVF);
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 12, s_Cube, sizeof(CubeVertex));
    device->SetTexture(0, nullptr);
}

void DrawFloor(IDirect3DDevice9* device, D3DCOLOR color) {
    const float s = 3.2f;
    FloorVertex floor[4] = {{-s, FLOOR_Y, s, color}, {s, FLOOR_Y, s, color}, {s, FLOOR_Y, -s, color},
                            {-s, FLOOR_Y, -s, color}};
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetFVF(FLOOR_FVF);
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, floor, sizeof(FloorVertex));
}

// The cube and its mirror image: the floor marks the stencil, the mirrored cube is drawn
// where the stencil holds the floor, the floor is laid over it like glass, then the cube.
void DrawMirroredCube(IDirect3DDevice9* device) {
    // The eye is above the floor and looks down past the cube so that the floor, and the
    // reflection in it, are in view.
    SetCamera(device, D3DXVECTOR3(0, 1.6f, -5.6f), D3DXVECTOR3(0, -0.3f, 0), 800.0f / 600.0f);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);

    // 1. The floor into the stencil only.
    device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
    device->SetRenderState(D3DRS_STENCILREF, 1);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    // The floor writes no depth, so the mirrored cube below it passes the depth test in step 2.
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    DrawFloor(device, 0xFFFFFFFF);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);

    // 2. The cube mirrored in the floor's plane, only inside the floor; the mirror turns
    //    its triangles the other way round.
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    D3DXPLANE plane;
    D3DXVECTOR3 point(0, FLOOR_Y, 0), normal(0, 1, 0);
    D3DXPlaneFromPointNormal(&plane, &point, &normal);
    D3DXMATRIX reflect;
    D3DXMatrixReflect(&reflect, &plane);
    // The reflection flips handedness, turning clockwise faces counter-clockwise, so culling flips
    // with it to keep the outer faces.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    // Placed first, then mirrored: the cube's centre at y 0.35 lands at y -3.35.
    DrawCube(device, CubeWorld() * reflect);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device->SetRenderState(D3DRS_STENCILENABLE, FALSE);

    // 3. The floor over it, dark and half transparent.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // The alpha comes from the vertex colour alone: 0x9A is 154 of 255, so about 60% of the floor
    // covers the reflection.
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    DrawFloor(device, 0x9A203040);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);

    // 4. The cube itself.
    DrawCube(device, CubeWorld());
}

// The texture as it is, in a frame: a clear bounded by the scissor rectangle, then a
// filtered StretchRect of the render target onto the back buffer.
void DrawInset(IDirect3DDevice9* device) {
    RECT frame = {INSET.left - FRAME_WIDTH, INSET.top - FRAME_WIDTH, INSET.right + FRAME_WIDTH,
                  INSET.bottom + FRAME_WIDTH};
    // Clear obeys the scissor rectangle while the test is on, filling just the 200 x 200 frame.
    device->SetScissorRect(&frame);
    device->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, INSET_FRAME, 1.0f, 0);
    device->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
    IDirect3DSurface9* back = nullptr;
    if (FAILED(device->GetRenderTarget(0, &back))) return;
    // StretchRect ignores the scissor; it shrinks 256 to 192 over the frame's middle, leaving its
    // 4-pixel border.
    device->StretchRect(s_pTargetSurface, nullptr, back, &INSET, D3DTEXF_LINEAR);
    back->Release();
}

}  // namespace

// Returns false when neither a mesh nor the torus can be made, or when a target fails.
bool TargetScene::Create() {
    IDirect3DDevice9* device = g_D3D.GetDevice();
    if (!LoadMesh(device)) return false;
    MakeCube();
    return RestoreTargets();
}

bool TargetScene::RestoreTargets() {
    IDirect3DDevice9* device = g_D3D.GetDevice();
    if (FAILED(device->CreateTexture(TARGET_SIZE, TARGET_SIZE, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                     D3DPOOL_DEFAULT, &s_pTarget, nullptr)))
        return false;
    // An earlier failure can leave some pointers set; HasTargets reports only when all three
    // exist.
    if (FAILED(s_pTarget->GetSurfaceLevel(0, &s_pTargetSurface))) return false;
    return SUCCEEDED(device->CreateDepthStencilSurface(TARGET_SIZE, TARGET_SIZE, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0,
                                                       TRUE, &s_pTargetDepth, nullptr));
}

bool TargetScene::HasTargets() const { return s_pTarget && s_pTargetSurface && s_pTargetDepth; }

void TargetScene::ReleaseTargets() {
    if (s_pTargetDepth) s_pTargetDepth->Release();
    if (s_pTargetSurface) s_pTargetSurface->Release();
    if (s_pTarget) s_pTarget->Release();
    // Nulling the pointers lets this be called again, or before RestoreTargets, without releasing
    // twice.
    s_pTargetDepth = nullptr;
    s_pTargetSurface = nullptr;
    s_pTarget = nullptr;
}

void TargetScene::Destroy() {
    ReleaseTargets();
    for (IDirect3DTexture9* t : s_MeshTextures)
        if (t) t->Release();
    s_MeshTextures.clear();
    s_Materials.clear();
    if (s_pMesh) s_pMesh->Release();
    s_pMesh = nullptr;
}

void TargetScene::Update(float seconds) { s_fTime += seconds; }

void TargetScene::Draw() {
    IDirect3DDevice9* device = g_D3D.GetDevice();
    IDirect3DSurface9* back = nullptr, *depth = nullptr;
    // Both calls add references, released once the surfaces are set back.
    device->GetRenderTarget(0, &back);
    device->GetDepthStencilSurface(&depth);
    SetLight(device);
    DrawMeshIntoTarget(device);
    // Back to the back buffer (its viewport again) for the frame itself.
    device->SetRenderTarget(0, back);
    device->SetDepthStencilSurface(depth);
    back->Release();
    if (depth) depth->Release();
    // This clear also zeroes the stencil that DrawMirroredCube's first pass relies on.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, BACKGROUND, 1.0f, 0);
    DrawMirroredCube(device);
    DrawInset(device);
}
