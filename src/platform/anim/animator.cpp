#include "platform/anim/animator.h"

#include <algorithm>

namespace sky {

namespace {
RegisterComponent<Animator> reg;
}

void Animator::define(Kind<Animator>& f) { f.field("showFlag", &Animator::showFlag).field("shows", &Animator::shows); }

void Animator::setTrigger(const std::string& name) {
    if (std::find(pending_.begin(), pending_.end(), name) == pending_.end()) pending_.push_back(name);
    if (history_.size() == kHistory) history_.erase(history_.begin());
    history_.push_back(name);
    GameObject* o = gameObject();
    engine().trace().line("anim").integer("id", int64_t(o->id())).str("name", o->name).str("trigger", name);
}

void Animator::resetTrigger(const std::string& name) {
    auto it = std::find(pending_.begin(), pending_.end(), name);
    if (it != pending_.end()) pending_.erase(it);
}

void Animator::setBool(const std::string& name, bool value) {
    flags_[name] = value;
    GameObject* o = gameObject();
    engine().trace().line("anim").integer("id", int64_t(o->id())).str("name", o->name).str("flag", name).boolean("value", value);
    if (!showFlag.empty() && name == showFlag)
        if (GameObject* target = shows.get()) target->setActive(value);
}

bool Animator::getBool(const std::string& name) const {
    auto it = flags_.find(name);
    return it != flags_.end() && it->second;
}

void Animator::setFloat(const std::string& name, float value) {
    values_[name] = value;
    GameObject* o = gameObject();
    engine().trace().line("anim").integer("id", int64_t(o->id())).str("name", o->name).str("param", name).num("value", value);
}

float Animator::getFloat(const std::string& name) const {
    auto it = values_.find(name);
    return it == values_.end() ? 0.f : it->second;
}

}  // namespace sky
