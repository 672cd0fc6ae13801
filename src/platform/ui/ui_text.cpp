#include "platform/ui/ui_text.h"

#include "platform/ui/ui_layer.h"

namespace sky {

namespace {
RegisterComponent<UiText> reg;

}  // namespace

void UiText::fields(FieldList<UiText>& f) {
    f.add("text", &UiText::text)
        .add("x", &UiText::x)
        .add("y", &UiText::y)
        .add("width", &UiText::width)
        .add("height", &UiText::height)
        .add("fontSize", &UiText::fontSize)
        .add("color", &UiText::color)
        .add("align", &UiText::align);
}

void UiText::awake() { UiLayer::enlist(this); }
UiText::~UiText() { UiLayer::delist(this); }

void UiText::setText(const std::string& t) {
    if (t == text) return;
    text = t;
    GameObject* o = gameObject();
    engine().trace().line("text").integer("id", int64_t(o->id())).str("name", o->name).str("text", text);
}

}  // namespace sky
