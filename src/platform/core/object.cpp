/*
 * Answers questions about an object's place in the tree by walking its parent and child references
 * on each call. World poses are not cached: they are composed from local values up the parent
 * chain, and the world setters convert back into the parent's space. Changes to the active flag or
 * the parent also bump a counter in the engine, and activation changes are handed to the engine
 * for the components' sake.
 */
#include "platform/core/object.h"

#include "platform/core/engine.h"

namespace sky {

GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->parent_.get())
        if (!o->active_) return false;
    return true;
}

bool GameObject::destroyPending() const {
    for (const GameObject* o = this; o; o = o->parent_.get())
        if (o->destroyAsked_) return true;
    return false;
}

void GameObject::setActive(bool on) {
    if (active_ == on) return;
    // Taken before the flag changes, so the engine is told only when the effective state flips.
    // Under an inactive parent neither call is made.
    bool was = activeInHierarchy();
    active_ = on;
    ++engine_->hierarchyChanges_;
    if (prototype_) return;
    if (was && !activeInHierarchy()) engine_->deactivated(this);
    // Components of an object created inactive get their creation hook when it
    // first becomes active.
    if (!was && activeInHierarchy()) engine_->awaken(this);
}

Vec3 GameObject::position() const {
    if (GameObject* p = parent_.get()) return p->worldMatrix().transformPoint(localPosition);
    return localPosition;
}

// Under a parent at (10, 0, 0) with scale 2, world (14, 0, 0) is stored as local (2, 0, 0). If the
// parent's matrix is singular, inverse() gives the identity and the world value is stored
// unchanged.
void GameObject::setPosition(Vec3 world) {
    if (GameObject* p = parent_.get()) localPosition = p->worldMatrix().inverse().transformPoint(world);
    else localPosition = world;
}

Quat GameObject::rotation() const {
    if (GameObject* p = parent_.get()) return p->rotation() * localRotation;
    return localRotation;
}

void GameObject::setRotation(Quat world) {
    if (GameObject* p = parent_.get()) localRotation = (p->rotation().inverse() * world).normalized();
    else localRotation = world;
}

// Multiplies axis by axis and ignores rotations between the levels, so it is only approximate for
// a turned child of an unevenly scaled parent.
Vec3 GameObject::lossyScale() const {
    if (GameObject* p = parent_.get()) return Vec3::scaleOf(p->lossyScale(), localScale);
    return localScale;
}

Mat4 GameObject::worldMatrix() const {
    Mat4 local = Mat4::trs(localPosition, localRotation, localScale);
    if (GameObject* p = parent_.get()) return p->worldMatrix() * local;
    return local;
}

Mat4 GameObject::drawMatrix() const {
    Vec3 pos = localPosition, scale = localScale;
    Quat rot = localRotation;
    // Each part of the pose that no one has changed since the last step is shown
    // on its way there from the step before.
    if (stepTo_ != 0 && stepTo_ == engine_->physicsSteps()) {
        const float t = engine_->stepFraction();
        // From x = 1 to x = 1.4 at fraction 0.25 this shows 1.1. A position set to 5 since the
        // step no longer matches and is shown as 5.
        if (pos == stepToPos_) pos = lerp(stepFromPos_, stepToPos_, t);
        if (rot == stepToRot_) rot = nlerp(stepFromRot_, stepToRot_, t);
        if (scale == stepToScale_) scale = lerp(stepFromScale_, stepToScale_, t);
    }
    Mat4 local = Mat4::trs(pos, rot, scale);
    if (GameObject* p = parent_.get()) return p->drawMatrix() * local;
    return local;
}

Vec3 GameObject::drawPosition() const {
    const Mat4 m = drawMatrix();
    return {m.m[12], m.m[13], m.m[14]};
}

void GameObject::setParent(GameObject* p, bool keepWorld) {
    if (p == parent_.get()) return;
    if (p && (p == this || p->isDescendantOf(this))) return;  // no cycles
    // Read while the old parent is still linked; afterwards these calls would answer for the new
    // one.
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    if (GameObject* old = parent_.get()) std::erase(old->children_, ref_);
    parent_ = p ? p->ref_ : ObjRef{};
    ++engine_->hierarchyChanges_;
    if (p) p->children_.push_back(ref_);
    if (keepWorld) {
        setPosition(wp);
        setRotation(wr);
        Vec3 ps = p ? p->lossyScale() : Vec3{1, 1, 1};
        // World scale 2 under a parent of scale 4 becomes 0.5. On an axis where the parent's scale
        // is 0 no local value can restore it, so the world scale is kept.
        localScale = {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z};
    }
}

GameObject* GameObject::root() {
    GameObject* o = this;
    while (GameObject* p = o->parent_.get()) o = p;
    return o;
}

// An object does not count as its own descendant, which is why setParent() tests that case
// separately.
bool GameObject::isDescendantOf(const GameObject* o) const {
    for (const GameObject* p = parent_.get(); p; p = p->parent_.get())
        if (p == o) return true;
    return false;
}

// A single name is looked for among the direct children before going deeper. The first part of a
// path must name a direct child, while its last part may lie at any depth below the part before
// it.
GameObject* GameObject::findChild(std::string_view path) const {
    auto slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    for (auto& k : children_) {
        GameObject* ch = k.get();
        if (!ch) continue;
        if (ch->name == head) {
            if (slash == std::string_view::npos) return ch;
            // On failure the loop goes on, since a sibling of the same name may hold the rest of
            // the path.
            if (GameObject* f = ch->findChild(path.substr(slash + 1))) return f;
        }
    }
    if (slash == std::string_view::npos)
        for (auto& k : children_)
            if (GameObject* ch = k.get())
                if (GameObject* f = ch->findChild(path)) return f;
    return nullptr;
}

}  // namespace sky
