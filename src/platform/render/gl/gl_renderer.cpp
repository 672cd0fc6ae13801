#include "platform/render/gl/gl_renderer.h"

#include <GLES3/gl3.h>
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "platform/render/gl/program_store.h"
#include "platform/render/gl/shaders.h"
#include "platform/render/meshes.h"

namespace sky::render {
namespace {

struct MeshGpu {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    float edge = 0;
};

// A colour texture of a given size used as a render target.
struct Target {
    GLuint tex = 0, fbo = 0;
    int w = 0, h = 0;
};

// Colour textures are 8 bits a channel: every value the post-processing keeps
// lies within 0..1.
GLuint makeTexture(int w, int h) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return t;
}

void makeTarget(Target& t, int w, int h) {
    t.w = std::max(1, w);
    t.h = std::max(1, h);
    t.tex = makeTexture(t.w, t.h);
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.tex, 0);
}

void freeTarget(Target& t) {
    if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
    if (t.tex) glDeleteTextures(1, &t.tex);
    t = {};
}

// Light from the upper left, on the camera's side of the field.
const Vec3 kLightDir = Vec3{-0.45f, 0.55f, -0.7f}.normalized();

}  // namespace

struct GlRenderer::Impl {
    explicit Impl(std::filesystem::path programFile) : store(std::move(programFile)) {}
    ProgramStore store;
    // [0] draws straight, [1] also writes glow for the bloom; mesh programs then
    // by [lit][edged].
    // Linked when first drawn with: a game at one graphics setting never uses the
    // other's builds, and every linked program keeps memory in the driver (its
    // code for each way it is drawn).
    GLuint meshProg[2][2][2] = {}, trailProg[2] = {};
    bool meshFailed[2][2][2] = {}, trailFailed[2] = {};
    GLuint quarterProg = 0, blurProg = 0, blurWideProg = 0, blurAddProg = 0, combineProg = 0,
           compositeProg = 0;
    std::array<MeshGpu, size_t(MeshKind::Count) * 2> meshes{};  // [kind * 2 + coarse]
    MeshGpu flatSphere, unlitOctahedron, facingDisc;
    GLuint instanceVbo = 0;
    size_t instanceCapacity = 0;
    // One instance and one ribbon triangle that shrink to a single point, for
    // drawing a way of drawing once without touching a pixel (see Pass::warm).
    GLuint unseenVbo = 0;
    // The ways the scene passes draw that have been drawn at least once, by
    // [post][lit][edged][transparent], and the trails' by [post].
    bool drawnWay[2][2][2][2] = {}, trailDrawn[2] = {};
    bool firstFrameDrawn = false;
    GLuint trailVao = 0, trailVbo = 0;
    size_t trailCapacity = 0;
    GLuint atlasTex = 0;
    bool haveFont = false;
    GLuint emptyVao = 0;

    // Targets sized to the play area: the scene (drawn here at either graphics
    // setting, so the window needs no depth buffer of its own), and with
    // post-processing its glow, the glow's quarter and eighth (each blurred in
    // place, through a target of its size), and at half size the glow summed and
    // rolled off with the scene.
    GLuint sceneFbo = 0, sceneColor = 0, sceneGlow = 0, sceneDepth = 0;
    int postW = 0, postH = 0;
    Target quarter, quarterTmp, eighth, eighthTmp, rolled;

    ~Impl() {
        for (GLuint p : {trailProg[0], trailProg[1], quarterProg, blurProg, blurWideProg, blurAddProg,
                         combineProg, compositeProg})
            if (p) glDeleteProgram(p);
        for (auto& post : meshProg)
            for (auto& lit : post)
                for (GLuint p : lit)
                    if (p) glDeleteProgram(p);
        auto freeMesh = [](MeshGpu& m) {
            glDeleteVertexArrays(1, &m.vao);
            glDeleteBuffers(1, &m.vbo);
            glDeleteBuffers(1, &m.ibo);
        };
        for (auto& m : meshes) freeMesh(m);
        freeMesh(flatSphere);
        freeMesh(unlitOctahedron);
        freeMesh(facingDisc);
        GLuint bufs[] = {instanceVbo, trailVbo, unseenVbo};
        glDeleteBuffers(3, bufs);
        GLuint vaos[] = {trailVao, emptyVao};
        glDeleteVertexArrays(2, vaos);
        if (atlasTex) glDeleteTextures(1, &atlasTex);
        freePost();
    }

