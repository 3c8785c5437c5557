/*
 * Runs time-based animations from one list of shared Tween records. Every factory and shortcut
 * ends in TweenSystem::Custom, which only queues a record; AfterUpdate then steps each one through
 * Advance, which handles the delay, start, cycles and completion. Handles hold weak references and
 * edit the record in place, so settings chained right after creation are in force before the first
 * step. Stopping a tween merely sets its finished flag, and the record leaves the list at the end
 * of AfterUpdate.
 */
#include "platform/tween/tween.h"

#include <algorithm>
#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/math/mathf.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"

namespace sl {

namespace detail {
struct Tween {
  Ref<GameObject> owner;
  // Tells a tween created without an owner, which runs on its own, from one whose owner has since
  // gone; the reference is empty in both cases.
  bool owned = false;
  std::function<void()> begin;
  std::function<void(float)> apply;
  std::function<void()> onComplete;

  float duration = 0;
  float delay = 0;
  Ease ease = Ease::Linear;
  bool unscaled = false;
  // Negative repeats without end; 0 is played as 1.
  int loops = 1;
  LoopType loopType = LoopType::Restart;

  std::int64_t createdFrame = 0;
  bool begun = false;
  bool finished = false;  // completed or killed
  float waited = 0;       // of the delay
  float elapsed = 0;      // in the current cycle
  int cycle = 0;
};
}  // namespace detail

namespace {

using detail::Tween;

// Frame times summed in float fall a hair short of round durations (30 × 1/60 < 0.5); without
// this slack a tween would finish a frame late.
constexpr float kTimeSlack = 1e-5f;

// Cycles count from 0, so under Yoyo the second, fourth and so on run in reverse.
bool Backwards(const Tween& t, int cycle) { return t.loopType == LoopType::Yoyo && cycle % 2 == 1; }

// Writes the exact end value without going through the easing. A Yoyo tween of 2 loops ends on
// cycle 1, which runs backwards, so it finishes at 0, its starting value. The finished flag is set
// first, so handles already report the tween inactive inside both callbacks.
void Complete(Tween& t, int lastCycle) {
  t.finished = true;
  t.apply(Backwards(t, lastCycle) ? 0.0f : 1.0f);
  if (t.onComplete) {
    auto call = t.onComplete;  // the callback may replace it through a handle
    call();
  }
}

// One step of one tween. The owner is checked before any callback runs, because the callbacks may
// hold raw pointers into that object.
void Advance(Tween& t, float dt) {
  if (t.finished) return;
  if (t.owned) {
    const GameObject* o = t.owner.Get();
    if (!o || o->IsDestroyPending()) {
      t.finished = true;
      return;
    }
  }
  if (!t.begun) {
    t.waited += dt;
    if (t.waited + kTimeSlack < t.delay) return;
    // With a delay of 0.1 and steps of 0.04, the third step brings waited to 0.12 and passes 0.02
    // on to the animation, so the delay does not round up to whole frames.
    dt = std::max(0.0f, t.waited - t.delay);  // what is left of this frame after the delay runs out
    t.begun = true;
    // Runs once, after the delay, so start values are those of this moment and not of creation.
    // The callback may kill the tween, hence the check that follows.
    t.begin();
    if (t.finished) return;
  }
  const int loops = t.loops == 0 ? 1 : t.loops;
  if (!(t.duration > kTimeSlack)) {  // also keeps the cycle loop below finite
    if (loops < 0) {
      t.apply(1);  // a zero-length endless tween just holds its end value
      return;
    }
    // Passing the last cycle's index lets a zero-length Yoyo tween with an even loop count end at
    // its start value, as a longer one would.
    Complete(t, loops - 1);
    return;
  }
  t.elapsed += dt;
  // A loop because one long frame can span several cycles. With duration 0.5, elapsed 0.4 and a
  // step of 0.3, the sum 0.7 closes a cycle and leaves 0.2 in the next, so k is 0.4.
  while (t.elapsed + kTimeSlack >= t.duration) {
    if (loops > 0 && t.cycle + 1 >= loops) {
      Complete(t, t.cycle);
      return;
    }
    // The slack can close a cycle slightly early, which would leave a tiny negative remainder.
    t.elapsed = std::max(0.0f, t.elapsed - t.duration);
    t.cycle += 1;
  }
  const float k = t.elapsed / t.duration;
  // The reverse cycle mirrors the progress before easing, so it retraces the same curve backwards.
  t.apply(tween::Evaluate(t.ease, Backwards(t, t.cycle) ? 1 - k : k));
}

// a + (b - a) can miss b by rounding, so k == 1 returns the target itself. Values of k outside
// 0..1 extrapolate, as the overshooting easings need.
float LerpExact(float a, float b, float k) { return k == 1 ? b : a + (b - a) * k; }
Vector3 LerpExact(Vector3 a, Vector3 b, float k) { return k == 1 ? b : Vector3::LerpUnclamped(a, b, k); }
Color LerpExact(Color a, Color b, float k) {
  if (k == 1) return b;
  return {a.r + (b.r - a.r) * k, a.g + (b.g - a.g) * k, a.b + (b.b - a.b) * k, a.a + (b.a - a.a) * k};
}

// Builds a typed tween on Custom. The start value sits in shared storage because two separate
// callbacks use it: begin fills it and apply reads it on each step.
template <class T>
TweenHandle ValueTween(TweenSystem& sys, GameObject* owner, std::function<T()> get, std::function<void(T)> set, T to,
                       float duration) {
  auto from = std::make_shared<T>();
  return sys.Custom(
      owner, duration, [get = std::move(get), from] { *from = get(); },
      [set = std::move(set), from, to](float k) { set(LerpExact(*from, to, k)); });
}

TweenSystem* SystemOf(const GameObject& object) {
  TweenSystem* s = object.GetEngine().GetSystem<TweenSystem>();
  if (!s) debug::Log("tween on '" + object.name + "' ignored: the engine has no TweenSystem");
  return s;
}

}  // namespace

// ---------------------------------------------------------------- TweenHandle

bool TweenHandle::IsActive() const {
  const auto t = tween_.lock();
  return t && !t->finished;
}

// Only flags the record, so a callback can kill any tween while AfterUpdate is walking the list.
// The animated value stays where it is and onComplete is not called by the kill.
void TweenHandle::Kill() {
  if (const auto t = tween_.lock()) t->finished = true;
}

// Like the other setters, does nothing once the record is gone and returns a handle to the same
// tween for chaining. The change counts from the next step on.
TweenHandle TweenHandle::SetEase(Ease ease) {
  if (const auto t = tween_.lock()) t->ease = ease;
  return *this;
}

TweenHandle TweenHandle::SetDelay(float seconds) {
  // Negative, infinite and NaN delays all become 0.
  if (const auto t = tween_.lock()) t->delay = std::isfinite(seconds) ? std::max(0.0f, seconds) : 0.0f;
  return *this;
}

TweenHandle TweenHandle::SetUnscaled(bool unscaled) {
  if (const auto t = tween_.lock()) t->unscaled = unscaled;
  return *this;
}

TweenHandle TweenHandle::SetLoops(int loops, LoopType type) {
  if (const auto t = tween_.lock()) {
    t->loops = loops < 0 ? -1 : loops;
    t->loopType = type;
  }
  return *this;
}

// Replaces any earlier callback; a tween holds just one.
TweenHandle TweenHandle::OnComplete(std::function<void()> call) {
  if (const auto t = tween_.lock()) t->onComplete = std::move(call);
  return *this;
}

// ---------------------------------------------------------------- TweenSystem

TweenSystem::TweenSystem(Engine& engine) : engine_(engine) {}

TweenSystem::~TweenSystem() = default;

// Nothing is called here: begin and the first apply wait for AfterUpdate. Empty callbacks become
// no-ops so that Advance can call them unchecked, and a negative or non-finite duration becomes 0,
// which completes on the first step after the delay unless the tween is endless.
TweenHandle TweenSystem::Custom(GameObject* owner, float duration, std::function<void()> begin,
                                std::function<void(float)> apply) {
  auto t = std::make_shared<Tween>();
  t->owner = owner;
  t->owned = owner != nullptr;
  t->begin = begin ? std::move(begin) : [] {};
  t->apply = apply ? std::move(apply) : [](float) {};
  t->duration = std::isfinite(duration) ? std::max(0.0f, duration) : 0.0f;
  t->createdFrame = engine_.Time().frameCount;
  tweens_.push_back(t);
  return TweenHandle(t);
}

TweenHandle TweenSystem::Float(GameObject* owner, std::function<float()> get, std::function<void(float)> set, float to,
                               float duration) {
  return ValueTween<float>(*this, owner, std::move(get), std::move(set), to, duration);
}

TweenHandle TweenSystem::Vector(GameObject* owner, std::function<Vector3()> get, std::function<void(Vector3)> set,
                                Vector3 to, float duration) {
  return ValueTween<Vector3>(*this, owner, std::move(get), std::move(set), to, duration);
}

TweenHandle TweenSystem::ColorTo(GameObject* owner, std::function<Color()> get, std::function<void(Color)> set,
                                 Color to, float duration) {
  return ValueTween<Color>(*this, owner, std::move(get), std::move(set), to, duration);
}

void TweenSystem::KillTweensOf(const GameObject& owner) {
  for (auto& t : tweens_)
    if (t->owned && t->owner.Get() == &owner) t->finished = true;
}

// Counts by flag, since finished records stay in the list until the end of AfterUpdate.
std::size_t TweenSystem::ActiveCount() const {
  return static_cast<std::size_t>(
      std::count_if(tweens_.begin(), tweens_.end(), [](const auto& t) { return !t->finished; }));
}

void TweenSystem::AfterUpdate() {
  const TimeState& time = engine_.Time();
  // Index loop: callbacks may start new tweens, which take their first (timeless) step here.
  for (std::size_t i = 0; i < tweens_.size(); ++i) {
    // A copy of the pointer, not a reference: a callback that starts a tween can reallocate the
    // list while this one is still running.
    const std::shared_ptr<Tween> t = tweens_[i];
    // A tween created this frame gets no time, so without a delay it begins and shows its start
    // value now and starts moving next frame.
    const float dt =
        t->createdFrame == time.frameCount ? 0.0f : (t->unscaled ? time.unscaledDeltaTime : time.deltaTime);
    Advance(*t, dt);
  }
  // Erasing waits until the loop is over, so indices stay valid during it.
  std::erase_if(tweens_, [](const auto& t) { return t->finished; });
}

void TweenSystem::OnObjectDestroyed(GameObject& object) { KillTweensOf(object); }

// ---------------------------------------------------------------- shortcuts

namespace tween {

namespace {
// Tween of one transform value through a read and a write of the whole vector.
template <class Get, class Set>
TweenHandle TransformTween(Transform& t, Vector3 to, float duration, Get get, Set set) {
  TweenSystem* sys = SystemOf(t.gameObject);
  if (!sys) return {};
  Transform* tr = &t;  // lives as long as its object, which the tween dies with
  return sys->Vector(
      &t.gameObject, [tr, get] { return get(*tr); }, [tr, set](Vector3 v) { set(*tr, v); }, to, duration);
}

// Rereads the whole position on each step and replaces one component, so tweens on different axes
// of the same transform can run together.
TweenHandle MoveLocalAxis(Transform& t, int axis, float to, float duration) {
  TweenSystem* sys = SystemOf(t.gameObject);
  if (!sys) return {};
  Transform* tr = &t;
  return sys->Float(
      &t.gameObject, [tr, axis] { return tr->LocalPosition()[axis]; },
      [tr, axis](float v) {
        Vector3 p = tr->LocalPosition();
        p[axis] = v;
        tr->SetLocalPosition(p);
      },
      to, duration);
}
}  // namespace

TweenHandle MoveLocal(Transform& t, Vector3 to, float duration) {
  return TransformTween(
      t, to, duration, [](Transform& x) { return x.LocalPosition(); },
      [](Transform& x, Vector3 v) { x.SetLocalPosition(v); });
}

TweenHandle MoveLocalX(Transform& t, float to, float duration) { return MoveLocalAxis(t, 0, to, duration); }
TweenHandle MoveLocalY(Transform& t, float to, float duration) { return MoveLocalAxis(t, 1, to, duration); }
TweenHandle MoveLocalZ(Transform& t, float to, float duration) { return MoveLocalAxis(t, 2, to, duration); }

TweenHandle Move(Transform& t, Vector3 to, float duration) {
  return TransformTween(
      t, to, duration, [](Transform& x) { return x.Position(); }, [](Transform& x, Vector3 v) { x.SetPosition(v); });
}

TweenHandle ScaleTo(Transform& t, Vector3 to, float duration) {
  return TransformTween(
      t, to, duration, [](Transform& x) { return x.LocalScale(); },
      [](Transform& x, Vector3 v) { x.SetLocalScale(v); });
}

TweenHandle ScaleTo(Transform& t, float uniform, float duration) {
  return ScaleTo(t, Vector3(uniform, uniform, uniform), duration);
}

// Interpolates the three Euler angles separately and writes them together. The start angles are
// read when the tween begins, after any delay.
TweenHandle LocalRotate(Transform& t, Vector3 euler, float duration, RotateMode mode) {
  TweenSystem* sys = SystemOf(t.gameObject);
  if (!sys) return {};
  Transform* tr = &t;
  auto from = std::make_shared<Vector3>();
  return sys->Custom(
      &t.gameObject, duration,
      [tr, from, euler, mode] {
        const Vector3 now = tr->LocalEulerAngles();
        // Keeps the raw angles, so going from 0 to 720 makes two full turns. Otherwise the start
        // is shifted: from 350 to 10 the difference is 20, so the tween runs from -10 up to 10.
        if (mode == RotateMode::Beyond360) {
          *from = now;
          return;
        }
        // Start each angle within 180 degrees of its target so it turns the short way.
        for (int i = 0; i < 3; ++i) (*from)[i] = euler[i] - mathf::DeltaAngle(now[i], euler[i]);
      },
      [tr, from, euler](float k) { tr->SetLocalEulerAngles(LerpExact(*from, euler, k)); });
}

// Without a TweenSystem the result is an empty handle, on which the chained setters do nothing and
// onComplete is never called.
TweenHandle To(GameObject& owner, std::function<float()> get, std::function<void(float)> set, float to,
               float duration) {
  TweenSystem* sys = SystemOf(owner);
  return sys ? sys->Float(&owner, std::move(get), std::move(set), to, duration) : TweenHandle{};
}

TweenHandle ToVector3(GameObject& owner, std::function<Vector3()> get, std::function<void(Vector3)> set, Vector3 to,
                      float duration) {
  TweenSystem* sys = SystemOf(owner);
  return sys ? sys->Vector(&owner, std::move(get), std::move(set), to, duration) : TweenHandle{};
}

TweenHandle ToColor(GameObject& owner, std::function<Color()> get, std::function<void(Color)> set, Color to,
                    float duration) {
  TweenSystem* sys = SystemOf(owner);
  return sys ? sys->ColorTo(&owner, std::move(get), std::move(set), to, duration) : TweenHandle{};
}

// A component can be destroyed on its own while its object lives on: reach it through a Ref.
TweenHandle Fade(CanvasGroup& group, float alpha, float duration) {
  // If the group goes first, reads give 0 and writes are skipped, but the tween still runs to its
  // end and completes.
  Ref<CanvasGroup> g = &group;
  return To(
      group.gameObject, [g] { return g ? g->alpha : 0.0f; },
      [g](float v) {
        if (g) g->alpha = v;
      },
      alpha, duration);
}

TweenHandle FillTo(Image& image, float amount, float duration) {
  Ref<Image> img = &image;
  return To(
      image.gameObject, [img] { return img ? img->FillAmount() : 0.0f; },
      [img](float v) {
        if (img) img->SetFillAmount(v);
      },
      amount, duration);
}

TweenHandle ColorTo(Graphic& graphic, Color to, float duration) {
  // Captured by value in both callbacks, so neither depends on the graphic parameter after this
  // call returns.
  Ref<Graphic> g = &graphic;
  return ToColor(
      graphic.gameObject, [g] { return g ? g->color : Color{}; },
      [g](Color c) {
        if (g) g->color = c;
      },
      to, duration);
}

void KillTweensOf(GameObject& owner) {
  // Looks the system up directly instead of through SystemOf, so a missing one is not logged:
  // there is nothing to kill then.
  if (TweenSystem* sys = owner.GetEngine().GetSystem<TweenSystem>()) sys->KillTweensOf(owner);
}

}  // namespace tween

}  // namespace sl
