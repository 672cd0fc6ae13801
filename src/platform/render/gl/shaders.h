#pragma once
// GLSL ES 3.00 sources of the renderer. Only OpenGL ES 3.0 features: phones run it.
// The scene shaders come in two builds: with POST they also write the glow that
// the bloom spreads (a second colour target), without it they draw straight.
//
// Every fragment stage works in full floats (highp, which every ES 3.0 GPU has in
// that stage): Mesa's software rasteriser runs half-precision sums through
// conversions, and in mediump the heaviest scene's meshes cost it two thirds more
// and the bloom's passes half as much again.

namespace sky::render::shaders {

// The mesh shaders come in builds for what a batch needs: LIT adds the light,
// EDGE the neon face borders. Unlit flat bullets then pay for their colour only.
// Whatever is the same over a face (an instance's colour and glow, and on a
// flat-faced edged mesh its normal and so its diffuse light) is worked out once a
// vertex and passed flat: a software rasteriser pays for every sum it does per
// pixel, and for every value it interpolates.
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
uniform vec3 uLightDir;    // toward the light
uniform vec3 uCamPos;
// Every value passed on is a whole vec4: the driver then never packs a flat one
// and an interpolated one together.
#ifdef LIT
#ifdef EDGE
// x: the face's normal against the view, y: against the highlight's half-way
// vector; worked out at the corners and carried across the face.
out vec4 vShade;
#else
out vec4 vNormal;
out vec4 vView;            // toward the camera
out vec4 vHalf;            // half-way between the view and the light
#endif
#endif
#ifdef EDGE
// An edged mesh's pixel is its face's colour plus so much of a border's as it
// lies close to one, and so is its glow: what those two ends are is the same
// over a face, so each pixel only blends between them.
out vec4 vEdge;
flat out vec4 vEdgeColor;  // a border's colour less the face's; w: the face's dimming
flat out vec4 vEmitFace;   // glow of a face away from its borders
flat out vec4 vEmitEdge;   // a border's glow less the face's
#endif
// The face's colour before rim and highlight: lit by the diffuse light where that
// is the same over the face, dimmed on glowing edged meshes, with the share of
// its glow that the picture shows already added on edged meshes; w: the glow.
flat out vec4 vFace;
flat out vec4 vColor;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(aPos, 1.0);
    vec3 base = iColor.rgb;
    float glow = iParams.y;
    vec3 face = base;
#ifdef LIT
    // The view and half-way vectors turn slowly over a mesh (the camera stands
    // ten units off and more), so they are made unit here, at the corners, and
    // the pixels between take them as they come: a pixel then pays for no
    // normalize of its own but its normal's.
    vec3 v = normalize(uCamPos - world.xyz);
    vec3 h = normalize(uLightDir + v);
    // Fine for the built-in meshes: their flat faces are axis-aligned wherever a
    // scale is uneven (boxes, walls), and a scaled axis-aligned normal keeps its direction.
    vec3 normal = mat3(model) * aNormal;
#ifdef EDGE
    // Edged meshes are flat-faced: a face's normal is the same at its corners,
    // so it is made unit here once, and so is its diffuse light; what rim and
    // highlight read of it are two sums that vary smoothly over the face.
    normal = normalize(normal);
    face = base * (0.2 + 0.8 * max(dot(normal, uLightDir), 0.0));
    vShade = vec4(dot(normal, v), dot(normal, h), 0.0, 0.0);
#else
    vNormal = vec4(normal, 0.0);
    vView = vec4(v, 0.0);
    vHalf = vec4(h, 0.0);
#endif
#endif
#ifdef EDGE
    vEdge = aEdge;
    // Glowing edged meshes (neon cubes) keep their faces dim so the borders pop.
    float dim = 1.0 - 0.5 * min(glow, 1.0);
    face *= dim;
    vec3 edgeColor = mix(base, vec3(1.0), 0.3) * 1.15;
    // Neon: edged meshes glow mostly along their borders, smooth ones all over.
    vec3 emitFace = glow * base * 0.3, emitEdge = glow * edgeColor * 1.4;
#ifdef POST
    const float shown = 0.15;  // of the glow, what the picture shows before the bloom
#else
    const float shown = 0.35;
#endif
    vEdgeColor = vec4(edgeColor + emitEdge * shown - (face + emitFace * shown), dim);
    vEmitFace = vec4(emitFace, 0.0);
    vEmitEdge = vec4(emitEdge - emitFace, 0.0);
    face += emitFace * shown;
#endif
    vFace = vec4(face, glow);
    vColor = iColor;
    gl_Position = uViewProj * world;
}
)";

