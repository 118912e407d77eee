// Font manager (placeholder with the operations CD3D calls; built in full later).
#pragma once

class CFont {
public:
    bool Init() { return true; }
    bool OnLostDevice() { return true; }
    bool OnResetDevice() { return true; }
    bool Begin() { return true; }
    void End() {}
};
