/*
 * Supplies the shader text for three kinds of drawing: lit instanced meshes, soft blobs under
 * objects, and flat quads for interface, glyphs, trails and effects. The layout locations form a
 * contract with the attribute pointers set in Renderer.cpp, so a change of order or size belongs
 * on both sides. The fragment stages write colour already multiplied by coverage, as the blend
 * factors ONE and ONE_MINUS_SRC_ALPHA expect. The interface body needs its version line and two
 * defines put in front before it compiles. Its sprite branch reads a float texture holding five
 * texels per layer and 256 layers per row.
 */
#pragma once
// GLSL ES 3.00 sources of the renderer. Kept to what WebGL2 runs: no geometry stages, no
// extensions; per-instance data comes through attribute divisors.

namespace platform::shaders {

// Lambert lighting per vertex: the meshes are low-poly, so per-pixel lighting would only cost.
inline constexpr const char* kMeshVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aWorld0;
layout(location = 3) in vec4 aWorld1;
layout(location = 4) in vec4 aWorld2;
layout(location = 5) in vec4 aWorld3;
layout(location = 6) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
out vec4 vColor;
void main() {
    mat4 world = mat4(aWorld0, aWorld1, aWorld2, aWorld3);
    vec3 c0 = world[0].xyz;
    vec3 c1 = world[1].xyz;
    vec3 c2 = world[2].xyz;
    // Cofactor matrix: the inverse transpose up to scale, valid under non-uniform scale.
    vec3 n = cross(c1, c2) * aNormal.x + cross(c2, c0) * aNormal.y + cross(c0, c1) * aNormal.z;
    n = normalize(n) * sign(dot(c0, cross(c1, c2)));
    float diffuse = max(dot(n, uToLight), 0.0);
    float sky = 0.85 + 0.15 * n.y;
    vColor = vec4(aColor.rgb * (uAmbient * sky + uLightColor * diffuse), aColor.a);
    gl_Position = uViewProj * (world * vec4(aPosition, 1.0));
}
)";

inline constexpr const char* kMeshFragment = R"(#version 300 es
precision mediump float;
in vec4 vColor;
out vec4 fragColor;
void main() {
    fragColor = vec4(vColor.rgb * vColor.a, vColor.a);
}
)";

// Spreads one unit square into a horizontal quad per blob: aCorner runs from -1 to 1 and is scaled
// by the radius in aBlob.w along world x and z, while y stays at the given ground height. For a
// blob (3, 0.01, 5, 2) the corner (1, -1) lands at (5, 0.01, 3). The unscaled corner travels on as
// vLocal, so a length of 1 means the blob's rim whatever its radius. aCorner advances per vertex,
// whereas aBlob and aStrength advance per instance; their five floats are the record that
// kShadowFloats sizes in Renderer.cpp.
inline constexpr const char* kShadowVertex = R"(#version 300 es
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aBlob;      // x, ground y, z, radius
layout(location = 2) in float aStrength;
uniform mat4 uViewProj;
out vec2 vLocal;
out float vStrength;
void main() {
    vLocal = aCorner;
    vStrength = aStrength;
    vec3 p = vec3(aBlob.x + aCorner.x * aBlob.w, aBlob.y, aBlob.z + aCorner.y * aBlob.w);
    gl_Position = uViewProj * vec4(p, 1.0);
}
)";

// Fades the blob by distance from its centre: full strength up to 0.2 of the radius, nothing from
// 1.0 outwards. Halfway between, at 0.6, smoothstep gives 0.5, so a strength of 0.45 becomes an
// alpha of 0.225. The quad's corners reach a length of about 1.41 and therefore come out with
// alpha 0, which turns the square into a round spot without a discard. Black needs no
// multiplication by alpha; blending only scales down the colour that is already there, and
// overlapping blobs darken it one after the other.
inline constexpr const char* kShadowFragment = R"(#version 300 es
precision mediump float;
in vec2 vLocal;
in float vStrength;
out vec4 fragColor;
void main() {
    float r = length(vLocal);
    float a = vStrength * (1.0 - smoothstep(0.2, 1.0, r));
    fragColor = vec4(0.0, 0.0, 0.0, a);
}
)";

