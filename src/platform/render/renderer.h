#pragma once
// Renderer: the engine system that draws a frame (its Draw hook) with the GPU context the window
// made current. Each frame:
//   1. the sky: with an enabled SceneLook its gradient from the horizon colour at eye level to
//      the zenith colour 30 degrees up (following the camera's pitch), else the camera's
//      background colour (black with no camera);
//      then every enabled MeshRenderer and every instance of each enabled MeshInstances on an
//      active object that can be in view, with its world pose and scale, lit by one directional
//      light and a sky/ground ambient (the look's, else `lighting`) and fogged towards the
//      horizon (or background) colour, seen from Camera::Main (its field of view and clip
//      planes). Each MeshRenderer and each MeshInstances is one instanced draw call, whatever its
//      number of instances (two when some of them mirror); instances out of view are left out.
//      Translucent ones (alpha below 1) follow the opaque ones, farthest first, and win the depth
//      test against an opaque surface they lie on. Then the particles of the ParticleSystems;
//   2. the camera object's ScreenEffects, when present: radial blur, then motion blur;
//   3. the interface from DrawList() on top (see ui_batch.h for sprites, fills and text).
// Presenting is the window's job; Screenshot() and ReadPixels() read the frame just drawn, so
// call them after the engine's frame and before Window::Present().
//
// Mesh sizes at scale 1 are listed in mesh_builder.h. Colours are taken as display values.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/math/color.h"
#include "platform/math/vector.h"

namespace sl {

/// An RGBA8 picture with rows from the bottom up, like screen pixels.
struct PixelBuffer {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  /// (r, g, b, a) at pixel (x, y), origin bottom-left; zeros outside.
  std::array<std::uint8_t, 4> At(int x, int y) const;
};

struct Lighting {
  Vector3 direction{0.35f, -0.8f, 0.45f};  ///< the way the light travels (normalised when used)
  Color color{1.0f, 0.97f, 0.9f, 1};
  Color skyAmbient{0.42f, 0.47f, 0.56f, 1};
  Color groundAmbient{0.22f, 0.2f, 0.18f, 1};
  /// Fog towards the background colour from this fraction of the far plane out to the plane.
  float fogStart = 0.4f;
};

struct RendererOptions {
  /// Samples a pixel for smoothing the edges of meshes (0 or 1: off; capped by the GPU).
  /// kAutomatic: 4 on a graphics card, off on a software rasteriser, which pays for every
  /// sample on the CPU.
  static constexpr int kAutomatic = -1;
  int antialiasSamples = kAutomatic;
  std::string regularFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  std::string boldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
};

class Renderer : public EngineSystem {
 public:
  /// Needs a current GPU context (Window::Open makes one). When the shaders cannot be built,
  /// Ready() is false, Problem() says why and Draw() does nothing.
  explicit Renderer(Engine& engine);
  Renderer(Engine& engine, RendererOptions options);
  ~Renderer() override;
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  /// Used while the scene has no enabled SceneLook.
  Lighting lighting;

  bool Ready() const;
  const std::string& Problem() const;
  /// Samples a pixel the 3-D pass really uses (0: edges not smoothed).
  int AntialiasSamples() const;

  void Draw() override;

  /// The last frame drawn, as it will be shown.
  PixelBuffer ReadPixels() const;
  /// Writes the last frame as a PNG; false (with a log line) when it cannot be written.
  bool Screenshot(const std::string& path) const;

  struct FrameStats {
    int meshes = 0;        ///< meshes and instances drawn
    int culledMeshes = 0;  ///< meshes and instances outside the camera's view, not drawn
    int particles = 0;
    int interfaceQuads = 0;
    int drawCalls = 0;
  };
  const FrameStats& LastFrame() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sl
