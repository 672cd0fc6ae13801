#include "platform/core/engine.h"

#include <algorithm>
#include <cassert>
#include <iostream>
#include <stdexcept>
#include <typeinfo>

#include "platform/core/fields.h"
#include "platform/prefs/prefs.h"

namespace sky {

namespace {
// What resolves a handle without naming its engine: the engines alive, by the
// number their handles carry, and the generations, counted across every engine of
// the process so that a handle kept from an engine that has gone never names an
// object of a later one, even one that reuses the engine's number. These are the
// only process-wide state of the engine; every service belongs to one engine.
// A fixed table, as every handle read goes through it: index 0 is never used.
constexpr uint32_t kMaxEngines = 64;
Engine* g_handleTable[kMaxEngines] = {};
uint32_t g_generation = 0;
uint32_t nextGeneration() {
    if (++g_generation == 0) ++g_generation;
    return g_generation;
}
uint32_t takeHandleNumber(Engine* e) {
    for (uint32_t i = 1; i < kMaxEngines; ++i)
        if (!g_handleTable[i]) {
            g_handleTable[i] = e;
            return i;
        }
    throw std::length_error("more than 63 engines alive at once");
}

// Every write to the store shows in the trace as a "pref" event.
class TracedPrefs final : public Prefs {
public:
    TracedPrefs(Engine& e, Prefs& inner) : e_(e), inner_(inner) {}
    int32_t getInt(std::string_view key) const override { return inner_.getInt(key); }
    bool contains(std::string_view key) const override { return inner_.contains(key); }
    void setInt(std::string_view key, int32_t v) override {
        inner_.setInt(key, v);
        e_.trace().line("pref").str("key", key).integer("value", v);
    }
    void flush() override { inner_.flush(); }

private:
    Engine& e_;
    Prefs& inner_;
};

}  // namespace

ComponentRegistry& ComponentRegistry::get() {
    static ComponentRegistry r;
    return r;
}

GameObject* ObjRef::get() const {
    Engine* e = engine < kMaxEngines ? g_handleTable[engine] : nullptr;
    return e ? e->resolveSlot(slot, gen) : nullptr;
}

Engine::Engine() : fallbackPrefs_(std::make_unique<MemoryPrefs>()) {
    handle_ = takeHandleNumber(this);
    slots_.reserve(4096);
    trace_.setClock([this] { return time_; });
    setPrefs(nullptr);
}

Engine::~Engine() {
    // Components may still refer to each other while they go: end routines first,
    // then drop every object without running game hooks.
    for (auto& s : slots_)
        if (s.obj) routines_.stopObject(s.obj.get());
    live_.items.clear();
    kindLists_.clear();
    pendingStart_.items.clear();
    for (auto& s : slots_) s.obj.reset();
    // The services go after the objects, whose last hooks may still use them.
    for (auto& s : services_)
        if (s) {
            removeSystem(s.get());
            s.reset();
        }
    g_handleTable[handle_] = nullptr;
}

void Engine::installService(ServiceSlot slot, std::unique_ptr<EngineSystem> s) {
    auto& at = services_[size_t(slot)];
    if (at) removeSystem(at.get());
    at = std::move(s);
    if (at) addSystem(at.get());
}

void Engine::seed(uint64_t s) {
    gameRandom_.reseed(s);
    visualRandom_.reseed(s ^ 0x5eedf00dull);
}

Prefs& Engine::prefs() { return *tracedPrefs_; }

void Engine::setPrefs(Prefs* p) {
    prefs_ = p;
    tracedPrefs_ = std::make_unique<TracedPrefs>(*this, p ? *p : *fallbackPrefs_);
}

void Engine::warn(std::string_view what) {
    (warnings_ ? *warnings_ : std::cerr) << "skyshaft: " << what << "\n";
    trace_.line("warning").str("text", what);
}

// ---------------------------------------------------------------- the frame

void Engine::frame(float dt) {
    ++frames_;
    // 1. a scene load asked for during the previous frame
    applySceneLoad();
    // 2. reports from other threads
    for (auto* s : systems_) s->collectReports(*this);
    {
        std::deque<std::function<void()>> work;
        {
            std::lock_guard lock(postMutex_);
            work.swap(posted_);
        }
        for (auto& w : work) w();
    }
    time_ += dt;
    delta_ = dt;
    routines_.now = time_;
    // 3. input for this frame
    forEachSystem([&](EngineSystem* s) { s->readInput(*this); });
    // 4. start hooks of everything created since they last ran
    runPendingStarts();
    // 5. physics at a fixed step: ticks, one step, then contacts
    physicsAccum_ += dt;
    while (physicsAccum_ + 1e-9 >= kFixedStep) {
        physicsAccum_ -= kFixedStep;
        runPendingStarts();
        ++steps_;
        keepStepPoses(false);
        delta_ = kFixedStep;
        size_t n = live_.items.size();
        for (size_t i = 0; i < n; ++i) {
            Component* c = live_.items[i].c;
            if (c && c->started_ && c->enabled && c->gameObject()->activeInHierarchy()) c->fixedUpdate();
        }
        forEachSystem([&](EngineSystem* s) { s->physicsStep(*this, kFixedStep); });
        keepStepPoses(true);
    }
    delta_ = dt;
    // 6. frame ticks
    size_t n = live_.items.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = live_.items[i].c;
        if (c && c->started_ && c->enabled && c->gameObject()->activeInHierarchy()) c->update();
    }
    // 7. timed routines whose waits are over
    routines_.resumeReady(time_);
    // 8. animation
    forEachSystem([&](EngineSystem* s) { s->animate(*this, dt); });
    // 9. drawing
    forEachSystem([&](EngineSystem* s) { s->draw(*this); });
    // 10. objects destroyed during the frame go
    endOfFrame();
}

