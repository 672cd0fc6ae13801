/*
 * Registers a component whose awake() swaps its own object for an instance of a template.
 */
#include "platform/data/place_template.h"

namespace sky {

namespace {
RegisterComponent<PlaceTemplate> reg;
}

void PlaceTemplate::define(Kind<PlaceTemplate>& f) { f.field("template", &PlaceTemplate::source); }

void PlaceTemplate::awake() {
    GameObject* self = gameObject();
    GameObject* copy = engine().instantiate(source, self->position(), self->rotation(), self->parent());
    // If nothing was instantiated, the placeholder stays and placed is not set.
    if (!copy) return;
    copy->name = self->name;
    placed = copy->ref();
    engine().destroy(self);
}

}  // namespace sky
