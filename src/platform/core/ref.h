#pragma once
// Handles between scene objects: a slot and a generation. A handle to an object
// that has gone (destroyed at the end of a frame) reads as empty, and a freed slot
// that is reused gets a new generation, so an old handle never finds a new object.
#include <cstdint>

namespace sky {

class GameObject;
class Component;

struct ObjRef {
    uint32_t slot = 0;
    uint32_t gen = 0;  // 0 never names a live object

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
