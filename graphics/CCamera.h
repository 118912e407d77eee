// A perspective camera: eye, look-at point, up vector, field of view, aspect
// and depth range, turned into a left-handed view and projection matrix.
#pragma once

#include <d3d9.h>
#include <d3dx9math.h>

class CCamera {
public:
    // Sets every parameter to its default; builds no matrix, touches no device.
    bool Init();

    void SetEye(float x, float y, float z);
    void SetLookAt(float x, float y, float z);
    void SetUp(float x, float y, float z);
    // The whole number is taken as radians as it is (no conversion from degrees).
    void SetFov(int angle);
    void SetAspect(float aspect);
    void SetNearFar(float nearPlane, float farPlane);

    // Builds both matrices and sets them on the device.
    void SetTransform();

    // The matrices as last built by SetTransform.
    D3DXMATRIX* GetView();
    D3DXMATRIX* GetProjection();

private:
    D3DXVECTOR3 m_vEye;
    D3DXVECTOR3 m_vLookAt;
    D3DXVECTOR3 m_vUp;
    float m_fFov;
    float m_fAspect;
    float m_fNear;
    float m_fFar;
    D3DXMATRIX m_matView;
    D3DXMATRIX m_matProjection;
};
