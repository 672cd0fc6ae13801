/*
 * Turns names such as "Door.open" into registry entries and binds them to objects, either at run
 * time or from scene data. A lookup splits the name, finds the kind and then the member; calling
 * or subscribing later searches the target object again for a component of that kind. Bindings
 * hold raw pointers into the registry's kinds, so a kind has to be registered before anything
 * binds to it and not replaced afterwards. Reading from data is strict and reports bad names,
 * while binding at run time yields an empty binding.
 */
#include "platform/core/fields.h"

namespace sky {

namespace {
// "Kind.member" -> the kind and the member's name; no kind when there is no dot.
std::pair<const ComponentKind*, std::string_view> split(const ComponentRegistry& r, std::string_view q) {
    // Splits at the last dot: "Door.open" gives the kind Door and the member "open". An
    // unregistered kind also comes back as null, so callers test only the kind.
    auto dot = q.rfind('.');
    if (dot == std::string_view::npos) return {nullptr, {}};
    return {r.find(q.substr(0, dot)), q.substr(dot + 1)};
}
}  // namespace

const Operation* ComponentRegistry::findOperation(std::string_view qualified, const ComponentKind** kind) const {
    auto [k, member] = split(*this, qualified);
    const Operation* op = k ? k->operation(member) : nullptr;
    // The kind is reported only together with a member, so a caller that got an operation may
    // dereference the kind unchecked.
    if (kind) *kind = op ? k : nullptr;
    return op;
}

const EventSlot* ComponentRegistry::findEvent(std::string_view qualified, const ComponentKind** kind) const {
    auto [k, member] = split(*this, qualified);
    const EventSlot* ev = k ? k->event(member) : nullptr;
    if (kind) *kind = ev ? k : nullptr;
    return ev;
}

Component* findComponentOfKind(const GameObject& o, const ComponentKind& k) {
    auto& reg = ComponentRegistry::get();
    for (auto& c : o.components()) {
        // The plain name comparison also matches a component whose own kind is not registered; the
        // lineage test below then accepts derived kinds. Component order decides, so a derived
        // component that comes first wins over an exact match after it.
        if (c->kindName() == k.name) return c.get();
        if (const ComponentKind* ck = reg.kindOf(*c); ck && ck->is(k.name)) return c.get();
    }
    return nullptr;
}

CallBinding CallBinding::to(GameObject* target, std::string_view call) {
    CallBinding b;
    // The text is kept even when binding fails. Whether the target has a fitting component is not
    // tested here; invoke finds that out.
    b.call = std::string(call);
    if (!target) return b;
    b.operation = ComponentRegistry::get().findOperation(call, &b.kind);
    if (b.operation) b.target = target->ref();
    return b;
}

bool CallBinding::invoke() const {
    if (!operation) return false;
    GameObject* o = target.get();
    if (!o) return false;
    Component* c = findComponentOfKind(*o, *kind);
    if (!c) return false;
    operation->invoke(*c);
    return true;
}

EventBinding EventBinding::to(GameObject* target, std::string_view event) {
    EventBinding b;
    b.event = std::string(event);
    if (!target) return b;
    b.slot = ComponentRegistry::get().findEvent(event, &b.kind);
    if (b.slot) b.target = target->ref();
    return b;
}

// The pointer leads into the component itself, so fetch it anew for each use instead of storing
// it.
Event* EventBinding::get() const {
    if (!slot) return nullptr;
    GameObject* o = target.get();
    Component* c = o ? findComponentOfKind(*o, *kind) : nullptr;
    return c ? &slot->get(*c) : nullptr;
}

Subscription EventBinding::subscribe(const Component* owner, std::function<void()> fn) const {
    Event* e = get();
    // The empty subscription has id 0 and tests false.
    return e ? e->subscribe(owner, std::move(fn)) : Subscription{};
}

Event* findEvent(const GameObject& o, std::string_view qualified) {
    const ComponentKind* k = nullptr;
    const EventSlot* slot = ComponentRegistry::get().findEvent(qualified, &k);
    if (!slot) return nullptr;
    Component* c = findComponentOfKind(o, *k);
    return c ? &slot->get(*c) : nullptr;
}

// ---------------------------------------------------------------- as files spell them

namespace {
// The target of a binding: the named object, or the one holding the field.
GameObject* bindingTarget(const DataValue& v) {
    auto t = v.at("target");
    if (!t || t->isNull()) return v.self();
    return v.object(t->string());
}

void checkKeys(const DataValue& v, std::initializer_list<const char*> allowed, const char* shape) {
    // The readers rely on fail not returning: they use the value they just tested straight after
    // it.
    if (!v.isObject()) v.fail(std::string("expected ") + shape + ", got " + v.typeName());
    for (auto& k : v.keys()) {
        bool ok = false;
        for (const char* a : allowed) ok = ok || k == a;
        if (!ok) v.fail("unknown key '" + k + "' (expected " + shape + ")");
    }
}

// Why "Kind.member" names nothing: the kind, or the member and what the kind has.
template <class L>
std::string unknownMember(const char* what, const std::string& q, const L& (*members)(const ComponentKind&)) {
    // Three messages: "open" lacks a kind, "Dor.open" names an unknown kind, and "Door.opn" lists
    // what Door does have, or "none".
    auto dot = q.rfind('.');
    const ComponentKind* k = dot == std::string::npos ? nullptr : ComponentRegistry::get().find(q.substr(0, dot));
    if (dot == std::string::npos) return std::string("unknown ") + what + " \"" + q + "\" (expected \"Kind." + what + "\")";
    if (!k) return std::string("unknown ") + what + " \"" + q + "\": no kind named \"" + q.substr(0, dot) + "\"";
    std::string known;
    for (auto& m : members(*k)) known += (known.empty() ? "" : ", ") + m.name;
    return std::string("unknown ") + what + " \"" + q + "\" (" + k->name + " has " + (known.empty() ? "none" : known) + ")";
}
const std::vector<Operation>& operationsOf(const ComponentKind& k) { return k.operations; }
const std::vector<EventSlot>& eventsOf(const ComponentKind& k) { return k.events; }

// The component a binding names must be on its target when the data is read.
void checkHolder(const DataValue& v, GameObject* target, const ComponentKind& k, const std::string& what) {
    if (!findComponentOfKind(*target, k))
        v.fail("object \"" + target->name + "\" has no " + k.name + " for " + what);
}
}  // namespace

void SceneValue<CallBinding>::read(const DataValue& v, CallBinding& out) {
    if (v.isNull()) {
        // An explicit null clears the binding, including one set by the constructor.
        out = {};
        return;
    }
    checkKeys(v, {"target", "call"}, "{\"target\": object path, \"call\": \"Kind.operation\"}");
    auto c = v.at("call");
    if (!c) v.fail("a call binding needs \"call\": \"Kind.operation\"");
    std::string call = c->string();
    GameObject* target = bindingTarget(v);
    const ComponentKind* k = nullptr;
    const Operation* op = ComponentRegistry::get().findOperation(call, &k);
    // Raised on the "call" value rather than the whole binding. Since out is assigned last, a
    // failed read leaves it as it was.
    if (!op) c->fail(unknownMember("operation", call, operationsOf));
    checkHolder(v, target, *k, "\"" + call + "\"");
    out = CallBinding{target->ref(), k, op, call};
}

void SceneValue<CallBinding>::remap(CallBinding& b, const RefMap& m) {
    // Without a counterpart in the map the binding keeps its old target. Kind and operation belong
    // to the registry, not to the object, so they stay the same.
    if (GameObject* to = m(b.target.get())) b.target = to->ref();
}

void SceneValue<EventBinding>::read(const DataValue& v, EventBinding& out) {
    if (v.isNull()) {
        out = {};
        return;
    }
    checkKeys(v, {"target", "event"}, "{\"target\": object path, \"event\": \"Kind.Event\"}");
    auto e = v.at("event");
    if (!e) v.fail("an event binding needs \"event\": \"Kind.Event\"");
    std::string name = e->string();
    GameObject* target = bindingTarget(v);
    const ComponentKind* k = nullptr;
    const EventSlot* slot = ComponentRegistry::get().findEvent(name, &k);
    if (!slot) e->fail(unknownMember("event", name, eventsOf));
    checkHolder(v, target, *k, "\"" + name + "\"");
    out = EventBinding{target->ref(), k, slot, name};
}

void SceneValue<EventBinding>::remap(EventBinding& b, const RefMap& m) {
    if (GameObject* to = m(b.target.get())) b.target = to->ref();
}

}  // namespace sky
