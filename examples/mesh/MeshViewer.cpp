#include "MeshViewer.h"

#include <algorithm>
#include <cmath>

#include <d3dx9.h>
#include <dinput.h>
#include <dxerr9.h>

#include "AnimatedModel.h"
#include "CD3D.h"
#include "CInput.h"
#include "CResourceID.h"
#include "ErrorLog.h"
#include "KeyState.h"

extern CD3D g_D3D;
extern CInput g_Input;

namespace {

const int SCREEN_WIDTH = 800;
const int SCREEN_HEIGHT = 600;
const float FOV = 0.7853982f;         // the camera's default field of view
const float TURN_SPEED = 90.0f;       // degrees per second while an arrow key is held
const float DEG_TO_RAD = 0.017453292f;
const int DEFAULT_FONT = 0;

CResourceID s_Mesh;
AnimatedModel s_Model;  // the file's hierarchy, when it has animation sets
CResourceID s_KeyLight;
CResourceID s_FillLight;
const char* s_pFileName = "";

D3DXVECTOR3 s_vCentre(0, 0, 0);   // of the bounding sphere, in the mesh's space
float s_fRadius = 1.0f;
D3DXVECTOR3 s_vRotation(-20.0f, 30.0f, 0.0f);  // a three-quarter view from above to start with
int s_nMouseX = -1, s_nMouseY = -1;

bool s_bPicked = false;
DWORD s_dwFace = 0;
float s_fDistance = 0.0f;
ID3DXMesh* s_pPickedMesh = nullptr;  // of an animated model: the mesh the face belongs to
D3DXMATRIX s_mPickedWorld;            // and its world matrix

// A mesh without normals would be lit by the ambient light alone: the viewer
// gives it smooth normals of its own (the materials and textures stay).
void AddNormals() {
    CMeshData* data = g_D3D.m_XFileManager.Get(s_Mesh.Get())->m_pMeshData;
    if (data->m_pMesh->GetFVF() & D3DFVF_NORMAL) return;
    ID3DXMesh* withNormals = nullptr;
    if (FAILED(data->m_pMesh->CloneMeshFVF(D3DXMESH_MANAGED, data->m_pMesh->GetFVF() | D3DFVF_NORMAL,
                                           g_D3D.GetDevice(), &withNormals)))
        return;
    D3DXComputeNormals(withNormals, nullptr);
    data->m_pMesh->Release();
    data->m_pMesh = withNormals;
}

// The bounding sphere of the mesh's vertices.
void MeasureMesh() {
    if (s_Model.IsAnimated()) {
        // The first pose of the first set: the model walks within about that much.
        s_Model.GetBoundingSphere(&s_vCentre, &s_fRadius);
        if (!(s_fRadius > 0.0f)) s_fRadius = 1.0f;
        return;
    }
    ID3DXMesh* mesh = g_D3D.m_XFileManager.Get(s_Mesh.Get())->m_pMeshData->m_pMesh;
    void* vertices = nullptr;
    if (FAILED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &vertices))) return;
    D3DXComputeBoundingSphere(static_cast<const D3DXVECTOR3*>(vertices), mesh->GetNumVertices(),
                              mesh->GetNumBytesPerVertex(), &s_vCentre, &s_fRadius);
    mesh->UnlockVertexBuffer();
    if (!(s_fRadius > 0.0f)) s_fRadius = 1.0f;
}

// The camera looks at the origin from -z, far enough for the whole sphere to fit.
void SetCamera() {
    CCamera& camera = g_D3D.m_Camera;
    float distance = s_fRadius / std::sin(FOV / 2.0f) * 1.15f;
    camera.SetEye(0.0f, 0.0f, -distance);
    camera.SetLookAt(0.0f, 0.0f, 0.0f);
    camera.SetUp(0.0f, 1.0f, 0.0f);
    camera.SetNearFar(std::max(distance - s_fRadius * 2.0f, distance * 0.01f), distance + s_fRadius * 2.0f);
    camera.SetTransform();
}

