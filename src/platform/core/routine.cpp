/*
 * Runs coroutines in steps on game time. A co_await builds a RoutineWait, which its awaiter passes
 * to suspended(), and a later resumeReady() tests that wait and runs the next step. Ended or
 * stopped routines are only marked at first; their entries stay in live_ until prune() at the end
 * of a resumeReady() round.
 */
#include "platform/core/routine.h"

#include <algorithm>

#include "platform/core/object.h"

namespace sky {

WaitAwaiter waitFor(double seconds) {
    RoutineWait w;
    w.kind = RoutineWait::Kind::Seconds;
    w.until = seconds;  // made absolute when the routine suspends
    return WaitAwaiter{std::move(w)};
}

// A default RoutineWait already has kind NextFrame, so the next round finds it ready.
WaitAwaiter nextFrame() { return WaitAwaiter{RoutineWait{}}; }

WaitAwaiter waitUntil(std::function<bool()> condition) {
    RoutineWait w;
    w.kind = RoutineWait::Kind::Until;
    w.condition = std::move(condition);
    return WaitAwaiter{std::move(w)};
}

WaitAwaiter waitUntilGone(ObjRef object) {
    RoutineWait w;
    w.kind = RoutineWait::Kind::Gone;
    w.object = object;
    return WaitAwaiter{std::move(w)};
}

WaitAwaiter waitForFlag(std::function<void(const std::shared_ptr<bool>&)> arm) {
    RoutineWait w;
    w.kind = RoutineWait::Kind::Flag;
    w.arm = std::move(arm);
    return WaitAwaiter{std::move(w)};
}

void WaitAwaiter::await_suspend(Routine::Handle h) {
    RoutineState* s = h.promise().state;
    s->scheduler->suspended(s, std::move(w));
}

void RoutineAwaiter::await_suspend(Routine::Handle h) {
    RoutineState* s = h.promise().state;
    RoutineWait w;
    w.kind = RoutineWait::Kind::Routine;
    w.other = r.state();
    s->scheduler->suspended(s, std::move(w));
}

// Runs while the routine's step is still inside resume(). Seconds become a point in time here:
// waitFor(2) at now = 10 gives until = 12.
void RoutineScheduler::suspended(RoutineState* s, RoutineWait w) {
    if (w.kind == RoutineWait::Kind::Seconds) w.until = now + w.until;
    if (w.kind == RoutineWait::Kind::Flag) {
        w.flag = std::make_shared<bool>(false);
        // The exchange moves the callback out, so whatever it captured is released right after the
        // call instead of living as long as the wait.
        if (w.arm) std::exchange(w.arm, {})(w.flag);
    }
    s->wait = std::move(w);
    s->waitSeq = ++seq_;
}

RoutineScheduler::~RoutineScheduler() {
    for (auto& s : live_)
        if (s->handle && !s->running) s->handle.destroy();
}

RoutineHandle RoutineScheduler::start(Component* owner, Routine r) {
    auto s = std::make_shared<RoutineState>();
    s->handle = r.release();
    // Must be set before the first resume: await_suspend finds the scheduler through this pointer.
    s->handle.promise().state = s.get();
    s->owner = owner;
    s->ownerObject = owner->gameObject()->ref();
    s->scheduler = this;
    live_.push_back(s);
    resume(s);  // the first step runs inside the starting call
    return RoutineHandle(s);
}

// While `running` is set, cancel() only marks the routine, and the frame is destroyed here once
// the step has returned.
void RoutineScheduler::resume(const std::shared_ptr<RoutineState>& s) {
    s->running = true;
    s->handle.resume();
    s->running = false;
    if (s->cancelled) {
        // Stopped from inside its own step: the frame could not be destroyed while it ran.
        s->handle.destroy();
        s->handle = {};
        dirty_ = true;
    } else if (s->handle.done()) {
        finish(s);
    }
}

// final_suspend keeps a finished frame allocated, so it has to be destroyed by hand.
void RoutineScheduler::finish(const std::shared_ptr<RoutineState>& s) {
    s->done = true;
    s->handle.destroy();
    s->handle = {};
    dirty_ = true;
}

void RoutineScheduler::cancel(const std::shared_ptr<RoutineState>& s) {
    if (s->done || s->cancelled) return;
    // Marked before the frame goes: destroying it runs the destructors of its locals, and one that
    // stops this same routine again then returns at once.
    s->cancelled = true;
    s->wait = {};  // what it waited for (a condition, an event's flag) goes with it
    if (!s->running) {
        s->handle.destroy();
        s->handle = {};
    }
    dirty_ = true;
}

void RoutineScheduler::stopAll(Component* owner) {
    // Walks a copy, since destructors run by cancel() could start a routine and so grow live_.
    auto copy = live_;
    for (auto& s : copy)
        if (!s->done && !s->cancelled && s->owner == owner) cancel(s);
}

void RoutineScheduler::stopObject(const GameObject* obj) {
    auto copy = live_;
    // Compared by handle: the component of a routine that already ended may be gone.
    const ObjRef ref = obj->ref();
    for (auto& s : copy)
        if (!s->done && !s->cancelled && s->ownerObject == ref) cancel(s);
}

void RoutineScheduler::resumeReady(double t) {
    now = t;
    // Collect first, resume after: a routine that suspends again during this round waits for the
    // next call, so nextFrame() cannot fire twice in one.
    std::vector<std::shared_ptr<RoutineState>> ready;
    for (auto& s : live_) {
        if (s->done || s->cancelled || s->running) continue;
        bool go = false;
        switch (s->wait.kind) {
            case RoutineWait::Kind::NextFrame: go = true; break;
            // a small tolerance so that a wait of 0.5 s is over after 30 frames of 1/60 s
            case RoutineWait::Kind::Seconds: go = t + 1e-7 >= s->wait.until; break;
            case RoutineWait::Kind::Until: go = s->wait.condition && s->wait.condition(); break;
            case RoutineWait::Kind::Routine:
                go = !s->wait.other || s->wait.other->done || s->wait.other->cancelled;
                break;
            case RoutineWait::Kind::Gone: go = !s->wait.object.get(); break;
            case RoutineWait::Kind::Flag: go = !s->wait.flag || *s->wait.flag; break;
        }
        if (go) ready.push_back(s);
    }
    // live_ is in starting order, not waiting order: if A started first but waits with waitSeq 5
    // and B with 3, B resumes first.
    std::sort(ready.begin(), ready.end(), [](auto& a, auto& b) { return a->waitSeq < b->waitSeq; });
    for (auto& s : ready) {
        // An earlier routine in this round may have stopped this one, or ended its owner.
        if (s->done || s->cancelled) continue;
        GameObject* o = s->ownerObject.get();
        // The owner is looked at only once the wait is over.
        if (!o || !o->activeInHierarchy()) {
            cancel(s);
            continue;
        }
        s->wait = {};
        resume(s);
    }
    prune();
}

void RoutineScheduler::prune() {
    if (!dirty_) return;
    // A state whose step is still on the call stack is kept.
    std::erase_if(live_, [](auto& s) { return (s->done || s->cancelled) && !s->running; });
    dirty_ = false;
}

}  // namespace sky
