/*
 * Exercises coroutines owned by a component: the tests start them, advance the engine by whole
 * frames and read the steps noted in Runner. A body runs to its first co_await inside startRoutine
 * and continues during a later frame, once its wait is over. The waits cover time, events, other
 * routines and an object's removal; stopping, deactivating or destroying the owner ends a routine
 * early. A routine count of zero shows that nothing was left suspended.
 */
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/fields.h"

using namespace sky;

namespace {
class Runner : public ComponentOf<Runner> {
public:
    static constexpr const char* kKind = "TestRunner";
    std::vector<std::string> steps;

    // The name is taken by value because the body goes on after the call has returned, when a
    // reference to the caller's temporary would dangle.
    Routine ticking(std::string name, double every, int n) {
        for (int i = 0; i < n; ++i) {
            steps.push_back(name + std::to_string(i));
            co_await waitFor(every);
        }
        steps.push_back(name + ".end");
    }
    Routine stopsItself() {
        steps.push_back("before");
        stopAllRoutines();
        // The routine is suspended here and never resumed, so the step below is not noted.
        co_await waitFor(0);
        steps.push_back("never");
    }
    Event ping;
    Routine waitsForGone(ObjRef o) {
        co_await waitUntilGone(o);
        steps.push_back("gone");
    }
    Routine waitsForPings(int n) {
        for (int i = 0; i < n; ++i) {
            co_await waitForEvent(ping);
            steps.push_back("ping" + std::to_string(i));
        }
    }
    // The coroutine keeps a reference, not a copy, so the event has to exist when the body reaches
    // the wait.
    Routine waitsFor(Event& ev) {
        co_await waitForEvent(ev);
        steps.push_back("raised");
    }
    Routine waitsOn(RoutineHandle other) {
        // The await gives true if the other routine ran to its end and false if it was stopped.
        bool finished = co_await other;
        steps.push_back(finished ? "other finished" : "other stopped");
    }
};

struct Routines : ::testing::Test {
    Engine e;
    // Declared after the engine because members are initialised in order and this one uses it.
    Runner* r = e.create("r")->addComponent<Runner>();
    void run(int frames) {
        for (int i = 0; i < frames; ++i) e.frame(1.f / 60);
    }
};
}  // namespace

TEST_F(Routines, FirstStepRunsInsideTheStartingCall) {
    r->startRoutine(r->ticking("a", 0.5, 2));
    EXPECT_EQ(r->steps, std::vector<std::string>{"a0"});
}

TEST_F(Routines, WaitsAreInGameTimeAndResumeInWaitingOrder) {
    r->startRoutine(r->ticking("a", 0.5, 2));
    r->startRoutine(r->ticking("b", 0.5, 1));
    // 29 frames make about 0.483 s, just short of the wait, so only the two first steps are there.
    run(29);
    EXPECT_EQ(r->steps.size(), 2u);
    run(1);  // 30 frames of 1/60 s: half a second
    EXPECT_EQ(r->steps, (std::vector<std::string>{"a0", "b0", "a1", "b.end"}));
    run(30);
    EXPECT_EQ(r->steps.back(), "a.end");
    EXPECT_EQ(e.routines().count(), 0u);
}

TEST_F(Routines, StopAllFromInsideARunningRoutineEndsItAndItsSiblings) {
    // 100 waits of 0.1 s would last 10 s, so within the 60 frames below only the stop can end this
    // one.
    r->startRoutine(r->ticking("a", 0.1, 100));
    r->startRoutine(r->stopsItself());
    run(60);
    EXPECT_EQ(r->steps, (std::vector<std::string>{"a0", "before"}));
    EXPECT_EQ(e.routines().count(), 0u);
}

TEST_F(Routines, DeactivationAndDestroyEndRoutines) {
    r->startRoutine(r->ticking("a", 0.1, 100));
    r->gameObject()->setActive(false);
    r->gameObject()->setActive(true);
    // Half a second would bring further steps if reactivation revived the routine.
    run(30);
    EXPECT_EQ(r->steps, std::vector<std::string>{"a0"});

    auto* other = e.create("o")->addComponent<Runner>();
    other->startRoutine(other->ticking("b", 0.1, 100));
    e.destroy(other->gameObject());
    run(1);
    EXPECT_EQ(e.routines().count(), 0u);
}

