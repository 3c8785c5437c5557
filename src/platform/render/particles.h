#pragma once
// Particles for ParticleSystems, kept simple: every particle a system emits (its rate while it
// plays, plus bursts from Emit) becomes a soft round billboard that drifts out along the
// system's forward axis, rises a little, grows and fades out over its life. They move on game
// time, so a paused game freezes them. The systems only count emissions; the look lives here.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/presentation.h"
#include "platform/core/ref.h"
#include "platform/math/color.h"
#include "platform/math/vector.h"

namespace sl::render {

struct Particle {
  Vector3 position;
  Vector3 velocity;
  float age = 0;
  float life = 1;
  float startSize = 0.3f, endSize = 1;  ///< metres
  Color color;

  float Size() const;
  /// Colour with the fade applied: in over the first tenth of its life, out over the rest.
  Color Faded() const;
};

class ParticleField {
 public:
  static constexpr std::size_t kMaxParticles = 4000;
  static constexpr int kMaxSpawnPerFrame = 400;

  /// Spawns what the systems emitted since the last call and moves everything on by `dt` s.
  void Update(const Engine& engine, float dt);
  const std::vector<Particle>& Particles() const { return particles_; }
  void Clear();

 private:
  struct Track {
    Ref<ParticleSystem> system;
    double spawned = 0;  // emissions already turned into particles
  };
  void Spawn(const ParticleSystem& system, int count);

  std::vector<Particle> particles_;
  std::unordered_map<const ParticleSystem*, Track> tracks_;
  std::uint32_t seed_ = 0x9E3779B9u;
};

}  // namespace sl::render
