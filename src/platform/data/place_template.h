#pragma once
// Puts a copy of a template into a scene: the copy takes this object's place
// (position, rotation, parent and name) when the scene is built, and this
// placeholder removes itself. A scene file places a template like this:
//   {"name": "Player", "position": [0, -3, 0],
//    "components": [{"type": "PlaceTemplate", "template": "player"}]}
#include "platform/core/engine.h"
#include "platform/core/fields.h"

namespace sky {

class PlaceTemplate : public ComponentOf<PlaceTemplate> {
public:
    static constexpr const char* kKind = "PlaceTemplate";
    static void define(Kind<PlaceTemplate>& f);

    Template source;
    ObjRef placed;  // the copy, once made

    void awake() override;
};

}  // namespace sky
