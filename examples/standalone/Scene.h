// A first scene: a lit cube from an X file, turning, under a sprite that
// follows the arrow keys, with a line of text; Space plays a sound.
#pragma once

#include "CResourceID.h"

class Scene {
public:
    // Loads the picture, the mesh and the sound from the working folder, sets the camera
    // and a light. False when something is missing (the managers have logged
    // it in ErrorLog.txt and shown a box).
    bool Create();
    // Moves everything on by `seconds`.
    void Update(float seconds);
    // Between BeginScene and Present.
    void Draw();

private:
    CResourceID m_Gem;
    CResourceID m_Cube;
    CResourceID m_Light;
    CResourceID m_Blip;
    float m_fAngle = 0.0f;
    float m_fGemX = 40.0f;
};
