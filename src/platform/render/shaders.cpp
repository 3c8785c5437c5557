/*
 * Holds the GLSL source for the drawing passes as constant strings: lit meshes, particles,
 * interface quads, the sky and two full-screen blurs. A vertex text pairs with a fragment text by
 * the names of its outputs, so renaming vWorld or vCorner on one side alone breaks linking; the
 * full-screen triangle's vUV serves the sky and both blurs. No text has a #version line, and the
 * in/out syntax needs one, so it must be put in front before compiling. Attribute locations are
 * fixed here, and vertex layouts must follow them. Mesh, particle and interface colours leave with
 * rgb not multiplied by alpha, so blending has to apply source alpha.
 */
#include "platform/render/shaders.h"

namespace sl::render::shaders {

// Every mesh is drawn instanced: each instance brings its own model and normal matrices.
const char* const kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
layout(location = 6) in vec3 aNormal0;
layout(location = 7) in vec3 aNormal1;
layout(location = 8) in vec3 aNormal2;
uniform mat4 uViewProjection;
out vec3 vWorld;
out vec3 vNormal;
void main() {
  vec4 world = mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  vNormal = mat3(aNormal0, aNormal1, aNormal2) * aNormal;
  gl_Position = uViewProjection * world;
}
)";

// One directional light, a sky/ground ambient, a little highlight, emission, distance fog.
const char* const kMeshFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
uniform vec4 uColor;
uniform float uEmission;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uCameraPosition;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
out vec4 fragColor;
void main() {
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  vec3 toLight = -uLightDirection;
  float diffuse = max(dot(n, toLight), 0.0);
  vec3 ambient = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);
  vec3 toEye = normalize(uCameraPosition - vWorld);
  float highlight = diffuse > 0.0 ? pow(max(dot(n, normalize(toEye + toLight)), 0.0), 32.0) * 0.2 : 0.0;
  vec3 lit = uColor.rgb * (ambient + uLightColor * diffuse) + uLightColor * highlight + uColor.rgb * uEmission;
  float fog = clamp((length(uCameraPosition - vWorld) - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0);
  fragColor = vec4(mix(lit, uFogColor, fog * fog), uColor.a);
}
)";

// Positions arrive already in world space: no model matrix is applied and nothing here turns a
// quad towards the camera, so its four corners must be worked out before upload. aCorner is only
// passed on, and its interpolated value tells the fragment shader how far a pixel lies from the
// particle's centre. Corners at -1 and 1 on both axes fit the whole disc, touching the middle of
// each side; corners from 0 to 1 would show just a quarter of it. Colour is a vertex attribute
// rather than a uniform, so particles of different colours can share a draw call.
const char* const kParticleVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aCorner;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec2 vCorner;
out vec4 vColor;
void main() {
  vCorner = aCorner;
  vColor = aColor;
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

const char* const kParticleFragment = R"(
in vec2 vCorner;
in vec4 vColor;
out vec4 fragColor;
void main() {
  float a = clamp(1.0 - dot(vCorner, vCorner), 0.0, 1.0);
  fragColor = vec4(vColor.rgb, vColor.a * a * a);
}
)";

