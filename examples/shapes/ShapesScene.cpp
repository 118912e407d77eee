/*
 * Builds five D3DX meshes, measures each one's bounding box from its locked vertex buffer, and
 * keeps them in file-level statics with a line object, four camera viewpoints and two lights.
 * Update advances the shared clock s_fTime and places the camera from it. Draw reads that camera's
 * view and projection, so Create must come first and Update must run before Draw each frame. Draw
 * renders the lit meshes first, then outlines each box by handing ID3DXLine its full world × view
 * × projection.
 */
#include "ShapesScene.h"

#include <cmath>
#include <iterator>

#include <d3dx9.h>

#include "CD3D.h"
#include "CResourceID.h"

extern CD3D g_D3D;

namespace {

const float SPACING = 2.6f;          // between the shapes' centres along x
const float CAMERA_DISTANCE = 14.0f;
const float KEY_SECONDS = 3.0f;      // from one viewpoint to the next
const float TURN_SPEED = 0.8f;       // radians per second
const D3DCOLOR OUTLINE = 0xFFFFE890;

struct Shape {
    ID3DXMesh* mesh;
    D3DCOLORVALUE colour;
    // Filled by MakeShapes from the vertex positions; DrawOutline joins their corners.
    D3DXVECTOR3 low, high;  // the bounding box, in the shape's own space
};

// The index fixes each shape's mesh (box, sphere, cylinder, torus, hexagon, in MakeShapes' order),
// its place in the row and its phase in WorldOf.
Shape s_Shapes[5] = {
    {nullptr, {0.95f, 0.35f, 0.25f, 1}, {}, {}},
    {nullptr, {0.30f, 0.75f, 0.95f, 1}, {}, {}},
    {nullptr, {0.95f, 0.80f, 0.30f, 1}, {}, {}},
    {nullptr, {0.45f, 0.90f, 0.45f, 1}, {}, {}},
    {nullptr, {0.80f, 0.50f, 0.95f, 1}, {}, {}},
};
ID3DXLine* s_pLine = nullptr;
CResourceID s_KeyLight;
CResourceID s_FillLight;
float s_fTime = 0.0f;

// The camera's viewpoints: turns of the eye about the row's centre.
D3DXQUATERNION s_Keys[4];

void MakeKeys() {
    D3DXQuaternionRotationYawPitchRoll(&s_Keys[0], 0.0f, 0.35f, 0.0f);
    D3DXQuaternionRotationYawPitchRoll(&s_Keys[1], 0.6f, 0.15f, 0.0f);
    D3DXQuaternionRotationYawPitchRoll(&s_Keys[2], 0.0f, 0.7f, 0.0f);
    D3DXQuaternionRotationYawPitchRoll(&s_Keys[3], -0.6f, 0.25f, 0.0f);
}

bool MakeShapes(IDirect3DDevice9* device) {
    // All five creations run before any result is checked, so after a failure the meshes that were
    // made stay in s_Shapes, where Destroy releases them.
    HRESULT results[] = {
        D3DXCreateBox(device, 1.6f, 1.6f, 1.6f, &s_Shapes[0].mesh, nullptr),
        D3DXCreateSphere(device, 1.0f, 32, 16, &s_Shapes[1].mesh, nullptr),
        D3DXCreateCylinder(device, 1.0f, 0.4f, 1.8f, 24, 3, &s_Shapes[2].mesh, nullptr),
        D3DXCreateTorus(device, 0.35f, 0.8f, 16, 32, &s_Shapes[3].mesh, nullptr),
        D3DXCreatePolygon(device, 1.0f, 6, &s_Shapes[4].mesh, nullptr),
    };
    for (HRESULT hr : results)
        if (FAILED(hr)) return false;
    for (Shape& shape : s_Shapes) {
        void* vertices = nullptr;
        if (FAILED(shape.mesh->LockVertexBuffer(D3DLOCK_READONLY, &vertices))) return false;
        // Reads a position at the start of each vertex, stepping by the mesh's vertex size.
        D3DXComputeBoundingBox(static_cast<const D3DXVECTOR3*>(vertices), shape.mesh->GetNumVertices(),
                               shape.mesh->GetNumBytesPerVertex(), &shape.low, &shape.high);
        shape.mesh->UnlockVertexBuffer();
    }
    return true;
}

void MakeLights() {
    CLightManager& lights = g_D3D.m_LightManager;
    lights.Create(&s_KeyLight, D3DLIGHT_DIRECTIONAL);
    lights.SetDirection(s_KeyLight.Get(), 0.5f, -0.7f, 0.6f);
    lights.SetAmbient(s_KeyLight.Get(), 0.18f, 0.18f, 0.22f, 1.0f);
    lights.SetDiffuse(s_KeyLight.Get(), 1.0f, 0.97f, 0.9f, 1.0f);
    lights.SetEnable(s_KeyLight.Get(), true);
    lights.Create(&s_FillLight, D3DLIGHT_DIRECTIONAL);
    lights.SetDirection(s_FillLight.Get(), -0.8f, 0.2f, 0.3f);
    lights.SetAmbient(s_FillLight.Get(), 0.0f, 0.0f, 0.0f, 1.0f);
    lights.SetDiffuse(s_FillLight.Get(), 0.25f, 0.3f, 0.45f, 1.0f);
    lights.SetEnable(s_FillLight.Get(), true);
}

// The camera's turn now: slerp between the current viewpoint and the next,
// eased so that it rests a moment at each.
D3DXQUATERNION CameraTurn() {
    // Example: s_fTime 7.5 gives step 2.5, key 2 and t 0.5, which the easing keeps at 0.5, halfway
    // from viewpoint 2 to 3. At 12 seconds the key wraps back to 0.
    float step = s_fTime / KEY_SECONDS;
    int key = static_cast<int>(std::floor(step)) % 4;
    float t = step - std::floor(step);
    // 3t² − 2t³ has zero slope at 0 and 1, so t 0.1 becomes 0.028 and the camera lingers near each
    // key.
    t = t * t * (3.0f - 2.0f * t);
    D3DXQUATERNION turn;
    D3DXQuaternionSlerp(&turn, &s_Keys[key], &s_Keys[(key + 1) % 4], t);
    return turn;
}

void SetCamera() {
    D3DXMATRIX turn;
    D3DXQUATERNION q = CameraTurn();
    D3DXMatrixRotationQuaternion(&turn, &q);
    // The eye starts CAMERA_DISTANCE behind the origin on −z. Turning the up vector by the same
    // rotation keeps it square to the line of sight when the view pitches.
    D3DXVECTOR3 back(0, 0, -CAMERA_DISTANCE), up(0, 1, 0), eye, eyeUp;
    D3DXVec3TransformNormal(&eye, &back, &turn);
    D3DXVec3TransformNormal(&eyeUp, &up, &turn);
    CCamera& camera = g_D3D.m_Camera;
    camera.SetEye(eye.x, eye.y, eye.z);
    camera.SetLookAt(0, 0, 0);
    camera.SetUp(eyeUp.x, eyeUp.y, eyeUp.z);
    camera.SetNearFar(1.0f, 40.0f);
    camera.SetTransform();
}

// Shape i's place in the row, turning about its own centre.
D3DXMATRIX WorldOf(int i) {
    D3DXMATRIX turn, place;
    // Adding i radians puts each shape out of step with its neighbours.
    float angle = s_fTime * TURN_SPEED + static_cast<float>(i);
    D3DXMatrixRotationYawPitchRoll(&turn, angle, angle * 0.6f, 0.0f);
    // (i − 2) × SPACING centres the row on the origin the camera looks at: i = 0 sits at −5.2, i =
    // 4 at 5.2.
    D3DXMatrixTranslation(&place, (static_cast<float>(i) - 2.0f) * SPACING, 0, 0);
    // D3DX multiplies row vectors, so this turns first and then moves, spinning each shape about
    // its own centre.
    return turn * place;
}

// The twelve edges of the box from low to high, as strips through world × view × projection.
void DrawOutline(const Shape& shape, const D3DXMATRIX& transform) {
    const D3DXVECTOR3& a = shape.low;
    const D3DXVECTOR3& b = shape.high;
    // Each face repeats its first corner, so five points draw four edges. Bottom lies at low z and
    // top at high z; the four pillars between matching corners complete the twelve.
    D3DXVECTOR3 bottom[5] = {{a.x, a.y, a.z}, {b.x, a.y, a.z}, {b.x, b.y, a.z}, {a.x, b.y, a.z}, {a.x, a.y, a.z}};
    D3DXVECTOR3 top[5] = {{a.x, a.y, b.z}, {b.x, a.y, b.z}, {b.x, b.y, b.z}, {a.x, b.y, b.z}, {a.x, a.y, b.z}};
    s_pLine->DrawTransform(bottom, 5, &transform, OUTLINE);
    s_pLine->DrawTransform(top, 5, &transform, OUTLINE);
    for (int k = 0; k < 4; ++k) {
        D3DXVECTOR3 edge[2] = {bottom[k], top[k]};
        s_pLine->DrawTransform(edge, 2, &transform, OUTLINE);
    }
}

}  // namespace

