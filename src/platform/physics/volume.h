#pragma once
// Collider volumes placed in the world and the exact test of whether two of them
// overlap. Touching counts as overlapping. Shared by trigger volumes and by the
// bodiless fast triggers so that both give the same answer for the same poses.
#include "platform/core/math.h"
#include "platform/physics/world.h"

namespace sky::physics {

// Rotation as three unit columns: the object's own x, y and z axes in the world.
struct Axes {
    Vec3 u[3]{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};
Axes axesOf(Quat q);  // q need not be normalised

struct Volume {
    Shape shape = Shape::Box;
    Vec3 centre;
    Axes axes;
    Vec3 half;        // box half extents, scale applied
    float radius = 0; // sphere radius, scale applied
};

struct Aabb {
    Vec3 min, max;
};

// Scaled half extents or radius of a collider (absolute scale; a sphere takes the
// largest component, so it stays round).
Vec3 scaledHalf(const BodyDesc& d, Vec3 scale);
float scaledRadius(const BodyDesc& d, Vec3 scale);

// The volume of a collider for an object at `pose`.
Volume placeVolume(const BodyDesc& d, const Transform& pose);

Aabb bounds(const Volume& v);
bool overlaps(const Volume& a, const Volume& b);

}  // namespace sky::physics
