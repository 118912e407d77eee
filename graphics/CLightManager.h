// The device's fixed-function lights: one record per identifier, where the
// identifier is also the light's index on the device.
#pragma once

#include <d3d9.h>

#include "CLightData.h"
#include "CResourceArray.h"
#include "CResourceID.h"

class CLightManager {
public:
    // A new light with the defaults (not yet given to the device); always true.
    bool Create(CResourceID* id, D3DLIGHTTYPE type);
    // Destroys the record; the device keeps the light as it was set.
    bool Release(CResourceID* id);

    // Stores the flag, then gives the light to the device (Apply).
    bool SetEnable(int id, bool enable);
    // SetLight, then LightEnable with the stored flag.
    bool Apply(int id);

    // The setters change the stored record only.
    bool SetType(int id, D3DLIGHTTYPE type);
    bool SetDiffuse(int id, float r, float g, float b, float a);
    bool SetSpecular(int id, float r, float g, float b, float a);
    bool SetAmbient(int id, float r, float g, float b, float a);
    bool SetPosition(int id, float x, float y, float z);
    // Stores the normalised direction.
    bool SetDirection(int id, float x, float y, float z);
    // Ranges above the square root of FLT_MAX are lowered to it.
    bool SetRange(int id, float range);
    // Angles in degrees; the inner cone never exceeds the outer one.
    bool SetSpotAngle(int id, float inner, float outer);

    // Sets every light on the device again (after a device reset).
    void OnResetDevice();

private:
    CResourceArray<CLightData> m_LightArray;
};
