#pragma once
// The built-in meshes, made by our own code: no model files. Every mesh is about one
// unit across and centred on its origin, so scene data sizes it with the scale.
// Triangles are wound so that cross(b - a, c - a) points out of the surface.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/render/frame.h"

namespace sky::render {

struct MeshVertex {
    Vec3 pos;
    Vec3 normal;
    // Distances to the borders of the flat face this vertex belongs to, in face units
    // (0 on a border). The shader lights up what lies close to a border, which gives
    // cubes and walls their neon edges. Smooth surfaces carry 1s: no edges.
    float edge[4] = {1, 1, 1, 1};
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;  // triangles
};

MeshData buildMesh(MeshKind kind);

// Small spheres (bullets: thousands, a few pixels across) are drawn from a coarser
// sphere than large ones (shield bubbles), which need a round outline. Only the
// sphere has a coarse variant; `coarse` is ignored for the other kinds.
MeshData buildMesh(MeshKind kind, bool coarse);
// Spheres whose largest axis is below this size in world units count as small.
constexpr float kSmallSphere = 0.6f;

// Small unlit spheres (bullets) show nothing but their flat colour inside their
// outline, so they are drawn as that outline: a flat polygon facing the camera
// (-z) through the sphere's centre, with the coarse sphere's silhouette as seen
// along z and an eighth of its triangles. Where a bullet passes through a cube,
// the centre plane hides about as much of it as the sphere's surface would.
MeshData buildFlatSphere();

// Unlit diamonds (the enemies' bullets, by the hundred) need no face normals, so
// their faces share the six tips: each tip is the same corner of the border
// weights on every face it touches (the tips on x are the first corner, on y the
// second, on z the third), and the borders come out as on the flat-faced one,
// with a quarter of the vertices to transform.
// A flat round disc of radius 0.5 facing -z, for unlit spheres drawn as their
// outline turned to the camera.
MeshData buildFacingDisc();

MeshData buildUnlitOctahedron();

// How strongly a mesh shows its face borders (0: not at all).
float meshEdgeStrength(MeshKind kind);

// The names scene data uses: "cube", "sphere", "ship", "wall", "quad", "octahedron", "frame",
// "icosahedron".
std::string_view meshName(MeshKind kind);
std::optional<MeshKind> meshKindFromName(std::string_view name);

}  // namespace sky::render
