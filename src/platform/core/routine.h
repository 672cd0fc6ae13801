#pragma once
// Timed routines: C++20 coroutines that belong to a component. Starting one runs
// its first step at once; `co_await waitFor(s)` suspends for s seconds of game time
// (waits go on while the game is paused); the routine ends when its object is
// destroyed or deactivated, or when its component stops all its routines, even
// from inside the routine itself. A wave or a fade reads as a schedule:
//   co_await waitFor(2);
//   GameObject* boss = spawnBoss();
//   co_await waitUntilGone(boss->ref());   // the boss has fallen
//   co_await waitForEvent(gm->OnGameUnPaused);  // (event.h)
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/ref.h"

namespace sky {

class Component;
class RoutineScheduler;
struct RoutineState;

class Routine {
public:
    struct promise_type {
        RoutineState* state = nullptr;
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Routine& operator=(Routine&&) = delete;
    Routine(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();  // never started
    }
    Handle release() { return std::exchange(h_, {}); }

private:
    explicit Routine(Handle h) : h_(h) {}
    Handle h_;
};

// What a suspended routine waits for.
struct RoutineWait {
    enum class Kind : uint8_t { Seconds, NextFrame, Until, Routine, Gone, Flag } kind = Kind::NextFrame;
    double until = 0;                 // game time to resume at
    std::function<bool()> condition;  // for Until
    std::shared_ptr<RoutineState> other;  // for Routine: wait for that one to end
    ObjRef object;                    // for Gone: wait until it reads as empty
    // For Flag: resumes once something set it; whoever sets it holds it weakly, so
    // it goes when the wait is over.
    std::shared_ptr<bool> flag;
    std::function<void(const std::shared_ptr<bool>&)> arm;  // for Flag: run as the routine suspends
};

struct RoutineState {
    Routine::Handle handle;
    Component* owner = nullptr;
    ObjRef ownerObject;
    RoutineScheduler* scheduler = nullptr;
    RoutineWait wait;
    uint64_t waitSeq = 0;  // order in which routines began their current wait
    bool running = false;
    bool cancelled = false;
    bool done = false;
};

// Handle to a started routine: tells whether it is still going, and can be awaited.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::shared_ptr<RoutineState> s) : s_(std::move(s)) {}
    bool running() const { return s_ && !s_->done && !s_->cancelled; }
    // True when the routine was stopped before it finished.
    bool cancelled() const { return s_ && s_->cancelled; }
    const std::shared_ptr<RoutineState>& state() const { return s_; }

private:
    std::shared_ptr<RoutineState> s_;
};

struct WaitAwaiter {
    RoutineWait w;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

// Suspends for `seconds` of game time (0: until the next frame).
WaitAwaiter waitFor(double seconds);
WaitAwaiter nextFrame();
WaitAwaiter waitUntil(std::function<bool()> condition);
// Resumes once the object is gone: from the frame after the one it was destroyed
// in (at once, at the next resume, when it is gone already).
WaitAwaiter waitUntilGone(ObjRef object);
// Resumes once `arm`'s flag is set; `arm` receives the flag as the routine
// suspends and should keep it only weakly. The base of waitForEvent (event.h).
WaitAwaiter waitForFlag(std::function<void(const std::shared_ptr<bool>&)> arm);

// Awaiting a started routine resumes when it ends; the result tells whether it
// finished (true) or was stopped (false).
struct RoutineAwaiter {
    RoutineHandle r;
    bool await_ready() const noexcept { return !r.running(); }
    void await_suspend(Routine::Handle);
    bool await_resume() const noexcept { return !r.cancelled(); }
};
inline RoutineAwaiter operator co_await(RoutineHandle r) { return RoutineAwaiter{std::move(r)}; }

class RoutineScheduler {
public:
    RoutineScheduler() = default;
    RoutineScheduler(const RoutineScheduler&) = delete;
    ~RoutineScheduler();

    RoutineHandle start(Component* owner, Routine r);
    void stopAll(Component* owner);
    void stopObject(const GameObject* obj);  // every routine of every component on it
    // Resumes every routine whose wait is over, in the order they began waiting.
    void resumeReady(double now);
    size_t count() const {
        size_t n = 0;
        for (auto& s : live_) n += !s->done && !s->cancelled;
        return n;
    }

    double now = 0;  // the engine's game time, kept here for waitFor()

private:
    friend struct WaitAwaiter;
    friend struct RoutineAwaiter;
    void suspended(RoutineState* s, RoutineWait w);
    void resume(const std::shared_ptr<RoutineState>& s);
    void finish(const std::shared_ptr<RoutineState>& s);
    void cancel(const std::shared_ptr<RoutineState>& s);
    void prune();

    std::vector<std::shared_ptr<RoutineState>> live_;
    uint64_t seq_ = 0;
    bool dirty_ = false;
};

}  // namespace sky
