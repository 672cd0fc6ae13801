#pragma once
// Multicast events between components: callbacks without arguments, raised in
// subscription order. Raising calls a snapshot of the list: a handler that
// subscribes someone does not disturb this round (the newcomer is called from the
// next raise), and a subscriber removed while a round is under way is still called
// in that round but in none after it. Subscribers whose object is gone are skipped
// and dropped, so a long game does not grow the list forever.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/object.h"

namespace sky {

// Names one subscription of one event, for removing it again.
struct Subscription {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const Subscription&) const = default;
};

class Event {
public:
    Subscription subscribe(const Component* owner, std::function<void()> fn) {
        return add(owner ? owner->gameObject()->ref() : ObjRef{}, owner == nullptr, {}, std::move(fn));
    }
    // A subscription that lasts while `life` does (a routine waiting for this event).
    Subscription subscribeWhile(std::weak_ptr<const void> life, std::function<void()> fn) {
        return add({}, true, std::move(life), std::move(fn));
    }
    // Removes one subscription; false when it is not (or no longer) on the list.
    bool unsubscribe(Subscription s) {
        for (auto& sub : subs_) {
            if (sub.id != s.id || sub.removedInRound != 0) continue;
            if (raising_ == 0) {
                std::erase_if(subs_, [&](const Sub& x) { return x.id == s.id; });
            } else {
                // The list is being walked: the entry goes once every round is over,
                // and the rounds that started before now still call it.
                sub.removedInRound = rounds_;
                removals_ = true;
            }
            return true;
        }
        return false;
    }
    void raise() {
        const size_t n = subs_.size();
        const uint64_t round = ++rounds_;
        bool stale = false;
        ++raising_;
        for (size_t i = 0; i < n && i < subs_.size(); ++i) {
            const Sub& s = subs_[i];
            if (s.removedInRound != 0 && s.removedInRound < round) continue;  // removed before this round
            if (isStale(s)) {
                stale = true;
                continue;
            }
            auto fn = s.fn;  // the list may grow while it runs
            (*fn)();
        }
        --raising_;
        if ((stale || removals_) && raising_ == 0) dropStale();
    }
    size_t subscriberCount() const {
        size_t k = 0;
        for (auto& s : subs_) k += s.removedInRound == 0;
        return k;
    }
    void clear() { subs_.clear(); }

private:
    struct Sub {
        uint64_t id;
        ObjRef owner;
        bool ownerless;
        bool hasLife;
        std::weak_ptr<const void> life;
        std::shared_ptr<const std::function<void()>> fn;
        uint64_t removedInRound = 0;
    };
    Subscription add(ObjRef owner, bool ownerless, std::weak_ptr<const void> life, std::function<void()> fn) {
        // An event that is seldom raised (the pause) would otherwise keep every enemy
        // that ever subscribed: before the list has to grow, the gone ones make room.
        if (subs_.size() == subs_.capacity() && raising_ == 0) dropStale();
        bool hasLife = !life.expired();
        subs_.push_back({++lastId_, owner, ownerless, hasLife, std::move(life),
                         std::make_shared<const std::function<void()>>(std::move(fn)), 0});
        return {lastId_};
    }
    static bool isStale(const Sub& s) {
        return (!s.ownerless && !s.owner.get()) || (s.hasLife && s.life.expired());
    }
    void dropStale() {
        std::erase_if(subs_, [](const Sub& s) { return s.removedInRound != 0 || isStale(s); });
        removals_ = false;
    }
    std::vector<Sub> subs_;
    uint64_t lastId_ = 0;
    uint64_t rounds_ = 0;
    int raising_ = 0;
    bool removals_ = false;
};

// Inside a routine: resumes, in the resume step of the frame, once `e` has been
// raised after this wait began. The event may go before it is raised (the
// routine then waits until its own object ends it).
inline WaitAwaiter waitForEvent(Event& e) {
    return waitForFlag([&e](const std::shared_ptr<bool>& flag) {
        std::weak_ptr<bool> w = flag;
        e.subscribeWhile(flag, [w] {
            if (auto f = w.lock()) *f = true;
        });
    });
}

}  // namespace sky
