#pragma once
// GLSL ES 3.00 sources of the renderer. Only OpenGL ES 3.0 features: phones run it.
// The scene shaders come in two builds: with POST they also write the glow that
// the bloom spreads (a second colour target), without it they draw straight.

namespace sky::render::shaders {

inline constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aEdge;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iParams;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vEdge;
out vec4 vColor;
out vec2 vParams;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(aPos, 1.0);
    vWorld = world.xyz;
    // Fine for the built-in meshes: their flat faces are axis-aligned wherever a
    // scale is uneven (boxes, walls), and a scaled axis-aligned normal keeps its direction.
    vNormal = mat3(model) * aNormal;
    vEdge = aEdge;
    vColor = iColor;
    vParams = iParams.xy;
    gl_Position = uViewProj * world;
}
)";

inline constexpr const char* kMeshFragment = R"(
precision mediump float;
uniform vec3 uLightDir;    // toward the light
uniform vec3 uCamPos;
uniform float uEdge;       // how much this mesh shows its face borders
in vec3 vWorld;
in vec3 vNormal;
in vec4 vEdge;
in vec4 vColor;
in vec2 vParams;
layout(location = 0) out vec4 oColor;
#ifdef POST
layout(location = 1) out vec4 oGlow;
#endif
void main() {
    vec3 base = vColor.rgb;
    float glow = vParams.y;
    // Distance to the nearest face border, widened to at least ~1.5 pixels so far
    // edges do not shimmer.
    float e = min(min(vEdge.x, vEdge.y), min(vEdge.z, vEdge.w));
    float w = max(0.045, fwidth(e) * 1.5);
    float edge = uEdge * (1.0 - smoothstep(w * 0.55, w, e));
    vec3 c = base;
    if (vParams.x > 0.5) {
        vec3 n = normalize(vNormal);
        vec3 v = normalize(uCamPos - vWorld);
        float diff = max(dot(n, uLightDir), 0.0);
        float rim = pow(1.0 - clamp(dot(n, v), 0.0, 1.0), 2.0);
        vec3 h = normalize(uLightDir + v);
        float shine = pow(max(dot(n, h), 0.0), 40.0);
        c = base * (0.2 + 0.8 * diff) + base * rim * 0.3 + vec3(0.35 * shine);
    }
    // Glowing edged meshes (neon cubes) keep their faces dim so the borders pop.
    if (uEdge > 0.0) c *= 1.0 - 0.5 * min(glow, 1.0);
    vec3 edgeColor = mix(base, vec3(1.0), 0.3) * 1.15;
    c = mix(c, edgeColor, edge);
    // Neon: edged meshes glow mostly along their borders, smooth ones all over.
    vec3 emit = glow * (uEdge > 0.0 ? mix(base * 0.3, edgeColor * 1.4, edge) : base);
#ifdef POST
    oColor = vec4(c + emit * 0.15, vColor.a);
    oGlow = vec4(emit, vColor.a);
#else
    oColor = vec4(c + emit * 0.35, vColor.a);
#endif
}
)";

inline constexpr const char* kTrailVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

inline constexpr const char* kTrailFragment = R"(
precision mediump float;
in vec4 vColor;
layout(location = 0) out vec4 oColor;
#ifdef POST
layout(location = 1) out vec4 oGlow;
#endif
void main() {
    // Drawn additively: premultiply here.
    oColor = vec4(vColor.rgb * vColor.a, vColor.a);
#ifdef POST
    oGlow = vec4(vColor.rgb * vColor.a * 0.8, vColor.a);
#endif
}
)";

// A triangle that covers the viewport; no vertex buffer needed.
inline constexpr const char* kFullscreenVertex = R"(
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Downsampling with a small tent filter: four bilinear taps around the texel.
inline constexpr const char* kDownFragment = R"(
precision mediump float;
uniform sampler2D uSource;
uniform vec2 uTexel;   // one texel of the source
in vec2 vUv;
layout(location = 0) out vec4 oColor;
void main() {
    vec3 c = texture(uSource, vUv + uTexel * vec2(-0.5, -0.5)).rgb
           + texture(uSource, vUv + uTexel * vec2( 0.5, -0.5)).rgb
           + texture(uSource, vUv + uTexel * vec2(-0.5,  0.5)).rgb
           + texture(uSource, vUv + uTexel * vec2( 0.5,  0.5)).rgb;
    oColor = vec4(c * 0.25, 1.0);
}
)";

// Separable Gaussian (9 taps folded into 5 bilinear fetches).
inline constexpr const char* kBlurFragment = R"(
precision mediump float;
uniform sampler2D uSource;
uniform vec2 uStep;    // one texel along the blur direction
in vec2 vUv;
layout(location = 0) out vec4 oColor;
void main() {
    vec3 c = texture(uSource, vUv).rgb * 0.2270270;
    c += texture(uSource, vUv + uStep * 1.3846154).rgb * 0.3162162;
    c += texture(uSource, vUv - uStep * 1.3846154).rgb * 0.3162162;
    c += texture(uSource, vUv + uStep * 3.2307692).rgb * 0.0702703;
    c += texture(uSource, vUv - uStep * 3.2307692).rgb * 0.0702703;
    oColor = vec4(c, 1.0);
}
)";

inline constexpr const char* kCompositeFragment = R"(
precision mediump float;
uniform sampler2D uScene;
uniform sampler2D uGlowNear;   // half size: a tight halo
uniform sampler2D uGlowMid;    // quarter size, blurred
uniform sampler2D uGlowFar;    // eighth size, blurred: the wide soft glow
uniform vec2 uAspect;
in vec2 vUv;
layout(location = 0) out vec4 oColor;
void main() {
    vec3 c = texture(uScene, vUv).rgb;
    vec3 glow = texture(uGlowNear, vUv).rgb * 1.0
              + texture(uGlowMid, vUv).rgb * 1.0
              + texture(uGlowFar, vUv).rgb * 1.0;
    c += glow;
    // Highlights roll off smoothly toward full brightness, the brightest channel
    // leading and the others scaled with it: a crowd of glowing cubes keeps its
    // colours instead of washing out to pastel and white. Only the hottest spots
    // (a volley's core) lean a little toward white, as light does.
    float peak = max(max(c.r, c.g), c.b);
    const float knee = 0.7;
    if (peak > knee) {
        float mapped = knee + (1.0 - knee) * (1.0 - exp(-(peak - knee) / (1.0 - knee)));
        c *= mapped / peak;
        c = mix(c, vec3(mapped), clamp((peak - 1.6) * 0.12, 0.0, 0.35));
    }
    vec2 d = (vUv - 0.5) * uAspect;
    float vignette = 1.0 - smoothstep(0.35, 0.95, length(d)) * 0.55;
    oColor = vec4(c * vignette, 1.0);
}
)";

}  // namespace sky::render::shaders
