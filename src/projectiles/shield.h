#pragma once
// The ship's shield bubble: absorbs enemy bullets and rams enemies while it is up.
// TODO: the contacts and the switch-off one second after the first come with the
// arena; the ship already holds the bubble and hides it at its death.
#include "platform/core/engine.h"
#include "platform/core/fields.h"

namespace sky {

class Shield : public ComponentOf<Shield> {
public:
    static constexpr const char* kKind = "Shield";
    static void fields(FieldList<Shield>&) {}
};

}  // namespace sky
