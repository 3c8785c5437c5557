#include "platform/render/renderer.h"

#include <epoxy/gl.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/presentation.h"
#include "platform/math/mathf.h"
#include "platform/render/font_atlas.h"
#include "platform/render/matrix.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/particles.h"
#include "platform/render/shaders.h"
#include "platform/render/ui_batch.h"

namespace sl {

std::array<std::uint8_t, 4> PixelBuffer::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
  const auto i = static_cast<std::size_t>((y * width + x) * 4);
  return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

namespace {

using render::Mat4;

// GL takes a vertex attribute's offset into the bound buffer as a pointer.
// NOLINTNEXTLINE(performance-no-int-to-ptr)
const void* ByteOffset(std::size_t bytes) { return reinterpret_cast<const void*>(bytes); }

GLuint Compile(GLenum type, const char* body, bool desktop, std::string& problem) {
  std::string source = desktop ? "#version 330 core\n" : "#version 300 es\n";
  if (type == GL_FRAGMENT_SHADER) source += "precision highp float;\n";
  source += body;
  const GLuint shader = glCreateShader(type);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    problem = std::string("shader does not compile: ") + log;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

GLuint Link(const char* vertex, const char* fragment, bool desktop, std::string& problem) {
  const GLuint vs = Compile(GL_VERTEX_SHADER, vertex, desktop, problem);
  const GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, fragment, desktop, problem) : 0;
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    return 0;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    problem = std::string("shaders do not link: ") + log;
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

struct Mesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei count = 0;
};

// A colour texture with its framebuffer (and a depth buffer for the scene).
struct Target {
  GLuint fbo = 0, texture = 0, depth = 0;
  int width = 0, height = 0;

  void Release() {
    if (depth) glDeleteRenderbuffers(1, &depth);
    if (texture) glDeleteTextures(1, &texture);
    if (fbo) glDeleteFramebuffers(1, &fbo);
    *this = Target{};
  }
  bool Make(int w, int h, bool withDepth) {
    Release();
    width = w;
    height = h;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    if (withDepth) {
      glGenRenderbuffers(1, &depth);
      glBindRenderbuffer(GL_RENDERBUFFER, depth);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    }
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return complete;
  }
};

// Where the 3-D pass draws when edges are smoothed: several samples a pixel, resolved into the
// scene texture afterwards.
struct Multisample {
  GLuint fbo = 0, color = 0, depth = 0;
  int samples = 0;

  void Release() {
    if (color) glDeleteRenderbuffers(1, &color);
    if (depth) glDeleteRenderbuffers(1, &depth);
    if (fbo) glDeleteFramebuffers(1, &fbo);
    fbo = color = depth = 0;
  }
  bool Make(int w, int h, int wanted) {
    Release();
    samples = wanted;
    if (samples <= 1) return true;
    glGenRenderbuffers(1, &color);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) Release();
    return complete;
  }
};

struct MeshProgram {
  GLuint id = 0;
  GLint viewProjection, color, emission, lightDirection, lightColor, skyAmbient, groundAmbient, cameraPosition,
      fogColor, fogRange;
  void Find() {
    viewProjection = glGetUniformLocation(id, "uViewProjection");
    color = glGetUniformLocation(id, "uColor");
    emission = glGetUniformLocation(id, "uEmission");
    lightDirection = glGetUniformLocation(id, "uLightDirection");
    lightColor = glGetUniformLocation(id, "uLightColor");
    skyAmbient = glGetUniformLocation(id, "uSkyAmbient");
    groundAmbient = glGetUniformLocation(id, "uGroundAmbient");
    cameraPosition = glGetUniformLocation(id, "uCameraPosition");
    fogColor = glGetUniformLocation(id, "uFogColor");
    fogRange = glGetUniformLocation(id, "uFogRange");
  }
};

struct ParticleVertex {
  float x, y, z;
  float cx, cy;
  float r, g, b, a;
};

// What the mesh program reads per instance (attributes 2..8).
struct InstanceData {
  std::array<float, 16> model;
  std::array<float, 9> normal;
};
constexpr GLuint kFirstInstanceAttribute = 2;

// One instanced draw call: `count` instances from `first` in the frame's instance list, all of
// one mesh, colour and winding (a mirroring scale turns the winding around).
struct DrawGroup {
  MeshKind kind;
  Color color;
  float emission;
  bool mirrored;
  std::size_t first, count;
  float distance;  // of its farthest instance; orders the translucent groups
};

// A visible instance before it goes into the list.
struct Placed {
  Mat4 model;
  float distance;
  bool mirrored;
};

}  // namespace

