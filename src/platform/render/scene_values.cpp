/*
 * Turns scene data into mesh kinds and materials, reporting unknown names, unknown keys and
 * non-objects through the value that held them.
 */
#include <optional>
#include <string>

#include "platform/render/frame.h"
#include "platform/render/meshes.h"

namespace sky {

void SceneValue<render::MeshKind>::read(const DataValue& v, render::MeshKind& out) {
    std::string s = v.string();
    std::optional<render::MeshKind> kind = render::meshKindFromName(s);
    if (!kind) {
        std::string known;
        // The names come from the table the lookup searches, so the message lists exactly what is
        // accepted.
        for (int k = 0; k < int(render::MeshKind::Count); ++k)
            known += (k ? ", " : "") + std::string(render::meshName(render::MeshKind(k)));
        v.fail("unknown mesh \"" + s + "\" (" + known + ")");
    }
    out = *kind;
}

void SceneValue<render::Material>::read(const DataValue& v, render::Material& out) {
    if (!v.isObject()) v.fail("expected a material {\"color\", \"lit\", \"glow\"}, got " + v.typeName());
    // Starts from a default material, so a key left out gives the default, not what `out` held
    // before.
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
