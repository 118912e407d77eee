// What the example shows: a backdrop and rocks drawn through the DX sprite
// manager, turning and breathing, under Japanese text in several fonts.
#pragma once

class ExampleScene {
public:
    // Loads the pictures and makes the fonts; false when something is missing
    // (the managers have logged it and shown their boxes).
    bool Create();
    // Moves everything on by `seconds`.
    void Update(float seconds);
    // Draws the sprites, then the text; between BeginScene and Present.
    void Draw(int framesPerSecond, bool windowed);
};