float Engine::stepFraction() const { return float(std::clamp(physicsAccum_ / double(kFixedStep), 0.0, 1.0)); }

void Engine::keepStepPoses(bool after) {
    for (auto& s : slots_) {
        GameObject* o = s.obj.get();
        if (!o || o->prototype_) continue;
        if (!after) {
            o->stepFromPos_ = o->localPosition;
            o->stepFromRot_ = o->localRotation;
            o->stepFromScale_ = o->localScale;
            o->stepFrom_ = steps_;
            continue;
        }
        o->stepToPos_ = o->localPosition;
        o->stepToRot_ = o->localRotation;
        o->stepToScale_ = o->localScale;
        o->stepTo_ = steps_;
        if (o->stepFrom_ != steps_) {  // made during this step: it starts here
            o->stepFromPos_ = o->stepToPos_;
            o->stepFromRot_ = o->stepToRot_;
            o->stepFromScale_ = o->stepToScale_;
        }
    }
}

void Engine::runPendingStarts() {
    // Start hooks may create objects; those join the list and start in this pass.
    for (size_t i = 0; i < pendingStart_.items.size(); ++i) {
        Component* c = pendingStart_.items[i].c;
        if (!c || c->started_) continue;
        GameObject* o = c->gameObject();
        if (!c->enabled || !o->activeInHierarchy() || !c->awoken_) continue;
        if (o->destroyPending()) continue;  // an object already going never starts
        c->started_ = true;
        pendingStart_.items[i].c = nullptr;
        c->start();
    }
    std::erase_if(pendingStart_.items, [](const KindList::Entry& e) { return e.c == nullptr || e.c->started_; });
}

void Engine::post(std::function<void()> fn) {
    std::lock_guard lock(postMutex_);
    posted_.push_back(std::move(fn));
}

// ---------------------------------------------------------------- objects

