// What the render-target example shows: a mesh turning in a texture of its own (a render
// target with its own depth surface), that texture on the faces of a turning cube, the
// cube mirrored in a glassy floor through the stencil buffer, and the texture itself in
// an inset framed by a scissored clear.
#pragma once

class TargetScene {
public:
    // Loads the mesh (tiger.x of the corpus when it is there, else a torus) and makes the
    // render target; false when a call fails.
    bool Create();
    // Releases everything.
    void Destroy();
    // The render target and its depth surface live in the default pool: released before
    // the device is reset, made again after.
    void ReleaseTargets();
    bool RestoreTargets();
    bool HasTargets() const;
    // Moves time on by `seconds`.
    void Update(float seconds);
    // Draws the texture's scene, then the frame; between BeginScene and Present.
    void Draw();
};
