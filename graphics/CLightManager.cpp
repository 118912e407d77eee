/*
 * Keeps fixed-function light records in a resource array and uses each record's identifier as the
 * device light index. Create fills defaults, and the setters other than SetEnable only change the
 * record; nothing reaches the device until Apply or SetEnable sends the light and its enable
 * state. After a device reset, OnResetDevice sends every valid light again.
 */
#include "CLightManager.h"

#include <cfloat>
#include <cmath>

#include <d3dx9math.h>

#include "CD3D.h"

extern CD3D g_D3D;

namespace {

// Example: 45 degrees times this gives 0.7853982 radians.
const float DEGREE_TO_RADIAN = 0.017453292f;
// The largest range a light may have: the square root of FLT_MAX.
const float MAX_RANGE = static_cast<float>(sqrt(static_cast<double>(FLT_MAX)));

void SetColor(D3DCOLORVALUE* color, float r, float g, float b, float a) {
    color->r = r;
    color->g = g;
    color->b = b;
    color->a = a;
}

void SetVector(D3DVECTOR* vector, float x, float y, float z) {
    vector->x = x;
    vector->y = y;
    vector->z = z;
}

}  // namespace

// A white diffuse light with no specular part and grey ambient, placed at the origin, with the
// largest range and 45-degree spot angles. It stays off the device until Apply runs.
bool CLightManager::Create(CResourceID* id, D3DLIGHTTYPE type) {
    CLightData* data = m_LightArray.Add(id);
    D3DLIGHT9& light = data->m_Light;
    light = D3DLIGHT9{};
    light.Type = type;
    SetColor(&light.Diffuse, 1.0f, 1.0f, 1.0f, 1.0f);
    SetColor(&light.Specular, 0.0f, 0.0f, 0.0f, 0.0f);
    SetColor(&light.Ambient, 0.7f, 0.7f, 0.7f, 1.0f);
    SetVector(&light.Position, 0.0f, 0.0f, 0.0f);
    // Deliberately not normalised: SetDirection normalises, the default does not.
    SetVector(&light.Direction, -1.0f, -2.0f, 1.0f);
    light.Range = MAX_RANGE;
    light.Theta = 0.7853982f;
    light.Phi = 0.7853982f;
    data->m_bEnable = true;
    return true;
}

bool CLightManager::Release(CResourceID* id) { return m_LightArray.Release(id); }

bool CLightManager::SetEnable(int id, bool enable) {
    CLightData* data = m_LightArray.Get(id);
    if (!data) return false;
    data->m_bEnable = enable;
    // Unlike the other setters, this sends the change to the device at once.
    return Apply(id);
}

bool CLightManager::Apply(int id) {
    CLightData* data = m_LightArray.Get(id);
    if (!data) return false;
    IDirect3DDevice9* device = g_D3D.GetDevice();
    // The record's identifier doubles as the device's light index.
    device->SetLight(id, &data->m_Light);
    device->LightEnable(id, data->m_bEnable ? TRUE : FALSE);
    return true;
}

bool CLightManager::SetType(int id, D3DLIGHTTYPE type) {
    CLightData* data = m_LightArray.Get(id);
    if (!data) return false;
    // Stored only; Apply sends it to the device.
    data->m_Light.Type = type;
    return true;
}

bool CLightManager::SetDiffuse(int id, float r, float g, float b, float a) {
    CLightData* data = m_LightArray.Get(id);
    if (!data) return false;
    SetColor(&data->m_Light.Diffuse, r, g, b, a);
    return true;
}

bool CLightManager::SetSpecular(int id, float r, float g, float b, float a) {
    CLightData* data = m_LightArray.Get(id);
    if (!data) return false;
    SetColor(&data->m_Light.Specular, r, g, b, a);
    return true;
}

bool CLightManager::SetAmbient(int id, float r, float g, float b, float a) {
    CLightData* data = m_LightArray.Get(id);
    if (!data) return false;
    SetColor(&data->m_Light.Ambient, r, g, b, a);
    return true;
}

bool CLightManager::SetPosition(int id, float x, float y, float z) {
    CLightData* data = m_LightArray.Get(id);
    if (!data) return false;
    SetVector(&data->m_Light.Position, x, y, z);
    return true;
}

bool CLightManager::SetDirection(int id, float x, float y, float z) {
    CLightData* data = m_LightArray.Get(id);
    if (!data) return false;
    D3DXVECTOR3 direction(x, y, z);
    // Example: (3, 0, 4) becomes (0.6, 0, 0.8).
    D3DXVec3Normalize(&direction, &direction);
    SetVector(&data->m_Light.Direction, direction.x, direction.y, direction.z);
    return true;
}

bool CLightManager::SetRange(int id, float range) {
    CLightData* data = m_LightArray.Get(id);
    if (!data) return false;
    // Ranges above MAX_RANGE are clamped to it; smaller values pass unchanged.
    data->m_Light.Range = range > MAX_RANGE ? MAX_RANGE : range;
    return true;
}

bool CLightManager::SetSpotAngle(int id, float inner, float outer) {
    CLightData* data = m_LightArray.Get(id);
    if (!data) return false;
    // An inner angle wider than the outer one is narrowed to it: inner 60 and outer 30 give both
    // 30 degrees, about 0.5235988 radians.
    if (inner > outer) inner = outer;
    data->m_Light.Theta = inner * DEGREE_TO_RADIAN;
    data->m_Light.Phi = outer * DEGREE_TO_RADIAN;
    return true;
}

void CLightManager::OnResetDevice() {
    // A device reset drops the lights set on the device, so every valid record is sent again with
    // its enable state.
    for (int i = 0; i < m_LightArray.GetCount(); ++i)
        if (m_LightArray.IsValid(i)) Apply(i);
}