GameObject* Engine::allocate(std::string name, GameObject* parent, bool prototype) {
    uint32_t idx;
    if (!free_.empty()) {
        idx = free_.back();
        free_.pop_back();
    } else {
        idx = uint32_t(slots_.size());
        slots_.emplace_back();
    }
    Slot& s = slots_[idx];
    s.gen = nextGeneration();
    s.obj.reset(new GameObject());
    GameObject* o = s.obj.get();
    o->engine_ = this;
    o->ref_ = {idx, s.gen, handle_};
    o->id_ = nextId_++;
    o->name = std::move(name);
    o->prototype_ = prototype;
    if (parent) o->setParent(parent, false);
    return o;
}

GameObject* Engine::create(std::string name, GameObject* parent) {
    return allocate(std::move(name), parent, false);
}

GameObject* Engine::createPrototype(std::string name, GameObject* parent) {
    return allocate(std::move(name), parent, true);
}

GameObject* Engine::resolve(ObjRef r) const { return r.engine == handle_ ? resolveSlot(r.slot, r.gen) : nullptr; }

Component* GameObject::attach(std::unique_ptr<Component> c) {
    c->object_ = this;
    Component* raw = c.get();
    components_.push_back(std::move(c));
    if (!prototype_) {
        engine_->joinLists(raw);
        engine_->pendingStart_.add(raw->seq_, raw);
        // A component added to a live, active object is created at once.
        if (activeInHierarchy() && !raw->awoken_) {
            raw->awoken_ = true;
            raw->awake();
        }
    }
    return raw;
}

void Engine::awaken(GameObject* o) {
    if (!o->activeInHierarchy()) return;
    for (size_t i = 0; i < o->components_.size(); ++i) {
        Component* c = o->components_[i].get();
        if (!c->awoken_) {
            c->awoken_ = true;
            c->awake();
        }
    }
    auto kids = o->children_;
    for (auto& k : kids)
        if (auto* ch = k.get()) awaken(ch);
}

void Engine::cloneTree(const GameObject* src, GameObject* parent,
                       std::vector<std::pair<const GameObject*, GameObject*>>& map) {
    GameObject* o = allocate(src->name, nullptr, false);
    o->tag = src->tag;
    o->active_ = src->active_;
    o->localPosition = src->localPosition;
    o->localRotation = src->localRotation;
    o->localScale = src->localScale;
    if (parent) {
        o->parent_ = parent->ref_;
        parent->children_.push_back(o->ref_);
    }
    map.emplace_back(src, o);
    for (auto& c : src->components_) {
        auto copy = c->clone();
        copy->object_ = o;
        joinLists(copy.get());
        pendingStart_.add(copy->seq_, copy.get());
        o->components_.push_back(std::move(copy));
    }
    for (auto& k : src->children_)
        if (auto* ch = k.get()) cloneTree(ch, o, map);
}

void Engine::remapRefs(const std::vector<std::pair<const GameObject*, GameObject*>>& map) {
    const RefMap lookup = [&](const GameObject* from) -> GameObject* {
        if (!from) return nullptr;
        for (auto& [a, b] : map)
            if (a == from) return b;
        return nullptr;
    };
    auto& reg = ComponentRegistry::get();
    for (auto& [src, dst] : map) {
        for (auto& c : dst->components_) {
            const ComponentKind* kind = reg.find(c->kindName());
            if (!kind) continue;
            for (auto& f : kind->fields)
                if (f.remap) f.remap(*c, lookup);
        }
    }
}

GameObject* Engine::instantiate(const Template& t, Vec3 pos, Quat rot, GameObject* parent) {
    GameObject* src = t.get();
    if (!src) return nullptr;
    std::vector<std::pair<const GameObject*, GameObject*>> map;
    cloneTree(src, nullptr, map);
    GameObject* o = map.front().second;
    o->templateName_ = t.name.empty() ? src->name : t.name;
    if (parent) o->setParent(parent, false);
    o->setPosition(pos);
    o->setRotation(rot);
    remapRefs(map);
    o->traced_ = true;
    trace_.line("spawn").integer("id", int64_t(o->id_)).str("name", o->templateName_).str("tag", o->tag).vec("pos", pos);
    awaken(o);
    return o;
}

