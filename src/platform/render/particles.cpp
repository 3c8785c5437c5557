/*
 * Turns the emission counts of particle systems into moving smoke puffs. Update compares each
 * enabled system's running total with the number its track has already used, spawns the
 * difference, then ages and moves the whole pool. The renderer reads that pool afterwards, taking
 * Size and Faded per particle.
 */
#include "platform/render/particles.h"

#include <algorithm>
#include <cmath>

#include "platform/core/game_object.h"
#include "platform/math/mathf.h"

namespace sl::render {

float Particle::Size() const { return mathf::Lerp(startSize, endSize, life > 0 ? age / life : 1); }

Color Particle::Faded() const {
  const float t = life > 0 ? mathf::Clamp01(age / life) : 1;
  // At a twentieth of its life a particle is half faded in and has lost about a tenth to the
  // fade-out: 0.5 × 0.9025 ≈ 0.45 of its alpha.
  const float in = mathf::Clamp01(t / 0.1f);
  const float out = (1 - t) * (1 - t);
  return {color.r, color.g, color.b, color.a * in * out};
}

void ParticleField::Clear() {
  particles_.clear();
  tracks_.clear();
}

void ParticleField::Spawn(const ParticleSystem& system, int count) {
  auto random = [this] {  // 0..1
    // A xorshift step: a seed of zero would stay zero for good, so the start value must not be
    // zero.
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 17;
    seed_ ^= seed_ << 5;
    return static_cast<float>(seed_ & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
  };
  const Transform& t = system.transform;
  const Vector3 origin = t.Position();
  const Vector3 forward = t.Forward();
  const float scale = std::max({std::fabs(t.LossyScale().x), std::fabs(t.LossyScale().y), std::fabs(t.LossyScale().z)});
  for (int i = 0; i < count && particles_.size() < kMaxParticles; ++i) {
    Particle p;
    const Vector3 spread(random() - 0.5f, random() - 0.5f, random() - 0.5f);
    p.position = origin + spread * (0.1f * scale);
    p.velocity = forward * (1.5f + random()) + spread * 1.2f + Vector3(0, 0.4f, 0);
    p.life = 0.6f + 0.6f * random();
    p.startSize = (0.15f + 0.1f * random()) * scale;
    p.endSize = (0.7f + 0.4f * random()) * scale;
    const float shade = 0.75f + 0.15f * random();
    p.color = {shade, shade, shade, 0.55f};
    particles_.push_back(p);
  }
}

void ParticleField::Update(const Engine& engine, float dt) {
  for (ParticleSystem* ps : engine.FindObjectsOfType<ParticleSystem>()) {
    if (!ps->IsEnabled()) continue;
    Track& track = tracks_[ps];
    // A new system can get the address of a destroyed one; the reference tells them apart and the
    // count restarts.
    if (track.system.Get() != ps) track = Track{ps, 0};
    const double emitted = std::floor(ps->EmittedCount());
    const double fresh = emitted - track.spawned;
    if (fresh < 1) continue;
    // Marks the whole total as used, even when the cap below trims it: 1000 fresh emissions give
    // at most 400 particles and the rest are not made up later.
    track.spawned = emitted;
    Spawn(*ps, static_cast<int>(std::min<double>(fresh, kMaxSpawnPerFrame)));
  }
  // Systems count emissions from their creation, so a track lives as long as its system: one
  // that is switched off and on again must not burst out everything it counted before.
  std::erase_if(tracks_, [](const auto& entry) { return entry.second.system.Get() == nullptr; });

  if (dt <= 0) return;
  const float drag = std::exp(-1.5f * dt);
  for (auto& p : particles_) {
    p.age += dt;
    p.position += p.velocity * dt;
    p.velocity = p.velocity * drag + Vector3(0, 0.6f * dt, 0);  // warm smoke rises
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
}

}  // namespace sl::render
