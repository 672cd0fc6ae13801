/*
 * Splits a "Kind.operation" string at its dot, looks both halves up in the component registry, and
 * either explains a failure or runs the operation on a component. The checks and runCall share one
 * parser, so they accept the same strings as long as the registry is unchanged.
 */
#include "platform/core/calls.h"

namespace sky {

namespace {
struct Parsed {
    const ComponentKind* kind = nullptr;
    const Operation* op = nullptr;
};

// Returns both pointers set or both null, so testing op alone is enough. The first dot splits:
// "A.b.c" asks kind "A" for operation "b.c", while ".b" and "A." are refused.
Parsed parse(const std::string& call, std::string* why) {
    auto dot = call.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == call.size()) {
        if (why) *why = "expected \"Kind.operation\", got \"" + call + "\"";
        return {};
    }
    std::string kindName = call.substr(0, dot), opName = call.substr(dot + 1);
    const ComponentKind* k = ComponentRegistry::get().find(kindName);
    if (!k) {
        if (why) *why = "unknown component \"" + kindName + "\" in \"" + call + "\"";
        return {};
    }
    const Operation* op = k->operation(opName);
    if (!op) {
        if (why) {
            std::string known;
            for (auto& o : k->operations) known += (known.empty() ? "" : ", ") + o.name;
            *why = kindName + " has no operation \"" + opName + "\"" +
                   (known.empty() ? std::string(" (it has none)") : " (known: " + known + ")");
        }
        return {};
    }
    return {k, op};
}
}  // namespace

std::string checkCall(const std::string& call) {
    std::string why;
    parse(call, &why);
    return why;
}

// Stops at the first bad call; an empty list passes.
std::string checkCalls(const std::vector<std::string>& calls) {
    for (auto& c : calls)
        if (std::string why = checkCall(c); !why.empty()) return why;
    return {};
}

bool runCall(GameObject& from, const std::string& call) {
    Parsed p = parse(call, nullptr);
    if (!p.op) return false;
    Component* target = nullptr;
    // The nearest object wins, and this walk itself does not test for inactive or pending-destroy
    // objects as the scan below does.
    for (GameObject* o = &from; o && !target; o = o->parent()) target = p.kind->findOn(*o);
    if (!target) {
        for (Component* c : from.engine().liveComponents()) {
            if (!c || c->gameObject()->destroyPending() || !c->gameObject()->activeInHierarchy()) continue;
            // Matching c itself, not just its object, shows that c is of the wanted kind.
            if (p.kind->findOn(*c->gameObject()) == c) {
                target = c;
                break;
            }
        }
    }
    if (!target) return false;
    p.op->call(*target);
    return true;
}

}  // namespace sky
