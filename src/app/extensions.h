#pragma once
// Facilities and tools add their script commands, dump fields and engine systems
// to every session from their own file, so the session needs no list of them.
#include <functional>
#include <vector>

namespace sky::app {

class Session;

using SessionExtension = std::function<void(Session&)>;

inline std::vector<SessionExtension>& sessionExtensions() {
    static std::vector<SessionExtension> list;
    return list;
}

// A static object of this type in a source file adds `f` to every new session.
struct RegisterSessionExtension {
    explicit RegisterSessionExtension(SessionExtension f) { sessionExtensions().push_back(std::move(f)); }
};

}  // namespace sky::app