GameObject* Engine::instantiate(const Template& t, GameObject* parent) {
    GameObject* src = t.get();
    if (!src) return nullptr;
    GameObject* o = instantiate(t, src->localPosition, src->localRotation, nullptr);
    if (parent) o->setParent(parent, false);
    return o;
}

std::vector<GameObject*> Engine::instantiateScene(const std::vector<GameObject*>& roots) {
    std::vector<std::pair<const GameObject*, GameObject*>> map;
    std::vector<GameObject*> out;
    for (GameObject* r : roots) {
        size_t first = map.size();
        cloneTree(r, nullptr, map);
        out.push_back(map[first].second);
    }
    remapRefs(map);
    for (GameObject* o : out) awaken(o);
    return out;
}

void Engine::destroy(GameObject* o) {
    if (!o || o->destroyAsked_ || o->prototype_) return;
    o->destroyAsked_ = true;
    pendingDestroy_.push_back(o->ref_);
}

void Engine::dontDestroyOnLoad(GameObject* o) {
    if (o) o->root()->survivor_ = true;
}

GameObject* Engine::findByName(std::string_view name) const {
    for (auto& s : slots_)
        if (s.obj && !s.obj->prototype_ && s.obj->name == name) return s.obj.get();
    return nullptr;
}

size_t Engine::liveObjectCount() const {
    size_t n = 0;
    for (auto& s : slots_)
        if (s.obj && !s.obj->prototype_) ++n;
    return n;
}

void Engine::addTemplate(const Template& t) {
    for (auto& e : templates_)
        if (e.name == t.name) {
            e = t;
            return;
        }
    templates_.push_back(t);
}

Template Engine::findTemplate(std::string_view name) const {
    for (auto& t : templates_)
        if (t.name == name) return t;
    return {};
}

void Engine::removeNow(GameObject* o) {
    // Children first, so a parent's hooks still see a consistent tree above them.
    auto kids = o->children_;
    for (auto& k : kids)
        if (auto* ch = k.get()) removeNow(ch);
    routines_.stopObject(o);
    for (auto& c : o->components_) c->onDestroy();
    forEachSystem([&](EngineSystem* s) { s->objectDestroyed(*this, *o); });
    if (o->traced_) trace_.line("destroy").integer("id", int64_t(o->id_)).str("name", o->templateName_);
    if (GameObject* p = o->parent_.get()) std::erase(p->children_, o->ref_);
    for (auto& c : o->components_) {
        leaveLists(c.get());
        pendingStart_.remove(c->seq_);
    }
    liveDirty_ = true;
    Slot& s = slots_[o->ref_.slot];
    s.gen = 0;
    free_.push_back(o->ref_.slot);
    s.obj.reset();
}

void Engine::endOfFrame() {
    // Destroys asked for by hooks that ran during this removal go in the same pass.
    while (!pendingDestroy_.empty()) {
        auto batch = std::move(pendingDestroy_);
        pendingDestroy_.clear();
        for (ObjRef r : batch)
            if (GameObject* o = r.get()) removeNow(o);
    }
    if (liveDirty_) {
        live_.compact();
        for (auto& l : kindLists_)
            if (l) l->compact();
        pendingStart_.compact();
        liveDirty_ = false;
    }
}

const KindList& Engine::kindList(uint32_t id, KindList::Matcher matches) const {
    if (id < kindLists_.size() && kindLists_[id]) return *kindLists_[id];
    if (id >= kindLists_.size()) kindLists_.resize(id + 1);
    auto list = std::make_unique<KindList>();
    list->matches = matches;
    for (const KindList::Entry& e : live_.items)
        if (e.c && matches(e.c)) list->add(e.seq, e.c);
    kindLists_[id] = std::move(list);
    // Every concrete kind's membership is worked out again, with the new list.
    membership_.clear();
    return *kindLists_[id];
}

