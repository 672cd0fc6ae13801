#pragma once
// The physics components of scene objects: box and sphere colliders, solid or trigger,
// and the rigid body that makes a collider's object move by physics. A scene or
// template file sets their fields by name; game code may change any of them at any
// time, and the change takes effect at the next physics step.
//
// Contacts reach the game through the hooks onTriggerEnter and onCollisionEnter of
// every component on both objects, once per entry, after each physics step.
#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/physics/world.h"

namespace sky {

class PhysicsSystem;

// What box and sphere colliders share. Switching `enabled` off (or deactivating the
// object) takes the collider out of every contact at once.
class Collider : public Component {
public:
    Collider() = default;
    // A copy (a template's instance) is a new collider with the same settings.
    Collider(const Collider& o) : Component(o), isTrigger(o.isTrigger), centre(o.centre) {}
    ~Collider() override;

    // The fields every collider kind starts with.
    static void define(Kind<Collider>& k);

    bool isTrigger = false;
    Vec3 centre;  // offset from the object's origin, in its own axes and scale

    void awake() override;

    // The collider's shape as the physics world takes it.
    virtual void describe(physics::BodyDesc& d) const = 0;

private:
    friend class PhysicsSystem;
    friend class Rigidbody;
    PhysicsSystem* system_ = nullptr;
    uint32_t index_ = 0;
    physics::BodyId body_;
    // The object's rigid body, looked up again only when the object gains components.
    class Rigidbody* rigidbody_ = nullptr;
    size_t componentsSeen_ = 0;
    physics::BodyDesc lastDesc_;
    physics::Transform lastPose_;
    bool lastEnabled_ = true;
};

class BoxCollider : public Derived<BoxCollider, Collider> {
public:
    static constexpr const char* kKind = "BoxCollider";
    static void define(Kind<BoxCollider>& f);

    Vec3 size{1, 1, 1};  // full edge lengths, before the object's scale

    void describe(physics::BodyDesc& d) const override;
};

class SphereCollider : public Derived<SphereCollider, Collider> {
public:
    static constexpr const char* kKind = "SphereCollider";
    static void define(Kind<SphereCollider>& f);

    float radius = 0.5f;  // scaled by the largest component of the object's scale

    void describe(physics::BodyDesc& d) const override;
};

// A rigid body for the collider on the same object. Without one a collider stays where
// the game puts it; with one it is pushed, falls and spins, unless it is kinematic.
// Either way the game may move the object by setting its position.
class Rigidbody : public ComponentOf<Rigidbody> {
public:
    static constexpr const char* kKind = "Rigidbody";
    static void define(Kind<Rigidbody>& f);

    Rigidbody() = default;
    Rigidbody(const Rigidbody& o);

    float mass = 1;
    float drag = 0;          // per second: the velocity loses drag * dt of itself each step
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;
    bool freezePositionX = false, freezePositionY = false, freezePositionZ = false;
    bool freezeRotationX = false, freezeRotationY = false, freezeRotationZ = false;

    physics::Freeze constraints() const;
    void setConstraints(physics::Freeze c);

    // Acts during the next physics step only, as a continuous force (or torque).
    void addForce(Vec3 force);
    void addTorque(Vec3 torque);
    Vec3 velocity() const;
    void setVelocity(Vec3 v);
    Vec3 angularVelocity() const;  // radians per second
    void setAngularVelocity(Vec3 w);

private:
    friend class PhysicsSystem;
    Collider* collider() const;
    Vec3 force_, torque_;
    bool setVelocity_ = false, setAngular_ = false;
    Vec3 velocity_, angular_;  // given before the body exists
};

// The engine's physics service: one world for the colliders of the engine's objects,
// made afresh when the last collider goes, so each scene starts with a new one. The
// same world serves every kind of run (a headless run must meet the same contacts).
class PhysicsSystem final : public EngineSystem {
public:
    static constexpr ServiceSlot kSlot = ServiceSlot::Physics;
    // The engine's physics; the first call makes it part of the engine's frame.
    static PhysicsSystem& of(Engine& e);
    static PhysicsSystem* find(const Engine& e) { return e.find<PhysicsSystem>(); }
    explicit PhysicsSystem(Engine& e);
    ~PhysicsSystem() override;

    // Bodies at most this large (half extent or radius, scale applied) that are
    // triggers without a dynamic body are checked without a body of their own; their
    // contacts are the same as a trigger volume's.
    static constexpr float kFastTriggerSize = 0.5f;

    physics::World& world() { return *world_; }
    void setGravity(Vec3 g) { world_->setGravity(g); }
    size_t colliderCount() const { return live_; }

    void physicsStep(Engine& e, float dt) override;

private:
    friend class Collider;
    friend class Rigidbody;
    void add(Collider* c);
    void remove(Collider* c);
    void sync(Collider& c);
    void dispatch();
    static bool takesPart(const Collider* c);
    static bool touches(const Collider* c);  // in contacts, destroy pending or not

    Engine& engine_;
    std::unique_ptr<physics::World> world_;
    std::vector<Collider*> colliders_;  // by index; null where one has gone
    std::vector<uint32_t> freeIndices_;
    size_t live_ = 0;
};

}  // namespace sky
