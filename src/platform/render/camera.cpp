/*
 * Binds the scene fields of the two components and turns a camera's settings and its game object's
 * pose into a plain CameraView. Each point conversion builds that view afresh and pairs it with
 * the engine's screen. Nothing is cached, so a moved camera or changed lens counts at the next
 * call.
 */
#include "platform/render/camera.h"

namespace sky {

namespace {
RegisterComponent<Camera> regCamera;
RegisterComponent<PostProcessing> regPost;
}  // namespace

void Camera::define(Kind<Camera>& f) {
    // The angle stops short of 180 degrees, where the tangent of its half has no finite value.
    f.field("backgroundColor", &Camera::backgroundColor)
        .field("fieldOfView", &Camera::fieldOfView).range(1, 179)
        .field("nearClip", &Camera::nearClip).range(0.001, 1e5)
        .field("farClip", &Camera::farClip).range(0.01, 1e6);
}

void PostProcessing::define(Kind<PostProcessing>& f) {
    f.field("bloomIntensity", &PostProcessing::bloomIntensity).range(0, 100)
        .field("bloomThreshold", &PostProcessing::bloomThreshold).range(0, 100)
        .field("vignette", &PostProcessing::vignette).range(0, 10);
}

Camera* Camera::main(const Engine& e) {
    // A scene has a camera or two, so the walk is short even for bullets asking
    // at every hit.
    for (Camera* cam : e.each<Camera>())
        if (cam->gameObject()->tag == "MainCamera" && cam->isActiveAndEnabled() && !cam->gameObject()->destroyPending())
            return cam;
    // Reached when no tagged camera is active or the only ones are about to be destroyed, so
    // callers must expect null.
    return nullptr;
}

render::CameraView Camera::view() const {
    render::CameraView v;
    v.position = gameObject()->position();
    v.rotation = gameObject()->rotation();
    v.fovY = fieldOfView;
    v.nearZ = nearClip;
    v.farZ = farClip;
    v.background = backgroundColor;
    auto* pp = gameObject()->getComponent<PostProcessing>();
    // A missing component and a disabled one both read as off.
    v.postProcessing = pp && pp->enabled;
    return v;
}

Vec3 Camera::worldToScreenPoint(Vec3 w) const { return render::worldToScreen(view(), engine().screen(), w); }
Vec3 Camera::screenToWorldPoint(Vec3 s) const { return render::screenToWorld(view(), engine().screen(), s); }
Vec3 Camera::worldToViewportPoint(Vec3 w) const { return render::worldToViewport(view(), engine().screen(), w); }
Vec3 Camera::viewportToWorldPoint(Vec3 v) const { return render::viewportToWorld(view(), engine().screen(), v); }

}  // namespace sky