inline constexpr const char* kMeshFragment = R"(
precision highp float;
uniform highp vec3 uLightDir;  // toward the light; shared with the vertex stage
uniform float uEdge;       // how much this mesh shows its face borders
#ifdef LIT
#ifdef EDGE
in vec4 vShade;
#else
in vec4 vNormal;
in vec4 vView;
in vec4 vHalf;
#endif
#endif
#ifdef EDGE
in vec4 vEdge;
flat in vec4 vEdgeColor;
flat in vec4 vEmitFace;
flat in vec4 vEmitEdge;
#endif
flat in vec4 vFace;
flat in vec4 vColor;
layout(location = 0) out vec4 oColor;
#ifdef POST
layout(location = 1) out vec4 oGlow;
#endif
void main() {
    vec3 base = vColor.rgb;
    vec3 c = vFace.rgb;
    float glow = vFace.w;
    vec3 shade = vec3(0.0);  // rim and highlight
#ifdef LIT
#ifdef EDGE
    float nv = vShade.x, nh = vShade.y;
    float dim = vEdgeColor.w;  // the same dimming as the face's diffuse light got
#else
    vec3 n = normalize(vNormal.xyz);
    float nv = dot(n, vView.xyz), nh = dot(n, vHalf.xyz);
    float dim = 1.0;
    c = base * (0.2 + 0.8 * max(dot(n, uLightDir), 0.0));
#endif
    float r = 1.0 - clamp(nv, 0.0, 1.0);
    float rim = r * r;
    // The highlight's 40th power by squaring: a software rasteriser would make a
    // pow() two library calls a pixel.
    float s = max(nh, 0.0);
    float s2 = s * s;
    float s4 = s2 * s2;
    float s8 = s4 * s4;
    float s16 = s8 * s8;
    float s32 = s16 * s16;
    float shine = s32 * s8;
    shade = (base * rim * 0.3 + vec3(0.35 * shine)) * dim;
#endif
#ifdef EDGE
    // Distance to the nearest face border, widened to at least ~1.5 pixels so far
    // edges do not shimmer.
    float e = min(min(vEdge.x, vEdge.y), min(vEdge.z, vEdge.w));
    float w = max(0.045, fwidth(e) * 1.5);
    float edge = uEdge * (1.0 - smoothstep(w * 0.55, w, e));
    // The rim and highlight fade under a border as the face's colour does.
    vec3 color = c + shade + edge * (vEdgeColor.rgb - shade);
    vec3 emit = vEmitFace.rgb + edge * vEmitEdge.rgb;
#else
    vec3 emit = glow * base;
#ifdef POST
    vec3 color = c + shade + emit * 0.15;
#else
    vec3 color = c + shade + emit * 0.35;
#endif
#endif
    oColor = vec4(color, vColor.a);
#ifdef POST
    oGlow = vec4(emit, vColor.a);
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
precision highp float;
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

// Quartering in one pass: four bilinear taps, each between four source texels,
// average the sixteen under the target texel, so a small glow moving across the
// screen does not flicker in and out of the halo.
inline constexpr const char* kQuarterFragment = R"(
precision highp float;
uniform sampler2D uSource;
uniform vec2 uTexel;   // one source texel
in vec2 vUv;
layout(location = 0) out vec4 oColor;
void main() {
    vec3 c = texture(uSource, vUv + vec2(-uTexel.x, -uTexel.y)).rgb;
    c += texture(uSource, vUv + vec2(uTexel.x, -uTexel.y)).rgb;
    c += texture(uSource, vUv + vec2(-uTexel.x, uTexel.y)).rgb;
    c += texture(uSource, vUv + vec2(uTexel.x, uTexel.y)).rgb;
    oColor = vec4(c * 0.25, 1.0);
}
)";

// Separable Gaussian (9 taps folded into 5 bilinear fetches). With WIDE it is
// that blur done twice over, in one pass: the 17 taps of the kernel convolved
// with itself, the outermost pair (0.4 % of the weight) dropped, folded into 7
// fetches; each pass saved spares a software rasteriser waking its threads for
// one more small target. With ADD the pass also adds another, smaller level, so
// the levels reach the roll-off pass already summed and it reads one texture
// fewer at each of its pixels; it also stores the vignette in alpha, which that
// pass reads with the glow for free. The vignette is smooth, so a quarter-size
// copy of it read smoothly darkens each pixel as working it out there would,
// within a level.
inline constexpr const char* kBlurFragment = R"(
precision highp float;
uniform sampler2D uSource;
uniform vec2 uStep;    // one texel along the blur direction
#ifdef ADD
uniform sampler2D uAdd;
uniform vec2 uAspect;  // x: the play area's width over a 9:16 area's, at most 1
#endif
in vec2 vUv;
layout(location = 0) out vec4 oColor;
void main() {
#ifdef WIDE
    vec3 c = texture(uSource, vUv).rgb * 0.1638894;
    c += texture(uSource, vUv + uStep * 1.4394780).rgb * 0.2697510;
    c += texture(uSource, vUv - uStep * 1.4394780).rgb * 0.2697510;
    c += texture(uSource, vUv + uStep * 3.3558404).rgb * 0.1218720;
    c += texture(uSource, vUv - uStep * 3.3558404).rgb * 0.1218720;
    c += texture(uSource, vUv + uStep * 5.2608213).rgb * 0.0264324;
    c += texture(uSource, vUv - uStep * 5.2608213).rgb * 0.0264324;
#else
    vec3 c = texture(uSource, vUv).rgb * 0.2270270;
    c += texture(uSource, vUv + uStep * 1.3846154).rgb * 0.3162162;
    c += texture(uSource, vUv - uStep * 1.3846154).rgb * 0.3162162;
    c += texture(uSource, vUv + uStep * 3.2307692).rgb * 0.0702703;
    c += texture(uSource, vUv - uStep * 3.2307692).rgb * 0.0702703;
#endif
#ifdef ADD
    c += texture(uAdd, vUv).rgb;
    // How much of the colour a spot keeps: all of it near the centre, less toward
    // the corners.
    float t = clamp((length((vUv - 0.5) * uAspect) - 0.35) * (1.0 / 0.6), 0.0, 1.0);
    oColor = vec4(c, 1.0 - t * t * (3.0 - 2.0 * t) * 0.55);
#else
    oColor = vec4(c, 1.0);
#endif
}
)";