struct Renderer::Impl {
  Engine& engine;
  RendererOptions options;
  std::string problem;
  bool ready = false;
  bool desktop = true;
  int samples = 0;  // per pixel in the 3-D pass; 0 when edges are not smoothed

  MeshProgram mesh;
  GLuint particleProgram = 0, uiProgram = 0, radialProgram = 0, blendProgram = 0;
  GLuint skyProgram = 0;
  GLint particleViewProjection = -1, uiScreen = -1, uiAtlas = -1, radialScene = -1, radialStrength = -1,
        blendCurrent = -1, blendHistory = -1, blendAmount = -1, skyBasis = -1, skyHalfExtent = -1, skyZenith = -1,
        skyHorizon = -1;

  Mesh meshes[6];
  GLuint emptyVao = 0;
  GLuint uiVao = 0, uiVbo = 0, particleVao = 0, particleVbo = 0, quadIbo = 0, instanceVbo = 0;
  std::size_t quadIndexCapacity = 0;  // quads the shared index buffer covers
  GLuint atlasTexture = 0;

  Target scene, post, history[2];
  Multisample multisample;
  int historyCurrent = 0;
  bool historyValid = false;
  int lastWidth = 0, lastHeight = 0;

  render::FontAtlas atlas;
  render::UiBatch batch;
  render::ParticleField particles;
  std::vector<ParticleVertex> particleVertices;
  std::vector<InstanceData> instances;  // this frame's, in the order of the groups that use them
  std::vector<DrawGroup> opaque, transparent;
  std::vector<Placed> placed;
  const SceneLook* look = nullptr;  // this frame's; see FindLook()
  FrameStats stats;

  Impl(Engine& e, RendererOptions o) : engine(e), options(std::move(o)) {}

