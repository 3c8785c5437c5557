/*
 * Moves a panel between its closed and open poses with at most one live tween. Each play goes
 * through Begin, which records the new direction, replaces the running tween and lets Finish raise
 * the event. Snap writes a pose directly and raises nothing.
 */
#include "platform/tween/panel_tween.h"

#include "platform/core/game_object.h"
#include "platform/math/mathf.h"
#include "platform/ui/canvas.h"

namespace sl {

namespace {
// Unclamped so that easings which overshoot carry past the end pose; k == 1 returns b itself, free
// of rounding.
Vector3 Mix(Vector3 a, Vector3 b, float k) { return k == 1 ? b : Vector3::LerpUnclamped(a, b, k); }
float Mix(float a, float b, float k) { return k == 1 ? b : a + (b - a) * k; }
}  // namespace

void PanelTween::Awake() { EnsureStarted(); }

void PanelTween::OnDestroy() { tween_.Kill(); }  // the tween calls back into this component

void PanelTween::EnsureStarted() {
  if (started_) return;
  started_ = true;
  Snap(startsOpen);
}

PanelTween::Pose PanelTween::Current() const {
  Pose p{transform.LocalPosition(), transform.LocalScale(), 1};
  if (const CanvasGroup* g = gameObject.GetComponent<CanvasGroup>()) p.alpha = g->alpha;
  return p;
}

PanelTween::Pose PanelTween::Target(bool open) const {
  return open ? Pose{openPosition, openScale, openAlpha} : Pose{closedPosition, closedScale, closedAlpha};
}

void PanelTween::Set(const Pose& from, const Pose& to, float k) {
  if (animatePosition) transform.SetLocalPosition(Mix(from.position, to.position, k));
  if (animateScale) transform.SetLocalScale(Mix(from.scale, to.scale, k));
  // Overshooting easings can push the mix outside 0..1, hence the clamp.
  if (animateAlpha)
    if (CanvasGroup* g = gameObject.GetComponent<CanvasGroup>())
      g->alpha = mathf::Clamp01(Mix(from.alpha, to.alpha, k));
}

void PanelTween::SetGroupFlags(bool open) {
  if (!animateAlpha) return;
  if (CanvasGroup* g = gameObject.GetComponent<CanvasGroup>()) {
    g->interactable = open;
    g->blocksRaycasts = open;
  }
}

void PanelTween::Snap(bool open) {
  // Marks the start as done, so an Awake that comes later does not put startsOpen over this state.
  started_ = true;
  tween_.Kill();
  open_ = open;
  const Pose target = Target(open);
  Set(target, target, 1);
  SetGroupFlags(open);
}

void PanelTween::Play() { Begin(!open_); }

void PanelTween::PlayOpen() { Begin(true); }

void PanelTween::PlayClose() { Begin(false); }

void PanelTween::Begin(bool open) {
  // Must precede the comparison below, because the first call sets open_ from startsOpen.
  EnsureStarted();
  if (open == open_) return;  // already there or on the way
  open_ = open;
  tween_.Kill();
  if (open) gameObject.SetActive(true);
  SetGroupFlags(open);

  TweenSystem* sys = GetEngine().GetSystem<TweenSystem>();
  if (!sys) {
    const Pose target = Target(open);
    Set(target, target, 1);
    Finish();
    return;
  }
  // from_ is read when the tween begins, not here. The callbacks hold this, which is why OnDestroy
  // kills the tween.
  tween_ =
      sys->Custom(
             &gameObject, duration, [this] { from_ = Current(); }, [this](float k) { Set(from_, Target(open_), k); })
          .SetEase(ease)
          .SetUnscaled(unscaled)
          .OnComplete([this] { Finish(); });
}

void PanelTween::Finish() {
  if (open_) {
    onOpened.Invoke();
  } else {
    // Deactivation comes before the event, so a listener that reopens the panel is not undone.
    if (deactivateWhenClosed) gameObject.SetActive(false);
    onClosed.Invoke();
  }
}

}  // namespace sl
