// What the particles example shows: a fountain of 4,000 particles drawn as point sprites
// (one DrawPrimitiveUP of D3DPT_POINTLIST, sizes scaled by distance, added over what is
// behind), a floor grid and the axes as debug lines (D3DPT_LINELIST and LINESTRIP), and
// the basin as a box drawn in wireframe (D3DRS_FILLMODE), all seen from a turning camera.
#pragma once

class ParticleScene {
public:
    // Makes the spot texture and the box; false when a call fails.
    bool Create();
    void Destroy();
    // Moves the particles and the camera on by `seconds`.
    void Update(float seconds);
    // Draws the frame; between BeginScene and Present.
    void Draw();
    // The box solid or in wireframe.
    void ToggleWireframe();
};