    void freePost() {
        if (sceneFbo) glDeleteFramebuffers(1, &sceneFbo);
        GLuint texs[] = {sceneColor, sceneGlow};
        glDeleteTextures(2, texs);
        if (sceneDepth) glDeleteRenderbuffers(1, &sceneDepth);
        sceneFbo = sceneColor = sceneGlow = sceneDepth = 0;
        for (Target* t : {&quarter, &quarterTmp, &eighth, &eighthTmp, &rolled}) freeTarget(*t);
        postW = postH = 0;
    }

    // The scene's targets at `w` x `h`, with the glow's when `glow`; a target kept
    // from the other setting stays until the size changes.
    void ensureScene(int w, int h, bool glow) {
        if (w == postW && h == postH && sceneFbo && (sceneGlow || !glow)) return;
        freePost();
        postW = w;
        postH = h;
        sceneColor = makeTexture(w, h);
        // The scene is only ever read texel for texel (by the final pass, and by
        // the roll-off pass at one pixel of four): no bilinear weights to work out.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        if (glow) sceneGlow = makeTexture(w, h);
        glGenRenderbuffers(1, &sceneDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glGenFramebuffers(1, &sceneFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor, 0);
        if (glow) glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, sceneGlow, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
        if (!glow) {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            return;
        }
        makeTarget(quarter, w / 4, h / 4);
        makeTarget(quarterTmp, w / 4, h / 4);
        makeTarget(eighth, w / 8, h / 8);
        makeTarget(eighthTmp, w / 8, h / 8);
        makeTarget(rolled, w / 2, h / 2);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    static void upload(const MeshData& data, float edge, MeshGpu& m) {
        m.indexCount = GLsizei(data.indices.size());
        m.edge = edge;
        glGenVertexArrays(1, &m.vao);
        glBindVertexArray(m.vao);
        glGenBuffers(1, &m.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.vertices.size() * sizeof(MeshVertex)), data.vertices.data(),
                     GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<void*>(offsetof(MeshVertex, pos)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<void*>(offsetof(MeshVertex, edge)));
        glGenBuffers(1, &m.ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(data.indices.size() * sizeof(uint16_t)),
                     data.indices.data(), GL_STATIC_DRAW);
        for (GLuint a = 3; a <= 8; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
    }

    void uploadMeshes() {
        for (size_t k = 0; k < meshes.size(); ++k)
            upload(buildMesh(MeshKind(k / 2), k % 2 == 1), meshEdgeStrength(MeshKind(k / 2)), meshes[k]);
        upload(buildFlatSphere(), 0, flatSphere);
        upload(buildUnlitOctahedron(), meshEdgeStrength(MeshKind::Octahedron), unlitOctahedron);
        upload(buildFacingDisc(), 0, facingDisc);
        glBindVertexArray(0);
    }

    static std::string defines(bool post, bool lit, bool edged) {
        return std::string(post ? "#define POST 1\n" : "") + (lit ? "#define LIT 1\n" : "") +
               (edged ? "#define EDGE 1\n" : "");
    }

    // A build that the driver refuses is reported once and its batches are skipped;
    // create() has already linked the richest build, so this does not happen on a
    // GL that runs the game at all.
    GLuint meshProgram(bool post, bool lit, bool edged) {
        GLuint& p = meshProg[post][lit][edged];
        bool& failed = meshFailed[post][lit][edged];
        if (!p && !failed) {
            std::string error;
            p = store.build({shaders::kMeshVertex, shaders::kMeshFragment, defines(post, lit, edged)}, error);
            if (!p) {
                failed = true;
                std::fprintf(stderr, "skyshaft: %s\n", error.c_str());
            }
        }
        return p;
    }

    GLuint trailProgram(bool post) {
        GLuint& p = trailProg[post];
        if (!p && !trailFailed[post]) {
            std::string error;
            p = store.build({shaders::kTrailVertex, shaders::kTrailFragment, post ? "#define POST 1\n" : ""}, error);
            if (!p) {
                trailFailed[post] = true;
                std::fprintf(stderr, "skyshaft: %s\n", error.c_str());
            }
        }
        return p;
    }

    const MeshGpu& meshFor(const InstanceBatch& b) const {
        if (b.disc) return facingDisc;
        if (b.mesh == MeshKind::Sphere && b.coarse && !b.lit) return flatSphere;
        if (b.mesh == MeshKind::Octahedron && !b.lit) return unlitOctahedron;
        return meshes[size_t(b.mesh) * 2 + (b.coarse ? 1 : 0)];
    }

    // Streams `bytes` into a dynamic buffer, growing it when needed.
    static void stream(GLenum target, GLuint buf, size_t& capacity, const void* data, size_t bytes) {
        glBindBuffer(target, buf);
        if (bytes > capacity) {
            capacity = std::max(bytes, capacity * 2);
            glBufferData(target, GLsizeiptr(capacity), nullptr, GL_STREAM_DRAW);
        } else {
            glBufferData(target, GLsizeiptr(capacity), nullptr, GL_STREAM_DRAW);  // orphan last frame's data
        }
        glBufferSubData(target, 0, GLsizeiptr(bytes), data);
    }

    // Points the trail VAO's two attributes at ribbon vertices from `offset` in
    // the bound buffer.
    static void trailAttributes(size_t offset) {
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(TrailVertex),
                              reinterpret_cast<void*>(offset + offsetof(TrailVertex, pos)));
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(TrailVertex),
                              reinterpret_cast<void*>(offset + offsetof(TrailVertex, color)));
    }

    void bindInstances(uint32_t first, GLuint buffer = 0) {
        glBindBuffer(GL_ARRAY_BUFFER, buffer ? buffer : instanceVbo);
        const auto stride = GLsizei(sizeof(InstanceData));
        const size_t base = size_t(first) * sizeof(InstanceData);
        for (GLuint c = 0; c < 4; ++c)
            glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(base + offsetof(InstanceData, model) + c * 16));
        glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + offsetof(InstanceData, color)));
        glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + offsetof(InstanceData, params)));
    }

    void fullscreen(const Target& dst, GLuint prog) {
        glBindFramebuffer(GL_FRAMEBUFFER, dst.fbo);
        glViewport(0, 0, dst.w, dst.h);
        glUseProgram(prog);
        glBindVertexArray(emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }

    // Blurs `src` across with `first`, into `tmp`, then down with `second`, into
    // `dst` (which may be `src`), in steps of `tmp`'s texels: a `tmp` half the size
    // of `src` halves it on the way, each tap between its texels; with `add`, the
    // second pass also adds that texture.
    void blur(const Target& src, const Target& tmp, const Target& dst, GLuint first, GLuint second, int& calls,
              GLuint add = 0) {
        glUseProgram(first);
        glActiveTexture(GL_TEXTURE0);
        glUniform1i(glGetUniformLocation(first, "uSource"), 0);
        glBindTexture(GL_TEXTURE_2D, src.tex);
        glUniform2f(glGetUniformLocation(first, "uStep"), 1.f / float(tmp.w), 0);
        fullscreen(tmp, first);
        glUseProgram(second);
        glBindTexture(GL_TEXTURE_2D, tmp.tex);
        glUniform1i(glGetUniformLocation(second, "uSource"), 0);
        glUniform2f(glGetUniformLocation(second, "uStep"), 0, 1.f / float(tmp.h));
        if (add) {
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, add);
            glUniform1i(glGetUniformLocation(second, "uAdd"), 1);
            glActiveTexture(GL_TEXTURE0);
        }
        fullscreen(dst, second);
        calls += 2;
    }
};

