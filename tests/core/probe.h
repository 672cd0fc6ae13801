/*
 * Appends its label and the hook's name to one list, so the order can be compared across objects;
 * the counters give tick totals without reading it.
 */
#pragma once
// A component that records the order of its hooks into a shared log.
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/fields.h"

namespace sky::test {

// The local static of an inline function is one object for the whole program, so hooks and tests
// in different sources see the same list.
inline std::vector<std::string>& log() {
    static std::vector<std::string> l;
    return l;
}

class Probe : public ComponentOf<Probe> {
public:
    static constexpr const char* kKind = "Probe";
    static void define(Kind<Probe>& f) { f.field("label", &Probe::label).field("other", &Probe::other); }

    Probe() = default;
    explicit Probe(std::string l) : label(std::move(l)) {}
    std::string label = "p";
    ObjRef other;
    int updates = 0, fixedUpdates = 0;

    void awake() override { log().push_back(label + ".awake"); }
    void start() override { log().push_back(label + ".start"); }
    void update() override {
        ++updates;
        log().push_back(label + ".update");
    }
    void fixedUpdate() override {
        ++fixedUpdates;
        log().push_back(label + ".fixed");
    }
    void onDestroy() override { log().push_back(label + ".destroy"); }
};

}  // namespace sky::test