// Every interface element, billboard, trail and glyph goes through this shader pair; the mode in
// vA.x (solid, text, sprite or effect) picks which build of the fragment shader draws it, so runs of
// one mode share a draw.
inline constexpr const char* kUiVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aLocal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 aColor2;
layout(location = 5) in vec4 aA;
layout(location = 6) in vec4 aB;
layout(location = 7) in vec4 aC;
uniform mat4 uMatrix;
out vec2 vLocal;
out vec2 vUv;
out vec4 vColor;
flat out vec4 vColor2;
flat out vec4 vA;
flat out vec4 vB;
flat out vec4 vC;
void main() {
    vLocal = aLocal;
    vUv = aUv;
    vColor = aColor;
    vColor2 = aColor2;
    vA = aA;
    vB = aB;
    vC = aC;
    gl_Position = uMatrix * vec4(aPosition, 1.0);
}
)";

// Compiled once per mode, and with or without the fill, by prefixing "#version 300 es" and
// "#define UI_MODE n" / "#define UI_FILL 0|1": a software rasteriser runs every branch of a shader
// for every pixel, taken or not, so one program holding all the modes costs all of them everywhere.
inline constexpr const char* kUiFragmentBody = R"(
precision highp float;
precision highp int;
uniform mediump sampler2DArray uFont;
uniform highp sampler2D uSprites;
uniform float uFieldPerPixel;
uniform float uAtlasSize;
in vec2 vLocal;
in vec2 vUv;
in vec4 vColor;
flat in vec4 vColor2;
flat in vec4 vA;   // mode, fill method, fill amount, fill reverse
flat in vec4 vB;   // mode data
flat in vec4 vC;   // rect size, sprite design size
out vec4 fragColor;

const float kTau = 6.2831853;

vec2 Rotate(vec2 v, float a) {
    float c = cos(a);
    float s = sin(a);
    return vec2(c * v.x - s * v.y, s * v.x + c * v.y);
}

float FillCoverage() {
    int method = int(vA.y + 0.5);
    if (method == 0 || vA.z >= 1.0) return 1.0;
    if (vA.z <= 0.0) return 0.0;
    vec2 uv = vLocal / max(vC.xy, vec2(1e-4));
    bool reverse = vA.w > 0.5;
    float t;
    float w;
    if (method == 1) {
        t = reverse ? 1.0 - uv.x : uv.x;
        w = fwidth(uv.x);
    } else if (method == 2) {
        t = reverse ? uv.y : 1.0 - uv.y;
        w = fwidth(uv.y);
    } else {
        vec2 d = uv - 0.5;
        float angle = atan(reverse ? -d.x : d.x, -d.y);
        t = angle / kTau + (angle < 0.0 ? 1.0 : 0.0);
        // Angular width of a pixel from the position, so the seam at 12 o'clock stays clean.
        w = length(fwidth(uv)) / (kTau * max(length(d), 1e-3));
    }
    return clamp((vA.z - t) / max(w, 1e-5) + 0.5, 0.0, 1.0);
}

vec4 Premultiply(vec4 c) { return vec4(c.rgb * c.a, c.a); }

vec4 Text() {
    float field = texture(uFont, vec3(vUv, vB.x)).r;
    float dist = (field - 128.0 / 255.0) / uFieldPerPixel;   // base pixels, positive inside
    float texelsPerPixel = max(length(fwidth(vUv * uAtlasSize)) * 0.7071, 1e-4);
    float body = clamp(dist / texelsPerPixel + 0.5, 0.0, 1.0);
    if (vB.y <= 0.0) return Premultiply(vColor) * body;
    float outer = clamp((dist + vB.y) / texelsPerPixel + 0.5, 0.0, 1.0);
    vec4 c = mix(vColor2, vColor, body);
    return Premultiply(c) * outer;
}

float SliceAxis(float p, float rect, float design, float border, float s) {
    float bp = border * s;
    if (p < bp) return p / s;
    if (p > rect - bp) return design - (rect - p) / s;
    return border + (p - bp) * (design - 2.0 * border) / max(rect - 2.0 * bp, 1e-4);
}