// Keeps the sphere's centre at the origin whatever the rotation: the position is
// the centre, scaled and turned as Draw turns it (yaw -y), then negated.
void PlaceMesh() {
    CXFileManager& meshes = g_D3D.m_XFileManager;
    meshes.SetRotation(s_Mesh.Get(), s_vRotation.x, s_vRotation.y, s_vRotation.z);
    D3DXMATRIX turn;
    D3DXMatrixRotationYawPitchRoll(&turn, -s_vRotation.y * DEG_TO_RAD, s_vRotation.x * DEG_TO_RAD,
                                   s_vRotation.z * DEG_TO_RAD);
    D3DXVECTOR3 centre;
    D3DXVec3TransformCoord(&centre, &s_vCentre, &turn);
    meshes.SetPosition(s_Mesh.Get(), -centre.x, -centre.y, -centre.z);
}

// The world matrix Draw gives the mesh: turned as above, then moved by the negated turned centre.
D3DXMATRIX World() {
    D3DXMATRIX turn, move, world;
    D3DXMatrixRotationYawPitchRoll(&turn, -s_vRotation.y * DEG_TO_RAD, s_vRotation.x * DEG_TO_RAD,
                                   s_vRotation.z * DEG_TO_RAD);
    D3DXVECTOR3 centre;
    D3DXVec3TransformCoord(&centre, &s_vCentre, &turn);
    D3DXMatrixTranslation(&move, -centre.x, -centre.y, -centre.z);
    D3DXMatrixMultiply(&world, &turn, &move);
    return world;
}

void CreateLights() {
    CLightManager& lights = g_D3D.m_LightManager;
    lights.Create(&s_KeyLight, D3DLIGHT_DIRECTIONAL);
    lights.SetDirection(s_KeyLight.Get(), 0.6f, -0.8f, 0.5f);
    lights.SetAmbient(s_KeyLight.Get(), 0.25f, 0.25f, 0.3f, 1.0f);
    lights.SetDiffuse(s_KeyLight.Get(), 1.0f, 0.95f, 0.85f, 1.0f);
    lights.SetSpecular(s_KeyLight.Get(), 0.6f, 0.6f, 0.6f, 1.0f);
    lights.SetEnable(s_KeyLight.Get(), true);
    lights.Create(&s_FillLight, D3DLIGHT_DIRECTIONAL);
    lights.SetDirection(s_FillLight.Get(), -0.7f, 0.3f, 0.4f);
    lights.SetAmbient(s_FillLight.Get(), 0.0f, 0.0f, 0.0f, 1.0f);
    lights.SetDiffuse(s_FillLight.Get(), 0.3f, 0.35f, 0.5f, 1.0f);
    lights.SetEnable(s_FillLight.Get(), true);
}

// The ray from the eye through the mouse: the mouse's point on the near and on
// the far plane, taken back through the inverse of view × projection.
void PickFace() {
    s_bPicked = false;
    if (s_nMouseX < 0 || s_nMouseY < 0) return;
    CCamera& camera = g_D3D.m_Camera;
    D3DXMATRIX viewProjection, inverse;
    D3DXMatrixMultiply(&viewProjection, camera.GetView(), camera.GetProjection());
    if (!D3DXMatrixInverse(&inverse, nullptr, &viewProjection)) return;
    float x = (s_nMouseX + 0.5f) * 2.0f / SCREEN_WIDTH - 1.0f;
    float y = 1.0f - (s_nMouseY + 0.5f) * 2.0f / SCREEN_HEIGHT;
    D3DXVECTOR3 nearPoint(x, y, 0.0f), farPoint(x, y, 1.0f), from, to;
    D3DXVec3TransformCoord(&from, &nearPoint, &inverse);
    D3DXVec3TransformCoord(&to, &farPoint, &inverse);
    D3DXVECTOR3 direction = to - from;
    D3DXVec3Normalize(&direction, &direction);
    if (s_Model.IsAnimated()) {
        // The model as posed this frame, skinned meshes as drawn.
        AnimatedModel::Hit hit;
        s_bPicked = s_Model.Pick(World(), from, direction, &hit);
        s_pPickedMesh = hit.mesh;
        s_mPickedWorld = hit.world;
        s_dwFace = hit.face;
        s_fDistance = hit.distance;
        return;
    }
    // Intersect turns the mesh by +yaw where Draw turns it by -yaw: with the yaw
    // negated for the test, the ray meets the mesh as it is drawn.
    CXFileManager& meshes = g_D3D.m_XFileManager;
    meshes.SetRotation(s_Mesh.Get(), s_vRotation.x, -s_vRotation.y, s_vRotation.z);
    bool hit = false;
    float u = 0, v = 0;
    if (meshes.Intersect(s_Mesh.Get(), from, direction, &hit, &s_dwFace, &u, &v, &s_fDistance)) s_bPicked = hit;
    meshes.SetRotation(s_Mesh.Get(), s_vRotation.x, s_vRotation.y, s_vRotation.z);
}

