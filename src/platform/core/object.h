#pragma once
// Scene objects and their components. An object has a transform (local position,
// rotation and scale under an optional parent), a name, a tag and an active flag;
// components carry all behaviour and are found by kind.
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <cstdint>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"

namespace sky {

class Engine;
class GameObject;

class Component {
public:
    using BaseKind = void;  // the kind a kind derives from; see Derived

    Component() = default;
    Component(const Component& o) : enabled(o.enabled) {}
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    // Hooks, in the order the engine calls them.
    virtual void awake() {}         // creation hook: while the object is being created
    virtual void start() {}         // once, before the first tick
    virtual void update() {}        // every frame
    virtual void fixedUpdate() {}   // every physics step (0.02 s)
    virtual void onTriggerEnter(GameObject& /*other*/) {}
    virtual void onCollisionEnter(GameObject& /*other*/) {}
    virtual void onDestroy() {}     // the object is going, at the end of the frame

    virtual std::unique_ptr<Component> clone() const = 0;
    virtual const char* kindName() const = 0;

    GameObject* gameObject() const { return object_; }
    Engine& engine() const;
    bool started() const { return started_; }
    bool isActiveAndEnabled() const;

    RoutineHandle startRoutine(Routine r);
    void stopAllRoutines();

    bool enabled = true;

private:
    friend class Engine;
    friend class GameObject;
    GameObject* object_ = nullptr;
    uint64_t seq_ = 0;  // creation number, for the engine's live lists
    bool awoken_ = false;
    bool started_ = false;
};

// Gives a component class its copy and its kind name, and names the kind it comes
// from, so that its registration starts with everything its base declares. A kind
// derived from another kind is a class with its overrides:
//   class Shooter : public Derived<Shooter, Enemy> {
//   public:
//       static constexpr const char* kKind = "Shooter";
//       void fixedUpdate() override;
//   };
// and one registration line in its file, `RegisterComponent<Shooter> reg;`. A copy
// of a Shooter is a Shooter, and its files name it "Shooter". A step shared by
// several kinds (an abstract class with what they have in common) derives the
// same way, `class Turret : public Derived<Turret, Enemy>`, without a kind name or
// a registration of its own.
template <class T, class Base>
class Derived : public Base {
public:
    using BaseKind = Base;
    using Base::Base;
    std::unique_ptr<Component> clone() const override {
        if constexpr (std::is_abstract_v<T>)
            return nullptr;  // never asked: the kinds below give their own copies
        else
            return std::make_unique<T>(static_cast<const T&>(*this));
    }
    const char* kindName() const override { return T::kKind; }
};

// A kind of its own, derived from no other kind.
template <class T>
using ComponentOf = Derived<T, Component>;

// `c` as a T when it is one (T itself or a kind derived from it), else null: what
// dynamic_cast says, remembered per concrete class. A failed dynamic_cast compares
// type names along the class chain, and the UI's hit test, the animators and
// getComponent ask it of every component, every frame; the answer for a class
// never changes, so it is worked out once per class and thread.
template <class T>
T* componentAs(Component* c) {
    if constexpr (!std::is_base_of_v<Component, T>) {
        return dynamic_cast<T*>(c);
    } else {
        if (!c) return nullptr;
        // A small table by the class's type record; a class whose place another
        // holds is asked again, which is only slower.
        struct Known {
            const std::type_info* type = nullptr;
            bool is = false;
        };
        thread_local Known known[64];
        const std::type_info* type = &typeid(*c);
        Known& k = known[((reinterpret_cast<uintptr_t>(type) >> 3) ^ (reinterpret_cast<uintptr_t>(type) >> 9)) & 63];
        if (k.type != type) k = {type, dynamic_cast<T*>(c) != nullptr};
        return k.is ? static_cast<T*>(c) : nullptr;
    }
}
template <class T>
const T* componentAs(const Component* c) {
    return componentAs<T>(const_cast<Component*>(c));
}

class GameObject {
public:
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();

    std::string name;
    std::string tag;