// aPosition uses the units of uScreen with the origin bottom-left: on an 800 by 600 screen (400,
// 150) becomes (0, -0.5). aShape holds the kind, the half size in yz and a parameter, such as the
// corner radius in the same units as the half size. Give aShape and aFill the same values at all
// vertices of a quad, as they are interpolated; the fragment shader adds 0.5 before truncating the
// kind to absorb small errors. aFill.x above 2.5 selects the radial cut: fraction 0.25, origin 0
// and w 0 keep angles from -90 to 0 degrees. Kind 100 skips that cut.
const char* const kUiVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;
layout(location = 4) in vec4 aFill;
uniform vec2 uScreen;
out vec2 vUV;
out vec4 vColor;
out vec4 vShape;
out vec4 vFill;
void main() {
  vUV = aUV;
  vColor = aColor;
  vShape = aShape;
  vFill = aFill;
  gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Procedural pictures: each shape is an implicit function (negative inside) smoothed over one
// pixel with its screen-space derivative, so edges stay clean at any size or rotation.
const char* const kUiFragment = R"(
in vec2 vUV;
in vec4 vColor;
in vec4 vShape;
in vec4 vFill;
uniform sampler2D uAtlas;
out vec4 fragColor;

const float PI = 3.14159265;

float cover(float f) {
  float w = max(fwidth(f), 1e-5);
  return clamp(0.5 - f / w, 0.0, 1.0);
}
float boxDistance(vec2 p, vec2 halfSize, float radius) {
  vec2 q = abs(p) - halfSize + vec2(radius);
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
}
float segmentDistance(vec2 p, vec2 a, vec2 b) {
  vec2 pa = p - a, ba = b - a;
  float h = clamp(dot(pa, ba) / dot(ba, ba), 0.0, 1.0);
  return length(pa - ba * h);
}

float dial(vec2 q) {
  float r = length(q);
  float a = atan(q.x, q.y);  // 0 at the top, growing clockwise
  float sweep = radians(135.0);
  float arc = max(abs(r - 0.9) - 0.06, abs(a) - sweep);
  float spacing = 2.0 * sweep / 10.0;
  float k = clamp(floor((a + sweep) / spacing + 0.5), 0.0, 10.0);
  float along = (a - (-sweep + k * spacing)) * r;
  float major = mod(k, 2.0) < 0.5 ? 1.0 : 0.0;
  float tick = max(abs(along) - mix(0.022, 0.04, major), abs(r - mix(0.77, 0.74, major)) - mix(0.05, 0.09, major));
  return max(max(cover(arc), cover(tick)), 0.18 * cover(r - 0.97));
}

float shapeAlpha(int kind, vec2 uv, vec2 halfSize, float param) {
  vec2 q = uv * 2.0 - 1.0;
  if (kind == 1) return cover(length(q) - 1.0);
  if (kind == 2) return cover(abs(length(q) - 0.88) - 0.12);
  if (kind == 3 || kind == 4) return cover(boxDistance(q * halfSize, halfSize, param));
  if (kind == 5) return dial(q);
  if (kind == 6) return cover(abs(q.x) - mix(1.0, 0.12, uv.y));
  if (kind == 7) {
    int dir = int(param + 0.5);
    vec2 a = dir == 1 ? vec2(q.y, -q.x) : (dir == 2 ? -q : (dir == 3 ? vec2(-q.y, q.x) : q));
    float shaft = boxDistance(a - vec2(-0.45, 0.0), vec2(0.55, 0.26), 0.0);
    vec2 edge = normalize(vec2(0.85, 0.95));
    float head = max(0.05 - a.x, dot(vec2(a.x - 1.0, abs(a.y)), edge));
    return cover(min(shaft, head));
  }
  if (kind == 8) return cover(max(-1.0 - q.y, dot(vec2(abs(q.x), q.y - 1.0), normalize(vec2(2.0, 1.0)))));
  if (kind == 9) return cover(abs(q.x) + abs(q.y) - 1.0);
  if (kind == 10) {
    float s = clamp(1.0 - dot(q, q), 0.0, 1.0);
    return s * s;
  }
  if (kind == 11) {
    float d = min(segmentDistance(q, vec2(-0.65, 0.0), vec2(-0.2, -0.5)),
                  segmentDistance(q, vec2(-0.2, -0.5), vec2(0.7, 0.6)));
    return cover(d - 0.16);
  }
  if (kind == 12) return uv.y;
  return 1.0;
}

void main() {
  int kind = int(vShape.x + 0.5);
  float alpha;
  if (kind == 100) {
    float d = texture(uAtlas, vUV).r;
    float w = clamp(fwidth(d) * 0.7, 1e-4, 0.5);
    alpha = smoothstep(0.5 - w, 0.5 + w, d);
  } else {
    // The shape first: its edge smoothing needs derivatives, which a discard above would spoil.
    alpha = shapeAlpha(kind, vUV, vShape.yz, vShape.w);
    if (vFill.x > 2.5) {
      vec2 d = vUV - 0.5;
      float origin = vFill.z < 0.5 ? -0.5 * PI : (vFill.z < 1.5 ? 0.0 : (vFill.z < 2.5 ? 0.5 * PI : PI));
      float angle = atan(d.y, d.x);
      float swept = mod(vFill.w > 0.5 ? origin - angle : angle - origin, 2.0 * PI);
      if (swept > vFill.y * 2.0 * PI) alpha = 0.0;
    }
  }
  if (alpha <= 0.0) discard;
  fragColor = vec4(vColor.rgb, vColor.a * alpha);
}
)";

// The sky behind the meshes: each pixel's view ray, turned into the world by the camera's basis,
// picks a colour by its height above the horizon, so the horizon follows the camera's pitch.
// Below eye level the sky stays the horizon colour, which is also the fog's.
const char* const kSkyFragment = R"(
in vec2 vUV;
uniform mat3 uCameraBasis;
uniform vec2 uHalfExtent;
uniform vec3 uZenith;
uniform vec3 uHorizon;
out vec4 fragColor;
void main() {
  vec3 ray = uCameraBasis * vec3((vUV * 2.0 - 1.0) * uHalfExtent, 1.0);
  float height = clamp(normalize(ray).y / 0.5, 0.0, 1.0);  // the zenith colour from 30 degrees up
  float t = 1.0 - (1.0 - height) * (1.0 - height);
  fragColor = vec4(mix(uHorizon, uZenith, t), 1.0);
}
)";

// One triangle that covers the screen; no vertex buffer needed.
const char* const kFullscreenVertex = R"(
out vec2 vUV;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vUV = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Smears the picture towards the centre of the screen: the faster, the longer the streaks.
const char* const kRadialBlurFragment = R"(
in vec2 vUV;
uniform sampler2D uScene;
uniform float uStrength;
out vec4 fragColor;
void main() {
  vec2 centre = vec2(0.5);
  vec2 offset = vUV - centre;
  vec3 sum = vec3(0.0);
  for (int i = 0; i < 10; ++i) {
    float s = 1.0 - uStrength * float(i) / 9.0;
    sum += texture(uScene, centre + offset * s).rgb;
  }
  fragColor = vec4(sum / 10.0, 1.0);
}
)";

// Motion blur by accumulation: each frame keeps part of the blurred frames before it.
const char* const kBlendFragment = R"(
in vec2 vUV;
uniform sampler2D uCurrent;
uniform sampler2D uHistory;
uniform float uAmount;
out vec4 fragColor;
void main() {
  fragColor = vec4(mix(texture(uCurrent, vUV).rgb, texture(uHistory, vUV).rgb, uAmount), 1.0);
}
)";

}  // namespace sl::render::shaders
