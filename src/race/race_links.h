#pragma once
// Hand-over points from the race session to components of the subsystems built on top of it: the
// camera rig and its effects (src/camera_input), the finish banner (src/race_ui), the camera
// drift and the slowed set-piece mover (src/effects) and a pursuer's follower (no level has one
// yet). Those subsystems include the race; the race includes none of them. The menu's statics
// (the chosen rival's name among them) are in menu/links/menu_links.h.
//
// The race code finds a hand-over point on a scene object by type (`object.GetComponent<Link>()`
// cross-casts from the component), so the real component only has to derive from the matching
// link next to sl::Component. Where no component on the object does, the race step is skipped,
// the same as for any missing optional reference. Tests put small recording components behind
// the same links.

#include "platform/core/component.h"
#include "platform/core/game_object.h"
// The menu's statics (MainMenuStatics::opponentName is the rival the race copies).
#include "menu/links/menu_links.h"

namespace game::links {

/// The boost camera effect on the main camera (BoostCamera): widens the view for a boost.
class BoostCameraEffect {
 public:
  virtual void StartBoost() = 0;

 protected:
  virtual ~BoostCameraEffect() = default;
};

/// The camera-shake component on the main camera (VUV_CameraShake): its current `shake` amount,
/// which the launch gauge drives every frame.
class CameraShake {
 public:
  virtual float GetShake() const = 0;
  virtual void SetShake(float amount) = 0;

 protected:
  virtual ~CameraShake() = default;
};

/// The random drift on the main camera's parent (RandomLerp).
class RandomDrift {
 public:
  virtual void startLerp() = 0;

 protected:
  virtual ~RandomDrift() = default;
};

/// The chase camera controller (CameraControl), on the main camera's grandparent. The race start
/// enables the component itself; the spawner points it at the new car.
class ChaseCamera {
 public:
  virtual void SetTarget(sl::Transform* target) = 0;
  /// Re-reads the target (after a new car was set).
  virtual void Initialize() = 0;
  virtual void SetStayFlat(bool stayFlat) = 0;

 protected:
  virtual ~ChaseCamera() = default;
};

/// The countdown's intro camera (Camera_321). A race started before the intro is over ends it.
class IntroCamera {
 public:
  /// Hands over to the main camera now, if the intro has not done so yet.
  virtual void EndIntro() = 0;

 protected:
  virtual ~IntroCamera() = default;
};

/// The win cut-scene camera (Level1CutScene).
class CutSceneCamera {
 public:
  virtual void SetTransform(sl::GameObject* car) = 0;

 protected:
  virtual ~CutSceneCamera() = default;
};

/// The finish banner animation (GameEndingAnim) on `levelFinishShashka`.
class FinishBanner {
 public:
  /// 0: win picture, 1: loss picture.
  virtual void changePic(int no) = 0;
  /// The panel revealed when the banner has played (its `levelComplete`).
  virtual void SetPanelToReveal(sl::GameObject* panel) = 0;

 protected:
  virtual ~FinishBanner() = default;
};

/// A moving set-piece object that a `retuen` trigger slows (CustomAutoMoveRotate).
class SlowableMover {
 public:
  virtual void DecreaseValues() = 0;

 protected:
  virtual ~SlowableMover() = default;
};

/// The follower of a pursuer car (its FollowAI), pointed at the player's car by the spawner.
class PursuerFollower {
 public:
  virtual void SetFollowTarget(sl::GameObject* target) = 0;

 protected:
  virtual ~PursuerFollower() = default;
};

/// Finds the first component on `object` that implements `Link`, or nullptr.
template <class Link>
Link* Find(const sl::GameObject* object) {
  return object ? object->GetComponent<Link>() : nullptr;
}

/// The component behind a link, for enabling and disabling it.
template <class Link>
sl::Component* AsComponent(Link* link) {
  return link ? dynamic_cast<sl::Component*>(link) : nullptr;
}

}  // namespace game::links
