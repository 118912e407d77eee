// What the fog-field example shows: a field of meshes standing in linear fog on a floor
// whose base texture (mipmapped, stage 0) is multiplied by a light map (stage 1, its own
// texture coordinates), and in the middle a teapot that reflects its surroundings
// through a cube texture (reflection-vector coordinates); the camera circles the field.
#pragma once

class FieldScene {
public:
    // Loads the meshes and pictures of the corpus (with stand-ins made in code where the
    // corpus is absent) and makes the light map and the cube texture; false when a call fails.
    bool Create();
    void Destroy();
    // Moves time on by `seconds`.
    void Update(float seconds);
    // Clears and draws the frame; between BeginScene and Present.
    void Draw();
};