  bool Init() {
    desktop = epoxy_is_desktop_gl();
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    int wanted = options.antialiasSamples;
    if (wanted == RendererOptions::kAutomatic) {
      const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
      const std::string gpu = name ? name : "";
      const bool software = gpu.find("llvmpipe") != std::string::npos || gpu.find("softpipe") != std::string::npos ||
                            gpu.find("SwiftShader") != std::string::npos;
      wanted = software ? 0 : 4;
    }
    samples = std::min(wanted, static_cast<int>(maxSamples));
    mesh.id = Link(render::shaders::kMeshVertex, render::shaders::kMeshFragment, desktop, problem);
    if (!mesh.id) return false;
    mesh.Find();
    particleProgram = Link(render::shaders::kParticleVertex, render::shaders::kParticleFragment, desktop, problem);
    uiProgram = Link(render::shaders::kUiVertex, render::shaders::kUiFragment, desktop, problem);
    radialProgram = Link(render::shaders::kFullscreenVertex, render::shaders::kRadialBlurFragment, desktop, problem);
    blendProgram = Link(render::shaders::kFullscreenVertex, render::shaders::kBlendFragment, desktop, problem);
    skyProgram = Link(render::shaders::kFullscreenVertex, render::shaders::kSkyFragment, desktop, problem);
    if (!particleProgram || !uiProgram || !radialProgram || !blendProgram || !skyProgram) return false;
    skyBasis = glGetUniformLocation(skyProgram, "uCameraBasis");
    skyHalfExtent = glGetUniformLocation(skyProgram, "uHalfExtent");
    skyZenith = glGetUniformLocation(skyProgram, "uZenith");
    skyHorizon = glGetUniformLocation(skyProgram, "uHorizon");
    particleViewProjection = glGetUniformLocation(particleProgram, "uViewProjection");
    uiScreen = glGetUniformLocation(uiProgram, "uScreen");
    uiAtlas = glGetUniformLocation(uiProgram, "uAtlas");
    radialScene = glGetUniformLocation(radialProgram, "uScene");
    radialStrength = glGetUniformLocation(radialProgram, "uStrength");
    blendCurrent = glGetUniformLocation(blendProgram, "uCurrent");
    blendHistory = glGetUniformLocation(blendProgram, "uHistory");
    blendAmount = glGetUniformLocation(blendProgram, "uAmount");

    for (MeshKind kind :
         {MeshKind::Box, MeshKind::Cylinder, MeshKind::Sphere, MeshKind::Plane, MeshKind::Capsule, MeshKind::Wedge})
      UploadMesh(kind);
    glGenVertexArrays(1, &emptyVao);
    MakeDynamicBuffers();

    glGenTextures(1, &atlasTexture);
    glBindTexture(GL_TEXTURE_2D, atlasTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, render::FontAtlas::kAtlasSize, render::FontAtlas::kAtlasSize, 0, GL_RED,
                 GL_UNSIGNED_BYTE, atlas.Pixels());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    std::string fontProblem;
    if (!atlas.Load(render::FontStyle::Regular, options.regularFont, fontProblem))
      debug::Log("render: " + fontProblem + "; texts will not show");
    if (!atlas.Load(render::FontStyle::Bold, options.boldFont, fontProblem))
      debug::Log("render: " + fontProblem + "; bold text uses the regular face");

    if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
      problem = "GPU error " + std::to_string(error) + " while setting up";
      return false;
    }
    return true;
  }

  void UploadMesh(MeshKind kind) {
    if (!instanceVbo) glGenBuffers(1, &instanceVbo);
    const render::MeshData data = render::BuildMesh(kind);
    Mesh& m = meshes[static_cast<int>(kind)];
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
    glGenBuffers(1, &m.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(render::MeshVertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &m.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(render::MeshVertex),
                          ByteOffset(offsetof(render::MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(render::MeshVertex),
                          ByteOffset(offsetof(render::MeshVertex, normal)));
    // The per-instance matrices: four columns of the model, three of the normal matrix.
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    for (GLuint i = 0; i < 7; ++i) {
      glEnableVertexAttribArray(kFirstInstanceAttribute + i);
      glVertexAttribDivisor(kFirstInstanceAttribute + i, 1);
    }
    PointInstances(0);
    glBindVertexArray(0);
    m.count = static_cast<GLsizei>(data.indices.size());
  }

  // Points the bound vertex array's instance attributes at the list from instance `first` on.
  static void PointInstances(std::size_t first) {
    const auto stride = static_cast<GLsizei>(sizeof(InstanceData));
    const std::size_t base = first * sizeof(InstanceData);
    for (GLuint c = 0; c < 4; ++c)
      glVertexAttribPointer(kFirstInstanceAttribute + c, 4, GL_FLOAT, GL_FALSE, stride,
                            ByteOffset(base + offsetof(InstanceData, model) + c * 4 * sizeof(float)));
    for (GLuint c = 0; c < 3; ++c)
      glVertexAttribPointer(kFirstInstanceAttribute + 4 + c, 3, GL_FLOAT, GL_FALSE, stride,
                            ByteOffset(base + offsetof(InstanceData, normal) + c * 3 * sizeof(float)));
  }

  void MakeDynamicBuffers() {
    glGenBuffers(1, &quadIbo);
    glGenVertexArrays(1, &uiVao);
    glBindVertexArray(uiVao);
    glGenBuffers(1, &uiVbo);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo);
    const auto stride = static_cast<GLsizei>(sizeof(render::UiVertex));
    const std::pair<int, std::size_t> uiAttribs[] = {{2, offsetof(render::UiVertex, x)},
                                                     {2, offsetof(render::UiVertex, u)},
                                                     {4, offsetof(render::UiVertex, r)},
                                                     {4, offsetof(render::UiVertex, shape)},
                                                     {4, offsetof(render::UiVertex, fillMethod)}};
    for (GLuint i = 0; i < 5; ++i) {
      glEnableVertexAttribArray(i);
      glVertexAttribPointer(i, uiAttribs[i].first, GL_FLOAT, GL_FALSE, stride, ByteOffset(uiAttribs[i].second));
    }
    glGenVertexArrays(1, &particleVao);
    glBindVertexArray(particleVao);
    glGenBuffers(1, &particleVbo);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo);
    const auto pstride = static_cast<GLsizei>(sizeof(ParticleVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, pstride, ByteOffset(offsetof(ParticleVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, pstride, ByteOffset(offsetof(ParticleVertex, cx)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, pstride, ByteOffset(offsetof(ParticleVertex, r)));
    glBindVertexArray(0);
    EnsureQuadIndices(1024);
  }

  // Two triangles per quad of four corners (bottom-left, top-left, top-right, bottom-right).
  void EnsureQuadIndices(std::size_t quads) {
    if (quads <= quadIndexCapacity) return;
    std::size_t capacity = std::max<std::size_t>(quadIndexCapacity * 2, 1024);
    while (capacity < quads) capacity *= 2;
    std::vector<std::uint32_t> indices;
    indices.reserve(capacity * 6);
    for (std::uint32_t q = 0; q < capacity; ++q) {
      const std::uint32_t b = q * 4;
      indices.insert(indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    }
    glBindVertexArray(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
    quadIndexCapacity = capacity;
  }

  void Release() {
    for (Mesh& m : meshes) {
      if (m.vao) glDeleteVertexArrays(1, &m.vao);
      if (m.vbo) glDeleteBuffers(1, &m.vbo);
      if (m.ibo) glDeleteBuffers(1, &m.ibo);
    }
    for (GLuint* vao : {&emptyVao, &uiVao, &particleVao})
      if (*vao) glDeleteVertexArrays(1, vao);
    for (GLuint* buffer : {&uiVbo, &particleVbo, &quadIbo, &instanceVbo})
      if (*buffer) glDeleteBuffers(1, buffer);
    if (atlasTexture) glDeleteTextures(1, &atlasTexture);
    for (GLuint program : {mesh.id, particleProgram, uiProgram, radialProgram, blendProgram, skyProgram})
      if (program) glDeleteProgram(program);
    scene.Release();
    multisample.Release();
    post.Release();
    history[0].Release();
    history[1].Release();
  }

  bool EnsureTargets(int w, int h) {
    if (scene.width == w && scene.height == h && scene.fbo) return true;
    historyValid = false;
    const bool ok = scene.Make(w, h, true) && post.Make(w, h, false) && history[0].Make(w, h, false) &&
                    history[1].Make(w, h, false);
    if (ok && !multisample.Make(w, h, samples)) {
      debug::Log("render: no multisampled frame buffer; edges stay unsmoothed");
      samples = 0;
    }
    if (!ok) debug::Log("render: cannot make " + std::to_string(w) + "x" + std::to_string(h) + " frame buffers");
    return ok;
  }

  // ------------------------------------------------------------ scene
  void DrawScene(const Camera& camera, int w, int h) {
    const Transform& ct = camera.transform;
    const Vector3 eye = ct.Position();
    const Quaternion turn = ct.Rotation();
    const float nearPlane = std::max(camera.nearClipPlane, 1e-3f);
    const float farPlane = std::max(camera.farClipPlane, nearPlane * 1.01f);
    const float fov = mathf::Clamp(camera.fieldOfView, 1.0f, 179.0f);
    const Mat4 viewProjection =
        Mat4::Perspective(fov, static_cast<float>(w) / static_cast<float>(h), nearPlane, farPlane) *
        Mat4::View(eye, turn);

    CollectGroups(viewProjection, eye);
    if (look) DrawSky(turn, fov, static_cast<float>(w) / static_cast<float>(h));

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    glUseProgram(mesh.id);
    glUniformMatrix4fv(mesh.viewProjection, 1, GL_FALSE, viewProjection.m.data());
    const Lighting l = CurrentLighting();
    const Vector3 light = l.direction.Normalized();
    glUniform3f(mesh.lightDirection, light.x, light.y, light.z);
    glUniform3f(mesh.lightColor, l.color.r, l.color.g, l.color.b);
    glUniform3f(mesh.skyAmbient, l.skyAmbient.r, l.skyAmbient.g, l.skyAmbient.b);
    glUniform3f(mesh.groundAmbient, l.groundAmbient.r, l.groundAmbient.g, l.groundAmbient.b);
    glUniform3f(mesh.cameraPosition, eye.x, eye.y, eye.z);
    const Color bg = Background(&camera);
    glUniform3f(mesh.fogColor, bg.r, bg.g, bg.b);
    glUniform2f(mesh.fogRange, farPlane * mathf::Clamp01(l.fogStart), farPlane);

    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(InstanceData)), instances.data(),
                 GL_STREAM_DRAW);
    for (const DrawGroup& group : opaque) DrawGroupOf(group);
    if (!transparent.empty()) {
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_FALSE);
      // Translucent shapes lying on an opaque one (a shadow on the road) must win the depth test
      // where both are at the same depth, or they flicker through it.
      glEnable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(-1.0f, -4.0f);
      for (const DrawGroup& group : transparent) DrawGroupOf(group);
      glDisable(GL_POLYGON_OFFSET_FILL);
      glDepthMask(GL_TRUE);
    }
    glFrontFace(GL_CW);
    DrawParticles(turn, viewProjection);
  }

  // The frame's visible instances, one draw group per mesh component (two when some of its
  // instances mirror), translucent groups farthest first and their instances back to front.
  // A software rasteriser pays for every vertex, seen or not, so each instance is culled by its
  // bounding sphere first.
  void CollectGroups(const Mat4& viewProjection, Vector3 eye) {
    instances.clear();
    opaque.clear();
    transparent.clear();
    int drawn = 0, culled = 0;
    const auto place = [&](MeshKind kind, Vector3 position, Quaternion rotation, Vector3 scale) {
      const float reach =
          render::BoundingRadius(kind) * std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
      if (!render::SphereInView(viewProjection, position, reach)) {
        ++culled;
        return;
      }
      const Mat4 model = Mat4::TRS(position, rotation, scale);
      placed.push_back({model, Vector3::Distance(position, eye), model.Determinant3() < 0});
    };
    const auto group = [&](MeshKind kind, Color color, float emission) {
      drawn += static_cast<int>(placed.size());
      const bool translucent = color.a < 0.999f;
      if (translucent)
        std::sort(placed.begin(), placed.end(),
                  [](const Placed& a, const Placed& b) { return a.distance > b.distance; });
      for (const bool mirrored : {false, true}) {
        DrawGroup g{kind, color, emission, mirrored, instances.size(), 0, 0};
        for (const Placed& p : placed) {
          if (p.mirrored != mirrored) continue;
          instances.push_back({p.model.m, p.model.NormalMatrix()});
          g.distance = std::max(g.distance, p.distance);
        }
        g.count = instances.size() - g.first;
        if (g.count > 0) (translucent ? transparent : opaque).push_back(g);
      }
      placed.clear();
    };
    for (const MeshRenderer* mr : engine.FindObjectsOfType<MeshRenderer>()) {
      if (!mr->IsEnabled() || mr->color.a <= 0.002f) continue;
      const Transform& t = mr->transform;
      place(mr->mesh, t.Position(), t.Rotation(), t.LossyScale());
      group(mr->mesh, mr->color, mr->emission);
    }
    for (const MeshInstances* mi : engine.FindObjectsOfType<MeshInstances>()) {
      if (!mi->IsEnabled() || mi->color.a <= 0.002f) continue;
      const Transform& t = mi->transform;
      const Vector3 origin = t.Position();
      const Quaternion turn = t.Rotation();
      const Vector3 scale = t.LossyScale();
      for (const MeshInstances::Instance& i : mi->instances) {
        const Vector3 local{i.position.x * scale.x, i.position.y * scale.y, i.position.z * scale.z};
        place(mi->mesh, origin + turn * local, turn * i.rotation,
              Vector3{i.scale.x * scale.x, i.scale.y * scale.y, i.scale.z * scale.z});
      }
      group(mi->mesh, mi->color, mi->emission);
    }
    std::stable_sort(transparent.begin(), transparent.end(),
                     [](const DrawGroup& a, const DrawGroup& b) { return a.distance > b.distance; });
    stats.meshes = drawn;
    stats.culledMeshes = culled;
  }

  // The look's gradient over the whole picture, before any mesh; it writes no depth.
  void DrawSky(Quaternion turn, float fovDegrees, float aspect) {
    const Vector3 right = turn * Vector3::Right(), up = turn * Vector3::Up(), forward = turn * Vector3::Forward();
    const std::array<float, 9> basis{right.x, right.y, right.z, up.x, up.y, up.z, forward.x, forward.y, forward.z};
    const float halfHeight = std::tan(fovDegrees * 0.5f * mathf::kDeg2Rad);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glUseProgram(skyProgram);
    glUniformMatrix3fv(skyBasis, 1, GL_FALSE, basis.data());
    glUniform2f(skyHalfExtent, halfHeight * aspect, halfHeight);
    glUniform3f(skyZenith, look->skyZenith.r, look->skyZenith.g, look->skyZenith.b);
    glUniform3f(skyHorizon, look->skyHorizon.r, look->skyHorizon.g, look->skyHorizon.b);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    glDepthMask(GL_TRUE);
  }

  // The scene's own look when it has one (else the renderer's settings); once a frame.
  const SceneLook* FindLook() const {
    for (const SceneLook* l : engine.FindObjectsOfType<SceneLook>())
      if (l->IsEnabled()) return l;
    return nullptr;
  }
  Lighting CurrentLighting() const {
    if (!look) return *lighting;
    return Lighting{look->sunDirection, look->sunColor, look->skyAmbient, look->groundAmbient, look->fogStart};
  }
  Color Background(const Camera* camera) const {
    if (look) return look->skyHorizon;
    return camera ? camera->backgroundColor : Color::Black();
  }

  void DrawGroupOf(const DrawGroup& group) {
    const Mesh& m = meshes[static_cast<int>(group.kind)];
    // Our triangles face the viewer clockwise; a mirroring scale turns that around.
    glFrontFace(group.mirrored ? GL_CCW : GL_CW);
    glUniform4f(mesh.color, group.color.r, group.color.g, group.color.b, group.color.a);
    glUniform1f(mesh.emission, mathf::Clamp01(group.emission));
    glBindVertexArray(m.vao);
    PointInstances(group.first);
    glDrawElementsInstanced(GL_TRIANGLES, m.count, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(group.count));
    ++stats.drawCalls;
  }

  void DrawParticles(Quaternion cameraTurn, const Mat4& viewProjection) {
    const auto& list = particles.Particles();
    stats.particles = static_cast<int>(list.size());
    if (list.empty()) return;
    const Vector3 right = cameraTurn * Vector3::Right();
    const Vector3 up = cameraTurn * Vector3::Up();
    particleVertices.clear();
    for (const auto& p : list) {
      const float half = p.Size() * 0.5f;
      const Color c = p.Faded();
      const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
      for (const auto& k : corners) {
        const Vector3 at = p.position + right * (k[0] * half) + up * (k[1] * half);
        particleVertices.push_back({at.x, at.y, at.z, k[0], k[1], c.r, c.g, c.b, c.a});
      }
    }
    EnsureQuadIndices(list.size());
    glBindVertexArray(particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particleVertices.size() * sizeof(ParticleVertex)),
                 particleVertices.data(), GL_STREAM_DRAW);
    glUseProgram(particleProgram);
    glUniformMatrix4fv(particleViewProjection, 1, GL_FALSE, viewProjection.m.data());
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(list.size() * 6), GL_UNSIGNED_INT, nullptr);
    ++stats.drawCalls;
    glDepthMask(GL_TRUE);
  }

  // ------------------------------------------------------------ effects
  void FullscreenPass(const Target& into) {
    glBindFramebuffer(GL_FRAMEBUFFER, into.fbo);
    glViewport(0, 0, into.width, into.height);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
  }

  // Returns the target that holds the finished 3-D picture.
  const Target* ApplyEffects(const Camera* camera) {
    const Target* source = &scene;
    const ScreenEffects* fx = camera ? camera->gameObject.GetComponent<ScreenEffects>() : nullptr;
    if (fx && !fx->IsEnabled()) fx = nullptr;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    if (fx && fx->radialBlurIntensity > 0.001f) {
      glUseProgram(radialProgram);
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, source->texture);
      glUniform1i(radialScene, 0);
      glUniform1f(radialStrength, mathf::Clamp(fx->radialBlurIntensity * 0.12f, 0.0f, 0.5f));
      FullscreenPass(post);
      source = &post;
    }
    if (fx && fx->motionBlurAmount > 0.001f) {
      Target& into = history[historyCurrent];
      const Target& before = history[1 - historyCurrent];
      glUseProgram(blendProgram);
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, source->texture);
      glActiveTexture(GL_TEXTURE1);
      glBindTexture(GL_TEXTURE_2D, before.texture);
      glUniform1i(blendCurrent, 0);
      glUniform1i(blendHistory, 1);
      glUniform1f(blendAmount, historyValid ? mathf::Clamp01(fx->motionBlurAmount) * 0.85f : 0.0f);
      FullscreenPass(into);
      glActiveTexture(GL_TEXTURE0);
      source = &into;
      historyValid = true;
      historyCurrent = 1 - historyCurrent;
    } else {
      historyValid = false;
    }
    return source;
  }

  // ------------------------------------------------------------ interface
  void DrawInterface(int w, int h) {
    render::BuildUiBatch(engine, atlas, batch);
    stats.interfaceQuads = static_cast<int>(batch.QuadCount());
    int ax = 0, ay = 0, aw = 0, ah = 0;
    if (atlas.TakeDirty(ax, ay, aw, ah)) {
      glBindTexture(GL_TEXTURE_2D, atlasTexture);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glPixelStorei(GL_UNPACK_ROW_LENGTH, render::FontAtlas::kAtlasSize);
      glTexSubImage2D(GL_TEXTURE_2D, 0, ax, ay, aw, ah, GL_RED, GL_UNSIGNED_BYTE,
                      atlas.Pixels() + static_cast<std::ptrdiff_t>(ay * render::FontAtlas::kAtlasSize + ax));
      glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
    if (batch.vertices.empty()) return;
    EnsureQuadIndices(batch.QuadCount());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, w, h);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(uiProgram);
    glUniform2f(uiScreen, static_cast<float>(w), static_cast<float>(h));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlasTexture);
    glUniform1i(uiAtlas, 0);
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch.vertices.size() * sizeof(render::UiVertex)),
                 batch.vertices.data(), GL_STREAM_DRAW);
    for (const render::UiRange& r : batch.ranges) {
      if (r.quadCount == 0) continue;
      if (r.clipped) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(r.clipX, r.clipY, r.clipWidth, r.clipHeight);
      } else {
        glDisable(GL_SCISSOR_TEST);
      }
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(r.quadCount * 6), GL_UNSIGNED_INT,
                     ByteOffset(r.firstQuad * 6 * sizeof(std::uint32_t)));
      ++stats.drawCalls;
    }
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
  }

  // ------------------------------------------------------------ frame
  void Draw() {
    const int w = engine.ScreenWidth(), h = engine.ScreenHeight();
    if (w <= 0 || h <= 0 || !EnsureTargets(w, h)) return;  // minimised
    stats = FrameStats{};
    look = FindLook();
    const Camera* camera = Camera::Main(engine);
    particles.Update(engine, engine.Time().deltaTime);

    const bool smooth = multisample.fbo != 0;
    glBindFramebuffer(GL_FRAMEBUFFER, smooth ? multisample.fbo : scene.fbo);
    glViewport(0, 0, w, h);
    const Color bg = Background(camera);
    glClearColor(bg.r, bg.g, bg.b, 1);
    glDepthMask(GL_TRUE);
    // The look's sky covers every pixel: a software rasteriser would pay for clearing them twice.
    glClear(look && camera ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (camera) DrawScene(*camera, w, h);
    if (smooth) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, multisample.fbo);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scene.fbo);
      glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    const Target* picture = ApplyEffects(camera);

    glBindFramebuffer(GL_READ_FRAMEBUFFER, picture->fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    DrawInterface(w, h);
    glBindVertexArray(0);
    lastWidth = w;
    lastHeight = h;
  }

  const Lighting* lighting = nullptr;  // the renderer's public settings, read each frame
};

