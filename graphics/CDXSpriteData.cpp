/*
 * Sets default sprite settings: no rotation, unit scale, opaque white, translucent blending and an
 * empty source rectangle.
 */
#include "CDXSpriteData.h"

#include "CD3D.h"

extern CD3D g_D3D;

CDXSpriteData::CDXSpriteData()
    : m_fRotation(0.0f),
      m_vRotationCenter(0.0f, 0.0f),
      m_vScale(1.0f, 1.0f),
      m_vCenter(0.0f, 0.0f),
      m_Color(0xFFFFFFFF),
      m_nBlendMode(0),
      m_SrcRect{0, 0, 0, 0} {}

CDXSpriteData::~CDXSpriteData() { g_D3D.m_TextureManager.Release(&m_TextureID); }
