#include "platform/physics/components.h"

#include <algorithm>
#include <cmath>

namespace sky {

namespace {

RegisterComponent<BoxCollider> regBox;
RegisterComponent<SphereCollider> regSphere;
RegisterComponent<Rigidbody> regBody;

}  // namespace

// ---------------------------------------------------------------- colliders

void Collider::define(Kind<Collider>& k) { k.field("isTrigger", &Collider::isTrigger).field("centre", &Collider::centre); }

void BoxCollider::define(Kind<BoxCollider>& f) { f.field("size", &BoxCollider::size); }

void SphereCollider::define(Kind<SphereCollider>& f) { f.field("radius", &SphereCollider::radius).range(0, 1e4); }

void BoxCollider::describe(physics::BodyDesc& d) const {
    d.shape = physics::Shape::Box;
    d.halfExtents = size * 0.5f;
}

void SphereCollider::describe(physics::BodyDesc& d) const {
    d.shape = physics::Shape::Sphere;
    d.radius = radius;
}

void Collider::awake() { PhysicsSystem::of(gameObject()->engine()).add(this); }

Collider::~Collider() {
    if (system_) system_->remove(this);
}

// ---------------------------------------------------------------- rigid body

void Rigidbody::define(Kind<Rigidbody>& f) {
    f.field("mass", &Rigidbody::mass).range(0.001, 1e6)
        .field("drag", &Rigidbody::drag).range(0, 1e4)
        .field("angularDrag", &Rigidbody::angularDrag).range(0, 1e4)
        .field("useGravity", &Rigidbody::useGravity)
        .field("isKinematic", &Rigidbody::isKinematic)
        .field("freezePositionX", &Rigidbody::freezePositionX)
        .field("freezePositionY", &Rigidbody::freezePositionY)
        .field("freezePositionZ", &Rigidbody::freezePositionZ)
        .field("freezeRotationX", &Rigidbody::freezeRotationX)
        .field("freezeRotationY", &Rigidbody::freezeRotationY)
        .field("freezeRotationZ", &Rigidbody::freezeRotationZ);
}

// A copy has the settings, not the motion or the pending pushes of the original.
Rigidbody::Rigidbody(const Rigidbody& o)
    : ComponentOf<Rigidbody>(o),
      mass(o.mass),
      drag(o.drag),
      angularDrag(o.angularDrag),
      useGravity(o.useGravity),
      isKinematic(o.isKinematic),
      freezePositionX(o.freezePositionX),
      freezePositionY(o.freezePositionY),
      freezePositionZ(o.freezePositionZ),
      freezeRotationX(o.freezeRotationX),
      freezeRotationY(o.freezeRotationY),
      freezeRotationZ(o.freezeRotationZ) {}

physics::Freeze Rigidbody::constraints() const {
    using physics::Freeze;
    Freeze c = Freeze::None;
    if (freezePositionX) c = c | Freeze::PositionX;
    if (freezePositionY) c = c | Freeze::PositionY;
    if (freezePositionZ) c = c | Freeze::PositionZ;
    if (freezeRotationX) c = c | Freeze::RotationX;
    if (freezeRotationY) c = c | Freeze::RotationY;
    if (freezeRotationZ) c = c | Freeze::RotationZ;
    return c;
}

void Rigidbody::setConstraints(physics::Freeze c) {
    using physics::Freeze;
    freezePositionX = any(c & Freeze::PositionX);
    freezePositionY = any(c & Freeze::PositionY);
    freezePositionZ = any(c & Freeze::PositionZ);
    freezeRotationX = any(c & Freeze::RotationX);
    freezeRotationY = any(c & Freeze::RotationY);
    freezeRotationZ = any(c & Freeze::RotationZ);
}

Collider* Rigidbody::collider() const { return gameObject() ? gameObject()->getComponent<Collider>() : nullptr; }

void Rigidbody::addForce(Vec3 f) { force_ += f; }
void Rigidbody::addTorque(Vec3 t) { torque_ += t; }

Vec3 Rigidbody::velocity() const {
    if (setVelocity_) return velocity_;
    Collider* c = collider();
    return c && c->system_ ? c->system_->world().velocity(c->body_) : Vec3{};
}

void Rigidbody::setVelocity(Vec3 v) {
    velocity_ = v;
    setVelocity_ = true;
}

Vec3 Rigidbody::angularVelocity() const {
    if (setAngular_) return angular_;
    Collider* c = collider();
    return c && c->system_ ? c->system_->world().angularVelocity(c->body_) : Vec3{};
}

void Rigidbody::setAngularVelocity(Vec3 w) {
    angular_ = w;
    setAngular_ = true;
}

// ---------------------------------------------------------------- the system

PhysicsSystem& PhysicsSystem::of(Engine& e) {
    if (PhysicsSystem* s = find(e)) return *s;
    return e.install(std::make_unique<PhysicsSystem>(e));
}

PhysicsSystem::PhysicsSystem(Engine& e) : engine_(e), world_(std::make_unique<physics::World>()) {}

// Colliders still here (the engine going) forget their world.
PhysicsSystem::~PhysicsSystem() {
    for (Collider* c : colliders_)
        if (c) {
            c->system_ = nullptr;
            c->body_ = {};
        }
}

void PhysicsSystem::add(Collider* c) {
    if (c->system_) return;
    c->system_ = this;
    if (!freeIndices_.empty()) {
        c->index_ = freeIndices_.back();
        freeIndices_.pop_back();
        colliders_[c->index_] = c;
    } else {
        c->index_ = uint32_t(colliders_.size());
        colliders_.push_back(c);
    }
    ++live_;
}

// The last collider of the engine takes the world with it: the next scene's colliders
// find a fresh one, numbered from the start again. Objects go at the end of a frame or
// at a scene load, never inside a physics step, so no step is using the world.
void PhysicsSystem::remove(Collider* c) {
    world_->remove(c->body_);
    colliders_[c->index_] = nullptr;
    freeIndices_.push_back(c->index_);
    c->system_ = nullptr;
    c->body_ = {};
    if (--live_ == 0) {
        world_ = std::make_unique<physics::World>();
        colliders_.clear();
        freeIndices_.clear();
    }
}

bool PhysicsSystem::touches(const Collider* c) { return c->enabled && c->gameObject()->activeInHierarchy(); }

bool PhysicsSystem::takesPart(const Collider* c) {
    GameObject* o = c->gameObject();
    return c->enabled && o->activeInHierarchy() && !o->destroyPending();
}

// The collider's settings and its object's pose as the game left them in its physics
// ticks, passed to the world where they changed.
void PhysicsSystem::sync(Collider& c) {
    GameObject& o = *c.gameObject();
    bool on = c.enabled && o.activeInHierarchy();
    physics::Transform pose{o.position(), o.rotation(), o.lossyScale()};

    physics::BodyDesc d;
    c.describe(d);
    d.centre = c.centre;
    d.trigger = c.isTrigger;
    d.user = c.index_;
    if (o.components().size() != c.componentsSeen_) {
        c.rigidbody_ = o.getComponent<Rigidbody>();
        c.componentsSeen_ = o.components().size();
    }
    Rigidbody* rb = c.rigidbody_;
    if (rb) {
        d.hasBody = true;
        d.mass = rb->mass;
        d.linearDrag = rb->drag;
        d.angularDrag = rb->angularDrag;
        d.gravity = rb->useGravity;
        d.kinematic = rb->isKinematic;
        d.constraints = rb->constraints();
    }
    if (d.trigger && (!rb || rb->isKinematic)) {
        Vec3 s{std::fabs(pose.scale.x), std::fabs(pose.scale.y), std::fabs(pose.scale.z)};
        float size = d.shape == physics::Shape::Sphere
                         ? std::fabs(d.radius) * std::max({s.x, s.y, s.z})
                         : std::max({std::fabs(d.halfExtents.x) * s.x, std::fabs(d.halfExtents.y) * s.y,
                                     std::fabs(d.halfExtents.z) * s.z});
        d.fastSmall = size <= kFastTriggerSize;
    }

    if (!c.body_.valid()) {
        c.body_ = world_->add(d, pose);
        c.lastEnabled_ = true;
    } else {
        if (!(d == c.lastDesc_)) world_->setDesc(c.body_, d);
        if (!(pose == c.lastPose_)) world_->setTransform(c.body_, pose);
    }
    c.lastDesc_ = d;
    c.lastPose_ = pose;
    if (on != c.lastEnabled_) {
        world_->setEnabled(c.body_, on);
        c.lastEnabled_ = on;
    }

    if (rb) {
        if (rb->setVelocity_) world_->setVelocity(c.body_, rb->velocity_);
        if (rb->setAngular_) world_->setAngularVelocity(c.body_, rb->angular_);
        if (!(rb->force_ == Vec3{})) world_->addForce(c.body_, rb->force_);
        if (!(rb->torque_ == Vec3{})) world_->addTorque(c.body_, rb->torque_);
        rb->setVelocity_ = rb->setAngular_ = false;
        rb->force_ = rb->torque_ = {};
    }
}

void PhysicsSystem::physicsStep(Engine&, float dt) {
    if (live_ == 0) return;  // no world to step until the scene has a collider
    // Colliders created during this pass (none are: sync runs no game code) would
    // simply wait for the next step.
    size_t n = colliders_.size();
    for (size_t i = 0; i < n; ++i)
        if (Collider* c = colliders_[i]) sync(*c);

    world_->step(dt);

    // Moving bodies carry their objects along.
    for (size_t i = 0; i < n; ++i) {
        Collider* c = colliders_[i];
        if (!c || !c->body_.valid() || !c->lastDesc_.hasBody || c->lastDesc_.kinematic || !c->lastEnabled_) continue;
        physics::Transform t = world_->transform(c->body_);
        if (t.position == c->lastPose_.position && t.rotation == c->lastPose_.rotation) continue;
        GameObject& o = *c->gameObject();
        o.setPosition(t.position);
        o.setRotation(t.rotation);
        // What the object reads back now is what the world has; only a move by the game
        // from here on is passed on at the next step.
        c->lastPose_ = {o.position(), o.rotation(), c->lastPose_.scale};
    }
    dispatch();
}

// Each entry goes to both sides. A side whose object is being destroyed, is inactive or
// has its collider switched off (by an earlier contact of this same step, too) hears
// nothing, and neither does the other side about it: a bullet that has already hit
// one enemy in this step passes the next.
void PhysicsSystem::dispatch() {
    // The list stays valid while hooks run: they cannot step the world.
    const std::vector<physics::Contact>& entered = world_->entered();
    for (const physics::Contact& k : entered) {
        Collider* a = k.userA < colliders_.size() ? colliders_[k.userA] : nullptr;
        Collider* b = k.userB < colliders_.size() ? colliders_[k.userB] : nullptr;
        if (!a || !b || !(a->body_ == k.a) || !(b->body_ == k.b)) continue;
        GameObject& oa = *a->gameObject();
        GameObject& ob = *b->gameObject();
        // A side whose destroy is pending is not told (the engine skips it) but
        // still touches the other side.
        if (!touches(a) || !touches(b)) continue;
        if (k.trigger)
            engine_.dispatchTrigger(oa, ob);
        else
            engine_.dispatchCollision(oa, ob);
        if (!touches(a) || !touches(b)) continue;
        if (k.trigger)
            engine_.dispatchTrigger(ob, oa);
        else
            engine_.dispatchCollision(ob, oa);
    }
}

}  // namespace sky
