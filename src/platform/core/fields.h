#pragma once
// Component kinds and what scene data may do with them. Each kind registers once,
// by name, in one static function `define`: the fields a scene or template file may
// set, the operations a button or an animation event may call, and the events
// others may subscribe to by name.
//
//   class Door : public ComponentOf<Door> {
//   public:
//       static constexpr const char* kKind = "Door";
//       static void define(Kind<Door>& k) {
//           k.field("speed", &Door::speed).range(0, 20)
//            .field("onOpened", &Door::onOpened)   // a list of CallBinding
//            .call("open", &Door::open)
//            .event("OnOpened", &Door::OnOpened);
//       }
//       ...
//   };
//   // door.cpp
//   RegisterComponent<Door> reg;
//
// A file sets only what it names; everything else keeps the constructor default.
// The field list also tells the engine which fields hold references, so copies of a
// template point at their own parts rather than at the template's. Operations and
// events are named with their kind, "Door.open", "Enemy.OnDeath".
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/scene_value.h"

namespace sky {

struct FieldInfo {
    std::string name;
    std::function<void(const DataValue&, Component&)> read;
    std::function<void(Component&, const RefMap&)> remap;  // only for fields that hold references
    // The numbers the field holds, for its valid range; only for numeric fields.
    std::function<void(const Component&, std::vector<double>&)> numbers;
    std::optional<double> min, max;
};

struct Operation {
    std::string name;
    std::function<void(Component&)> invoke;
};

struct EventSlot {
    std::string name;
    std::function<Event&(Component&)> get;
};

struct ComponentKind {
    std::string name;
    // This kind first, then the registered kinds it derives from, nearest first.
    std::vector<std::string> lineage;
    std::function<std::unique_ptr<Component>()> make;
    std::vector<FieldInfo> fields;
    std::vector<Operation> operations;
    std::vector<EventSlot> events;

    const FieldInfo* field(std::string_view n) const { return byName(fields, n); }
    const Operation* operation(std::string_view n) const { return byName(operations, n); }
    const EventSlot* event(std::string_view n) const { return byName(events, n); }
    // Whether a component of this kind is also one of kind `k` (itself or a base).
    bool is(std::string_view k) const {
        for (auto& l : lineage)
            if (l == k) return true;
        return false;
    }

private:
    template <class L>
    static const typename L::value_type* byName(const L& list, std::string_view n) {
        for (auto& x : list)
            if (x.name == n) return &x;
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
    const ComponentKind* kindOf(const Component& c) const { return find(c.kindName()); }
    const std::map<std::string, ComponentKind>& kinds() const { return kinds_; }

    // "Kind.member" split and looked up; null when either part is unknown.
    const Operation* findOperation(std::string_view qualified, const ComponentKind** kind = nullptr) const;
    const EventSlot* findEvent(std::string_view qualified, const ComponentKind** kind = nullptr) const;

private:
    std::map<std::string, ComponentKind> kinds_;
};

// The first component on `o` that is of kind `k` or of a kind derived from it.
Component* findComponentOfKind(const GameObject& o, const ComponentKind& k);

// An operation bound to an object: what a button's click or an animation event
// calls. A file spells it {"target": "Canvas/GameManager", "call": "GameManager.pauseGame"};
// without "target" it calls the object that holds the field. The target is found
// again when it is called, so a binding to an object that has gone does nothing.
struct CallBinding {
    ObjRef target;
    const ComponentKind* kind = nullptr;
    const Operation* operation = nullptr;
    std::string call;  // as the file names it, "GameManager.pauseGame"

    bool empty() const { return operation == nullptr; }
    // Binds at run time; empty when the operation is unknown.
    static CallBinding to(GameObject* target, std::string_view call);
    // Calls the operation on the target's component of its kind; false when the
    // binding is empty or the target or that component is gone.
    bool invoke() const;
};

// An event of an object, by name: {"target": "Boss", "event": "Enemy.OnDeath"}.
struct EventBinding {
    ObjRef target;
    const ComponentKind* kind = nullptr;
    const EventSlot* slot = nullptr;
    std::string event;