std::unique_ptr<GlRenderer> GlRenderer::create(std::string& error, std::filesystem::path programFile) {
    auto impl = std::make_unique<Impl>(std::move(programFile));
    ProgramStore& store = impl->store;
    // The richest mesh build is linked here, so that a GL that cannot run it is
    // refused at once; the other builds, the trails' too (no menu draws one), when
    // first used: each link is time before the first frame.
    impl->meshProg[1][1][1] =
        store.build({shaders::kMeshVertex, shaders::kMeshFragment, Impl::defines(true, true, true)}, error);
    // Every post-processing pass is one triangle over its target.
    const struct {
        GLuint& program;
        const char* fragment;
        const char* defines;
    } post[] = {{impl->quarterProg, shaders::kQuarterFragment, ""},
                {impl->blurProg, shaders::kBlurFragment, ""},
                {impl->blurWideProg, shaders::kBlurFragment, "#define WIDE 1\n"},
                {impl->blurAddProg, shaders::kBlurFragment, "#define ADD 1\n"},
                {impl->combineProg, shaders::kCombineFragment, ""},
                {impl->compositeProg, shaders::kCompositeFragment, ""}};
    if (!impl->meshProg[1][1][1]) return nullptr;
    for (const auto& pass : post)
        if (!(pass.program = store.build({shaders::kFullscreenVertex, pass.fragment, pass.defines}, error)))
            return nullptr;

    impl->uploadMeshes();
    glGenBuffers(1, &impl->instanceVbo);
    {
        // The model matrix sends every corner to the same point, where no
        // triangle has an area to cover.
        struct {
            InstanceData instance{};
            TrailVertex ribbon[3]{};
        } unseen;
        unseen.instance.model[15] = 1;
        glGenBuffers(1, &impl->unseenVbo);
        glBindBuffer(GL_ARRAY_BUFFER, impl->unseenVbo);
        glBufferData(GL_ARRAY_BUFFER, sizeof unseen, &unseen, GL_STATIC_DRAW);
    }

    glGenVertexArrays(1, &impl->trailVao);
    glBindVertexArray(impl->trailVao);
    glGenBuffers(1, &impl->trailVbo);
    glBindBuffer(GL_ARRAY_BUFFER, impl->trailVbo);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    Impl::trailAttributes(0);

    glGenVertexArrays(1, &impl->emptyVao);
    glBindVertexArray(0);

    // A blank one-texel atlas until a font is set: rects sample value 255 from it.
    glGenTextures(1, &impl->atlasTex);
    glBindTexture(GL_TEXTURE_2D, impl->atlasTex);
    const uint8_t solid = 255;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 1, 1, 0, GL_RED, GL_UNSIGNED_BYTE, &solid);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    if (GLenum e = glGetError(); e != GL_NO_ERROR) {
        error = "GL error " + std::to_string(e) + " while setting up the renderer";
        return nullptr;
    }
    std::unique_ptr<UiPass> ui = UiPass::create(store, error);
    if (!ui) return nullptr;
    auto r = std::unique_ptr<GlRenderer>(new GlRenderer(std::move(impl)));
    r->uiPass_ = std::move(ui);
    return r;
}

