#pragma once
// The engine: owns the scene objects, runs the frame in a fixed order, keeps game
// time, timed routines, templates, scene loading and the platform services.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/kind_list.h"
#include "platform/core/object.h"
#include "platform/core/random.h"
#include "platform/core/routine.h"
#include "platform/core/screen.h"
#include "platform/core/service.h"
#include "platform/core/trace.h"

namespace sky {

class Prefs;

// A reference to a template: a prototype object tree that copies are made from.
struct Template {
    ObjRef proto;
    std::string name;
    GameObject* get() const { return proto.get(); }
    explicit operator bool() const { return proto.get() != nullptr; }
};

// Builds scene `index` in the engine (provided by the scene data loader).
class SceneSource {
public:
    virtual ~SceneSource() = default;
    virtual int sceneCount() const = 0;
    virtual void build(Engine& e, int index) = 0;
};

class Engine {
public:
    static constexpr float kFixedStep = 0.02f;

    Engine();
    ~Engine();
    Engine(const Engine&) = delete;

    // --- the frame, in the order the game relies on ---
    void frame(float dt);
    uint64_t frameCount() const { return frames_; }
    // Physics steps run so far, and how far into the next one the game time is
    // (0..1): drawing shows objects that far between their last two step poses.
    uint64_t physicsSteps() const { return steps_; }
    float stepFraction() const;

    // --- time ---
    float deltaTime() const { return delta_; }     // of the tick being run
    double time() const { return time_; }          // since the game started

    // --- objects ---
    GameObject* create(std::string name, GameObject* parent = nullptr);
    GameObject* createPrototype(std::string name, GameObject* parent = nullptr);
    // A copy of a template at a position and rotation, optionally under a parent.
    // Creation hooks run before this returns; start hooks later.
    GameObject* instantiate(const Template& t, Vec3 pos, Quat rot, GameObject* parent = nullptr);
    GameObject* instantiate(const Template& t, GameObject* parent = nullptr);
    // Copies several prototype roots at once, keeping references between them.
    std::vector<GameObject*> instantiateScene(const std::vector<GameObject*>& roots);
    void destroy(GameObject* o);
    void destroy(ObjRef r) { destroy(r.get()); }
    void dontDestroyOnLoad(GameObject* o);
    GameObject* resolve(ObjRef r) const;

    // The live components that are a T (its subclasses too), in creation order.
    // Components created while the loop runs are not visited; those destroyed
    // while it runs are skipped once they have gone.
    template <class T>
    Each<T> each() const {
        return Each<T>(kindList(kindListId<T>(), [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; }));
    }
    template <class T>
    std::vector<T*> findAll() const {
        std::vector<T*> out;
        for (T* t : each<T>()) out.push_back(t);
        return out;
    }
    // The first active T whose object is not going.
    template <class T>
    T* findFirst() const {
        for (T* t : each<T>())
            if (t->gameObject()->activeInHierarchy() && !t->gameObject()->destroyPending()) return t;
        return nullptr;
    }
    GameObject* findByName(std::string_view name) const;
    size_t liveObjectCount() const;

    // --- templates ---
    void addTemplate(const Template& t);
    Template findTemplate(std::string_view name) const;

    // --- scenes ---
    void setSceneSource(SceneSource* s) { scenes_ = s; }
    // Takes effect at the start of the next frame.
    void loadScene(int index);
    void loadSceneNow(int index);
    int sceneIndex() const { return scene_; }

    // --- routines ---
    RoutineScheduler& routines() { return routines_; }

    // --- services ---
    // The engine owns one service per slot (service.h): the session installs the
    // backends of its kind of run; a facility fills its empty slot with its
    // headless backend when first asked (see each facility's `of`). A service takes
    // part in the frame through its EngineSystem hooks, after the systems added
    // before it.
    template <class S>
    S* find() const {
        return static_cast<S*>(services_[size_t(S::kSlot)].get());
    }
    template <class S>
    S& install(std::unique_ptr<S> s) {
        S& ref = *s;
        installService(S::kSlot, std::move(s));
        return ref;
    }
    void uninstall(ServiceSlot slot) { installService(slot, nullptr); }

