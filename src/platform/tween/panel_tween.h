#pragma once
// PanelTween: slides, scales and/or fades a panel between a closed and an open state.
//
//   auto* p = panel->AddComponent<PanelTween>();
//   p->animatePosition = true;
//   p->closedPosition = {0, -600, 0};
//   p->openPosition = {0, 0, 0};
//   ...
//   p->Play();   // open if closed or closing, close if open or opening
//
// The panel is put in its starting state (startsOpen) when it awakes. Each play tweens from the
// current values, so reversing half-way back is smooth. duration, ease and unscaled are read when
// a play starts, so game code may change them between plays. Opening activates the object; with
// deactivateWhenClosed a finished close deactivates it. When alpha is animated (through the
// CanvasGroup on the object) the group's interactable and blocksRaycasts follow the state: on
// while open, off from the moment a close starts, so a faded-out panel does not eat clicks.
// Without a TweenSystem the panel switches at once.

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/math/vector.h"
#include "platform/tween/ease.h"
#include "platform/tween/tween.h"

namespace sl {

class PanelTween : public Component {
 public:
  bool animatePosition = false;  ///< local position
  Vector3 closedPosition;
  Vector3 openPosition;
  bool animateScale = false;  ///< local scale
  Vector3 closedScale = Vector3::Zero();
  Vector3 openScale = Vector3::One();
  bool animateAlpha = false;  ///< the object's CanvasGroup alpha
  float closedAlpha = 0;
  float openAlpha = 1;

  float duration = 0.5f;
  Ease ease = Ease::OutCubic;
  bool unscaled = false;
  bool startsOpen = false;
  bool deactivateWhenClosed = false;

  Event<> onOpened;
  Event<> onClosed;

  void Play();
  void PlayOpen();
  void PlayClose();
  /// Jumps to a state without tweening or events.
  void Snap(bool open);
  /// The state played towards (or resting in).
  bool IsOpen() const { return open_; }
  bool IsPlaying() const { return tween_.IsActive(); }

  void Awake() override;
  void OnDestroy() override;

 private:
  struct Pose {
    Vector3 position;
    Vector3 scale;
    float alpha = 1;
  };
  void EnsureStarted();
  void Begin(bool open);
  Pose Current() const;
  Pose Target(bool open) const;
  void Set(const Pose& from, const Pose& to, float k);
  void SetGroupFlags(bool open);
  void Finish();

  bool open_ = false;
  bool started_ = false;
  Pose from_;
  TweenHandle tween_;
};

}  // namespace sl
