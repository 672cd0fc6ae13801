#include "platform/render/gl/ui_pass.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>

#include "platform/render/gl/program_store.h"
#include "platform/render/sprites.h"

namespace sky::render {

namespace {

constexpr const char* kVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aLocal;
layout(location = 4) in vec2 aHalf;
layout(location = 5) in vec4 aShape;   // radius, mode, fill, radial
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec2 vLocal;
out vec2 vHalf;
out vec4 vShape;
// How much of a pixel a fill from the left keeps, before clamping: the fill's
// edge less the pixel's distance from the item's centre runs straight across a
// quad, so it is worked out at the corners. Text has no fill and carries its
// rim here instead. Text and icons then read the same three values (texture
// place, colour and this), and a software rasteriser sets up the triangles of
// both with one routine: it builds a routine for every set of values a pixel
// reads, once a launch, each about as long to build as a frame takes to draw.
out float vCover;
void main() {
    vUv = aUv;
    vColor = aColor;
    vLocal = aLocal;
    vHalf = aHalf;
    vShape = aShape;
    bool text = abs(aShape.y - 1.0) < 0.5;
    vCover = text ? aShape.w : aHalf.x * (2.0 * aShape.z - 1.0) - aLocal.x + 0.5;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// One build per kind of item (MODE 0 rect, 1 text, 2 sprite, 3 square rect) and
// of fill (FILL 0 from the left, which costs next to nothing; 1 clockwise from the
// top): a software rasteriser runs every branch of a shader for every pixel, so one
// shader for all would pay for both textures and the radial fill's arc tangent on
// every pixel of every rect. A square rect is cut to its fill by its quad and has
// no edge to smooth: it is its colour, and the HUD's band and the ad's banner,
// the largest items on screen, pay for nothing else.
constexpr const char* kFragment = R"(
precision highp float;
uniform sampler2D uFont;     // signed distance fields, 0.5 on the outline
uniform sampler2D uSprites;
in vec2 vUv;
in vec4 vColor;
in vec2 vLocal;
in vec2 vHalf;
in vec4 vShape;
in float vCover;
layout(location = 0) out vec4 oColor;
void main() {
    float radius = vShape.x, fill = vShape.z;
    vec3 rgb = vColor.rgb;
    float a;
#if MODE == 0
    vec2 q = abs(vLocal) - vHalf + vec2(radius);
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
    a = clamp(0.5 - d, 0.0, 1.0);
#elif MODE == 1
    float d = texture(uFont, vUv).r;
    float aa = max(fwidth(d) * 0.7, 0.002);
    float body = smoothstep(0.5 - aa, 0.5 + aa, d);
    // A thin dark rim so that text reads over bright cubes (none round a rect).
    float rim = vCover * smoothstep(0.36 - aa, 0.36 + aa, d);
    a = max(body, rim * 0.85);
    rgb = mix(rgb * 0.08, rgb, body);
#elif MODE == 2
    float d = texture(uSprites, vUv).r;
    float aa = max(fwidth(d) * 0.7, 0.002);
    a = smoothstep(0.5 - aa, 0.5 + aa, d);
#else
    a = 1.0;
#endif
#if (MODE == 0 || MODE == 2) && FILL == 0
    a *= clamp(vCover, 0.0, 1.0);
#elif FILL == 1
    float ang = atan(vLocal.x, vLocal.y);
    if (ang < 0.0) ang += 6.2831853;
    a *= clamp((fill * 6.2831853 - ang) * length(vLocal) + 0.5, 0.0, 1.0);
#endif
    oColor = vec4(rgb, a * vColor.a);
}
)";

using V = UiPass::Vertex;

void quad(std::vector<V>& out, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
          const Color& c, float cx, float cy, float hw, float hh, float radius, float mode, float fill, bool radial) {
    auto vert = [&](float x, float y, float u, float v) {
        return V{{x, y}, {u, v}, {c.r, c.g, c.b, c.a}, {x - cx, y - cy}, {hw, hh}, radius, mode, fill, radial ? 1.f : 0.f};
    };
    V bl = vert(x0, y0, u0, v1), br = vert(x1, y0, u1, v1), tr = vert(x1, y1, u1, v0), tl = vert(x0, y1, u0, v0);
    for (const V& v : {bl, br, tr, bl, tr, tl}) out.push_back(v);
}
}  // namespace

void UiPass::build(const std::vector<UiItem>& items, const FontAtlas& font, std::vector<Vertex>& out) {
    std::vector<UiItem> one(1);
    std::vector<UiVertex> glyphs;
    for (const UiItem& item : items) {
        if (item.color.a <= 0) continue;
        float fill = std::clamp(item.fill, 0.f, 1.f);
        // Text, and square rects cut from the left, go through the glyph layout,
        // which cuts a rect's quad to its fill.
        bool squareRect = item.kind == UiItem::Kind::Rect && item.radius <= 0.5f && !item.radialFill;
        if (item.kind == UiItem::Kind::Text || squareRect) {
            one[0] = item;
            glyphs.clear();
            layoutUi(one, font, glyphs);
            const float mode = squareRect ? 3 : 1;
            for (const UiVertex& g : glyphs)
                out.push_back(V{{g.pos[0], g.pos[1]}, {g.uv[0], g.uv[1]}, {g.color[0], g.color[1], g.color[2], g.color[3]},
                                {0, 0}, {0, 0}, 0, mode, 1, g.outline});
            continue;
        }
        if (fill <= 0 || item.w <= 0 || item.h <= 0) continue;
        float cx = item.x + item.w * 0.5f, cy = item.y + item.h * 0.5f;
        if (item.kind == UiItem::Kind::Rect) {
            float r = std::clamp(item.radius, 0.f, std::min(item.w, item.h) * 0.5f);
            quad(out, item.x, item.y, item.x + item.w, item.y + item.h, 0, 0, 0, 0, item.color, cx, cy, item.w * 0.5f,
                 item.h * 0.5f, r, 0, fill, item.radialFill);
        } else {
            // Icons are square: the largest square that fits the box, centred.
            float s = std::min(item.w, item.h) * 0.5f;
            float u0, v0, u1, v1;
            spriteUv(item.sprite, u0, v0, u1, v1);
            quad(out, cx - s, cy - s, cx + s, cy + s, u0, v0, u1, v1, item.color, cx, cy, s, s, 0, 2, fill,
                 item.radialFill);
        }
    }
}

GLuint UiPass::link(int variant, std::string& error) {
    std::string defines = "#define MODE " + std::to_string(variant / 2) + "\n#define FILL " + std::to_string(variant % 2) + "\n";
    GLuint prog = store_->build({kVertex, kFragment, std::move(defines)}, error);
    if (!prog) {
        error = "UI shader: " + error;
        return 0;
    }
    glUseProgram(prog);
    glUniform1i(glGetUniformLocation(prog, "uFont"), 0);
    glUniform1i(glGetUniformLocation(prog, "uSprites"), 1);
    glUseProgram(0);
    return prog;
}

std::unique_ptr<UiPass> UiPass::create(ProgramStore& store, std::string& error) {
    std::unique_ptr<UiPass> p(new UiPass);
    p->store_ = &store;
    // Text's build now, so that a driver that cannot build it stops the start; the
    // others when first drawn (each link is time before the first frame, and the
    // software rasteriser keeps a few hundred kilobytes for each linked program:
    // the menu draws no rounded rect, most screens no radial fill, and text never
    // has one).
    if (!(p->progs_[kTextVariant] = p->link(kTextVariant, error))) return nullptr;
    glGenVertexArrays(1, &p->vao_);
    glBindVertexArray(p->vao_);
    glGenBuffers(1, &p->vbo_);
    glBindBuffer(GL_ARRAY_BUFFER, p->vbo_);
    auto attr = [](GLuint i, GLint n, size_t off) {
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, n, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(off));
    };
    attr(0, 2, offsetof(Vertex, pos));
    attr(1, 2, offsetof(Vertex, uv));
    attr(2, 4, offsetof(Vertex, color));
    attr(3, 2, offsetof(Vertex, local));
    attr(4, 2, offsetof(Vertex, half));
    attr(5, 4, offsetof(Vertex, radius));
    glBindVertexArray(0);

