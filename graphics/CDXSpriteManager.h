// DX sprite manager (placeholder with the operations CD3D calls; built in full later).
#pragma once

class CDXSpriteManager {
public:
    bool Init() { return true; }
    bool OnLostDevice() { return true; }
    bool OnResetDevice() { return true; }
};
