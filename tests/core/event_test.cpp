#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/event.h"
#include "platform/core/fields.h"

using namespace sky;

namespace {
class Listener : public ComponentOf<Listener> {
public:
    static constexpr const char* kKind = "TestListener";
    int calls = 0;
};
}  // namespace

TEST(Event, RaisingWithNoSubscriberDoesNothing) {
    Event ev;
    ev.raise();
    EXPECT_EQ(ev.subscriberCount(), 0u);
}

TEST(Event, CallsLiveSubscribersInOrderAndPrunesTheGone) {
    Engine e;
    Event ev;
    std::vector<int> order;
    std::vector<Listener*> ls;
    for (int i = 0; i < 6; ++i) {
        auto* l = e.create("l" + std::to_string(i))->addComponent<Listener>();
        ls.push_back(l);
        ev.subscribe(l, [&order, i] { order.push_back(i); });
    }
    e.destroy(ls[1]->gameObject());
    e.destroy(ls[4]->gameObject());
    ev.raise();  // destroy not yet in effect: still called
    EXPECT_EQ(order.size(), 6u);
    e.endOfFrame();
    order.clear();
    ev.raise();
    EXPECT_EQ(order, (std::vector<int>{0, 2, 3, 5}));
    EXPECT_EQ(ev.subscriberCount(), 4u);
}

TEST(Event, HandlersSeeASnapshot) {
    Engine e;
    Event ev;
    auto* l = e.create("l")->addComponent<Listener>();
    int late = 0;
    ev.subscribe(l, [&] {
        ++l->calls;
        ev.subscribe(l, [&] { ++late; });  // joins from the next raise on
    });
    ev.raise();
    EXPECT_EQ(l->calls, 1);
    EXPECT_EQ(late, 0);
    ev.raise();
    EXPECT_EQ(late, 1);
}

TEST(Event, RemovingOneSubscriberLeavesTheOthersInOrder) {
    Event ev;
    std::vector<int> order;
    std::vector<Subscription> subs;
    for (int i = 0; i < 4; ++i) subs.push_back(ev.subscribe(nullptr, [&order, i] { order.push_back(i); }));
    // The same handler twice is two subscriptions; removing one keeps the other.
    Subscription again = ev.subscribe(nullptr, [&order] { order.push_back(0); });
    EXPECT_TRUE(ev.unsubscribe(subs[0]));
    EXPECT_TRUE(ev.unsubscribe(subs[2]));
    EXPECT_FALSE(ev.unsubscribe(subs[2]));  // gone already
    EXPECT_FALSE(ev.unsubscribe(Subscription{}));
    ev.raise();
    EXPECT_EQ(order, (std::vector<int>{1, 3, 0}));
    EXPECT_EQ(ev.subscriberCount(), 3u);
    EXPECT_TRUE(ev.unsubscribe(again));
    EXPECT_EQ(ev.subscriberCount(), 2u);
}

// A removal during a raise takes effect from the next raise: the round under way,
// and any round that began before it, still call a snapshot of the list.
TEST(Event, ARemovalDuringARaiseTakesEffectFromTheNextRaise) {
    Event ev;
    std::vector<std::string> calls;
    Subscription later;
    bool nested = false;
    ev.subscribe(nullptr, [&] {
        calls.push_back("first");
        ev.unsubscribe(later);
        if (!nested) {
            nested = true;
            ev.raise();  // begins after the removal: does not call it
        }
    });
    later = ev.subscribe(nullptr, [&] { calls.push_back("later"); });
    ev.raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "first", "later"}));
    calls.clear();
    ev.raise();
    EXPECT_EQ(calls, std::vector<std::string>{"first"});
    EXPECT_EQ(ev.subscriberCount(), 1u);
}
