#pragma once
// Handles between scene objects: an engine, a slot and a generation. A handle to an
// object that has gone (destroyed at the end of a frame) reads as empty, and a freed
// slot that is reused gets a new generation, so an old handle never finds a new
// object. Generations count across every engine of the process, so a handle kept
// from an engine that has gone (a game's static reference to its manager, in tests)
// never names an object of a later engine either.
#include <cstdint>

namespace sky {

class GameObject;
class Component;

struct ObjRef {
    uint32_t slot = 0;
    uint32_t gen = 0;     // 0 never names a live object
    uint32_t engine = 0;  // the engine's handle number; 0 names none

    GameObject* get() const;
    GameObject* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const ObjRef&) const = default;
};

// A component reference: empty once the component's object has gone.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(T* c);  // NOLINT: a component converts to a reference to itself
    T* get() const;
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    ObjRef object() const { return obj_; }
    bool operator==(const Ref& o) const { return get() == o.get(); }

private:
    ObjRef obj_;
    T* ptr_ = nullptr;
};

}  // namespace sky
