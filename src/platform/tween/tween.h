#pragma once
// Tweens: a value carried from where it is to a target over a duration along an ease.
//
//   engine.AddSystem<TweenSystem>(engine);                 // once, by the application
//   tween::MoveLocalX(panel->transform, 300, 0.4f).SetEase(Ease::OutBack);
//   tween::Fade(*group, 0, 1).SetUnscaled().OnComplete([&] { ... });
//   TweenHandle h = tween::To(*obj, [&] { return img->FillAmount(); },
//                             [&](float v) { img->SetFillAmount(v); }, 1, 2);
//   h.Kill();
//
// Rules:
// - A tween reads its start value when it starts, after its delay, and lands exactly on its end
//   value when it completes; onComplete runs once then (never for a killed tween).
// - TweenSystem advances tweens in AfterUpdate by the frame's scaled time (deltaTime), or its real
//   time (unscaledDeltaTime) for unscaled tweens, which keep running while the time scale is 0.
//   A tween made during a frame starts in that frame's AfterUpdate without taking any of the
//   frame's time, so its duration runs from the moment it was made.
// - A tween on an object (transform tweens, tween::To's owner) dies silently when that object is
//   destroyed (from the Destroy call on). Nothing else stops it: inactive objects keep tweening.
// - Options are set on the handle right after making the tween, before it starts; ease, loops,
//   unscaled and onComplete may also change while it runs. The default ease is Linear.
// - Several tweens on the same value all run; the last one advanced wins. Kill the old one (or
//   KillTweensOf the object) to replace it.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/engine.h"
#include "platform/math/color.h"
#include "platform/math/vector.h"
#include "platform/tween/ease.h"

namespace sl {

class CanvasGroup;
class Graphic;
class Image;

namespace detail {
struct Tween;
}

/// Restart: every cycle runs start → end. Yoyo: cycles alternate start → end and end → start.
enum class LoopType { Restart, Yoyo };
/// Shortest: each Euler angle turns the short way to its target. Beyond360: the angles are
/// interpolated as given, so 0 → 360 is a full turn.
enum class RotateMode { Shortest, Beyond360 };

/// Weak handle to a tween; copies refer to the same tween. A default handle, or one whose tween
/// has finished, is inactive and ignores every call.
class TweenHandle {
 public:
  TweenHandle() = default;

  /// Waiting out its delay or running.
  bool IsActive() const;
  /// Stops it where it is; no onComplete.
  void Kill();

  TweenHandle SetEase(Ease ease);
  TweenHandle SetDelay(float seconds);
  TweenHandle SetUnscaled(bool unscaled = true);
  /// Number of cycles (1 by default); -1 repeats for ever. The tween completes on the last
  /// cycle's end: the end value, or the start value for Yoyo with an even count.
  TweenHandle SetLoops(int loops, LoopType type = LoopType::Restart);
  TweenHandle OnComplete(std::function<void()> call);

 private:
  friend class TweenSystem;
  explicit TweenHandle(std::weak_ptr<detail::Tween> t) : tween_(std::move(t)) {}
  std::weak_ptr<detail::Tween> tween_;
};

class TweenSystem : public EngineSystem {
 public:
  explicit TweenSystem(Engine& engine);
  ~TweenSystem() override;

  /// Value tweens on a getter and a setter. `owner` (may be null) ties the tween's life to an
  /// object. The getter is read once, when the tween starts.
  TweenHandle Float(GameObject* owner, std::function<float()> get, std::function<void(float)> set, float to,
                    float duration);
  TweenHandle Vector(GameObject* owner, std::function<Vector3()> get, std::function<void(Vector3)> set, Vector3 to,
                     float duration);
  TweenHandle ColorTo(GameObject* owner, std::function<Color()> get, std::function<void(Color)> set, Color to,
                      float duration);
  /// The general form: `begin` runs when the tween starts, `apply` gets the eased progress
  /// (exactly 1 at the end; beyond 0..1 for overshooting eases).
  TweenHandle Custom(GameObject* owner, float duration, std::function<void()> begin, std::function<void(float)> apply);

  /// Kills every tween owned by `owner`.
  void KillTweensOf(const GameObject& owner);
  /// Tweens waiting or running.
  std::size_t ActiveCount() const;

  void AfterUpdate() override;
  void OnObjectDestroyed(GameObject& object) override;

 private:
  Engine& engine_;
  std::vector<std::shared_ptr<detail::Tween>> tweens_;
};

// Shortcuts for game code. Each finds the TweenSystem through the target's engine; without one
// it logs and returns an inactive handle.
namespace tween {
TweenHandle MoveLocal(Transform& t, Vector3 to, float duration);
TweenHandle MoveLocalX(Transform& t, float to, float duration);
TweenHandle MoveLocalY(Transform& t, float to, float duration);
TweenHandle MoveLocalZ(Transform& t, float to, float duration);
/// World position.
TweenHandle Move(Transform& t, Vector3 to, float duration);
/// Local scale.
TweenHandle ScaleTo(Transform& t, Vector3 to, float duration);
TweenHandle ScaleTo(Transform& t, float uniform, float duration);
/// Local Euler angles, degrees.
TweenHandle LocalRotate(Transform& t, Vector3 euler, float duration, RotateMode mode = RotateMode::Shortest);

TweenHandle To(GameObject& owner, std::function<float()> get, std::function<void(float)> set, float to, float duration);
TweenHandle ToVector3(GameObject& owner, std::function<Vector3()> get, std::function<void(Vector3)> set, Vector3 to,
                      float duration);
TweenHandle ToColor(GameObject& owner, std::function<Color()> get, std::function<void(Color)> set, Color to,
                    float duration);

/// Interface values.
TweenHandle Fade(CanvasGroup& group, float alpha, float duration);
TweenHandle FillTo(Image& image, float amount, float duration);
TweenHandle ColorTo(Graphic& graphic, Color to, float duration);

void KillTweensOf(GameObject& owner);
}  // namespace tween

}  // namespace sl