bool ShapesScene::Create() {
    IDirect3DDevice9* device = g_D3D.GetDevice();
    if (!MakeShapes(device)) return false;
    if (FAILED(D3DXCreateLine(device, &s_pLine))) return false;
    s_pLine->SetWidth(2.0f);
    s_pLine->SetAntialias(TRUE);
    MakeKeys();
    MakeLights();
    return true;
}

void ShapesScene::Destroy() {
    for (Shape& shape : s_Shapes) {
        if (shape.mesh) shape.mesh->Release();
        shape.mesh = nullptr;
    }
    if (s_pLine) s_pLine->Release();
    s_pLine = nullptr;
}

void ShapesScene::Update(float seconds) {
    s_fTime += seconds;
    // A device reset drops the transforms: the camera sets them again each frame.
    SetCamera();
}

void ShapesScene::Draw() {
    IDirect3DDevice9* device = g_D3D.GetDevice();
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    // The polygon is one-sided: seen from behind it would vanish, so nothing is culled.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    D3DXMATRIX viewProjection;
    // Uses the camera that Update set this frame.
    D3DXMatrixMultiply(&viewProjection, g_D3D.m_Camera.GetView(), g_D3D.m_Camera.GetProjection());
    for (int i = 0; i < static_cast<int>(std::size(s_Shapes)); ++i) {
        D3DMATERIAL9 material{};
        material.Diffuse = s_Shapes[i].colour;
        material.Ambient = s_Shapes[i].colour;
        device->SetMaterial(&material);
        D3DXMATRIX world = WorldOf(i);
        device->SetTransform(D3DTS_WORLD, &world);
        s_Shapes[i].mesh->DrawSubset(0);
    }
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    s_pLine->Begin();
    for (int i = 0; i < static_cast<int>(std::size(s_Shapes)); ++i) DrawOutline(s_Shapes[i], WorldOf(i) * viewProjection);
    s_pLine->End();
}