// At half size: the glow levels summed, and the highlight roll-off worked
// out for the scene plus its glow. Highlights roll off smoothly toward full
// brightness, the brightest channel leading and the others scaled with it: a crowd
// of glowing cubes keeps its colours instead of washing out to pastel and white.
// Only the hottest spots (a volley's core) lean a little toward white, as light
// does. At a quarter of the pixels, the curve's sums cost a quarter of what they
// would in the final pass. The curve is worked out for the scene at one of the
// four pixels under this texel, and the final pass follows its tangent there as
// s * a + rgb for each pixel's own scene colour s: a is the curve's slope, rgb
// what the glow and the lift add. A bright bullet's pixel and the dark gap beside
// it then land where the curve puts them, within a few levels, where one common
// scale would dim the gap's glow with the bullet's. Both stay within 0..1: the
// curve is concave and never passes full brightness.
inline constexpr const char* kCombineFragment = R"(
precision highp float;
uniform sampler2D uScene;      // full size, read texel for texel: one of the four under this texel
uniform sampler2D uGlowNear;   // full size: one bilinear tap averages the four, a tight halo
uniform sampler2D uGlowWide;   // quarter size: the quarter level blurred, plus the eighth blurred wider; alpha the vignette
in vec2 vUv;
layout(location = 0) out vec4 oColor;
void main() {
    vec4 wide = texture(uGlowWide, vUv);
    vec3 glow = texture(uGlowNear, vUv).rgb + wide.rgb;
    vec3 scene = texture(uScene, vUv).rgb;
    vec3 c = scene + glow;
    float peak = max(max(c.r, c.g), c.b);
    const float knee = 0.7;
    // exp(-t) as the 4th power of a rational fit of exp(-t / 4), within a tenth
    // of a colour step: a software rasteriser calls a library function for exp()
    // on every pixel. The curve is worked out for every pixel and chosen only at
    // the end: such a rasteriser pays for a branch's body at every pixel anyway.
    float u = (peak - knee) / (1.0 - knee) * 0.25;
    float p = 1.0 + u * (1.0 + u * (0.5 + u * (1.0 / 6.0)));
    p *= p;
    p *= p;  // exp(-t) is 1 / p, so the rolled-off peak is knee + (1 - knee) * (1 - 1 / p)
    float inv = 1.0 / p;  // also the curve's slope
    float rolled = (1.0 - (1.0 - knee) * inv) / peak;  // the rolled-off peak over the peak
    float toWhite = clamp((peak - 1.6) * 0.12, 0.0, 0.35);
    bool hot = peak > knee;
    // Scaled by the roll-off, then mixed toward white by toWhite.
    float scale = hot ? rolled * (1.0 - toWhite) : 1.0;
    float lift = hot ? rolled * peak * toWhite : 0.0;
    float slope = hot ? inv : 1.0;
    // The vignette scales the whole tangent, so the final pass only applies it.
    oColor = vec4(c * scale + lift - scene * slope, slope) * wide.a;
}
)";

// The last pass: the scene along the roll-off's tangent from the half-size pass,
// the vignette already in it. The scene is read texel for texel (nearest), the
// tangent smoothly.
inline constexpr const char* kCompositeFragment = R"(
precision highp float;
uniform sampler2D uScene;
uniform sampler2D uGlow;       // half size: what glow and lift add; alpha the slope for the scene
in vec2 vUv;
layout(location = 0) out vec4 oColor;
void main() {
    vec4 g = texture(uGlow, vUv);
    oColor = vec4(texture(uScene, vUv).rgb * g.a + g.rgb, 1.0);
}
)";

}  // namespace sky::render::shaders
