// Particles follow what their systems emit, age on game time and fade out.
#include <gtest/gtest.h>

#include "platform/core/headless.h"
#include "platform/render/particles.h"

namespace sl::render {
namespace {

// Runs a headless game and a particle field side by side and checks which particles live, where
// they are and how they look. Frames steps the engine once and then updates the field with that
// frame's deltaTime; the two steps belong together in this order, so that the field follows the
// systems frame by frame.
class Field : public ::testing::Test {
 protected:
  HeadlessRuntime run;
  Engine& engine = run.GetEngine();
  ParticleField field;

  ParticleSystem* MakeSystem(float rate) {
    GameObject* o = engine.CreateObject("fx");
    auto* ps = o->AddComponent<ParticleSystem>();
    ps->emissionRate = rate;
    ps->Play();
    return ps;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      run.RunFrames(1);
      field.Update(engine, engine.Time().deltaTime);
    }
  }
};

TEST_F(Field, SpawnsWhatTheSystemEmitsAtItsPlaceAndDropsThemAfterTheirLife) {
  ParticleSystem* ps = MakeSystem(60);
  ps->transform.SetPosition({5, 1, 20});
  Frames(30);  // half a second at 60 a second
  EXPECT_EQ(static_cast<double>(field.Particles().size()), std::floor(ps->EmittedCount()));
  for (const auto& p : field.Particles()) EXPECT_LT(Vector3::Distance(p.position, ps->transform.Position()), 3.0f);
  ps->Emit(25);  // a burst comes on top
  const std::size_t before = field.Particles().size();
  Frames(1);
  EXPECT_GE(field.Particles().size(), before + 25);
  ps->Stop();
  Frames(90);  // longer than any particle lives
  EXPECT_TRUE(field.Particles().empty());
}

TEST_F(Field, FadeInThenOutAndFreezeWhileTheGameIsPaused) {
  Particle p;
  p.life = 1;
  p.color = {1, 1, 1, 1};
  struct Case {
    float age, alphaMin, alphaMax;
  };
  // With a life of 1, the alpha after the short fade-in is the square of the life left: 0.81 at
  // age 0.1 and 0.25 at 0.5.
  const Case cases[] = {{0, 0, 0.001f}, {0.1f, 0.8f, 0.82f}, {0.5f, 0.24f, 0.26f}, {0.99f, 0, 0.001f}};
  for (const auto& c : cases) {
    p.age = c.age;
    EXPECT_GE(p.Faded().a, c.alphaMin) << c.age;
    EXPECT_LE(p.Faded().a, c.alphaMax) << c.age;
  }
  p.age = 0.5f;
  EXPECT_GT(p.Size(), p.startSize);
  EXPECT_LT(p.Size(), p.endSize);

  MakeSystem(100);
  Frames(10);
  ASSERT_FALSE(field.Particles().empty());
  const Vector3 where = field.Particles().front().position;
  // A time scale of 0 makes deltaTime 0, so the position must match exactly.
  engine.SetTimeScale(0);
  Frames(10);
  EXPECT_EQ(field.Particles().front().position, where);
}

TEST_F(Field, ASystemSwitchedOffAndOnDoesNotBurstOutWhatItCountedBefore) {
  ParticleSystem* ps = MakeSystem(60);
  Frames(60);
  ps->gameObject.SetActive(false);
  Frames(90);
  ASSERT_TRUE(field.Particles().empty());
  ps->gameObject.SetActive(true);
  // One frame at 60 a second emits about one particle; counting the first second again would bring
  // some 60 at once.
  Frames(1);
  EXPECT_LE(field.Particles().size(), 2u);
}

}  // namespace
}  // namespace sl::render
