#pragma once
// Multicast events between components: callbacks without arguments, raised in
// subscription order. Raising calls a snapshot of the list, so a handler that
// subscribes or ends someone does not disturb this round; subscribers whose object
// is gone are skipped and dropped, so a long game does not grow the list forever.
#include <functional>
#include <vector>

#include "platform/core/object.h"

namespace sky {

class Event {
public:
    void subscribe(const Component* owner, std::function<void()> fn) {
        subs_.push_back({owner ? owner->gameObject()->ref() : ObjRef{}, owner == nullptr, std::move(fn)});
    }
    void raise() {
        auto snapshot = subs_;
        bool stale = false;
        for (auto& s : snapshot) {
            if (!s.ownerless && !s.owner.get()) {
                stale = true;
                continue;
            }
            s.fn();
        }
        if (stale)
            std::erase_if(subs_, [](const Sub& s) { return !s.ownerless && !s.owner.get(); });
    }
    size_t subscriberCount() const { return subs_.size(); }
    void clear() { subs_.clear(); }

private:
    struct Sub {
        ObjRef owner;
        bool ownerless;
        std::function<void()> fn;
    };
    std::vector<Sub> subs_;
};

}  // namespace sky