// Fills the picked face in yellow in the mesh's world transform (left on the
// device by Draw for a static mesh; the picked mesh's own for an animated model).
void DrawPickedFace() {
    if (!s_bPicked) return;
    ID3DXMesh* mesh = g_D3D.m_XFileManager.Get(s_Mesh.Get())->m_pMeshData->m_pMesh;
    if (s_Model.IsAnimated()) {
        mesh = s_pPickedMesh;
        if (!mesh) return;
        g_D3D.GetDevice()->SetTransform(D3DTS_WORLD, &s_mPickedWorld);
    }
    if (s_dwFace >= mesh->GetNumFaces()) return;
    BYTE* vertices = nullptr;
    void* indices = nullptr;
    struct Point {
        D3DXVECTOR3 position;
        D3DCOLOR color;
    } face[3];
    if (FAILED(mesh->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&vertices)))) return;
    if (SUCCEEDED(mesh->LockIndexBuffer(D3DLOCK_READONLY, &indices))) {
        bool wide = (mesh->GetOptions() & D3DXMESH_32BIT) != 0;
        for (int k = 0; k < 3; ++k) {
            DWORD i = wide ? static_cast<DWORD*>(indices)[s_dwFace * 3 + k]
                           : static_cast<WORD*>(indices)[s_dwFace * 3 + k];
            face[k].position = *reinterpret_cast<D3DXVECTOR3*>(vertices + i * mesh->GetNumBytesPerVertex());
            face[k].color = 0xFFFFE040;
        }
        mesh->UnlockIndexBuffer();
    }
    mesh->UnlockVertexBuffer();
    IDirect3DDevice9* device = g_D3D.GetDevice();
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetTexture(0, nullptr);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, face, sizeof(Point));
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
}

bool IsDown(const BYTE* keys, int key) { return keys[key] == KEY_PRESSED || keys[key] == KEY_HELD; }

}  // namespace

bool MeshViewer::Create(const char* fileName) {
    s_pFileName = fileName;
    if (!g_D3D.m_XFileManager.Create(&s_Mesh, fileName)) return false;
    // A file with animation sets is played through its hierarchy. One whose
    // hierarchy does not load (whether it has sets is not known then) is shown
    // still, as a static file, with the reason in the log but no box: the mesh
    // itself has loaded, and a static file the mesh loader takes stays as it was.
    HRESULT hr = s_Model.Load(g_D3D.GetDevice(), fileName);
    if (FAILED(hr))
        ErrorLog("MeshViewer::Create() : D3DXLoadMeshHierarchyFromX()\n\t\t%s\n\t\t%s", fileName,
                 DXGetErrorString9(hr));
    AddNormals();
    MeasureMesh();
    CreateLights();
    SetCamera();
    PlaceMesh();
    return true;
}

void MeshViewer::Update(float seconds) {
    CKeyboard* keyboard = g_Input.GetKeyboard();
    const BYTE* keys = keyboard ? keyboard->GetState() : nullptr;
    if (keys) {
        if (IsDown(keys, DIK_LEFT)) s_vRotation.y -= TURN_SPEED * seconds;
        if (IsDown(keys, DIK_RIGHT)) s_vRotation.y += TURN_SPEED * seconds;
        if (IsDown(keys, DIK_UP)) s_vRotation.x += TURN_SPEED * seconds;
        if (IsDown(keys, DIK_DOWN)) s_vRotation.x -= TURN_SPEED * seconds;
        if (keys[DIK_SPACE] == KEY_PRESSED) s_Model.SetPaused(!s_Model.IsPaused());
        if (keys[DIK_N] == KEY_PRESSED) s_Model.NextSet();
    }
    // The animation moves on by the frame's real time; the frames and skins follow.
    s_Model.Advance(seconds);
    s_vRotation.x = std::fmod(s_vRotation.x, 360.0f);
    s_vRotation.y = std::fmod(s_vRotation.y, 360.0f);
    PlaceMesh();
    // A device reset drops the transforms: the camera sets them again each frame.
    SetCamera();
    PickFace();
}

