#pragma once
// The physics world of one scene: colliders, rigid bodies and the contacts between them.
// It knows nothing of scene objects: each entry is a BodyId plus a user id that the
// scene glue maps back to its own object. Bullet stays behind the pimpl.
//
// A step, in this order:
//   1. every enabled entry's volume is taken at its current pose (what the game set, or
//      where its dynamic body ended the last step);
//   2. overlaps are found at those poses: trigger pairs by an exact volume test, solid
//      pairs by Bullet's contact points;
//   3. Bullet integrates one step (forces given since the last step act for this step
//      only, then are cleared) and dynamic entries take their new pose.
// Contacts are reported on entry only: a pair appears in entered() at the first step of
// overlap and again only after a step in which it did not overlap.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/math.h"

namespace sky::physics {

enum class Shape : uint8_t { Box, Sphere };

// Per-axis constraints of a rigid body, combinable with | like a set.
enum class Freeze : uint8_t {
    None = 0,
    PositionX = 1, PositionY = 2, PositionZ = 4,
    RotationX = 8, RotationY = 16, RotationZ = 32,
    Position = 7, Rotation = 56, All = 63,
};
constexpr Freeze operator|(Freeze a, Freeze b) { return Freeze(uint8_t(a) | uint8_t(b)); }
constexpr Freeze operator&(Freeze a, Freeze b) { return Freeze(uint8_t(a) & uint8_t(b)); }
constexpr Freeze operator~(Freeze a) { return Freeze(~uint8_t(a) & uint8_t(Freeze::All)); }
constexpr bool any(Freeze f) { return f != Freeze::None; }

struct Transform {
    Vec3 position;
    Quat rotation;
    Vec3 scale{1, 1, 1};
    bool operator==(const Transform&) const = default;
};

struct BodyDesc {
    // Collider. The box's half extents and the sphere's radius are in the object's own
    // units: a box scales per axis, a sphere by the largest scale component.
    Shape shape = Shape::Box;
    Vec3 halfExtents{0.5f, 0.5f, 0.5f};
    float radius = 0.5f;
    Vec3 centre;          // collider offset from the object's origin, in its own axes
    bool trigger = false; // a trigger only reports contacts and never pushes

    // Rigid body. Without one the collider is static: it moves only when set.
    bool hasBody = false;
    float mass = 1;
    float linearDrag = 0;     // per second: each step v := v / (1 + drag * dt)
    float angularDrag = 0.05f;
    bool gravity = true;
    bool kinematic = false;   // moved only by setting its pose, never by forces
    Freeze constraints = Freeze::None;

    // A small fast trigger (a bullet) that has no Bullet body of its own: it is tested
    // against the world's volumes at its pose each step, with the same result a trigger
    // volume would give. Honoured only for triggers without a dynamic body.
    bool fastSmall = false;

    uint64_t user = 0;

    bool operator==(const BodyDesc&) const = default;
};

// Slot and generation: an id whose entry was removed never names a later entry.
struct BodyId {
    uint32_t slot = 0;
    uint32_t gen = 0;  // 0 never names a live entry
    bool valid() const { return gen != 0; }
    bool operator==(const BodyId&) const = default;
};

struct Contact {
    BodyId a, b;             // a was added before b
    uint64_t userA = 0, userB = 0;
    bool trigger = false;    // at least one side is a trigger; otherwise a solid collision
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    BodyId add(const BodyDesc& desc, const Transform& pose);
    void remove(BodyId id);  // a stale id is ignored
    bool contains(BodyId id) const;

    // A disabled entry takes part in nothing and leaves every contact at once: enabled
    // again while still overlapping, it enters anew.
    void setEnabled(BodyId id, bool on);
    bool enabled(BodyId id) const;

    // Replaces collider and body settings; the pose and the velocities stay.
    void setDesc(BodyId id, const BodyDesc& desc);
    const BodyDesc* desc(BodyId id) const;  // null for a stale id

    // Moves the entry there at once; a dynamic body keeps its velocity.
    void setTransform(BodyId id, const Transform& pose);
    Transform transform(BodyId id) const;

    void setConstraints(BodyId id, Freeze constraints);
    Freeze constraints(BodyId id) const;

    // Forces and torques add up and act as continuous ones during the next step only.
    // They reach dynamic bodies only, filtered by the constraints.
    void addForce(BodyId id, Vec3 force);
    void addTorque(BodyId id, Vec3 torque);
    void setVelocity(BodyId id, Vec3 v);
    Vec3 velocity(BodyId id) const;
    void setAngularVelocity(BodyId id, Vec3 w);  // radians per second, world axes
    Vec3 angularVelocity(BodyId id) const;

    void setGravity(Vec3 g);  // default (0, -9.81, 0): down the screen
    Vec3 gravity() const;

    void step(float dt);
    // Contacts that began in the last step, each unordered pair once, ordered by the
    // entries' age (oldest first), so that two identical runs see the same order.
    const std::vector<Contact>& entered() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sky::physics
