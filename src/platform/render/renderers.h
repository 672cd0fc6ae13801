#pragma once
// What makes a scene object visible: a mesh renderer (one of our built-in meshes
// with a material) and a trail renderer (a ribbon behind a moving object). Each
// renderer holds its own material by value, so changing one object's colour or
// opacity never touches another's: the per-object material copy comes for free.
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/render/frame.h"

namespace sky {

class MeshRenderer : public ComponentOf<MeshRenderer> {
public:
    static constexpr const char* kKind = "MeshRenderer";
    static void fields(FieldList<MeshRenderer>& f);

    render::MeshKind mesh = render::MeshKind::Cube;
    render::Material material;
};

class TrailRenderer : public ComponentOf<TrailRenderer> {
public:
    static constexpr const char* kKind = "TrailRenderer";
    static void fields(FieldList<TrailRenderer>& f);

    float time = 0.5f;               // seconds a point lives before it has faded away
    float width = 0.1f;
    float minVertexDistance = 0.1f;  // a new point once the object has moved this far
    render::Material material;       // its colour and opacity tint the ribbon

    // Forgets the ribbon drawn so far.
    void clear() { points_.clear(); }

    // Called once a drawn frame (`frame` counts them): records where the object is
    // now and drops points that have faded. `now` is game time. A trail that was
    // not drawn in the frame before starts afresh, so switching it on never shows
    // a streak from where the object was long ago.
    void sample(Vec3 position, double now, uint64_t frame);
    // The ribbon as it stands, ages measured at `now`.
    render::TrailItem item(double now) const;
    size_t pointCount() const { return points_.size(); }

private:
    struct Point {
        Vec3 pos;
        double born = 0;
    };
    std::vector<Point> points_;
    uint64_t lastFrame_ = 0;
};

}  // namespace sky
