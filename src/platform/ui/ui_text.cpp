/*
 * Binds the label's fields to their data names and traces text changes made through setText.
 */
#include "platform/ui/ui_text.h"

#include "platform/ui/ui_layer.h"

namespace sky {

namespace {
RegisterComponent<UiText> reg;

}  // namespace

void UiText::define(Kind<UiText>& f) {
    f.field("text", &UiText::text)
        .field("x", &UiText::x)
        .field("y", &UiText::y)
        .field("width", &UiText::width)
        .field("height", &UiText::height)
        .field("fontSize", &UiText::fontSize)
        .field("color", &UiText::color)
        .field("align", &UiText::align);
}

void UiText::setText(const std::string& t) {
    // Setting the same text again adds no trace line, so callers may repeat it freely; assigning
    // the field directly is not traced.
    if (t == text) return;
    text = t;
    GameObject* o = gameObject();
    engine().trace().line("text").integer("id", int64_t(o->id())).str("name", o->name).str("text", text);
}

}  // namespace sky