    // The pixels live on in the texture only.
    const SpriteAtlas atlas = takeSpriteAtlas();
    glGenTextures(1, &p->spriteTex_);
    glBindTexture(GL_TEXTURE_2D, p->spriteTex_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.width, atlas.height, 0, GL_RED, GL_UNSIGNED_BYTE, atlas.pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (GLenum e = glGetError(); e != GL_NO_ERROR) {
        error = "GL error " + std::to_string(e) + " while setting up the UI pass";
        return nullptr;
    }
    return p;
}

UiPass::~UiPass() {
    for (unsigned p : progs_)
        if (p) glDeleteProgram(p);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (spriteTex_) glDeleteTextures(1, &spriteTex_);
}

unsigned UiPass::program(int variant) {
    if (!progs_[variant] && !refused_[variant]) {
        std::string error;
        progs_[variant] = link(variant, error);
        refused_[variant] = !progs_[variant];
        if (refused_[variant]) std::fprintf(stderr, "skyshaft: %s\n", error.c_str());
    }
    if (progs_[variant] || variant % 2 == 0) return progs_[variant];
    // Only the fill differs from the plain build: should the driver refuse it, the
    // item shows whole rather than not at all.
    return program(variant & ~1);
}

int UiPass::draw(const std::vector<UiItem>& items, const FontAtlas& font, unsigned fontTexture, const PlayArea& area) {
    vertices_.clear();
    build(items, font, vertices_);
    if (vertices_.empty()) return 0;
    glViewport(area.x, area.y, area.width, area.height);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, fontTexture);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, spriteTex_);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao_);
    size_t bytes = vertices_.size() * sizeof(Vertex);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    if (bytes > capacity_) capacity_ = std::max(bytes, capacity_ * 2);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(capacity_), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), vertices_.data());
    // Runs of one kind of item in drawing order, each with its own program.
    auto variant = [](const Vertex& v) {
        const int mode = std::clamp(int(v.mode + 0.5f), 0, 3);
        // Only rounded rects and sprites have a radial fill; text's rim and a
        // square rect's cut are in their vertices.
        const int fill = (mode == 0 || mode == 2) && v.radial > 0.5f && v.fill < 0.9999f ? 1 : 0;
        return mode * 2 + fill;
    };
    calls_ = 0;
    size_t start = 0;
    for (size_t i = 6; i <= vertices_.size(); i += 6) {
        if (i < vertices_.size() && variant(vertices_[i]) == variant(vertices_[start])) continue;
        GLuint prog = program(variant(vertices_[start]));
        if (!prog) {  // refused by the driver, and said so once: these items are skipped
            start = i;
            continue;
        }
        glUseProgram(prog);
        glUniform2f(glGetUniformLocation(prog, "uScreen"), float(area.width), float(area.height));
        glDrawArrays(GL_TRIANGLES, GLint(start), GLsizei(i - start));
        ++calls_;
        start = i;
    }
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    return int(vertices_.size() / 6);
}

}  // namespace sky::render
