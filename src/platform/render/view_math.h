#pragma once
// Screen, viewport and world conversions of a camera. Both backends use these, so a
// touch maps to the same world point whether a window is open or not.
// Screen: pixels of the play area, origin bottom left, y up. Viewport: 0..1 across it.
#include "platform/core/math.h"
#include "platform/core/screen.h"
#include "platform/render/frame.h"

namespace sky::render {

using sky::ScreenSize;

// The largest rectangle of aspect 9:16 that fits a window, centred in it.
struct PlayArea { int x = 0, y = 0, width = 0, height = 0; };
PlayArea fitPortrait(int windowW, int windowH);

Mat4 viewMatrix(const CameraView& cam);
Mat4 projectionMatrix(const CameraView& cam, ScreenSize screen);

// World point to screen pixels; z of the result is the depth along the camera's view.
Vec3 worldToScreen(const CameraView& cam, ScreenSize screen, Vec3 world);
// Screen pixel (x, y) at `depth` along the view axis to a world point.
Vec3 screenToWorld(const CameraView& cam, ScreenSize screen, Vec3 screenPoint);
Vec3 worldToViewport(const CameraView& cam, ScreenSize screen, Vec3 world);
Vec3 viewportToWorld(const CameraView& cam, ScreenSize screen, Vec3 viewportPoint);

}  // namespace sky::render
