// What the viewer shows: one mesh lit by two lights, framed by the camera
// from its bounding sphere, turned by the arrow keys, and the face under the
// mouse found with CXFileManager::Intersect and named on screen. A file with
// animation sets is played through its frame hierarchy instead: space pauses,
// N steps to the next set.
#pragma once

class MeshViewer {
public:
    // Loads the mesh and sets up the lights and the camera; false when the mesh
    // does not load (the mesh manager has logged it and shown its box).
    bool Create(const char* fileName);
    // Turns the mesh by the arrow keys held, for `seconds`.
    void Update(float seconds);
    // The mouse moved to this client position.
    void SetMouse(int x, int y);
    // Draws the mesh, the picked face and the text; between BeginScene and Present.
    void Draw(int framesPerSecond);
    // Gives back the animated model (before the device goes).
    void Destroy();
};
