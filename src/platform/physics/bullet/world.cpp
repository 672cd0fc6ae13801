#include "platform/physics/world.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/physics/small_grid.h"
#include "platform/physics/volume.h"

namespace sky::physics {

namespace {

btVector3 toBt(Vec3 v) { return {v.x, v.y, v.z}; }
Vec3 fromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

btMatrix3x3 basisOf(const Axes& a) {
    return btMatrix3x3(a.u[0].x, a.u[1].x, a.u[2].x,  //
                       a.u[0].y, a.u[1].y, a.u[2].y,  //
                       a.u[0].z, a.u[1].z, a.u[2].z);
}

Axes axesOfBasis(const btMatrix3x3& m) {
    Axes a;
    for (int i = 0; i < 3; ++i) a.u[i] = fromBt(m.getColumn(i));
    return a;
}

float axis(Vec3 v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }
void setAxis(Vec3& v, int i, float f) { (i == 0 ? v.x : i == 1 ? v.y : v.z) = f; }

bool frozen(Freeze c, int bit) { return (uint8_t(c) >> bit) & 1; }

// Broadphase groups. Static and kinematic solids never need each other: Bullet makes no
// contact between them. Triggers see everything, static ones included (a wall and a
// ship without a rigid body still meet).
constexpr int kGroupDynamic = 1;
constexpr int kGroupStatic = 2;
constexpr int kGroupTrigger = 4;
constexpr int kGroupAll = kGroupDynamic | kGroupStatic | kGroupTrigger;

// Solid bodies count as touching within this gap, so that a body resting on another does
// not flicker in and out of contact while the solver holds it at the surface.
constexpr float kSolidTouch = 0.01f;

// Bullet damps by v *= (1 - d)^dt; the game's drag means v *= 1 / (1 + drag * dt) per step.
float dampingFor(float drag, float dt) {
    if (!(drag > 0) || !(dt > 0)) return 0;
    double keep = 1.0 / (1.0 + double(drag) * double(dt));
    return float(std::clamp(1.0 - std::pow(keep, 1.0 / double(dt)), 0.0, 1.0));
}

// Bullet rounds box corners by the collision margin and needs the margin below the half
// extents; small debris pieces get a proportionally small one.
float boxMargin(Vec3 half) {
    float m = std::min({half.x, half.y, half.z});
    return std::clamp(m * 0.1f, 1e-4f, 0.04f);
}

}  // namespace

struct World::Impl {
    struct Object {
        uint32_t gen = 1;
        bool live = false;
        uint64_t serial = 0;
        BodyDesc desc;
        Transform pose;
        bool enabled = true;
        bool fast = false;     // a bodiless fast trigger: not in the Bullet world
        bool inWorld = false;
        Vec3 builtScale;       // the scale the Bullet shape was made for
        Volume vol;            // at the pose of the current step
        std::unique_ptr<btCollisionShape> shape;
        std::unique_ptr<btCollisionObject> co;
        btRigidBody* rb = nullptr;  // co, when the entry has a rigid body
        Vec3 force, torque;         // pending for the next step

        bool dynamic() const { return rb != nullptr && !desc.kinematic; }
    };

    struct Pair {
        uint64_t sa, sb;  // serials, sa < sb
        uint32_t a, b;    // slots
        bool trigger;
        bool operator<(const Pair& o) const { return sa != o.sa ? sa < o.sa : sb < o.sb; }
        bool sameAs(const Pair& o) const { return sa == o.sa && sb == o.sb; }
    };

    // Bullet's pools start at 4,096 manifolds and as many pair algorithms, about
    // 9 MB touched at once; only solid pairs ever use them, and a long game keeps a
    // handful alive. A pool that runs out takes from the heap, so this only sizes
    // the common case.
    static btDefaultCollisionConstructionInfo poolSizes() {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = 64;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 64;
        return info;
    }

    // Trigger pairs between Bullet objects are decided by our exact volume test at the
    // moment Bullet dispatches the pair; Bullet's own narrow phase runs only for solid
    // pairs, so triggers never build contact manifolds.
    struct Dispatcher : btCollisionDispatcher {
        Impl* impl;
        Dispatcher(btCollisionConfiguration* c, Impl* i) : btCollisionDispatcher(c), impl(i) {
            setNearCallback(&Impl::nearCallback);
        }
    };

    std::vector<Object> slots;  // declared before the Bullet world, so it outlives it
    std::vector<uint32_t> freeSlots;
    uint64_t nextSerial = 1;
    btDefaultCollisionConfiguration config{poolSizes()};
    Dispatcher dispatcher{&config, this};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    Vec3 gravity{0, -9.81f, 0};
    float dampingDt = 0.02f;

