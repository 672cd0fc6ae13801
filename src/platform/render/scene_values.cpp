#include <map>

#include "platform/render/frame.h"

namespace sky {

void SceneValue<render::MeshKind>::read(const DataValue& v, render::MeshKind& out) {
    static const std::map<std::string, render::MeshKind> names = {
        {"cube", render::MeshKind::Cube}, {"sphere", render::MeshKind::Sphere},
        {"ship", render::MeshKind::Ship}, {"wall", render::MeshKind::WallSegment},
        {"quad", render::MeshKind::Quad}};
    std::string s = v.string();
    auto it = names.find(s);
    if (it == names.end()) v.fail("unknown mesh \"" + s + "\" (cube, sphere, ship, wall, quad)");
    out = it->second;
}

void SceneValue<render::Material>::read(const DataValue& v, render::Material& out) {
    if (!v.isObject()) v.fail("expected a material {\"color\", \"lit\", \"glow\"}, got " + v.typeName());
    render::Material m;
    for (auto& k : v.keys()) {
        auto part = v.at(k);
        if (k == "color") SceneValue<Color>::read(*part, m.color);
        else if (k == "lit") m.lit = part->boolean();
        else if (k == "glow") m.glow = part->number();
        else v.fail("unknown material key '" + k + "'");
    }
    out = m;
}

}  // namespace sky
