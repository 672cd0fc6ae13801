#pragma once
// An animation controller, for now without clips: it keeps the triggers set on it
// and its flags and values, and the trace shows each change as an "anim" event:
//   {"ev":"anim","id":..,"name":..,"trigger":"appear"}
//   {"ev":"anim","id":..,"name":..,"flag":"shield","value":true}
//   {"ev":"anim","id":..,"name":..,"param":"speed","value":1.5}
// One data binding stands in for a state machine until clips arrive: while the flag
// named `showFlag` is set, the object `shows` is active, and inactive while it is not
// (the ship's flag "shield" shows and hides the bubble this way).
#include <map>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/fields.h"

namespace sky {

class Animator : public ComponentOf<Animator> {
public:
    static constexpr const char* kKind = "Animator";
    static void define(Kind<Animator>& f);

    std::string showFlag;  // empty: no binding
    ObjRef shows;

    void setTrigger(const std::string& name);
    void resetTrigger(const std::string& name);
    void setBool(const std::string& name, bool value);
    bool getBool(const std::string& name) const;
    void setFloat(const std::string& name, float value);
    float getFloat(const std::string& name) const;

    // Triggers set and not yet consumed, oldest first; a trigger already set stays
    // one. Without clips nothing consumes them; resetTrigger removes one.
    const std::vector<std::string>& pendingTriggers() const { return pending_; }
    // The most recent triggers set on this controller, oldest first; only the last
    // kHistory are kept, so a controller that lives all game does not grow.
    static constexpr size_t kHistory = 64;
    const std::vector<std::string>& triggerHistory() const { return history_; }

private:
    std::vector<std::string> pending_;
    std::vector<std::string> history_;
    std::map<std::string, bool> flags_;
    std::map<std::string, float> values_;
};

}  // namespace sky
