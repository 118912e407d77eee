// What the shapes example shows: the D3DX shapes lit and turning in a row,
// each outlined by its bounding box drawn with ID3DXLine, seen by a camera
// that glides between four viewpoints by quaternion slerp.
#pragma once

class ShapesScene {
public:
    // Makes the shapes, the line object and the lights; false when a D3DX call fails.
    bool Create();
    // Releases the shapes and the line object.
    void Destroy();
    // Moves time on by `seconds`.
    void Update(float seconds);
    // Draws everything; between BeginScene and Present.
    void Draw();
};
