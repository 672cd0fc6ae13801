#pragma once
// What a scene object looks like: a mesh with its own material copy, and a trail
// ribbon left behind a moving object. collectFrame() turns the scene into the
// plain list a renderer draws.
#include <deque>

#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/render/frame.h"

namespace sky {

class MeshRenderer : public ComponentOf<MeshRenderer> {
public:
    static constexpr const char* kKind = "MeshRenderer";
    static void define(Kind<MeshRenderer>& f);

    render::MeshKind mesh = render::MeshKind::Cube;
    // Each object's own copy: changing it never changes another object's look.
    render::Material material;
    // How the mesh is drawn this frame, on top of its material; clips drive these
    // (a hit flash, debris that shrinks and fades). They touch the drawing only:
    // the object's transform, and with it any collider, stays as it is.
    float opacity = 1;    // times the material's alpha
    float drawScale = 1;  // drawn this much larger about the object's origin
    float flash = 0;      // 0..1: the colour drawn this far toward white, glowing

    // The material as drawn, with the opacity and flash applied.
    render::Material drawnMaterial() const;
};

class TrailRenderer : public ComponentOf<TrailRenderer> {
public:
    static constexpr const char* kKind = "TrailRenderer";
    static void define(Kind<TrailRenderer>& f);

    float time = 0.3f;   // seconds a point of the ribbon lasts
    float width = 0.15f;
    render::Material material;  // its colour and opacity tint the ribbon

    void update() override;
    void clear() { points_.clear(); }
    const std::deque<render::TrailItem::Point>& points() const { return points_; }
    double birthOf(size_t i) const { return births_[i]; }

private:
    std::deque<render::TrailItem::Point> points_;
    std::deque<double> births_;
};

namespace render {
// The main camera's view and every visible mesh and trail of the scene.
RenderFrame collectFrame(Engine& e);
}  // namespace render

}  // namespace sky
