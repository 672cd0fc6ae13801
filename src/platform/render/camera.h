#pragma once
// The camera of a scene and its post-processing switch. The main camera is the
// first active camera tagged "MainCamera"; its conversions use the engine's screen.
#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/render/frame.h"
#include "platform/render/view_math.h"

namespace sky {

class Camera : public ComponentOf<Camera> {
public:
    static constexpr const char* kKind = "Camera";
    static void define(Kind<Camera>& f);

    Color backgroundColor{0.1f, 0.1f, 0.2f, 1};
    float fieldOfView = 60;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000;

    static Camera* main(const Engine& e);
    render::CameraView view() const;
    Vec3 worldToScreenPoint(Vec3 world) const;
    // Screen pixel (x, y) and a depth along the view axis to a world point.
    Vec3 screenToWorldPoint(Vec3 screen) const;
    Vec3 worldToViewportPoint(Vec3 world) const;
    Vec3 viewportToWorldPoint(Vec3 viewport) const;
};

// The bloom and vignette stack on a camera; switched off for low graphics.
class PostProcessing : public ComponentOf<PostProcessing> {
public:
    static constexpr const char* kKind = "PostProcessing";
    static void define(Kind<PostProcessing>& f);
    float bloomIntensity = 1.0f;
    float bloomThreshold = 0.6f;
    float vignette = 0.35f;
};

}  // namespace sky
