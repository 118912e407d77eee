/*
 * Holds the camera's parameters and turns them into view and projection matrices when asked. Init
 * fills defaults, taking the aspect from the active present parameters of the global device
 * object, so CD3D::Create must have run first. The setters only store values; nothing reaches the
 * device until SetTransform builds both matrices.
 */
#include "CCamera.h"

#include "CD3D.h"

extern CD3D g_D3D;

bool CCamera::Init() {
    m_vEye = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_vLookAt = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
    // (0, 1, 1) gives the same view as (0, 1, 0): the look-at function keeps
    // only the part across the viewing direction.
    m_vUp = D3DXVECTOR3(0.0f, 1.0f, 1.0f);
    // 45 degrees in radians.
    m_fFov = 0.7853982f;
    D3DPRESENT_PARAMETERS pp;
    g_D3D.GetPresentParameters(&pp);
    // Multiplying by 1.0 makes the division run in double: 800 by 600 gives 1.3333, where integer
    // division would give 1.
    m_fAspect = static_cast<float>(pp.BackBufferWidth * 1.0 / pp.BackBufferHeight);
    m_fNear = 0.1f;
    m_fFar = 1000.0f;
    return true;
}

void CCamera::SetEye(float x, float y, float z) { m_vEye = D3DXVECTOR3(x, y, z); }

void CCamera::SetLookAt(float x, float y, float z) { m_vLookAt = D3DXVECTOR3(x, y, z); }

void CCamera::SetUp(float x, float y, float z) { m_vUp = D3DXVECTOR3(x, y, z); }

void CCamera::SetFov(int angle) { m_fFov = static_cast<float>(angle); }

void CCamera::SetAspect(float aspect) { m_fAspect = aspect; }

void CCamera::SetNearFar(float nearPlane, float farPlane) {
    m_fNear = nearPlane;
    m_fFar = farPlane;
}

// Call this again after any setter, since the stored parameters reach neither the matrices nor the
// device until then.
void CCamera::SetTransform() {
    IDirect3DDevice9* device = g_D3D.GetDevice();
    D3DXMatrixLookAtLH(&m_matView, &m_vEye, &m_vLookAt, &m_vUp);
    device->SetTransform(D3DTS_VIEW, &m_matView);
    D3DXMatrixPerspectiveFovLH(&m_matProjection, m_fFov, m_fAspect, m_fNear, m_fFar);
    device->SetTransform(D3DTS_PROJECTION, &m_matProjection);
}

D3DXMATRIX* CCamera::GetView() { return &m_matView; }

D3DXMATRIX* CCamera::GetProjection() { return &m_matProjection; }
