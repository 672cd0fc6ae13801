#pragma once
// Turns a RenderFrame into what the GPU draws: instance records grouped into
// batches, trail ribbons as triangles, UI quads. No GL here, so the grouping, the
// back-to-front order and the ribbons are tested without a window, and the CPU
// cost of a frame outside the driver can be measured on its own.
#include <cstdint>
#include <vector>

#include "platform/render/frame.h"

namespace sky::render {

struct InstanceData {
    float model[16];
    float color[4];
    float params[4];  // lit (0 or 1), glow, unused, unused
};

struct InstanceBatch {
    MeshKind mesh = MeshKind::Cube;
    bool coarse = false;  // drawn with the mesh's coarse variant (small spheres)
    // Unlit spheres bigger than a bullet: drawn as the flat disc of their outline,
    // turned to face the camera (their instances' model matrices place the disc).
    bool disc = false;
    bool lit = true;      // its instances are lit (the renderer picks its shader by this)
    bool transparent = false;
    uint32_t first = 0, count = 0;  // range in PreparedScene::instances
};

struct TrailVertex {
    float pos[3];
    float color[4];
};

struct PreparedScene {
    std::vector<InstanceData> instances;
    // Opaque batches first, one per mesh (kind and variant) and lighting in use,
    // each nearest first; then the transparent ones, farthest first, a new batch wherever the mesh or
    // the lighting changes along that order.
    std::vector<InstanceBatch> batches;
    std::vector<TrailVertex> trailVertices;  // triangles, all trails together
    // Working space kept between frames, so that a frame allocates nothing.
    struct Far { float depth; uint32_t index; };
    std::vector<Far> farthestFirst;
    struct Near { uint32_t slot; float depth; uint32_t index; };
    std::vector<Near> nearestFirst;
    std::vector<uint8_t> drawn;
};

// Colours with alpha at or below this are not drawn at all; below 1 they blend.
constexpr float kInvisibleAlpha = 0.002f;

// With `cullWith` (the frame's view-projection), meshes wholly outside the view
// are left out: they would cost vertex work and show nothing.
void prepareScene(const RenderFrame& frame, PreparedScene& out, const Mat4* cullWith = nullptr);

// False when a mesh with this model matrix lies wholly outside the view of
// `viewProj` (tested with the mesh's unit box as the model places it).
bool inView(const Mat4& viewProj, const Mat4& model);

// True when two prepared scenes draw the very same pixels: same instances in the
// same batches, same ribbons (compared bit for bit).
bool sameDrawing(const PreparedScene& a, const PreparedScene& b);

// Appends the ribbon of one trail as triangles facing the camera (looking along
// `forward`). Width and opacity fade with each point's age, to nothing at `time`.
void appendTrailRibbon(const TrailItem& trail, Vec3 forward, std::vector<TrailVertex>& out);

}  // namespace sky::render
