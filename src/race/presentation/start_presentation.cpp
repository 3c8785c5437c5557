/*
 * Runs the pieces shown around a race start. OnEnable prepares each showing of the countdown, the
 * cut-scene rig, the boost overlay and the spectators. The countdown starts nothing itself: its
 * end event and the Return key meet in RequestStart, which only raises a flag on GameManager.
 * Spectators and the glow follow the car by reading positions anew each frame or physics step, and
 * both rest while unwatched.
 */
#include "race/presentation/start_presentation.h"

#include <limits>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/math/mathf.h"
#include "platform/math/quaternion.h"
#include "platform/ui/modal.h"
#include "race/game_manager.h"
#include "race/vehicle_menu.h"

namespace game {

using sl::Quaternion;
using sl::Vector3;

// ---------------------------------------------------------------- _321

void _321::OnEnable() {
  requested_ = false;
  _On321End.Invoke();
  sl::debug::Log("321 ka start");
}

void _321::AnimEnd() { RequestStart(); }

void _321::Update() {
  if (GetEngine().GetInput().GetKeyDown(sl::Key::Return) && sl::ui::InputReaches(GetEngine(), gameObject))
    RequestStart();
}

void _321::RequestStart() {
  if (requested_) return;
  requested_ = true;
  GameManager::GameStart = true;
}

// ---------------------------------------------------------------- Starting_Anim

void Starting_Anim::OnEnable() {
  sl::GameObject* rig = CutScene.Get();
  const VehicleMenu* spawner = _VehicleMenu.Get();
  if (!rig || !spawner) return;
  rig->transform.SetPosition(spawner->transform.Position());
  rig->transform.SetEulerAngles(spawner->transform.EulerAngles());
}

// ---------------------------------------------------------------- Boost_Anim

namespace {
// Switches only the camera component, so the holder object stays active; a missing holder or
// camera is passed over.
void SetCameraOn(const sl::Ref<sl::GameObject>& holder, bool on) {
  if (const sl::GameObject* o = holder.Get())
    if (auto* c = o->GetComponent<sl::Camera>()) c->SetEnabled(on);
}
}  // namespace

void Boost_Anim::OnEnable() {
  if (!_animator) _animator = gameObject.GetComponent<sl::Animator>();
  // Undoes the zero speed AnimEnd leaves behind; without it the overlay would stay frozen the next
  // time it is enabled.
  if (sl::Animator* a = _animator.Get()) a->speed = 1;
  SetCameraOn(ParentCamera, false);
}

void Boost_Anim::AnimEnd() {
  if (sl::Animator* a = _animator.Get()) a->speed = 0;
  SetCameraOn(ParentCamera, true);
  gameObject.SetActive(false);
}

// ---------------------------------------------------------------- Audience

namespace {
constexpr int kAnimations = 6;
constexpr float kMinScale = 0.7f, kMaxScale = 0.85f;
}  // namespace

void Audience::OnEnable() {
  animator = gameObject.GetComponent<sl::Animator>();
  sl::Random& random = GetEngine().GetRandom();
  // The integer range leaves out its upper bound, so the + 1 makes the draw run from 1 to 6.
  if (sl::Animator* a = animator.Get()) a->SetInteger("i", random.Range(1, kAnimations + 1));
  // One draw serves all three axes, which keeps the figure's proportions.
  const float s = random.Range(kMinScale, kMaxScale);
  transform.SetLocalScale({s, s, s});
  Wake(Hook::Update);  // the animator may be another one now: Update sees to it
}

namespace {
/// Bit for bit (so -0 and 0 differ, as they can in what follows).
bool Same(const Vector3& a, const Vector3& b) {
  return sl::mathf::SameBits(a.x, b.x) && sl::mathf::SameBits(a.y, b.y) && sl::mathf::SameBits(a.z, b.z);
}
bool Same(const Quaternion& a, const Quaternion& b) {
  return sl::mathf::SameBits(a.x, b.x) && sl::mathf::SameBits(a.y, b.y) && sl::mathf::SameBits(a.z, b.z) &&
         sl::mathf::SameBits(a.w, b.w);
}
}  // namespace

void Audience::Update() {
  // The turn and the cheer's hop are only ever seen: unwatched, neither runs.
  const bool watched = GetEngine().Watched();
  // Done before the unwatched return below, so the animator is off before Update rests and comes
  // back on with the first watched frame.
  if (sl::Animator* a = animator.Get(); a && a->IsEnabled() != watched) a->SetEnabled(watched);
  if (!watched) {
    RestUntilWatched(Hook::Update);  // the animator is off: nothing more to do until someone looks
    return;
  }
  const GameManager* gm = GameManager::GM.Get();
  const sl::GameObject* car = gm ? gm->Current_Car.Get() : nullptr;
  if (!car) return;
  const Vector3 p = car->transform.Position();
  const Vector3 from = transform.Position();
  // Taking the spectator's own height keeps the turn about the vertical; a car higher or lower
  // does not tilt the figure.
  const Vector3 target{p.x, from.y, p.z};
  const sl::Transform* parent = transform.Parent();
  const sl::Quaternion parentRotation = parent ? parent->Rotation() : sl::Quaternion::Identity();
  // The parent's rotation needs its own test: a parent turning about this very spot leaves the
  // position unchanged yet swings the facing.
  if (turned_ && transform.Version() == turnedVersion_ && Same(target, lookedAt_) && Same(from, lookedFrom_) &&
      Same(parentRotation, parentRotation_))
    return;
  transform.LookAt(target);
  lookedAt_ = target;
  lookedFrom_ = from;
  parentRotation_ = parentRotation;
  // Read after LookAt, so the turn made here does not count as an outside change; an earlier
  // reading would make the next frame turn again.
  turnedVersion_ = transform.Version();
  turned_ = true;
}

// ---------------------------------------------------------------- CarGlow

void CarGlow::FixedUpdate() {
  if (!GetEngine().Watched()) {  // only ever seen
    RestUntilWatched(Hook::FixedUpdate);
    return;
  }
  const sl::GameObject* origin = RaycatOrigin.Get();
  const sl::PhysicsWorld* world = sl::PhysicsWorld::Of(GetEngine());
  if (!origin || !world) return;
  sl::RaycastHit h;
  if (!world->Raycast(origin->transform.Position() + offset, Vector3::Down(), h,
                      std::numeric_limits<float>::infinity()))
    return;
  // Stored before the tag test, so `hit` also holds surfaces that are not road; a ray that meets
  // nothing leaves the previous hit in place.
  hit = h;
  if (!h.transform || !h.transform->gameObject.CompareTag("Road")) return;
  transform.SetPosition(h.point + tempOffset);
  transform.SetLocalRotation(Quaternion::FromToRotation(Vector3::Up(), h.normal));
}

}  // namespace game