GlRenderer::GlRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

ProgramCounts GlRenderer::programCounts() const { return impl_->store.counts(); }
GlRenderer::~GlRenderer() = default;

namespace {
// Stands in for the font until one is set: the rects still find their solid texel.
const FontAtlas& blankAtlas() {
    static const FontAtlas blank = [] {
        FontAtlas a;
        a.width = a.height = 1;
        a.pixels = {255};
        a.solidU = a.solidV = 0.5f;
        return a;
    }();
    return blank;
}
}  // namespace

void GlRenderer::setFont(const FontAtlas& atlas) {
    // Laying out text needs the metrics only: the pixels live on in the texture.
    // (Assigning an empty list would keep the copy's whole buffer.)
    fontAtlas_ = atlas;
    std::vector<uint8_t>().swap(fontAtlas_.pixels);
    glBindTexture(GL_TEXTURE_2D, impl_->atlasTex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.width, atlas.height, 0, GL_RED, GL_UNSIGNED_BYTE, atlas.pixels.data());
    impl_->haveFont = true;
}

void GlRenderer::setWindowSize(int width, int height) {
    windowW_ = width;
    windowH_ = height;
    area_ = fitPortrait(width, height);
}

// Each pass is a function of its own, so a profile shows what each costs; with
// finishEachPass the GPU finishes every pass inside its function (measuring only).
#define SKY_PASS __attribute__((noinline))