void MeshViewer::Destroy() {
    s_Model.Release();
    s_bPicked = false;
    s_pPickedMesh = nullptr;
}

void MeshViewer::SetMouse(int x, int y) {
    s_nMouseX = x;
    s_nMouseY = y;
}

void MeshViewer::Draw(int framesPerSecond) {
    CXFileManager& meshes = g_D3D.m_XFileManager;
    // Highlights from the materials' specular colours (Draw leaves this state alone).
    // Texture coordinates of meshes often run past 0..1: they repeat (the
    // framework's border addressing, kept for sprites and text, is put back after).
    IDirect3DDevice9* device = g_D3D.GetDevice();
    g_D3D.SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    if (s_Model.IsAnimated()) {
        // The states the mesh manager draws with, then the model as posed.
        device->SetRenderState(D3DRS_LIGHTING, TRUE);
        g_D3D.SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
        s_Model.Draw(device, World());
    } else {
        meshes.Draw(s_Mesh.Get());
    }
    g_D3D.SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    g_D3D.SetSamplerStates();
    DrawPickedFace();

    ID3DXMesh* mesh = meshes.Get(s_Mesh.Get())->m_pMeshData->m_pMesh;
    CFont& fonts = g_D3D.m_Font;
    fonts.SetColor(DEFAULT_FONT, 0xFFFFFFFF);
    if (s_Model.IsAnimated()) {
        fonts.DrawText(DEFAULT_FONT, 16, 12, "%s  面 %lu  頂点 %lu  ボーン %lu", s_pFileName,
                       static_cast<unsigned long>(s_Model.GetNumFaces()),
                       static_cast<unsigned long>(s_Model.GetNumVertices()),
                       static_cast<unsigned long>(s_Model.GetNumBones()));
        fonts.SetColor(DEFAULT_FONT, 0xFF80E0FF);
        fonts.DrawText(DEFAULT_FONT, 16, 548, "アニメーション %u/%u: %s  %.2f 秒%s", s_Model.GetSetIndex() + 1,
                       s_Model.GetNumSets(), s_Model.GetSetName(), s_Model.GetSetPosition(),
                       s_Model.IsPaused() ? "  (一時停止)" : "");
    } else {
        fonts.DrawText(DEFAULT_FONT, 16, 12, "%s  面 %lu  頂点 %lu  材質 %lu", s_pFileName,
                       static_cast<unsigned long>(mesh->GetNumFaces()),
                       static_cast<unsigned long>(mesh->GetNumVertices()),
                       static_cast<unsigned long>(meshes.Get(s_Mesh.Get())->m_pMeshData->m_dwNumMaterials));
    }
    fonts.SetColor(DEFAULT_FONT, 0xFFFFE040);
    if (s_bPicked)
        fonts.DrawText(DEFAULT_FONT, 16, 36, "マウスの下の面: %lu  距離: %.3f", static_cast<unsigned long>(s_dwFace),
                       s_fDistance);
    else
        fonts.DrawText(DEFAULT_FONT, 16, 36, "マウスの下の面: なし");
    fonts.SetColor(DEFAULT_FONT, 0xFFA0B0C0);
    if (s_Model.IsAnimated())
        fonts.DrawText(DEFAULT_FONT, 16, 572,
                       "矢印キー: 回転 / Space: 一時停止 / N: 次のセット / 1 キー: フルスクリーン / Esc: 終了 / %d FPS",
                       framesPerSecond);
    else
        fonts.DrawText(DEFAULT_FONT, 16, 572, "矢印キー: 回転  /  1 キー: フルスクリーン  /  Esc: 終了  /  %d FPS",
                       framesPerSecond);
}
