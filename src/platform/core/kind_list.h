#pragma once
// The engine's live lists of components by kind, so that a facility gathering its
// components every frame (the renderers, the UI, the cameras) walks its own list
// instead of testing every component of the scene.
//
// A list holds the components in creation order, each with its creation number; a
// component leaving marks its entry empty (found by that number, the list being
// sorted by it) and the emptied entries go at the end of the frame, when nothing
// walks the lists.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace sky {

class Component;

struct KindList {
    using Matcher = bool (*)(const Component*);
    struct Entry {
        uint64_t seq;
        Component* c;  // null once the component has gone
    };
    Matcher matches = nullptr;
    std::vector<Entry> items;
    bool dirty = false;

    void add(uint64_t seq, Component* c) { items.push_back({seq, c}); }
    void remove(uint64_t seq) {
        auto it = std::lower_bound(items.begin(), items.end(), seq,
                                   [](const Entry& e, uint64_t s) { return e.seq < s; });
        if (it != items.end() && it->seq == seq) {
            it->c = nullptr;
            dirty = true;
        }
    }
    void compact() {
        if (!dirty) return;
        std::erase_if(items, [](const Entry& e) { return e.c == nullptr; });
        dirty = false;
    }
};

// Numbers the kinds that lists are asked for, once per C++ type in the process
// (a type's number, like its typeid; every engine keeps its own lists).
inline uint32_t newKindListId() {
    static std::atomic<uint32_t> next{0};
    return next++;
}
template <class T>
uint32_t kindListId() {
    static const uint32_t id = newKindListId();
    return id;
}

// A walk over one list; see Engine::each.
template <class T>
class Each {
public:
    explicit Each(const KindList& l) : items_(&l.items), end_(l.items.size()) {}
    class iterator {
    public:
        iterator(const std::vector<KindList::Entry>* v, size_t i, size_t end) : v_(v), i_(i), end_(end) { skip(); }
        T* operator*() const {
            Component* c = (*v_)[i_].c;
            if constexpr (std::is_base_of_v<Component, T>) return static_cast<T*>(c);
            else return dynamic_cast<T*>(c);
        }
        iterator& operator++() {
            ++i_;
            skip();
            return *this;
        }
        // Only the end is ever compared with: a walk is over when it has passed the
        // last entry it may see.
        bool operator!=(const iterator&) const { return i_ < std::min(end_, v_->size()); }

    private:
        void skip() {
            // The list only grows while a frame walks it; the bound guards a walk
            // that outlives a scene change anyway.
            end_ = std::min(end_, v_->size());
            while (i_ < end_ && (*v_)[i_].c == nullptr) ++i_;
        }
        const std::vector<KindList::Entry>* v_;
        size_t i_, end_;
    };
    iterator begin() const { return iterator(items_, 0, end_); }
    iterator end() const { return iterator(items_, end_, end_); }

private:
    const std::vector<KindList::Entry>* items_;
    size_t end_;
};

}  // namespace sky