    // Facilities owned elsewhere that take part in the frame (the autoplay bot).
    void addSystem(EngineSystem* s) { systems_.push_back(s); }
    void removeSystem(EngineSystem* s) { std::erase(systems_, s); }
    // Calls `fn` for each system; one installed meanwhile (a facility's first use,
    // say by a copy made in a contact) is called in the same walk.
    template <class Fn>
    void forEachSystem(Fn fn) {
        for (size_t i = 0; i < systems_.size(); ++i) fn(systems_[i]);
    }
    Random& random() { return gameRandom_; }
    Random& visualRandom() { return visualRandom_; }
    void seed(uint64_t s);
    Trace& trace() { return trace_; }
    Prefs& prefs();
    void setPrefs(Prefs* p);  // not owned; null: an in-memory store
    // Says what is wrong with outside input the game set aside (a stored value
    // out of its range, say): one line on the warnings stream (stderr unless a
    // run or a test gives another) and a "warning" event in the trace.
    void warn(std::string_view what);
    void setWarnings(std::ostream* out) { warnings_ = out; }  // not owned; null: stderr
    ScreenSize screen() const { return screen_; }
    void setScreen(ScreenSize s) { screen_ = s; }
    // Hands work from another thread to the logic thread; it runs at the start of
    // the next frame.
    void post(std::function<void()> fn);
    // Whether the app was asked to quit (by the game or the platform).
    bool quitRequested() const { return quit_; }
    void requestQuit() { quit_ = true; }

    // --- used by the facilities ---
    void runPendingStarts();
    // Tells every component of `self` about a contact with `other`; skipped when
    // `self` is being destroyed or either is inactive.
    void dispatchTrigger(GameObject& self, GameObject& other);
    void dispatchCollision(GameObject& self, GameObject& other);
    void endOfFrame();

private:
    friend class GameObject;
    struct Slot {
        uint32_t gen = 0;
        std::unique_ptr<GameObject> obj;
    };
    friend struct ObjRef;
    // A free slot has generation 0 and no object, so a handle with generation 0
    // finds nothing either.
    GameObject* resolveSlot(uint32_t slot, uint32_t gen) const {
        if (slot >= slots_.size()) return nullptr;
        const Slot& s = slots_[slot];
        return s.gen == gen ? s.obj.get() : nullptr;
    }
    GameObject* allocate(std::string name, GameObject* parent, bool prototype);
    void awaken(GameObject* o);
    void cloneTree(const GameObject* src, GameObject* parent, std::vector<std::pair<const GameObject*, GameObject*>>& map);
    void remapRefs(const std::vector<std::pair<const GameObject*, GameObject*>>& map);
    void removeNow(GameObject* o);
    void deactivated(GameObject* o);
    void applySceneLoad();
    // Keeps every object's pose before (false) or after (true) a physics step.
    void keepStepPoses(bool after);
    void installService(ServiceSlot slot, std::unique_ptr<EngineSystem> s);
    // Per-kind lists: a component joins the list of every kind it is when it
    // joins the scene, and leaves them when its object goes.
    const KindList& kindList(uint32_t id, KindList::Matcher matches) const;
    void joinLists(Component* c);
    void leaveLists(Component* c);

    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
    KindList live_;  // components of scene objects, creation order
    mutable std::vector<std::unique_ptr<KindList>> kindLists_;  // by kindListId
    // Which lists a component of each concrete kind joins; emptied when a list is added.
    mutable std::unordered_map<std::type_index, std::vector<uint32_t>> membership_;
    uint64_t nextSeq_ = 1;
    KindList pendingStart_;  // created, not yet started, creation order
    std::vector<ObjRef> pendingDestroy_;
    std::vector<Template> templates_;
    std::vector<EngineSystem*> systems_;
    std::array<std::unique_ptr<EngineSystem>, size_t(ServiceSlot::Count)> services_;
    uint32_t handle_ = 0;  // this engine's number in its objects' handles
    RoutineScheduler routines_;
    Random gameRandom_{1}, visualRandom_{2};
    Trace trace_;
    Prefs* prefs_ = nullptr;
    std::ostream* warnings_ = nullptr;
    std::unique_ptr<Prefs> fallbackPrefs_;  // in memory, when the session sets none
    std::unique_ptr<Prefs> tracedPrefs_;
    SceneSource* scenes_ = nullptr;
    ScreenSize screen_;
    std::mutex postMutex_;
    std::deque<std::function<void()>> posted_;
    uint64_t nextId_ = 1;
    uint64_t frames_ = 0;
    uint64_t steps_ = 0;
    double time_ = 0;
    double physicsAccum_ = 0;
    float delta_ = 0;
    int scene_ = -1;
    int pendingScene_ = -1;
    bool quit_ = false;
    bool liveDirty_ = false;
};

// Convenience for components: the engine's game time and tick length.
inline Engine& Component::engine() const { return object_->engine(); }

}  // namespace sky
