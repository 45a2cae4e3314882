#pragma once
// One frame of the world: the scene drawn around the user into the back buffer, then the visible window
// presented, then the frame counted.
#include <cstdint>

namespace veyra {

struct World;
struct Graphics;

void RenderScene(World& world, Graphics& graphics, int centreX, int centreY);
// One character whose cell box is at back-buffer (x, y). animate moves its step offsets on; the body
// animation advances on every draw.
void DrawChar(World& world, Graphics& graphics, int charIndex, int x, int y, bool animate);
// Shrinks the view lag of a step and places the visible 550 x 350 window of the back buffer
// (graphics.ViewX, graphics.ViewY).
void PresentView(World& world, Graphics& graphics);
void RenderFrame(World& world, Graphics& graphics);
// The one-second tick of HexEngineTimer: the frames counted become the frame rate.
void CountFramesPerSecond(World& world);

} // namespace veyra
