/*
 * Draws a frame with OpenGL: the scene's meshes and particles into an off-screen target, optional
 * blur passes over it, a copy to the window, then the interface on top. Renderer is a thin shell
 * around Impl, which owns the GPU objects; Init makes the lasting ones, EnsureTargets those that
 * depend on the window size. Draw runs the stages in a fixed order, and some rely on GL state left
 * by the one before. A GL context must be current during construction, drawing, reading and
 * destruction. When Init fails the object stays alive but draws nothing.
 */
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

// Gives transparent black outside the picture instead of reading out of bounds. Pixels take four
// bytes and rows join without gaps: in a picture 10 wide, (3, 2) starts at byte (2 × 10 + 3) × 4 =
// 92. In buffers from ReadPixels, y = 0 is the bottom row.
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

// Puts the version line in front of the shared body, so one source serves desktop GL and GL ES.
// Returns 0 on failure with the driver's log in `problem`; on success `problem` is left as it was.
GLuint Compile(GLenum type, const char* body, bool desktop, std::string& problem) {
  std::string source = desktop ? "#version 330 core\n" : "#version 300 es\n";
  // GLSL ES has no default float precision in fragment shaders, so it must be given; desktop GLSL
  // accepts the line as well. It has to follow the version line, which must come first.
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

// The fragment shader is tried only when the vertex shader compiled, so `problem` keeps the first
// error. Returns 0 on failure, with the shaders and program given up; on success the caller owns
// the program.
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
  // Replaces whatever the target held, so it serves for resizing too. The new texture's contents
  // are undefined until something draws into it. Ends with the window's framebuffer bound.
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
  // One sample or fewer is a success without a framebuffer: `fbo` stays 0, which tells Draw to go
  // straight to the scene texture. A failure releases everything and leaves `fbo` at 0 as well, so
  // both cases draw the same way.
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
  GLint model, viewProjection, normalMatrix, color, emission, lightDirection, lightColor, skyAmbient, groundAmbient,
      cameraPosition, fogColor, fogRange;
  // Must run after the program is linked, as locations exist only then. A name the shader does not
  // use gives -1, and GL ignores uniforms set at -1.
  void Find() {
    model = glGetUniformLocation(id, "uModel");
    viewProjection = glGetUniformLocation(id, "uViewProjection");
    normalMatrix = glGetUniformLocation(id, "uNormalMatrix");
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

// One mesh that passed culling, with what DrawMesh needs. `distance` runs from the eye to the
// object's position and serves to sort transparent items.
struct DrawItem {
  MeshKind kind;
  Color color;
  float emission;
  Mat4 model;
  float distance;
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
  GLint particleViewProjection = -1, uiScreen = -1, uiAtlas = -1, radialScene = -1, radialStrength = -1,
        blendCurrent = -1, blendHistory = -1, blendAmount = -1;

  Mesh meshes[6];
  GLuint emptyVao = 0;
  GLuint uiVao = 0, uiVbo = 0, particleVao = 0, particleVbo = 0, quadIbo = 0;
  std::size_t quadIndexCapacity = 0;  // quads the shared index buffer covers
  GLuint atlasTexture = 0;

  Target scene, post, history[2];
  Multisample multisample;
  // The history texture the next blend writes; the other one holds the previous result.
  int historyCurrent = 0;
  bool historyValid = false;
  // Size of the last frame drawn to the end; 0 until then, which ReadPixels takes as nothing to
  // read.
  int lastWidth = 0, lastHeight = 0;

  render::FontAtlas atlas;
  render::UiBatch batch;
  render::ParticleField particles;
  std::vector<ParticleVertex> particleVertices;
  std::vector<DrawItem> opaque, transparent;
  FrameStats stats;

  Impl(Engine& e, RendererOptions o) : engine(e), options(std::move(o)) {}

  // Makes what does not depend on the window size. A shader failure or a GL error ends it with
  // false and the reason in `problem`; a missing font is only logged. Whatever was made before a
  // failure stays until Release.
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
      // Extra samples cost a software rasteriser processor time, so it gets none by default. The
      // limit below lowers the 4 if the GPU allows fewer.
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
    if (!particleProgram || !uiProgram || !radialProgram || !blendProgram) return false;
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

  // The vertex array records the attribute layout together with the buffers, so DrawMesh has just
  // this one object to bind.
  void UploadMesh(MeshKind kind) {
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
    // Unbound so that a later index buffer binding cannot replace this mesh's own.
    glBindVertexArray(0);
    m.count = static_cast<GLsizei>(data.indices.size());
  }

  // Sets up the vertex arrays for interface and particles, both drawn as quads from one shared
  // index buffer. Each attribute call captures the vertex buffer bound at that moment, so the
  // right one has to be bound first. The vertex data itself arrives when a frame is drawn.
  void MakeDynamicBuffers() {
    glGenBuffers(1, &quadIbo);
    glGenVertexArrays(1, &uiVao);
    glBindVertexArray(uiVao);
    glGenBuffers(1, &uiVbo);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo);
    const auto stride = static_cast<GLsizei>(sizeof(render::UiVertex));
    // Each attribute starts at the named member and reads on into the ones that follow, so the
    // order of members in UiVertex matters as well as their names.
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
    // Doubling keeps refills rare: from 1024 quads, a need for 3000 tries 2048 and settles on
    // 4096.
    std::size_t capacity = std::max<std::size_t>(quadIndexCapacity * 2, 1024);
    while (capacity < quads) capacity *= 2;
    std::vector<std::uint32_t> indices;
    indices.reserve(capacity * 6);
    for (std::uint32_t q = 0; q < capacity; ++q) {
      const std::uint32_t b = q * 4;
      // Quad 2 owns vertices 8 to 11 and gets 8, 9, 10 and 8, 10, 11; whoever fills the vertices
      // must keep that corner order.
      indices.insert(indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    }
    // An index buffer binding belongs to the bound vertex array. Without this, a refill would
    // change the indices of whichever mesh was bound last. Callers therefore bind their own vertex
    // array after this call.
    glBindVertexArray(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
    quadIndexCapacity = capacity;
  }

  // Meant to run once, from the destructor: the names held directly by Impl are not reset, so a
  // second call could delete numbers that GL has given out again. It also works after a failed
  // Init, since objects that were not made still have the name 0.
  void Release() {
    for (Mesh& m : meshes) {
      if (m.vao) glDeleteVertexArrays(1, &m.vao);
      if (m.vbo) glDeleteBuffers(1, &m.vbo);
      if (m.ibo) glDeleteBuffers(1, &m.ibo);
    }
    for (GLuint* vao : {&emptyVao, &uiVao, &particleVao})
      if (*vao) glDeleteVertexArrays(1, vao);
    for (GLuint* buffer : {&uiVbo, &particleVbo, &quadIbo})
      if (*buffer) glDeleteBuffers(1, buffer);
    if (atlasTexture) glDeleteTextures(1, &atlasTexture);
    for (GLuint program : {mesh.id, particleProgram, uiProgram, radialProgram, blendProgram})
      if (program) glDeleteProgram(program);
    scene.Release();
    multisample.Release();
    post.Release();
    history[0].Release();
    history[1].Release();
  }

  bool EnsureTargets(int w, int h) {
    if (scene.width == w && scene.height == h && scene.fbo) return true;
    // The remade textures hold no earlier picture to blend with.
    historyValid = false;
    const bool ok = scene.Make(w, h, true) && post.Make(w, h, false) && history[0].Make(w, h, false) &&
                    history[1].Make(w, h, false);
    // Losing the smoothing is not fatal. Setting `samples` to 0 also stops later resizes from
    // trying again.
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
    // These limits keep Perspective from dividing by zero or turning inside out: near 0.3 with far
    // 0.1 becomes a far plane of 0.303, and a view of 180 degrees has no finite tangent.
    const float nearPlane = std::max(camera.nearClipPlane, 1e-3f);
    const float farPlane = std::max(camera.farClipPlane, nearPlane * 1.01f);
    const float fov = mathf::Clamp(camera.fieldOfView, 1.0f, 179.0f);
    const Mat4 viewProjection =
        Mat4::Perspective(fov, static_cast<float>(w) / static_cast<float>(h), nearPlane, farPlane) *
        Mat4::View(eye, turn);

    opaque.clear();
    transparent.clear();
    int culled = 0;
    // A software rasteriser pays for every draw call, seen or not.
    const auto add = [&](MeshKind kind, Color color, float emission, Vector3 position, Quaternion rotation,
                         Vector3 scale) {
      // The largest scale on the three axes gives a sphere that holds the mesh however it is
      // turned: a box scaled (2, 1, 1) gets 0.866 × 2 = 1.73, though 1.22 would do. Scales may be
      // negative, hence the absolute values.
      const float reach =
          render::BoundingRadius(kind) * std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
      if (!render::SphereInView(viewProjection, position, reach)) {
        ++culled;
        return;
      }
      DrawItem item{kind, color, emission, Mat4::TRS(position, rotation, scale), Vector3::Distance(position, eye)};
      (color.a < 0.999f ? transparent : opaque).push_back(item);
    };
    for (const MeshRenderer* mr : engine.FindObjectsOfType<MeshRenderer>()) {
      if (!mr->IsEnabled() || mr->color.a <= 0.002f) continue;
      const Transform& t = mr->transform;
      add(mr->mesh, mr->color, mr->emission, t.Position(), t.Rotation(), t.LossyScale());
    }
    for (const MeshInstances* mi : engine.FindObjectsOfType<MeshInstances>()) {
      if (!mi->IsEnabled() || mi->color.a <= 0.002f) continue;
      const Transform& t = mi->transform;
      const Vector3 origin = t.Position();
      const Quaternion rotation = t.Rotation();
      const Vector3 scale = t.LossyScale();
      for (const MeshInstances::Instance& i : mi->instances) {
        // The parent's scale and rotation act on the instance's offset before the origin is added:
        // with an unrotated parent at x = 10 and scale 2, an instance at x = 1 lands at x = 12.
        // The two scales multiply axis by axis, so the result is still a plain position, rotation
        // and scale for TRS.
        const Vector3 local{i.position.x * scale.x, i.position.y * scale.y, i.position.z * scale.z};
        add(mi->mesh, mi->color, mi->emission, origin + rotation * local, rotation * i.rotation,
            Vector3{i.scale.x * scale.x, i.scale.y * scale.y, i.scale.z * scale.z});
      }
    }
    // Blending depends on order, so the farthest goes first. Opaque meshes need no sorting,
    // because the depth test settles what is in front.
    std::sort(transparent.begin(), transparent.end(),
              [](const DrawItem& a, const DrawItem& b) { return a.distance > b.distance; });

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

    for (const DrawItem& item : opaque) DrawMesh(item);
    if (!transparent.empty()) {
      glEnable(GL_BLEND);
      // Alpha gets its own factors so that an opaque picture stays opaque: 0.5 over 1 gives 0.5 +
      // 0.5 × 1 = 1, where the colour factors would give 0.25 + 0.5 = 0.75.
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      // Depth is still tested but no longer written, so a transparent mesh cannot hide another one
      // drawn after it.
      glDepthMask(GL_FALSE);
      for (const DrawItem& item : transparent) DrawMesh(item);
      glDepthMask(GL_TRUE);
    }
    glFrontFace(GL_CW);
    stats.meshes = static_cast<int>(opaque.size() + transparent.size());
    stats.culledMeshes = culled;
    DrawParticles(turn, viewProjection);
  }

  // The scene's own look when it has one, else the renderer's settings.
  const SceneLook* Look() const {
    for (const SceneLook* look : engine.FindObjectsOfType<SceneLook>())
      if (look->IsEnabled()) return look;
    return nullptr;
  }
  Lighting CurrentLighting() const {
    const SceneLook* look = Look();
    if (!look) return *lighting;
    return Lighting{look->sunDirection, look->sunColor, look->skyAmbient, look->groundAmbient, look->fogStart};
  }
  // A scene look outranks the camera. The camera may be null, since Draw also needs a clear colour
  // when there is none.
  Color Background(const Camera* camera) const {
    if (const SceneLook* look = Look()) return look->skyHorizon;
    return camera ? camera->backgroundColor : Color::Black();
  }

  // Expects the mesh program in use with its per-frame uniforms set; it adds what differs per
  // object. Leaves the mesh's vertex array bound.
  void DrawMesh(const DrawItem& item) {
    const Mesh& m = meshes[static_cast<int>(item.kind)];
    // Our triangles face the viewer clockwise; a mirroring scale turns that around.
    glFrontFace(item.model.Determinant3() < 0 ? GL_CCW : GL_CW);
    glUniformMatrix4fv(mesh.model, 1, GL_FALSE, item.model.m.data());
    const std::array<float, 9> normal = item.model.NormalMatrix();
    glUniformMatrix3fv(mesh.normalMatrix, 1, GL_FALSE, normal.data());
    glUniform4f(mesh.color, item.color.r, item.color.g, item.color.b, item.color.a);
    glUniform1f(mesh.emission, mathf::Clamp01(item.emission));
    glBindVertexArray(m.vao);
    glDrawElements(GL_TRIANGLES, m.count, GL_UNSIGNED_INT, nullptr);
    ++stats.drawCalls;
  }

  // Turns each particle into a quad spanned by the camera's right and up axes, so it faces the
  // view. They go out in one draw call, in pool order, not sorted by distance. The depth test set
  // by DrawScene stays on, so opaque meshes in front hide them.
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
    // Comes before binding particleVao, because growing the index buffer unbinds the current
    // vertex array.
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
    // Core GL needs a vertex array bound even when no attributes are read; the vertex shader has
    // to place the three corners without vertex data.
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
  }

  // Returns the target that holds the finished 3-D picture.
  const Target* ApplyEffects(const Camera* camera) {
    // Each effect reads `source` and moves it on to what it wrote, so radial blur comes before
    // motion blur and either may be absent. With neither, the scene target itself is returned and
    // no pass runs.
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
      // Two targets take turns because a texture must not be sampled while it is being drawn into.
      // With historyCurrent at 0 this frame reads 1 and writes 0, and the next does the reverse.
      Target& into = history[historyCurrent];
      const Target& before = history[1 - historyCurrent];
      glUseProgram(blendProgram);
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, source->texture);
      glActiveTexture(GL_TEXTURE1);
      glBindTexture(GL_TEXTURE_2D, before.texture);
      glUniform1i(blendCurrent, 0);
      glUniform1i(blendHistory, 1);
      // Without a valid history the amount is 0, as the other texture may hold undefined or
      // outdated pixels. Otherwise 0.85 is the ceiling, even at full motion blur.
      glUniform1f(blendAmount, historyValid ? mathf::Clamp01(fx->motionBlurAmount) * 0.85f : 0.0f);
      FullscreenPass(into);
      // DrawInterface uploads to the atlas on whichever unit is active, so unit 0 has to be
      // selected again.
      glActiveTexture(GL_TEXTURE0);
      source = &into;
      historyValid = true;
      historyCurrent = 1 - historyCurrent;
    } else {
      // A frame without motion blur breaks the chain; an old picture must not reappear when the
      // effect is switched on again.
      historyValid = false;
    }
    return source;
  }

  // ------------------------------------------------------------ interface
  void DrawInterface(int w, int h) {
    // Must come before TakeDirty: building the batch can bake new glyphs, which have to reach the
    // GPU before the quads that show them.
    render::BuildUiBatch(engine, atlas, batch);
    stats.interfaceQuads = static_cast<int>(batch.QuadCount());
    int ax = 0, ay = 0, aw = 0, ah = 0;
    if (atlas.TakeDirty(ax, ay, aw, ah)) {
      glBindTexture(GL_TEXTURE_2D, atlasTexture);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      // The region is cut out of a wider image, so GL must step a whole atlas row at a time. A
      // region at (10, 2) starts at byte 2 × 1024 + 10 = 2058.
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
    // Ranges are drawn in batch order, later ones on top, since there is no depth test. The index
    // offset is in bytes: a range starting at quad 10 begins at 10 × 6 × 4 = 240.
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
    // A scissor left on would also cut the next frame's clear and blits.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
  }

  // ------------------------------------------------------------ frame
  void Draw() {
    const int w = engine.ScreenWidth(), h = engine.ScreenHeight();
    if (w <= 0 || h <= 0 || !EnsureTargets(w, h)) return;  // minimised
    stats = FrameStats{};
    const Camera* camera = Camera::Main(engine);
    particles.Update(engine, engine.Time().deltaTime);

    const bool smooth = multisample.fbo != 0;
    glBindFramebuffer(GL_FRAMEBUFFER, smooth ? multisample.fbo : scene.fbo);
    glViewport(0, 0, w, h);
    const Color bg = Background(camera);
    glClearColor(bg.r, bg.g, bg.b, 1);
    // glClear obeys the depth mask; with it off the old depth would stay.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (camera) DrawScene(*camera, w, h);
    if (smooth) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, multisample.fbo);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scene.fbo);
      // Resolves the samples into the scene texture, which the effects can read. Both rectangles
      // must match for a multisampled source. Depth is not copied, as the passes after this do not
      // test it.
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

// Needs the GL context still current. Impl has no destructor of its own that would free the GPU
// objects, so this call has to.
Renderer::~Renderer() { impl_->Release(); }

bool Renderer::Ready() const { return impl_->ready; }
const std::string& Renderer::Problem() const { return impl_->problem; }
// A single sample smooths nothing and counts as 0. The value can also fall to 0 during a Draw,
// when the multisampled framebuffer cannot be made.
int Renderer::AntialiasSamples() const { return impl_->samples > 1 ? impl_->samples : 0; }
const Renderer::FrameStats& Renderer::LastFrame() const { return impl_->stats; }

void Renderer::Draw() {
  if (impl_->ready) impl_->Draw();
}

// Reads the window's own framebuffer, interface included, with row 0 at the bottom. The result is
// empty when the renderer is not ready or no frame was finished. Call it after Draw and before the
// buffers are swapped, as the back buffer's contents are undefined after that.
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
  // Row y of the file comes from row height - 1 - y: with 3 rows, 0 takes 2, 1 stays and 2 takes
  // 0.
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
