#include "platform/render/camera.h"

namespace sky {

namespace {
RegisterComponent<Camera> regCamera;
RegisterComponent<PostProcessing> regPost;
}  // namespace

void Camera::define(Kind<Camera>& f) {
    f.field("backgroundColor", &Camera::backgroundColor)
        .field("fieldOfView", &Camera::fieldOfView)
        .field("nearClip", &Camera::nearClip)
        .field("farClip", &Camera::farClip);
}

void PostProcessing::define(Kind<PostProcessing>& f) {
    f.field("bloomIntensity", &PostProcessing::bloomIntensity)
        .field("bloomThreshold", &PostProcessing::bloomThreshold)
        .field("vignette", &PostProcessing::vignette);
}

Camera* Camera::main(const Engine& e) {
    // A scene has a camera or two, so the walk is short even for bullets asking
    // at every hit.
    for (Camera* cam : e.each<Camera>())
        if (cam->gameObject()->tag == "MainCamera" && cam->isActiveAndEnabled() && !cam->gameObject()->destroyPending())
            return cam;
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
    v.postProcessing = pp && pp->enabled;
    return v;
}

Vec3 Camera::worldToScreenPoint(Vec3 w) const { return render::worldToScreen(view(), engine().screen(), w); }
Vec3 Camera::screenToWorldPoint(Vec3 s) const { return render::screenToWorld(view(), engine().screen(), s); }
Vec3 Camera::worldToViewportPoint(Vec3 w) const { return render::worldToViewport(view(), engine().screen(), w); }
Vec3 Camera::viewportToWorldPoint(Vec3 v) const { return render::viewportToWorld(view(), engine().screen(), v); }

}  // namespace sky
