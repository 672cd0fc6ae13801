#pragma once
// Component kinds and their scene-set fields. Each component kind registers once,
// by name, the fields a scene or template file may set; a file sets only what it
// names and everything else keeps the constructor default. The same list tells
// the engine which fields hold references, so copies of a template point at their
// own parts rather than at the template's.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/render/frame.h"

namespace sky {

// A sound by name, as the recipe book (data/sounds.json) names it.
struct AudioClip {
    std::string name;
    bool empty() const { return name.empty(); }
    bool operator==(const AudioClip&) const = default;
};

enum class FieldType {
    Bool, Int, Float, String, Vec3, Color, Template, Object, ComponentRef,
    Material, Mesh, FloatList, IntList, ColorList, TemplateList, StringList, MaterialList,
    Clip, ClipList, ObjectList
};

template <class V>
constexpr FieldType fieldTypeOf() {
    if constexpr (std::is_same_v<V, bool>) return FieldType::Bool;
    else if constexpr (std::is_same_v<V, int>) return FieldType::Int;
    else if constexpr (std::is_same_v<V, float>) return FieldType::Float;
    else if constexpr (std::is_same_v<V, std::string>) return FieldType::String;
    else if constexpr (std::is_same_v<V, Vec3>) return FieldType::Vec3;
    else if constexpr (std::is_same_v<V, Color>) return FieldType::Color;
    else if constexpr (std::is_same_v<V, Template>) return FieldType::Template;
    else if constexpr (std::is_same_v<V, ObjRef>) return FieldType::Object;
    else if constexpr (std::is_same_v<V, render::Material>) return FieldType::Material;
    else if constexpr (std::is_same_v<V, render::MeshKind>) return FieldType::Mesh;
    else if constexpr (std::is_same_v<V, std::vector<float>>) return FieldType::FloatList;
    else if constexpr (std::is_same_v<V, std::vector<int>>) return FieldType::IntList;
    else if constexpr (std::is_same_v<V, std::vector<Color>>) return FieldType::ColorList;
    else if constexpr (std::is_same_v<V, std::vector<Template>>) return FieldType::TemplateList;
    else if constexpr (std::is_same_v<V, std::vector<std::string>>) return FieldType::StringList;
    else if constexpr (std::is_same_v<V, std::vector<render::Material>>) return FieldType::MaterialList;
    else if constexpr (std::is_same_v<V, AudioClip>) return FieldType::Clip;
    else if constexpr (std::is_same_v<V, std::vector<AudioClip>>) return FieldType::ClipList;
    else if constexpr (std::is_same_v<V, std::vector<ObjRef>>) return FieldType::ObjectList;
    else return FieldType::ComponentRef;  // anything else is refused at compile time below
}

struct FieldInfo {
    std::string name;
    FieldType type;
    std::function<void*(Component&)> addr;
    // For component references: the kind named, how to point the field at that
    // kind on an object (false when the object has none), and where it points now.
    std::string targetKind;
    std::function<bool(void* field, GameObject* target)> bind;
    std::function<GameObject*(void* field)> target;
    // An extra test of the value read, run by the loader after the field is set:
    // an error message refuses the file, an empty string accepts the value.
    std::function<std::string(const void* field)> check;
};

// An operation of a kind that scene data may call by name ("GameManager.pauseGame"):
// buttons' click listeners and animation clip events.
struct Operation {
    std::string name;
    std::function<void(Component&)> call;
};

struct ComponentKind {
    std::string name;
    std::function<std::unique_ptr<Component>()> make;
    std::vector<FieldInfo> fields;
    std::vector<Operation> operations;
    // How to tell a component of this kind from others; set by RegisterComponent.
    std::function<Component*(GameObject&)> findOn;
    const FieldInfo* field(std::string_view n) const {
        for (auto& f : fields)
            if (f.name == n) return &f;
        return nullptr;
    }
    const Operation* operation(std::string_view n) const {
        for (auto& o : operations)
            if (o.name == n) return &o;
        return nullptr;
    }
};

class ComponentRegistry {
public:
    static ComponentRegistry& get();
    void add(ComponentKind k) { kinds_[k.name] = std::move(k); }
    const ComponentKind* find(std::string_view name) const {
        auto it = kinds_.find(std::string(name));
        return it == kinds_.end() ? nullptr : &it->second;
    }
    const std::map<std::string, ComponentKind>& kinds() const { return kinds_; }

private:
    std::map<std::string, ComponentKind> kinds_;
};

template <class T>
class FieldList {
public:
    explicit FieldList(ComponentKind& k) : k_(k) {}

    // Plain values: the field's C++ type tells how a file spells it.
    template <class V>
        requires(fieldTypeOf<V>() != FieldType::ComponentRef)
    FieldList& add(std::string name, V T::*m) {
        k_.fields.push_back({std::move(name), fieldTypeOf<V>(),
                             [m](Component& c) -> void* { return &(static_cast<T&>(c).*m); }, {}, {}, {}, {}});
        return *this;
    }
    // The same with a test of the value read (see FieldInfo::check).
    template <class V>
        requires(fieldTypeOf<V>() != FieldType::ComponentRef)
    FieldList& add(std::string name, V T::*m, std::function<std::string(const V&)> check) {
        add(std::move(name), m);
        k_.fields.back().check = [check](const void* field) { return check(*static_cast<const V*>(field)); };
        return *this;
    }
    // An operation without arguments that scene data may call by name.
    FieldList& call(std::string name, std::function<void(T&)> fn) {
        k_.operations.push_back({std::move(name), [fn](Component& c) { fn(static_cast<T&>(c)); }});
        return *this;
    }

    template <class U>
    FieldList& add(std::string name, Ref<U> T::*m) {
        FieldInfo f{std::move(name), FieldType::ComponentRef,
                    [m](Component& c) -> void* { return &(static_cast<T&>(c).*m); }, U::kKind,
                    [](void* field, GameObject* o) {
                        U* u = o ? o->getComponent<U>() : nullptr;
                        *static_cast<Ref<U>*>(field) = u;
                        return u != nullptr;
                    },
                    [](void* field) -> GameObject* {
                        U* u = static_cast<Ref<U>*>(field)->get();
                        return u ? static_cast<Component*>(u)->gameObject() : nullptr;
                    },
                    {}};
        k_.fields.push_back(std::move(f));
        return *this;
    }

private:
    ComponentKind& k_;
};

// Registers component kind T under T::kKind with the fields of T::fields(FieldList<T>&).
template <class T>
struct RegisterComponent {
    RegisterComponent() {
        ComponentKind k;
        k.name = T::kKind;
        k.make = [] { return std::make_unique<T>(); };
        k.findOn = [](GameObject& o) -> Component* { return o.getComponent<T>(); };
        FieldList<T> fl(k);
        T::fields(fl);
        ComponentRegistry::get().add(std::move(k));
    }
};

}  // namespace sky