    bool empty() const { return slot == nullptr; }
    static EventBinding to(GameObject* target, std::string_view event);
    // The event itself, null when the binding is empty or the target is gone.
    Event* get() const;
    // Subscribes `fn` for `owner`; an empty subscription when there is no event.
    Subscription subscribe(const Component* owner, std::function<void()> fn) const;
};

// The event `qualified` ("Enemy.OnDeath") of object `o`; null when it has none.
Event* findEvent(const GameObject& o, std::string_view qualified);

template <>
struct SceneValue<CallBinding> {
    static void read(const DataValue& v, CallBinding& out);
    static void remap(CallBinding& b, const RefMap& m);
};
template <>
struct SceneValue<EventBinding> {
    static void read(const DataValue& v, EventBinding& out);
    static void remap(EventBinding& b, const RefMap& m);
};

// A reference to a component, spelled as the path of its object.
template <class U>
struct SceneValue<Ref<U>> {
    static void read(const DataValue& v, Ref<U>& out) {
        if (v.isNull()) return;
        std::string path = v.string();
        U* u = v.object(path)->template getComponent<U>();
        if (!u) v.fail("object \"" + path + "\" has no " + U::kKind);
        out = u;
    }
    static void remap(Ref<U>& r, const RefMap& m) {
        U* u = r.get();
        if (!u) return;
        if (GameObject* to = m(static_cast<Component*>(u)->gameObject())) r = to->template getComponent<U>();
    }
};

template <class T>
class Kind;

// What Kind<T>::field returns: the same registration, which a range hint may follow.
template <class T, class V>
class FieldStep {
public:
    FieldStep(Kind<T>& k, size_t index) : k_(k), index_(index) {}
    // The valid values of a numeric field (of each number, for a list), checked at load.
    FieldStep& range(double lo, double hi)
        requires NumericValue<V>
    {
        info().min = lo;
        info().max = hi;
        return *this;
    }
    FieldStep& atLeast(double lo)
        requires NumericValue<V>
    {
        info().min = lo;
        return *this;
    }
    FieldStep& atMost(double hi)
        requires NumericValue<V>
    {
        info().max = hi;
        return *this;
    }
    template <class... A>
    decltype(auto) field(A&&... a) { return k_.field(std::forward<A>(a)...); }
    template <class C>
    Kind<T>& call(std::string name, void (C::*fn)()) { return k_.call(std::move(name), fn); }
    template <class F>
        requires(std::is_invocable_v<F&, T&> && !std::is_member_function_pointer_v<F>)
    Kind<T>& call(std::string name, F fn) { return k_.call(std::move(name), std::move(fn)); }
    template <class C>
    Kind<T>& event(std::string name, Event C::*e) { return k_.event(std::move(name), e); }

private:
    FieldInfo& info();
    Kind<T>& k_;
    size_t index_;
};

// The registration of kind T. Members may belong to T or to a class it derives from.
template <class T>
class Kind {
public:
    explicit Kind(ComponentKind& k) : k_(k) {}

    template <class V, class C>
        requires std::is_base_of_v<C, T>
    FieldStep<T, V> field(std::string name, V C::*m) {
        static_assert(ReadableValue<V>, "no reader for this field's value type (declare SceneValue<V>)");
        FieldInfo f;
        f.name = std::move(name);
        f.read = [m](const DataValue& v, Component& c) { SceneValue<V>::read(v, static_cast<C&>(c).*m); };
        if constexpr (ValueWithRefs<V>)
            f.remap = [m](Component& c, const RefMap& map) { SceneValue<V>::remap(static_cast<C&>(c).*m, map); };
        if constexpr (NumericValue<V>)
            f.numbers = [m](const Component& c, std::vector<double>& out) {
                SceneValue<V>::numbers(static_cast<const C&>(c).*m, out);
            };
        return FieldStep<T, V>(*this, put(k_.fields, std::move(f)));
    }

    template <class C>
        requires std::is_base_of_v<C, T>
    Kind& call(std::string name, void (C::*fn)()) {
        put(k_.operations, {std::move(name), [fn](Component& c) { (static_cast<C&>(c).*fn)(); }});
        return *this;
    }
    // An operation that is not a plain member, e.g. one with its argument fixed:
    //   k.call("loadMenu", [](SceneLoader& s) { s.loadScene(0); })
    template <class F>
        requires(std::is_invocable_v<F&, T&> && !std::is_member_function_pointer_v<F>)
    Kind& call(std::string name, F fn) {
        put(k_.operations, {std::move(name), [fn](Component& c) mutable { fn(static_cast<T&>(c)); }});
        return *this;
    }

    template <class C>
        requires std::is_base_of_v<C, T>
    Kind& event(std::string name, Event C::*e) {
        put(k_.events, {std::move(name), [e](Component& c) -> Event& { return static_cast<C&>(c).*e; }});
        return *this;
    }

private:
    template <class, class>
    friend class FieldStep;
    // A name a base declared already is declared anew (a derived kind's own range,
    // its own version of an operation); otherwise the entry is added.
    template <class L>
    static size_t put(L& list, typename L::value_type x) {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].name == x.name) {
                list[i] = std::move(x);
                return i;
            }
        list.push_back(std::move(x));
        return list.size() - 1;
    }
    ComponentKind& k_;
};

template <class T, class V>
FieldInfo& FieldStep<T, V>::info() {
    return k_.k_.fields[index_];
}

namespace detail {
template <class T>
concept DefinesItself = requires(Kind<T>& k) { T::define(k); };
template <class T>
concept HasKindName = requires { T::kKind; };

// The registrations of T's bases first, then T's own, so a derived kind has every
// field, operation and event of the kinds it comes from.
template <class T>
void defineChain(ComponentKind& k) {
    if constexpr (!std::is_void_v<typename T::BaseKind>) {
        using B = typename T::BaseKind;
        static_assert(std::is_base_of_v<Derived<T, B>, T>,
                      "a class between two kinds derives through Derived<Self, Base> too, "
                      "or the registration would skip its base's fields");
        defineChain<B>(k);
        if constexpr (HasKindName<B>)
            if (k.lineage.empty() || k.lineage.back() != B::kKind) k.lineage.push_back(B::kKind);
    }
    if constexpr (DefinesItself<T>) {
        Kind<T> kt(k);
        T::define(kt);
    }
}
}  // namespace detail

// Registers component kind T under T::kKind, with what T::define declares and what
// the kinds it derives from (see Derived) declare.
template <class T>
struct RegisterComponent {
    RegisterComponent() {
        ComponentKind k;
        k.name = T::kKind;
        k.make = [] { return std::make_unique<T>(); };
        detail::defineChain<T>(k);
        // nearest base first
        std::vector<std::string> bases(k.lineage.rbegin(), k.lineage.rend());
        k.lineage = {T::kKind};
        k.lineage.insert(k.lineage.end(), bases.begin(), bases.end());
        ComponentRegistry::get().add(std::move(k));
    }
};

}  // namespace sky
