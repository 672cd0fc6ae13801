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

namespace {

// The camera's world-to-clip matrix, kept for the camera and screen it was made
// for: health bars, score texts and the bot convert many points a frame through
// the same camera, and a view matrix costs a 4x4 inverse.
const Mat4& viewProjection(const CameraView& cam, ScreenSize screen) {
    struct Kept {
        bool valid = false;
        Vec3 position;
        Quat rotation;
        float fovY = 0, nearZ = 0, farZ = 0;
        int width = 0, height = 0;
        Mat4 matrix;
    };
    thread_local Kept kept;
    const Quat& r = cam.rotation;
    bool same = kept.valid && kept.position.x == cam.position.x && kept.position.y == cam.position.y &&
                kept.position.z == cam.position.z && kept.rotation.x == r.x && kept.rotation.y == r.y &&
                kept.rotation.z == r.z && kept.rotation.w == r.w && kept.fovY == cam.fovY && kept.nearZ == cam.nearZ &&
                kept.farZ == cam.farZ && kept.width == screen.width && kept.height == screen.height;
    if (!same) {
        kept = {true, cam.position, r, cam.fovY, cam.nearZ, cam.farZ, screen.width, screen.height,
                projectionMatrix(cam, screen) * viewMatrix(cam)};
    }
    return kept.matrix;
}

}  // namespace

Vec3 worldToViewport(const CameraView& cam, ScreenSize screen, Vec3 world) {
    Vec3 local = cam.rotation.inverse().rotate(world - cam.position);
    Vec3 ndc = viewProjection(cam, screen).transformPoint(world);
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