    std::vector<Pair> pairs;                            // overlapping in this step
    std::vector<std::pair<uint64_t, uint64_t>> before;  // overlapping in the last step
    std::vector<Contact> entered;

    SmallGrid grid;
    std::vector<uint32_t> fastSlots;
    std::vector<Aabb> fastBounds;
    std::vector<std::pair<uint32_t, uint32_t>> fastPairs;

    Impl() { world.setGravity(toBt(gravity)); }

    ~Impl() {
        for (Object& o : slots)
            if (o.live && o.inWorld) leaveWorld(o);
    }

    Object* get(BodyId id) {
        if (!id.valid() || id.slot >= slots.size()) return nullptr;
        Object& o = slots[id.slot];
        return o.live && o.gen == id.gen ? &o : nullptr;
    }
    const Object* get(BodyId id) const { return const_cast<Impl*>(this)->get(id); }

    static bool wantsFast(const BodyDesc& d) { return d.fastSmall && d.trigger && (!d.hasBody || d.kinematic); }

    std::unique_ptr<btCollisionShape> makeShape(const BodyDesc& d, Vec3 scale) {
        if (d.shape == Shape::Sphere) return std::make_unique<btSphereShape>(std::max(scaledRadius(d, scale), 1e-5f));
        Vec3 h = scaledHalf(d, scale);
        h = {std::max(h.x, 1e-5f), std::max(h.y, 1e-5f), std::max(h.z, 1e-5f)};
        auto box = std::make_unique<btBoxShape>(toBt(h));
        box->setMargin(boxMargin(h));
        return box;
    }

    btTransform bodyTransform(const Object& o) const {
        Volume v = placeVolume(o.desc, o.pose);
        return btTransform(basisOf(v.axes), toBt(v.centre));
    }