Renderer::Renderer(Engine& engine) : Renderer(engine, RendererOptions{}) {}

Renderer::Renderer(Engine& engine, RendererOptions options)
    : impl_(std::make_unique<Impl>(engine, std::move(options))) {
  engine.SetWatched(true);  // what it draws must be whole
  impl_->lighting = &lighting;
  impl_->ready = impl_->Init();
  if (!impl_->ready) debug::Log("render: cannot draw: " + impl_->problem);
}

Renderer::~Renderer() { impl_->Release(); }

bool Renderer::Ready() const { return impl_->ready; }
const std::string& Renderer::Problem() const { return impl_->problem; }
int Renderer::AntialiasSamples() const { return impl_->samples > 1 ? impl_->samples : 0; }
const Renderer::FrameStats& Renderer::LastFrame() const { return impl_->stats; }

void Renderer::Draw() {
  if (impl_->ready) impl_->Draw();
}

PixelBuffer Renderer::ReadPixels() const {
  PixelBuffer out;
  if (!impl_->ready || impl_->lastWidth <= 0) return out;
  out.width = impl_->lastWidth;
  out.height = impl_->lastHeight;
  out.rgba.resize(static_cast<std::size_t>(out.width * out.height * 4));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, out.width, out.height, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
  // The window's alpha channel is whatever blending left there; the picture is opaque.
  for (std::size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
  return out;
}

bool Renderer::Screenshot(const std::string& path) const {
  const PixelBuffer pixels = ReadPixels();
  if (pixels.width <= 0) {
    debug::Log("render: no frame drawn yet, no screenshot");
    return false;
  }
  // PNG rows run top-down.
  std::vector<std::uint8_t> flipped(pixels.rgba.size());
  const auto row = static_cast<std::size_t>(pixels.width * 4);
  for (int y = 0; y < pixels.height; ++y)
    std::copy_n(
        pixels.rgba.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(pixels.height - 1 - y) * row), row,
        flipped.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * row));
  if (!stbi_write_png(path.c_str(), pixels.width, pixels.height, 4, flipped.data(), static_cast<int>(row))) {
    debug::Log("render: cannot write screenshot " + path);
    return false;
  }
  return true;
}

}  // namespace sl
