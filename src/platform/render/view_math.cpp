#include "platform/render/view_math.h"

#include <algorithm>

namespace sky::render {

PlayArea fitPortrait(int windowW, int windowH) {
    // 9:16 kept whole: as wide as the window allows, or as tall.
    int w = windowW, h = windowW * 16 / 9;
    if (h > windowH) {
        h = windowH;
        w = windowH * 9 / 16;
    }
    return {(windowW - w) / 2, (windowH - h) / 2, w, h};
}

Mat4 viewMatrix(const CameraView& cam) { return Mat4::view(cam.position, cam.rotation); }

Mat4 projectionMatrix(const CameraView& cam, ScreenSize screen) {
    return Mat4::perspective(cam.fovY, screen.aspect(), cam.nearZ, cam.farZ);
}

Vec3 worldToViewport(const CameraView& cam, ScreenSize screen, Vec3 world) {
    Vec3 local = cam.rotation.inverse().rotate(world - cam.position);
    Vec3 ndc = (projectionMatrix(cam, screen) * viewMatrix(cam)).transformPoint(world);
    return {ndc.x * 0.5f + 0.5f, ndc.y * 0.5f + 0.5f, local.z};
}

Vec3 worldToScreen(const CameraView& cam, ScreenSize screen, Vec3 world) {
    Vec3 v = worldToViewport(cam, screen, world);
    return {v.x * float(screen.width), v.y * float(screen.height), v.z};
}

Vec3 viewportToWorld(const CameraView& cam, ScreenSize screen, Vec3 vp) {
    // A ray through the viewport point, walked `depth` along the camera's forward axis.
    float tanHalf = std::tan(cam.fovY * 0.5f * kDeg2Rad);
    float depth = vp.z;
    Vec3 local{(vp.x * 2 - 1) * tanHalf * screen.aspect() * depth, (vp.y * 2 - 1) * tanHalf * depth, depth};
    return cam.position + cam.rotation.rotate(local);
}

Vec3 screenToWorld(const CameraView& cam, ScreenSize screen, Vec3 sp) {
    return viewportToWorld(cam, screen,
                           {sp.x / float(std::max(1, screen.width)), sp.y / float(std::max(1, screen.height)), sp.z});
}

}  // namespace sky::render