// The sprite's design point under this pixel; aa gets design units per screen pixel.
vec2 DesignPoint(out float aa) {
    vec2 rect = max(vC.xy, vec2(1e-4));
    vec2 design = vC.zw;
    int mode = int(vB.z + 0.5);
    float localPerPixel = length(fwidth(vLocal)) * 0.7071;
    if (mode == 1) {
        vec2 q = vLocal * design / rect;
        aa = length(fwidth(q)) * 0.7071;
        return q;
    }
    if (mode == 0) {
        float s = min(rect.x / design.x, rect.y / design.y);
        aa = localPerPixel / s;
        return (vLocal - (rect - design * s) * 0.5) / s;
    }
    // Slice: the mapping is piecewise and may jump where the borders meet, so the pixel
    // width comes from the rect, where the corners keep their scale.
    float border = vB.w;
    float s = border > 0.0 ? min(1.0, min(rect.x, rect.y) / (2.0 * border)) : 1.0;
    aa = localPerPixel / s;
    return vec2(SliceAxis(vLocal.x, rect.x, design.x, border, s), SliceAxis(vLocal.y, rect.y, design.y, border, s));
}

float Star(vec2 p, float outerRadius, float innerRadius, float points) {
    float an = 3.14159265 / points;
    float a = abs(mod(atan(p.x, -p.y) + an, 2.0 * an) - an);
    vec2 q = length(p) * vec2(cos(a), sin(a));
    vec2 tip = vec2(outerRadius, 0.0);
    vec2 ab = innerRadius * vec2(cos(an), sin(an)) - tip;
    vec2 aq = q - tip;
    float h = clamp(dot(aq, ab) / dot(ab, ab), 0.0, 1.0);
    float dist = length(aq - ab * h);
    return (ab.x * aq.y - ab.y * aq.x) > 0.0 ? -dist : dist;
}

float Triangle(vec2 p, vec2 p0, vec2 p1, vec2 p2) {
    vec2 e0 = p1 - p0, e1 = p2 - p1, e2 = p0 - p2;
    vec2 v0 = p - p0, v1 = p - p1, v2 = p - p2;
    vec2 pq0 = v0 - e0 * clamp(dot(v0, e0) / dot(e0, e0), 0.0, 1.0);
    vec2 pq1 = v1 - e1 * clamp(dot(v1, e1) / dot(e1, e1), 0.0, 1.0);
    vec2 pq2 = v2 - e2 * clamp(dot(v2, e2) / dot(e2, e2), 0.0, 1.0);
    float s = sign(e0.x * e2.y - e0.y * e2.x);
    vec2 d = min(min(vec2(dot(pq0, pq0), s * (v0.x * e0.y - v0.y * e0.x)),
                     vec2(dot(pq1, pq1), s * (v1.x * e1.y - v1.y * e1.x))),
                 vec2(dot(pq2, pq2), s * (v2.x * e2.y - v2.y * e2.x)));
    return -sqrt(d.x) * sign(d.y);
}

float Segment(vec2 p, vec2 a, vec2 b) {
    vec2 pa = p - a;
    vec2 ba = b - a;
    float h = clamp(dot(pa, ba) / max(dot(ba, ba), 1e-8), 0.0, 1.0);
    return length(pa - ba * h);
}