struct GlRenderer::Pass {
    GlRenderer& r;
    const RenderFrame& frame;
    Mat4 viewProj;
    bool post;
    bool kept;  // the scene targets already hold this frame's scene and bloom

    // Ends pass number `index` of kPassNames.
    void done(int index) const {
        if (!r.finishEachPass_) return;
        glFinish();
        const auto now = std::chrono::steady_clock::now();
        r.stats_.passMs[index] = std::chrono::duration<double, std::milli>(now - r.passStart_).count();
        r.passStart_ = now;
    }

    SKY_PASS void clear() {
        Impl& g = *r.impl_;
        const PlayArea& area = r.area_;
        // The whole window first: what lies outside the play area shows the background.
        // The final pass covers the play area, so a window it fills is not cleared.
        const Color& bg = frame.camera.background;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, r.windowW_, r.windowH_);
        glClearColor(bg.r, bg.g, bg.b, 1);
        const bool filled = area.x == 0 && area.y == 0 && area.width == r.windowW_ && area.height == r.windowH_;
        if (!filled) glClear(GL_COLOR_BUFFER_BIT);
        if (!kept) {
            g.ensureScene(area.width, area.height, post);
            glBindFramebuffer(GL_FRAMEBUFFER, g.sceneFbo);
            const GLenum buffers[] = {GL_COLOR_ATTACHMENT0, post ? GLenum(GL_COLOR_ATTACHMENT1) : GLenum(GL_NONE)};
            glDrawBuffers(g.sceneGlow ? 2 : 1, buffers);
            glViewport(0, 0, area.width, area.height);
            glDepthMask(GL_TRUE);
            glClearDepthf(1);
            const float bgc[] = {bg.r, bg.g, bg.b, 1}, none[] = {0, 0, 0, 0};
            glClearBufferfv(GL_COLOR, 0, bgc);
            if (post) glClearBufferfv(GL_COLOR, 1, none);
            glClear(GL_DEPTH_BUFFER_BIT);
        }
        done(0);
    }

    // The program a batch needs; uniforms are set once a frame per program.
    GLuint program(const InstanceBatch& b, const MeshGpu& m) {
        Impl& g = *r.impl_;
        const int lit = b.lit ? 1 : 0, edged = m.edge > 0 ? 1 : 0;
        GLuint mp = g.meshProgram(post, lit, edged);
        if (!mp || mp == current) return mp;
        current = mp;
        glUseProgram(mp);
        if (ready[lit][edged]) return mp;
        ready[lit][edged] = true;
        glUniformMatrix4fv(glGetUniformLocation(mp, "uViewProj"), 1, GL_FALSE, viewProj.m);
        glUniform3f(glGetUniformLocation(mp, "uLightDir"), kLightDir.x, kLightDir.y, kLightDir.z);
        glUniform3f(glGetUniformLocation(mp, "uCamPos"), frame.camera.position.x, frame.camera.position.y,
                    frame.camera.position.z);
        return mp;
    }

    void drawBatch(const InstanceBatch& b) {
        Impl& g = *r.impl_;
        const MeshGpu& m = g.meshFor(b);
        GLuint mp = program(b, m);
        if (!mp) return;
        glBindVertexArray(m.vao);
        g.bindInstances(b.first);
        if (m.edge > 0) glUniform1f(glGetUniformLocation(mp, "uEdge"), m.edge);
        glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_SHORT, nullptr, GLsizei(b.count));
        ++r.stats_.drawCalls;
        r.stats_.instances += int(b.count);
        g.drawnWay[post][b.lit][m.edge > 0][b.transparent] = true;
    }
    GLuint current = 0;
    bool ready[2][2] = {};

    // The state each way of drawing the scene runs in, for the passes and for the
    // early draws of each way below alike: what those build is what the passes
    // then draw with.
    static void meshState(bool transparent) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        // The view matrix mirrors z (we look along +z, GL along -z), which turns
        // outward faces clockwise on screen.
        glFrontFace(GL_CW);
        glDepthMask(transparent ? GL_FALSE : GL_TRUE);
        if (transparent) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        } else {
            glDisable(GL_BLEND);
        }
    }
    static void trailState() {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_CULL_FACE);
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);  // additive: overlapping ribbons brighten like light
    }
    static void sceneStateOff() {
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
    }

    SKY_PASS void opaque() {
        Impl& g = *r.impl_;
        meshState(false);
        Impl::stream(GL_ARRAY_BUFFER, g.instanceVbo, g.instanceCapacity, r.prepared_.instances.data(),
                     r.prepared_.instances.size() * sizeof(InstanceData));
        for (const InstanceBatch& b : r.prepared_.batches)
            if (!b.transparent) drawBatch(b);
        done(1);
    }

    SKY_PASS void trails() {
        Impl& g = *r.impl_;
        const auto& verts = r.prepared_.trailVertices;
        GLuint tp = verts.empty() ? 0 : g.trailProgram(post);
        if (tp) {
            trailState();
            glUseProgram(tp);
            glUniformMatrix4fv(glGetUniformLocation(tp, "uViewProj"), 1, GL_FALSE, viewProj.m);
            glBindVertexArray(g.trailVao);
            Impl::stream(GL_ARRAY_BUFFER, g.trailVbo, g.trailCapacity, verts.data(), verts.size() * sizeof(TrailVertex));
            glDrawArrays(GL_TRIANGLES, 0, GLsizei(verts.size()));
            ++r.stats_.drawCalls;
            r.stats_.trailTriangles = int(verts.size() / 3);
            g.trailDrawn[post] = true;
        }
        done(2);
    }

    SKY_PASS void transparent() {
        meshState(true);
        current = 0;  // the trails had their own program
        for (const InstanceBatch& b : r.prepared_.batches)
            if (b.transparent) drawBatch(b);
        sceneStateOff();
        done(3);
    }

    // A software GL builds the machine code of a program for each way it is
    // drawn (its blending, its depth writes, its targets) the first time it is
    // drawn that way. Unless its shader cache on disk already holds that code
    // (the first game on a machine, after a driver update, or with the cache
    // off), that is tens of milliseconds: a dropped frame in the middle of play
    // when the first cube fades or the first trail appears. So each way the
    // scene passes may draw is drawn once early, one a frame from the second
    // frame on (the menu, or the game's first moments), with geometry that
    // reaches no pixel. Each is left in the state its pass leaves it in.
    SKY_PASS void warm() {
        Impl& g = *r.impl_;
        if (!g.firstFrameDrawn) return;
        // Most used first: opaque neon meshes, flat bullets and diamonds, then
        // what fades (debris, the shield, the ship's pieces) and the trails. Lit
        // smooth meshes are left to their first use: the game has none, and each
        // build kept costs the driver memory.
        struct Way { bool lit, edged, transparent, trail; };
        static constexpr Way kWays[] = {
            {true, true, false, false}, {false, true, false, false}, {false, false, false, false},
            {true, true, true, false},  {false, false, true, false}, {false, true, true, false},
            {false, false, false, true},
        };
        const Way* way = nullptr;
        for (const Way& w : kWays)
            if (w.trail ? !g.trailDrawn[post] : !g.drawnWay[post][w.lit][w.edged][w.transparent]) {
                way = &w;
                break;
            }
        if (!way) return;
        // The scene's own target, as its passes left it (a kept scene's too:
        // nothing drawn here reaches a pixel).
        glBindFramebuffer(GL_FRAMEBUFFER, g.sceneFbo);
        glViewport(0, 0, r.area_.width, r.area_.height);
        if (way->trail) {
            GLuint tp = g.trailProgram(post);
            if (tp) {
                trailState();
                glUseProgram(tp);
                glBindVertexArray(g.trailVao);
                glBindBuffer(GL_ARRAY_BUFFER, g.unseenVbo);
                Impl::trailAttributes(sizeof(InstanceData));
                glDrawArrays(GL_TRIANGLES, 0, 3);
                // The trails' own buffer again, as the trails pass expects it.
                glBindBuffer(GL_ARRAY_BUFFER, g.trailVbo);
                Impl::trailAttributes(0);
            }
            g.trailDrawn[post] = true;
        } else {
            meshState(way->transparent);
            // Any mesh of the kind will do: they share their layout.
            const MeshGpu& m = way->edged ? g.meshes[size_t(MeshKind::Cube) * 2] : g.flatSphere;
            current = 0;
            InstanceBatch b{};
            b.lit = way->lit;
            if (GLuint mp = program(b, m)) {
                glBindVertexArray(m.vao);
                g.bindInstances(0, g.unseenVbo);
                if (m.edge > 0) glUniform1f(glGetUniformLocation(mp, "uEdge"), m.edge);
                glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_SHORT, nullptr, 1);
            }
            g.drawnWay[post][way->lit][way->edged][way->transparent] = true;
        }
        sceneStateOff();
        glBindVertexArray(0);
    }

    SKY_PASS void bloom() {
        Impl& g = *r.impl_;
        int& calls = r.stats_.drawCalls;
        // Bloom: the glow is quartered in one pass, halved again while it is blurred
        // wide (one pass across, at the eighth's size, one down), and the quarter
        // blurred with the eighth added (in place: the quarter as it was is read only
        // by the wide blur, done by then); at half size that is summed with the glow
        // itself and rolled off with the scene, for the final pass to apply.
        glUseProgram(g.quarterProg);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, g.sceneGlow);
        glUniform1i(glGetUniformLocation(g.quarterProg, "uSource"), 0);
        glUniform2f(glGetUniformLocation(g.quarterProg, "uTexel"), 1.f / float(g.postW), 1.f / float(g.postH));
        g.fullscreen(g.quarter, g.quarterProg);
        ++calls;
        g.blur(g.quarter, g.eighthTmp, g.eighth, g.blurWideProg, g.blurWideProg, calls);
        glUseProgram(g.blurAddProg);
        glUniform2f(glGetUniformLocation(g.blurAddProg, "uAspect"), std::min(1.f, r.screen().aspect() / 0.5625f), 1.f);
        g.blur(g.quarter, g.quarterTmp, g.quarter, g.blurProg, g.blurAddProg, calls, g.eighth.tex);
        GLuint cp = g.combineProg;
        glUseProgram(cp);
        const GLuint texs[] = {g.sceneColor, g.sceneGlow, g.quarter.tex};
        const char* names[] = {"uScene", "uGlowNear", "uGlowWide"};
        for (int i = 0; i < 3; ++i) {
            glActiveTexture(GLenum(GL_TEXTURE0 + i));
            glBindTexture(GL_TEXTURE_2D, texs[i]);
            glUniform1i(glGetUniformLocation(cp, names[i]), i);
        }
        g.fullscreen(g.rolled, cp);
        ++calls;
        glActiveTexture(GL_TEXTURE0);
        done(4);
    }

    SKY_PASS void composite() {
        Impl& g = *r.impl_;
        const PlayArea& area = r.area_;
        if (!post) {
            // Low graphics shows the scene as drawn.
            glBindFramebuffer(GL_READ_FRAMEBUFFER, g.sceneFbo);
            glReadBuffer(GL_COLOR_ATTACHMENT0);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            glBlitFramebuffer(0, 0, area.width, area.height, area.x, area.y, area.x + area.width,
                              area.y + area.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glViewport(area.x, area.y, area.width, area.height);
            done(5);
            return;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(area.x, area.y, area.width, area.height);
        GLuint cp = g.compositeProg;
        glUseProgram(cp);
        const GLuint texs[] = {g.sceneColor, g.rolled.tex};
        const char* names[] = {"uScene", "uGlow"};
        for (int i = 0; i < 2; ++i) {
            glActiveTexture(GLenum(GL_TEXTURE0 + i));
            glBindTexture(GL_TEXTURE_2D, texs[i]);
            glUniform1i(glGetUniformLocation(cp, names[i]), i);
        }
        // One triangle, as every pass: a software rasteriser shades its tiles
        // whole, where the borders of a grid's cells would split many of them.
        glBindVertexArray(g.emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++r.stats_.drawCalls;
        glActiveTexture(GL_TEXTURE0);
        done(5);
    }

    // The UI on top, never bloomed: it must stay crisp.
    SKY_PASS void ui() {
        Impl& g = *r.impl_;
        r.stats_.uiQuads = r.uiPass_->draw(frame.ui, g.haveFont ? r.fontAtlas_ : blankAtlas(), g.atlasTex, r.area_);
        r.stats_.drawCalls += r.uiPass_->lastDrawCalls();
        done(6);
    }
};

void GlRenderer::draw(const RenderFrame& frame) {
    stats_ = {};
    if (area_.width <= 0 || area_.height <= 0) return;
    if (finishEachPass_) {
        glFinish();  // the last frame's swap is not this frame's clear
        passStart_ = std::chrono::steady_clock::now();
    }
    const bool post = frame.camera.postProcessing;
    const Mat4 viewProj = projectionMatrix(frame.camera, screen()) * viewMatrix(frame.camera);
    prepareScene(frame, prepared_, &viewProj);
    // A scene that stands still (a menu) is not drawn and bloomed again: its
    // picture (and glow) are still in their targets.
    const Color& bg = frame.camera.background;
    const bool kept = kept_.valid && kept_.post == post && kept_.width == area_.width && kept_.height == area_.height &&
                      std::memcmp(kept_.viewProj.m, viewProj.m, sizeof viewProj.m) == 0 && kept_.background.r == bg.r &&
                      kept_.background.g == bg.g && kept_.background.b == bg.b && sameDrawing(prepared_, previous_);
    stats_.sceneKept = kept;
    Pass pass{*this, frame, viewProj, post, kept};
    pass.clear();
    if (!kept) {
        // Meshes: opaque batches, then trails, then transparent batches back to front.
        pass.opaque();
        pass.trails();
        pass.transparent();
    }
    pass.warm();
    if (post && !kept) pass.bloom();
    pass.composite();
    pass.ui();
    impl_->firstFrameDrawn = true;
    // Programs first built this frame are on disk before it is shown: a start
    // timed to its first frame, or a game killed early, finds them next time.
    impl_->store.saveChanges();
    kept_ = {true, post, viewProj, bg, area_.width, area_.height};
    std::swap(prepared_, previous_);
}

void GlRenderer::finish() const { glFinish(); }

void GlRenderer::flush() const { glFlush(); }

namespace {
std::vector<uint8_t> readRect(int x, int y, int w, int h) {
    std::vector<uint8_t> rows(size_t(std::max(0, w)) * size_t(std::max(0, h)) * 4);
    if (rows.empty()) return rows;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // GL's rows run bottom-up; images run top-down.
    std::vector<uint8_t> out(rows.size());
    size_t stride = size_t(w) * 4;
    for (int row = 0; row < h; ++row)
        std::memcpy(out.data() + size_t(row) * stride, rows.data() + size_t(h - 1 - row) * stride, stride);
    return out;
}
}  // namespace

std::vector<uint8_t> GlRenderer::readPlayArea() const { return readRect(area_.x, area_.y, area_.width, area_.height); }
std::vector<uint8_t> GlRenderer::readWindow() const { return readRect(0, 0, windowW_, windowH_); }

bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    if (width <= 0 || height <= 0 || rgba.size() < size_t(width) * size_t(height) * 4) return false;
    return stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}

}  // namespace sky::render