TEST_F(Routines, AwaitingAStoppedRoutineIsToldSo) {
    auto* other = e.create("o")->addComponent<Runner>();
    RoutineHandle h = other->startRoutine(other->ticking("b", 0.1, 100));
    r->startRoutine(r->waitsOn(h));
    // Three frames are 0.05 s, so "b" is still in its first 0.1 s wait and is really stopped, not
    // finished.
    run(3);
    other->stopAllRoutines();
    run(1);
    EXPECT_EQ(r->steps, std::vector<std::string>{"other stopped"});

    RoutineHandle quick = other->startRoutine(other->ticking("c", 0.05, 1));
    r->startRoutine(r->waitsOn(quick));
    // The 0.05 s wait takes about three frames; the rest leave room for the waiting routine to
    // resume.
    run(5);
    EXPECT_EQ(r->steps.back(), "other finished");
}

TEST_F(Routines, AWaitForAnObjectToBeGoneEndsTheFrameAfterItsDestroy) {
    GameObject* boss = e.create("boss");
    r->startRoutine(r->waitsForGone(boss->ref()));
    run(3);
    EXPECT_TRUE(r->steps.empty());
    e.destroy(boss);  // still there until the end of this frame
    EXPECT_TRUE(r->steps.empty());
    run(1);           // removed at the end of this one
    EXPECT_TRUE(r->steps.empty());
    // The object went at the end of the last frame, after that frame's resume step, so the wait
    // sees it gone only now.
    run(1);
    EXPECT_EQ(r->steps, std::vector<std::string>{"gone"});

    r->startRoutine(r->waitsForGone(ObjRef{}));  // gone already: the next resume
    run(1);
    EXPECT_EQ(r->steps.back(), "gone");
    EXPECT_EQ(e.routines().count(), 0u);
}

TEST_F(Routines, AWaitForAnEventResumesInTheResumeStepAfterARaiseAndLeavesNoSubscriberBehind) {
    r->ping.raise();  // before the wait: not counted
    r->startRoutine(r->waitsForPings(5));
    run(2);
    EXPECT_TRUE(r->steps.empty());
    r->ping.raise();
    EXPECT_TRUE(r->steps.empty());  // not inside the raise
    run(1);
    EXPECT_EQ(r->steps, std::vector<std::string>{"ping0"});
    r->ping.raise();
    r->ping.raise();  // twice before a resume: one wake-up
    // The second frame would show a "ping2" if the extra raise had been queued.
    run(2);
    EXPECT_EQ(r->steps, (std::vector<std::string>{"ping0", "ping1"}));
    // Two of the five waits are done; these raises serve ping2 to ping4, one per frame, since
    // raises before a resume merge.
    for (int i = 0; i < 3; ++i) {
        r->ping.raise();
        run(1);
    }
    EXPECT_EQ(r->steps.back(), "ping4");
    EXPECT_EQ(e.routines().count(), 0u);
    r->ping.raise();  // drops the last wait's entry
    EXPECT_EQ(r->ping.subscriberCount(), 0u);
}

TEST_F(Routines, AWaitForAnEventEndsWithItsOwnerAndItsSubscriptionGoes) {
    // The event belongs to another object, so it outlives the waiting routine's owner and its
    // subscribers can still be counted.
    auto* source = e.create("source")->addComponent<Runner>();
    r->startRoutine(r->waitsFor(source->ping));
    EXPECT_EQ(source->ping.subscriberCount(), 1u);
    e.destroy(r->gameObject());
    run(1);
    EXPECT_EQ(e.routines().count(), 0u);
    source->ping.raise();  // nothing resumes, and the entry is dropped
    run(1);
    EXPECT_EQ(source->ping.subscriberCount(), 0u);
}
