#pragma once
// Calls that scene data names as "Kind.operation" ("GameManager.pauseGame"): the
// click listeners of buttons and the events of animation clips. The operation is
// one its kind registered (FieldList::call); the loader refuses an unknown one.
//
// The component called is found from the object that makes the call: on that
// object, then on its parents, then the first live one of that kind in the scene
// (the singletons: GameManager, GUIscript, AudioManager).
#include <string>
#include <vector>

#include "platform/core/fields.h"

namespace sky {

// An empty string when `call` names a registered operation, else why not.
std::string checkCall(const std::string& call);
std::string checkCalls(const std::vector<std::string>& calls);

// Runs `call` for `from`; false when no component of its kind is found (nothing runs).
bool runCall(GameObject& from, const std::string& call);

}  // namespace sky