    // Creates the Bullet side of an entry from its description and pose (none for a
    // fast trigger). The entry must not be in the world.
    void build(Object& o, uint32_t slot) {
        o.fast = wantsFast(o.desc);
        o.rb = nullptr;
        o.co.reset();
        o.shape.reset();
        if (o.fast) return;
        o.shape = makeShape(o.desc, o.pose.scale);
        o.builtScale = o.pose.scale;
        btTransform t = bodyTransform(o);
        if (o.desc.hasBody) {
            btRigidBody::btRigidBodyConstructionInfo ci(0, nullptr, o.shape.get());
            ci.m_startWorldTransform = t;
            auto rb = std::make_unique<btRigidBody>(ci);
            // Gravity is ours to set per body, and no gyroscopic term: a body spins only as
            // forces, torques and contacts make it.
            rb->setFlags(BT_DISABLE_WORLD_GRAVITY);
            if (o.desc.kinematic) rb->setCollisionFlags(rb->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            o.rb = rb.get();
            o.co = std::move(rb);
        } else {
            o.co = std::make_unique<btCollisionObject>();
            o.co->setCollisionShape(o.shape.get());
            o.co->setWorldTransform(t);
            o.co->setCollisionFlags(o.co->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
        }
        if (o.desc.trigger)
            o.co->setCollisionFlags(o.co->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        o.co->setUserIndex(int(slot));
        applyBodyParams(o);
    }

    void applyBodyParams(Object& o) {
        if (!o.rb) return;
        btRigidBody& rb = *o.rb;
        if (o.dynamic()) {
            float mass = std::max(o.desc.mass, 1e-6f);
            btVector3 inertia(0, 0, 0);
            o.shape->calculateLocalInertia(mass, inertia);
            rb.setMassProps(mass, inertia);
            rb.updateInertiaTensor();
            rb.setGravity(o.desc.gravity ? toBt(gravity) : btVector3(0, 0, 0));
            rb.setDamping(dampingFor(o.desc.linearDrag, dampingDt), dampingFor(o.desc.angularDrag, dampingDt));
        }
        applyConstraints(o);
    }

    void applyConstraints(Object& o) {
        if (!o.rb) return;
        Freeze c = o.desc.constraints;
        btVector3 lin(frozen(c, 0) ? 0 : 1, frozen(c, 1) ? 0 : 1, frozen(c, 2) ? 0 : 1);
        btVector3 ang(frozen(c, 3) ? 0 : 1, frozen(c, 4) ? 0 : 1, frozen(c, 5) ? 0 : 1);
        o.rb->setLinearFactor(lin);
        o.rb->setAngularFactor(ang);
        // The factors filter forces and the solver, not a velocity the body already has.
        o.rb->setLinearVelocity(o.rb->getLinearVelocity() * lin);
        o.rb->setAngularVelocity(o.rb->getAngularVelocity() * ang);
    }

    void enterWorld(Object& o) {
        if (o.fast || o.inWorld) return;
        int group, mask;
        if (o.desc.trigger) {
            group = kGroupTrigger, mask = kGroupAll;
        } else if (o.dynamic()) {
            group = kGroupDynamic, mask = kGroupAll;
        } else {
            group = kGroupStatic, mask = kGroupDynamic | kGroupTrigger;
        }
        if (o.rb)
            world.addRigidBody(o.rb, group, mask);
        else
            world.addCollisionObject(o.co.get(), group, mask);
        // Nothing sleeps: a resting body must go on meeting triggers that move onto it.
        o.co->forceActivationState(DISABLE_DEACTIVATION);
        o.inWorld = true;
    }

    void leaveWorld(Object& o) {
        if (!o.inWorld) return;
        if (o.rb)
            world.removeRigidBody(o.rb);
        else
            world.removeCollisionObject(o.co.get());
        o.inWorld = false;
    }

    // Forgets the pairs an entry was in, so that it enters anew when it comes back.
    void forgetPairs(const Object& o) {
        uint64_t s = o.serial;
        std::erase_if(before, [s](const auto& p) { return p.first == s || p.second == s; });
    }

    void place(Object& o) {
        if (o.fast) return;
        if (!(o.pose.scale == o.builtScale)) {
            auto shape = makeShape(o.desc, o.pose.scale);
            o.co->setCollisionShape(shape.get());
            o.shape = std::move(shape);
            o.builtScale = o.pose.scale;
            if (o.dynamic()) applyBodyParams(o);
        }
        btTransform t = bodyTransform(o);
        o.co->setWorldTransform(t);
        o.co->setInterpolationWorldTransform(t);
    }

    void addPair(uint32_t a, uint32_t b, bool trigger) {
        uint64_t sa = slots[a].serial, sb = slots[b].serial;
        if (sa > sb) std::swap(sa, sb), std::swap(a, b);
        pairs.push_back({sa, sb, a, b, trigger});
    }

    static void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
        Impl& self = *static_cast<Dispatcher&>(d).impl;
        auto* ca = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        auto* cb = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        uint32_t a = uint32_t(ca->getUserIndex()), b = uint32_t(cb->getUserIndex());
        const Object& oa = self.slots[a];
        const Object& ob = self.slots[b];
        if (oa.desc.trigger || ob.desc.trigger) {
            if (overlaps(oa.vol, ob.vol)) self.addPair(a, b, true);
            return;
        }
        btCollisionDispatcher::defaultNearCallback(pair, d, info);
    }

    Volume currentVolume(const Object& o) const {
        if (!o.dynamic()) return placeVolume(o.desc, o.pose);
        const btTransform& t = o.rb->getWorldTransform();
        Volume v;
        v.shape = o.desc.shape;
        v.centre = fromBt(t.getOrigin());
        v.axes = axesOfBasis(t.getBasis());
        v.half = scaledHalf(o.desc, o.pose.scale);
        v.radius = scaledRadius(o.desc, o.pose.scale);
        return v;
    }

    struct FastQuery : btBroadphaseAabbCallback {
        Impl* self;
        uint32_t slot;
        bool process(const btBroadphaseProxy* proxy) override {
            auto* co = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            uint32_t other = uint32_t(co->getUserIndex());
            if (overlaps(self->slots[slot].vol, self->slots[other].vol)) self->addPair(slot, other, true);
            return true;
        }
    };

    // The bodiless triggers at their poses: against each other through our grid, and
    // against every Bullet object through Bullet's broadphase tree. Either way the exact
    // volume test decides, as it does for trigger volumes inside Bullet.
    void fastContacts() {
        fastSlots.clear();
        fastBounds.clear();
        for (uint32_t i = 0; i < slots.size(); ++i) {
            const Object& o = slots[i];
            if (o.live && o.enabled && o.fast) {
                fastSlots.push_back(i);
                fastBounds.push_back(bounds(o.vol));
            }
        }
        if (fastSlots.empty()) return;
        grid.pairs(fastBounds, fastPairs);
        for (auto [i, j] : fastPairs)
            if (overlaps(slots[fastSlots[i]].vol, slots[fastSlots[j]].vol)) addPair(fastSlots[i], fastSlots[j], true);
        FastQuery q;
        q.self = this;
        for (size_t k = 0; k < fastSlots.size(); ++k) {
            q.slot = fastSlots[k];
            broadphase.aabbTest(toBt(fastBounds[k].min), toBt(fastBounds[k].max), q);
        }
    }

    void solidContacts() {
        int n = dispatcher.getNumManifolds();
        for (int i = 0; i < n; ++i) {
            const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            for (int j = 0; j < m->getNumContacts(); ++j) {
                if (m->getContactPoint(j).getDistance() <= kSolidTouch) {
                    addPair(uint32_t(m->getBody0()->getUserIndex()), uint32_t(m->getBody1()->getUserIndex()), false);
                    break;
                }
            }
        }
    }

    // A dynamic entry takes its body's pose; frozen position axes and a fully frozen
    // rotation are held exactly where the step began.
    void readBack(Object& o) {
        const btTransform& t = o.rb->getWorldTransform();
        Transform was = o.pose;
        btQuaternion q = t.getRotation();
        o.pose.rotation = {q.x(), q.y(), q.z(), q.w()};
        Axes ax = axesOfBasis(t.getBasis());
        Vec3 c = Vec3::scaleOf(o.desc.centre, o.pose.scale);
        o.pose.position = fromBt(t.getOrigin()) - (ax.u[0] * c.x + ax.u[1] * c.y + ax.u[2] * c.z);
        Freeze f = o.desc.constraints;
        if (!any(f)) return;
        for (int i = 0; i < 3; ++i)
            if (frozen(f, i)) setAxis(o.pose.position, i, axis(was.position, i));
        if ((f & Freeze::Rotation) == Freeze::Rotation) o.pose.rotation = was.rotation;
        place(o);
    }

    void step(float dt) {
        if (dt > 0 && dt != dampingDt) {
            dampingDt = dt;
            for (Object& o : slots)
                if (o.live && o.dynamic()) applyBodyParams(o);
        }
        for (Object& o : slots) {
            if (!o.live || !o.enabled) continue;
            if (o.inWorld && o.dynamic()) {
                if (!(o.force == Vec3{})) o.rb->applyCentralForce(toBt(o.force));
                if (!(o.torque == Vec3{})) o.rb->applyTorque(toBt(o.torque));
            }
            o.vol = currentVolume(o);
        }

        pairs.clear();
        world.updateAabbs();
        fastContacts();
        if (dt > 0)
            world.stepSimulation(dt, 0, dt);
        else
            world.performDiscreteCollisionDetection();
        solidContacts();

        for (Object& o : slots) {
            if (!o.live) continue;
            o.force = {};
            o.torque = {};
            if (o.inWorld && o.dynamic() && dt > 0) readBack(o);
        }

        std::sort(pairs.begin(), pairs.end());
        pairs.erase(std::unique(pairs.begin(), pairs.end(), [](const Pair& x, const Pair& y) { return x.sameAs(y); }),
                    pairs.end());
        entered.clear();
        size_t k = 0;
        for (const Pair& p : pairs) {
            auto key = std::make_pair(p.sa, p.sb);
            while (k < before.size() && before[k] < key) ++k;
            if (k < before.size() && before[k] == key) continue;
            const Object& a = slots[p.a];
            const Object& b = slots[p.b];
            entered.push_back({{p.a, a.gen}, {p.b, b.gen}, a.desc.user, b.desc.user, p.trigger});
        }
        before.clear();
        for (const Pair& p : pairs) before.emplace_back(p.sa, p.sb);
    }
};

World::World() : impl_(std::make_unique<Impl>()) {}
World::~World() = default;

BodyId World::add(const BodyDesc& desc, const Transform& pose) {
    Impl& w = *impl_;
    uint32_t slot;
    if (!w.freeSlots.empty()) {
        slot = w.freeSlots.back();
        w.freeSlots.pop_back();
    } else {
        slot = uint32_t(w.slots.size());
        w.slots.emplace_back();
    }
    Impl::Object& o = w.slots[slot];
    o.live = true;
    o.serial = w.nextSerial++;
    o.desc = desc;
    o.pose = pose;
    o.enabled = true;
    o.force = o.torque = {};
    w.build(o, slot);
    w.enterWorld(o);
    return {slot, o.gen};
}

void World::remove(BodyId id) {
    Impl& w = *impl_;
    Impl::Object* o = w.get(id);
    if (!o) return;
    w.leaveWorld(*o);
    w.forgetPairs(*o);
    o->co.reset();
    o->shape.reset();
    o->rb = nullptr;
    o->live = false;
    if (++o->gen == 0) o->gen = 1;
    w.freeSlots.push_back(id.slot);
}

bool World::contains(BodyId id) const { return impl_->get(id) != nullptr; }

void World::setEnabled(BodyId id, bool on) {
    Impl& w = *impl_;
    Impl::Object* o = w.get(id);
    if (!o || o->enabled == on) return;
    o->enabled = on;
    if (on) {
        w.place(*o);
        w.enterWorld(*o);
    } else {
        w.leaveWorld(*o);
        w.forgetPairs(*o);
    }
}

bool World::enabled(BodyId id) const {
    const Impl::Object* o = impl_->get(id);
    return o && o->enabled;
}

void World::setDesc(BodyId id, const BodyDesc& d) {
    Impl& w = *impl_;
    Impl::Object* o = w.get(id);
    if (!o) return;
    const BodyDesc& old = o->desc;
    bool rebuild = d.shape != old.shape || !(d.halfExtents == old.halfExtents) || d.radius != old.radius ||
                   !(d.centre == old.centre) || d.trigger != old.trigger || d.hasBody != old.hasBody ||
                   d.kinematic != old.kinematic || Impl::wantsFast(d) != Impl::wantsFast(old);
    if (!rebuild) {
        o->desc = d;
        w.applyBodyParams(*o);
        return;
    }
    Vec3 v, av;
    if (o->dynamic()) v = fromBt(o->rb->getLinearVelocity()), av = fromBt(o->rb->getAngularVelocity());
    w.leaveWorld(*o);
    if (d.trigger != old.trigger) w.forgetPairs(*o);
    o->desc = d;
    w.build(*o, id.slot);
    if (o->dynamic()) {
        o->rb->setLinearVelocity(toBt(v) * o->rb->getLinearFactor());
        o->rb->setAngularVelocity(toBt(av) * o->rb->getAngularFactor());
    }
    if (o->enabled) w.enterWorld(*o);
}

const BodyDesc* World::desc(BodyId id) const {
    const Impl::Object* o = impl_->get(id);
    return o ? &o->desc : nullptr;
}

void World::setTransform(BodyId id, const Transform& pose) {
    Impl::Object* o = impl_->get(id);
    if (!o) return;
    o->pose = pose;
    impl_->place(*o);
}

Transform World::transform(BodyId id) const {
    const Impl::Object* o = impl_->get(id);
    return o ? o->pose : Transform{};
}

void World::setConstraints(BodyId id, Freeze c) {
    Impl::Object* o = impl_->get(id);
    if (!o) return;
    o->desc.constraints = c;
    impl_->applyConstraints(*o);
}

Freeze World::constraints(BodyId id) const {
    const Impl::Object* o = impl_->get(id);
    return o ? o->desc.constraints : Freeze::None;
}

void World::addForce(BodyId id, Vec3 f) {
    if (Impl::Object* o = impl_->get(id)) o->force += f;
}

void World::addTorque(BodyId id, Vec3 t) {
    if (Impl::Object* o = impl_->get(id)) o->torque += t;
}

void World::setVelocity(BodyId id, Vec3 v) {
    Impl::Object* o = impl_->get(id);
    if (o && o->dynamic()) o->rb->setLinearVelocity(toBt(v) * o->rb->getLinearFactor());
}

Vec3 World::velocity(BodyId id) const {
    const Impl::Object* o = impl_->get(id);
    return o && o->dynamic() ? fromBt(o->rb->getLinearVelocity()) : Vec3{};
}

void World::setAngularVelocity(BodyId id, Vec3 av) {
    Impl::Object* o = impl_->get(id);
    if (o && o->dynamic()) o->rb->setAngularVelocity(toBt(av) * o->rb->getAngularFactor());
}

Vec3 World::angularVelocity(BodyId id) const {
    const Impl::Object* o = impl_->get(id);
    return o && o->dynamic() ? fromBt(o->rb->getAngularVelocity()) : Vec3{};
}

void World::setGravity(Vec3 g) {
    Impl& w = *impl_;
    w.gravity = g;
    w.world.setGravity(toBt(g));
    for (Impl::Object& o : w.slots)
        if (o.live && o.dynamic() && o.desc.gravity) o.rb->setGravity(toBt(g));
}

Vec3 World::gravity() const { return impl_->gravity; }

void World::step(float dt) { impl_->step(dt); }

const std::vector<Contact>& World::entered() const { return impl_->entered; }

}  // namespace sky::physics
