/*
 * Readers that turn a DataValue from a scene or template file into vectors, colours, object
 * references and templates. Malformed shapes end in fail(), which does not return, so the code
 * after it can rely on the shape.
 */
#include "platform/core/scene_value.h"

#include "platform/core/engine.h"

namespace sky {

void SceneValue<Vec3>::read(const DataValue& v, Vec3& out) {
    if (!v.isArray() || v.size() != 3) v.fail("expected [x, y, z], got " + v.typeName());
    out = {v.at(0)->number(), v.at(1)->number(), v.at(2)->number()};
}

void SceneValue<Color>::read(const DataValue& v, Color& out) {
    if (v.isString()) {
        std::string s = v.string();
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#' &&
            s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
            // Two hex digits at i become 0 to 1: "#ff8000" gives 1, 128/255 (about 0.502) and 0,
            // with alpha 1 as there is no fourth pair.
            auto byte = [&](int i) { return float(std::stoi(s.substr(size_t(i), 2), nullptr, 16)) / 255.f; };
            out = {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.f};
            return;
        }
        v.fail("expected a colour \"#rrggbb\" or [r, g, b, a], got \"" + s + "\"");
    }
    if (!v.isArray() || (v.size() != 3 && v.size() != 4))
        v.fail("expected a colour [r, g, b] or [r, g, b, a], got " + v.typeName());
    out = {v.at(0)->number(), v.at(1)->number(), v.at(2)->number(), v.size() == 4 ? v.at(3)->number() : 1.f};
}

void SceneValue<ObjRef>::read(const DataValue& v, ObjRef& out) {
    out = v.isNull() ? ObjRef{} : v.object(v.string())->ref();
}

void SceneValue<ObjRef>::remap(ObjRef& r, const RefMap& m) {
    // The map gives null for objects outside the template, and such a reference keeps its target.
    if (GameObject* to = m(r.get())) r = to->ref();
}

void SceneValue<Template>::read(const DataValue& v, Template& out) {
    out = v.isNull() ? Template{} : v.templ(v.string());
}

}  // namespace sky