void Engine::joinLists(Component* c) {
    c->seq_ = nextSeq_++;
    live_.add(c->seq_, c);
    auto it = membership_.find(std::type_index(typeid(*c)));
    if (it == membership_.end()) {
        std::vector<uint32_t> ids;
        for (uint32_t i = 0; i < kindLists_.size(); ++i)
            if (kindLists_[i] && kindLists_[i]->matches(c)) ids.push_back(i);
        it = membership_.emplace(std::type_index(typeid(*c)), std::move(ids)).first;
    }
    for (uint32_t id : it->second) kindLists_[id]->add(c->seq_, c);
}

void Engine::leaveLists(Component* c) {
    live_.remove(c->seq_);
    auto it = membership_.find(std::type_index(typeid(*c)));
    if (it != membership_.end()) {
        for (uint32_t id : it->second) kindLists_[id]->remove(c->seq_);
        return;
    }
    // Lists were added since this kind was last seen: ask each of them.
    for (auto& l : kindLists_)
        if (l && l->matches(c)) l->remove(c->seq_);
}

void Engine::deactivated(GameObject* o) {
    routines_.stopObject(o);
    for (auto& k : o->children_)
        if (auto* ch = k.get()) deactivated(ch);
}

// ---------------------------------------------------------------- scenes

void Engine::loadScene(int index) { pendingScene_ = index; }

void Engine::applySceneLoad() {
    if (pendingScene_ < 0) return;
    int idx = pendingScene_;
    pendingScene_ = -1;
    loadSceneNow(idx);
}

void Engine::loadSceneNow(int index) {
    // Everything but the survivors goes now, before the new scene's objects exist.
    for (auto& s : slots_) {
        GameObject* o = s.obj.get();
        if (o && !o->prototype_ && !o->parent_.get() && !o->survivor_) destroy(o);
    }
    endOfFrame();
    if (prefs_) prefs_->flush();
    forEachSystem([&](EngineSystem* s) { s->sceneUnloaded(*this); });
    scene_ = index;
    trace_.line("scene").integer("index", index);
    if (scenes_) scenes_->build(*this, index);
}

// ---------------------------------------------------------------- contacts

namespace {
// A hook may end either side or even replace the scene, so both are looked up
// again through their handles before each component is told. Only the receiver's
// own pending destroy stops it: a bullet entering a cube killed earlier in the
// same step still hits it (the dead cube ignores the hit) and is used up.
template <class Hook>
void dispatchContact(GameObject& self, GameObject& other, Hook hook) {
    ObjRef sref = self.ref(), oref = other.ref();
    for (size_t i = 0;; ++i) {
        GameObject* s = sref.get();
        GameObject* o = oref.get();
        if (!s || !o || s->destroyPending()) return;
        if (!s->activeInHierarchy() || !o->activeInHierarchy()) return;
        if (i >= s->components().size()) return;
        hook(*s->components()[i], *o);
    }
}
}  // namespace

void Engine::dispatchTrigger(GameObject& self, GameObject& other) {
    dispatchContact(self, other, [](Component& c, GameObject& o) { c.onTriggerEnter(o); });
}

void Engine::dispatchCollision(GameObject& self, GameObject& other) {
    dispatchContact(self, other, [](Component& c, GameObject& o) { c.onCollisionEnter(o); });
}

// ---------------------------------------------------------------- components

bool Component::isActiveAndEnabled() const { return enabled && object_->activeInHierarchy(); }

RoutineHandle Component::startRoutine(Routine r) { return engine().routines().start(this, std::move(r)); }

void Component::stopAllRoutines() { engine().routines().stopAll(this); }

}  // namespace sky
