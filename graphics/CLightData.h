// The record of one fixed-function light: the light given to the device and
// whether it is enabled there.
#pragma once

#include <d3d9.h>

class CLightData {
public:
    D3DLIGHT9 m_Light{};
    bool m_bEnable = true;
};
