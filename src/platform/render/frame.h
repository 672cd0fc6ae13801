#pragma once
// What one frame draws, gathered from the scene by the engine and handed to a
// renderer. The GL backend draws it; the headless backend ignores it. Keeping this
// a plain list keeps GL out of the scene code and lets the renderer batch freely.
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/scene_value.h"

namespace sky::render {

// Meshes are made by our own code (see meshes.h); scene data names them.
enum class MeshKind : uint8_t { Cube, Sphere, Ship, WallSegment, Quad, Octahedron, Frame, Icosahedron, Count };

struct Material {
    Color color = Color::white();  // alpha below 1 draws transparent
    bool lit = true;               // false: flat colour, no lighting
    float glow = 0;                // extra emission that bloom picks up, 0..1
};

}  // namespace sky::render

namespace sky {
// Scene files name meshes ("cube", "sphere", "ship", "wall", "quad", "octahedron",
// "frame", "icosahedron") and give
// materials as {"color": ..., "lit": true, "glow": 0.3}.
template <>
struct SceneValue<render::MeshKind> {
    static void read(const DataValue& v, render::MeshKind& out);
};
template <>
struct SceneValue<render::Material> {
    static void read(const DataValue& v, render::Material& out);
};
}  // namespace sky

namespace sky::render {

struct DrawItem {
    MeshKind mesh = MeshKind::Cube;
    Mat4 model;
    Material material;
};

// A ribbon behind a moving object; points run oldest first, each with its age in
// seconds; the ribbon fades to transparent at `time`.
struct TrailItem {
    struct Point { Vec3 pos; float age = 0; };
    std::vector<Point> points;
    float width = 0.1f;
    float time = 0.5f;
    Color color = Color::white();
};

// Screen-space text and images of the UI layer, in pixels of the play area
// (origin bottom left, y up).
struct UiItem {
    enum class Kind : uint8_t { Text, Rect, Sprite } kind = Kind::Rect;
    float x = 0, y = 0, w = 0, h = 0;   // rect; for text the box it is laid out in
    Color color = Color::white();
    std::string text;                   // UTF-8, for Kind::Text
    float fontPx = 32;
    int align = 0;                      // -1 left, 0 centre, 1 right
    float fill = 1;                     // fill amount of an image, 0..1, left to right
    // Images: a code-made sprite (Kind::Sprite, index into the sprite atlas), the
    // corner radius of a rect in pixels, and whether the fill runs clockwise from
    // the top (a draining timer) instead of left to right.
    int sprite = 0;
    float radius = 0;
    bool radialFill = false;
};

struct CameraView {
    Vec3 position{0, 0, -10};
    Quat rotation;            // identity looks along +z
    float fovY = 60;          // degrees
    float nearZ = 0.3f, farZ = 1000;
    Color background = Color::black();
    bool postProcessing = false;
};

struct RenderFrame {
    CameraView camera;
    std::vector<DrawItem> items;
    std::vector<TrailItem> trails;
    std::vector<UiItem> ui;
};

class Renderer {
public:
    virtual ~Renderer() = default;
    virtual void draw(const RenderFrame& frame) = 0;
};

}  // namespace sky::render