vec4 Sprite() {
    float aa;
    vec2 q = DesignPoint(aa);
    aa = max(aa, 1e-4);
    int first = int(vB.x + 0.5);
    int count = int(vB.y + 0.5);
    vec4 acc = vec4(0.0);
    for (int i = 0; i < 32; ++i) {
        if (i >= count) break;
        int layer = first + i;
        ivec2 base = ivec2((layer % 256) * 5, layer / 256);
        vec4 t0 = texelFetch(uSprites, base, 0);
        vec4 t1 = texelFetch(uSprites, base + ivec2(1, 0), 0);
        vec4 t2 = texelFetch(uSprites, base + ivec2(2, 0), 0);
        vec4 fill = texelFetch(uSprites, base + ivec2(3, 0), 0);
        vec4 outline = texelFetch(uSprites, base + ivec2(4, 0), 0);
        int shape = int(t0.x + 0.5);
        float d;
        if (shape == 1) {
            d = length(q - t1.xy) - t1.z;
        } else if (shape == 2) {
            d = abs(length(q - t1.xy) - t1.z) - t1.w * 0.5;
        } else if (shape == 3) {
            vec2 r = abs(Rotate(q - t1.xy, -t0.w)) - t1.zw + t2.z;
            d = length(max(r, 0.0)) + min(max(r.x, r.y), 0.0) - t2.z;
        } else if (shape == 4) {
            d = Star(Rotate(q - t1.xy, -t0.w), t1.z, t1.w, t2.w);
        } else if (shape == 5) {
            d = Triangle(q, t1.xy, t1.zw, t2.xy) - t2.z;
        } else {
            d = Segment(q, t1.xy, t1.zw) - t2.z;
        }
        float cover = clamp(0.5 - d / aa, 0.0, 1.0);
        if (t0.y > 0.5) {
            acc *= 1.0 - cover;
            continue;
        }
        vec4 c = fill;
        if (t0.z > 0.0) c = mix(outline, fill, clamp(0.5 - (d + t0.z) / aa, 0.0, 1.0));
        c = Premultiply(c) * cover;
        acc = c + acc * (1.0 - c.a);
    }
    return acc * vec4(vColor.rgb * vColor.a, vColor.a);
}

float Hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }

float Noise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(Hash(i), Hash(i + vec2(1.0, 0.0)), f.x), mix(Hash(i + vec2(0.0, 1.0)), Hash(i + vec2(1.0, 1.0)), f.x), f.y);
}

// Effects light up what is behind them: the alpha written is below the coverage, which makes
// them partly additive under premultiplied blending.
vec4 Effect() {
    int kind = int(vB.x + 0.5);
    float age = clamp(vB.y, 0.0, 1.0);
    float seed = vB.z;
    vec2 p = vUv;
    float r = length(p);
    vec3 color = vColor.rgb;
    float a;
    float additive;
    if (kind == 0) {
        float size = mix(0.55, 1.0, age);
        a = 1.0 - smoothstep(0.0, size, r);
        a = a * a * (1.0 - age);
        color = mix(color, vec3(1.0), (1.0 - smoothstep(0.0, 0.35 * size, r)) * 0.8);
        additive = 1.0;
    } else if (kind == 1) {
        float front = mix(0.25, 0.95, age);
        float rays = smoothstep(0.55, 1.0, abs(cos(atan(p.y, p.x) * 5.0 + seed * kTau)));
        float band = 1.0 - smoothstep(0.0, 0.3, abs(r - front * 0.75));
        float core = 1.0 - smoothstep(0.0, 0.55 * (1.0 - age) + 0.05, r);
        a = max(rays * band * (1.0 - smoothstep(0.8, 1.0, r)), core) * (1.0 - age * age);
        color = mix(color, vec3(1.0), core * 0.6);
        additive = 0.8;
    } else if (kind == 2) {
        float radius = mix(0.45, 1.0, age);
        float n = Noise(p * 2.5 + vec2(seed * 17.0, seed * 9.0) + age * 0.7);
        float edge = radius * (0.7 + 0.3 * n);
        a = (1.0 - smoothstep(edge * 0.35, edge, r)) * (1.0 - age) * 0.85;
        additive = 0.0;
    } else {
        float radius = mix(0.15, 0.92, age);
        float width = mix(0.18, 0.04, age);
        a = (1.0 - smoothstep(0.0, width, abs(r - radius))) * (1.0 - age);
        additive = 0.3;
    }
    a *= vColor.a;
    return vec4(color * a, a * (1.0 - additive));
}

void main() {
#if UI_MODE == 0
    vec4 c = Premultiply(vColor);
#elif UI_MODE == 1
    vec4 c = Text();
#elif UI_MODE == 2
    vec4 c = Sprite();
#else
    vec4 c = Effect();
#endif
#if UI_FILL
    fragColor = c * FillCoverage();
#else
    fragColor = c;
#endif
}
)";

}  // namespace platform::shaders
