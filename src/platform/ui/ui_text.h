#pragma once
// A text label of the UI layer (ui_layer.h). With a UiRect on its object the text
// is laid out in that box; without one, x, y, width and height give its box in
// reference pixels from its parent box's bottom left corner (origin bottom left,
// y up). A change of its text shows in the trace as a "text" event named after
// the label's object ("txt_score").
#include <string>

#include "platform/core/engine.h"
#include "platform/core/fields.h"

namespace sky {

class UiText : public ComponentOf<UiText> {
public:
    static constexpr const char* kKind = "UiText";
    static void define(Kind<UiText>& f);

    std::string text;
    float x = 0, y = 0;            // the box the text is laid out in, reference pixels
    float width = kReferenceWidth, height = 60;
    float fontSize = 36;
    Color color = Color::white();
    int align = 0;                 // -1 left, 0 centre, 1 right

    void setText(const std::string& t);
};

}  // namespace sky
