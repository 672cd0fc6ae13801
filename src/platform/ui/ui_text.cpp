#include "platform/ui/ui_text.h"

#include "platform/render/render_system.h"

namespace sky {

namespace {
RegisterComponent<UiText> reg;

// Every active label goes on top of the scene, scaled from the reference screen.
render::RegisterFrameContributor drawLabels([](Engine& e, render::RenderFrame& f) {
    const auto [sx, sy] = referenceScale(e.screen());
    for (UiText* t : e.each<UiText>()) {
        if (!t->isActiveAndEnabled() || t->text.empty()) continue;
        render::UiItem item;
        item.kind = render::UiItem::Kind::Text;
        item.x = t->x * sx;
        item.y = t->y * sy;
        item.w = t->width * sx;
        item.h = t->height * sy;
        item.color = t->color;
        item.text = t->text;
        item.fontPx = t->fontSize * sy;
        item.align = t->align;
        f.ui.push_back(std::move(item));
    }
});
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
    if (t == text) return;
    text = t;
    GameObject* o = gameObject();
    engine().trace().line("text").integer("id", int64_t(o->id())).str("name", o->name).str("text", text);
}

}  // namespace sky
