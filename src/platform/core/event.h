#pragma once
// Multicast events between components: callbacks without arguments, raised in
// subscription order. Raising calls a snapshot of the list, so a handler that
// subscribes or ends someone does not disturb this round; subscribers whose object
// is gone are skipped and dropped, so a long game does not grow the list forever.
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/object.h"

namespace sky {

class Event {
public:
    void subscribe(const Component* owner, std::function<void()> fn) {
        subs_.push_back({owner ? owner->gameObject()->ref() : ObjRef{}, owner == nullptr,
                         std::make_shared<const std::function<void()>>(std::move(fn))});
    }
    void raise() {
        // Only the subscribers present now are called; a handler may subscribe
        // more (they join from the next raise) or clear the list.
        const size_t n = subs_.size();
        bool stale = false;
        ++raising_;
        for (size_t i = 0; i < n && i < subs_.size(); ++i) {
            if (!subs_[i].ownerless && !subs_[i].owner.get()) {
                stale = true;
                continue;
            }
            auto fn = subs_[i].fn;  // the list may grow while it runs
            (*fn)();
        }
        --raising_;
        if (stale && raising_ == 0)
            std::erase_if(subs_, [](const Sub& s) { return !s.ownerless && !s.owner.get(); });
    }
    size_t subscriberCount() const { return subs_.size(); }
    void clear() { subs_.clear(); }

private:
    struct Sub {
        ObjRef owner;
        bool ownerless;
        std::shared_ptr<const std::function<void()>> fn;
    };
    std::vector<Sub> subs_;
    int raising_ = 0;
};

}  // namespace sky
