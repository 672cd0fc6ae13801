#pragma once
// Mesh and trail renderers: what an object looks like. Each renderer holds its own
// copy of its material, so recolouring one bullet or cube leaves the others alone.
// Switching a renderer off (enabled = false) hides it; the object goes on existing.
#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/render/frame.h"

namespace sky {

class MeshRenderer : public ComponentOf<MeshRenderer> {
public:
    static constexpr const char* kKind = "MeshRenderer";
    static void fields(FieldList<MeshRenderer>& f);

    render::MeshKind mesh = render::MeshKind::Cube;
    render::Material material;
};

// A ribbon behind a moving object that fades out over `time` seconds.
class TrailRenderer : public ComponentOf<TrailRenderer> {
public:
    static constexpr const char* kKind = "TrailRenderer";
    static void fields(FieldList<TrailRenderer>& f);

    float time = 0.3f;
    float width = 0.1f;
    render::Material material;
};

}  // namespace sky