    ObjRef ref() const { return ref_; }
    uint64_t id() const { return id_; }
    Engine& engine() const { return *engine_; }
    bool isPrototype() const { return prototype_; }

    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const;
    void setActive(bool on);
    // Destroy was asked for; the object still exists until the end of the frame.
    bool destroyPending() const;
    // Destroyed itself, its parents not asked: for walks that came down through them.
    bool destroyAskedSelf() const { return destroyAsked_; }

    // Transform. Local values are relative to the parent; world values account for it.
    Vec3 localPosition;
    Quat localRotation;
    Vec3 localScale{1, 1, 1};
    Vec3 position() const;
    void setPosition(Vec3 world);
    Quat rotation() const;
    void setRotation(Quat world);
    Vec3 lossyScale() const;
    Mat4 worldMatrix() const;
    // Where drawing shows the object: between its poses after the last two
    // physics steps, by the fraction of a step that has passed since the last
    // one (Engine::stepFraction), so that motion in 50 Hz steps looks smooth at
    // any display rate. What was placed or moved since the last step (a revive,
    // a copy made in a frame tick, a turn made by a frame tick) is shown where it
    // is: a teleport never smears. Drawing only; the game reads worldMatrix().
    Mat4 drawMatrix() const;
    Vec3 drawPosition() const;
    Vec3 up() const { return rotation().rotate({0, 1, 0}); }
    Vec3 right() const { return rotation().rotate({1, 0, 0}); }
    void translate(Vec3 worldDelta) { setPosition(position() + worldDelta); }

    GameObject* parent() const { return parent_.get(); }
    void setParent(GameObject* p, bool keepWorld = true);
    const std::vector<ObjRef>& children() const { return children_; }
    GameObject* root();
    bool isDescendantOf(const GameObject* o) const;

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    template <class T, class... Args>
    T* addComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        attach(std::move(c));
        return raw;
    }
    Component* attach(std::unique_ptr<Component> c);

    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (auto* t = componentAs<T>(c.get())) return t;
        return nullptr;
    }
    // This object first, then its children depth first; disabled components and
    // inactive children are included.
    template <class T>
    T* getComponentInChildren() const {
        if (auto* t = getComponent<T>()) return t;
        for (auto& ch : children_)
            if (auto* o = ch.get())
                if (auto* t = o->getComponentInChildren<T>()) return t;
        return nullptr;
    }
    template <class T>
    void getComponentsInChildren(std::vector<T*>& out) const {
        for (auto& c : components_)
            if (auto* t = componentAs<T>(c.get())) out.push_back(t);
        for (auto& ch : children_)
            if (auto* o = ch.get()) o->getComponentsInChildren(out);
    }
    template <class T>
    std::vector<T*> getComponentsInChildren() const {
        std::vector<T*> out;
        getComponentsInChildren(out);
        return out;
    }
    // Searches the subtree for an object by name, or by a path "a/b/c" of names.
    GameObject* findChild(std::string_view path) const;

private:
    friend class Engine;
    GameObject() = default;
    // The local pose before and after the latest physics step (Engine keeps them).
    Vec3 stepFromPos_, stepToPos_;
    Quat stepFromRot_, stepToRot_;
    Vec3 stepFromScale_{1, 1, 1}, stepToScale_{1, 1, 1};
    uint64_t stepFrom_ = 0, stepTo_ = 0;  // numbers of the steps they were taken at

    Engine* engine_ = nullptr;
    ObjRef ref_;
    uint64_t id_ = 0;
    bool active_ = true;
    bool destroyAsked_ = false;
    bool prototype_ = false;
    bool survivor_ = false;
    bool traced_ = false;
    std::string templateName_;
    ObjRef parent_;
    std::vector<ObjRef> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
Ref<T>::Ref(T* c) {
    if (c) {
        obj_ = static_cast<const Component*>(c)->gameObject()->ref();
        ptr_ = c;
    }
}

template <class T>
T* Ref<T>::get() const {
    return ptr_ && obj_.get() ? ptr_ : nullptr;
}

}  // namespace sky
