#include "platform/render/renderers.h"

namespace sky {

namespace {
RegisterComponent<MeshRenderer> regMesh;
RegisterComponent<TrailRenderer> regTrail;
}  // namespace

void MeshRenderer::fields(FieldList<MeshRenderer>& f) {
    f.add("mesh", &MeshRenderer::mesh).add("material", &MeshRenderer::material);
}

void TrailRenderer::fields(FieldList<TrailRenderer>& f) {
    f.add("time", &TrailRenderer::time).add("width", &TrailRenderer::width).add("material", &TrailRenderer::material);
}

}  // namespace sky
