/*
 * Moves and dresses the cameras around a race: the boost's wider view with blur and shake, the
 * intro's hand-over to the main camera, and the turning views after it. Most components work alone
 * on their own object, but BoostCamera triggers the VUV_CameraShake beside it, and Camera_321
 * wakes the main camera, switches itself off and starts the drift. Timed changes either run as
 * sequences or are worked out again each step from the engine's time. Level1CutScene splits its
 * work: Update moves and turns the pivot, then LateUpdate aims the camera from where that left it.
 */
#include "camera_input/race_cameras.h"

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/random.h"
#include "platform/math/mathf.h"
#include "platform/math/noise.h"
#include "platform/math/quaternion.h"

namespace game {

namespace mathf = sl::mathf;
using sl::Quaternion;
using sl::Vector3;

// ---------------------------------------------------------------- BoostCamera

namespace {
// Must not exceed kBoostHoldSeconds, or the narrowing would replace the widening midway; as set,
// the wide view rests for about 0.25 s.
constexpr float kBoostWidenSeconds = 0.75f;
constexpr float kBoostHoldSeconds = 1;  // from the start of the widening to the start of the narrowing
constexpr float kBoostNarrowSeconds = 1;
constexpr float kBoostShake = 0.1f;
}  // namespace

void BoostCamera::Start() {
  Cam = gameObject.GetComponent<sl::Camera>();
  _MotionBlur = gameObject.GetComponent<sl::ScreenEffects>();
  blur_Radial = _MotionBlur;  // one screen-effects component carries both blurs
  _CameraShake = gameObject.GetComponent<VUV_CameraShake>();
}

void BoostCamera::StartBoost() { StartSequence("_Wait", _Wait()); }

sl::Sequence BoostCamera::_Wait() {
  // With distanceToMove at 10 the view goes from 60 to 70, and the second call brings it from 70
  // to 60. Both starting angles are fixed numbers, so they have to be changed together with
  // distanceToMove.
  Lerp(kBoostWidenSeconds, 60, 60 + distanceToMove, 0.02f, 0.1f);
  if (VUV_CameraShake* shake = _CameraShake.Get()) shake->Shake(kBoostShake);
  co_await sl::Wait(kBoostHoldSeconds);
  Lerp(kBoostNarrowSeconds, 70, 70 - distanceToMove, 0.14f, 0.02f);
}

// Records one move for FixedUpdate to play. There is a single set of fields, so a new call
// replaces a running move and starts from the values given, not from the camera's present ones.
void BoostCamera::Lerp(float seconds, float fovFrom, float fovTo, float blurFrom, float blurTo) {
  timeTakenDuringLerp = seconds;
  _startPosition = fovFrom;
  _endPosition = fovTo;
  _startBlur = blurFrom;
  _endBlur = blurTo;
  StartLerping();
}

void BoostCamera::StartLerping() {
  _isLerping = true;
  _timeStartedLerping = GetEngine().Time().time;
}

void BoostCamera::FixedUpdate() {
  if (!_isLerping) return;
  const double elapsed = GetEngine().Time().time - _timeStartedLerping;
  // A duration of zero counts as finished, which avoids the division and goes straight to the end
  // values. Halfway through a 0.75 s move, at 0.375 s, t is 0.5.
  const float t = timeTakenDuringLerp > 0 ? static_cast<float>(elapsed / timeTakenDuringLerp) : 1.0f;
  if (sl::Camera* c = Cam.Get()) c->fieldOfView = mathf::Lerp(_startPosition, _endPosition, t);
  if (sl::ScreenEffects* fx = blur_Radial.Get()) fx->radialBlurIntensity = mathf::Lerp(_startBlur, _endBlur, t);
  // Cleared after the values are written, so the step that reaches the end still applies them.
  if (t >= 1) _isLerping = false;
}

// ---------------------------------------------------------------- VUV_CameraShake

void VUV_CameraShake::Start() { cam = gameObject.GetComponent<sl::Camera>(); }

// `shake` is both the radius of the offset and the time left: at 0.1 with a decreaseFactor of 1 it
// fades out in 0.1 s. Offsets start from originalPosition, so they do not add up. The position is
// written at rest too, so whoever moves this camera locally must also change originalPosition.
void VUV_CameraShake::LateUpdate() {
  if (shake > 0) {
    transform.SetLocalPosition(originalPosition + GetEngine().GetRandom().InsideUnitSphere() * shake);
    shake -= GetEngine().Time().deltaTime * decreaseFactor;
  } else {
    // The countdown usually ends slightly below zero; this brings it back to exactly zero.
    shake = 0;
    transform.SetLocalPosition(originalPosition);
  }
}

// ---------------------------------------------------------------- CameraShaker

NoiseGenerator::NoiseGenerator(sl::Random& random, float speedValue) : speed(speedValue) {
  // Random starting points keep generators with the same speed from returning the same values.
  seed.x = random.Value();
  seed.y = random.Value();
}

float NoiseGenerator::Sample(float frameTime) {
  seed += sl::Vector2(1, 1) * (speed * frameTime);
  // Stretches noise of 0..1 to -1..1, so the offset goes both ways: 0.75 becomes 0.5 and 0.25
  // becomes -0.5.
  return 2 * sl::PerlinNoise(seed.x, seed.y) - 1;
}

void CameraShaker::Awake() { myTransform = &transform; }

void CameraShaker::Update() {
  if (!ToShake || !myTransform) return;
  initPos = myTransform->Position();
  sl::Random& random = GetEngine().GetRandom();
  NoiseGenerator noiseBigX(random, bigSpeed), noiseBigY(random, bigSpeed);
  NoiseGenerator noiseSmallX(random, smallSpeed), noiseSmallY(random, smallSpeed);
  const float dt = GetEngine().Time().deltaTime;
  const float x = noiseBigX.Sample(dt) * bigRadius + noiseSmallX.Sample(dt) * smallRadius;
  const float y = noiseBigY.Sample(dt) * bigRadius + noiseSmallY.Sample(dt) * smallRadius;
  myTransform->SetPosition(initPos + Vector3(x, y, 0));
}

// ---------------------------------------------------------------- Camera_321

namespace {
constexpr float kDetachSeconds = 0.5f;
}

void Camera_321::Start() { StartSequence("HandOver", HandOver()); }

// The camera rides on its parent for half a second, is then detached, and hands over after
// secondWaitTime more: with 2 s there, the switch comes at 2.5 s. EndIntro can cut this short at
// any point.
sl::Sequence Camera_321::HandOver() {
  co_await sl::Wait(kDetachSeconds);
  transform.SetParent(nullptr, true);
  co_await sl::Wait(secondWaitTime);
  SwitchToMainCamera();
}

void Camera_321::EndIntro() {
  if (!gameObject.ActiveInHierarchy()) return;  // handed over already
  // Without this the waiting sequence could go on to switch cameras and start the drift a second
  // time. The detaching is repeated below because the skip may come before the sequence got that
  // far.
  StopSequence("HandOver");
  transform.SetParent(nullptr, true);
  SwitchToMainCamera();
}

void Camera_321::SwitchToMainCamera() {
  // The main camera comes on before this one goes off, so there is no moment between the two
  // without either.
  if (sl::GameObject* main = mainCamera.Get()) main->SetActive(true);
  gameObject.SetActive(false);
  // Detached, so only the own object can carry the drift.
  if (auto* drift = gameObject.GetComponentInParent<links::RandomDrift>()) drift->startLerp();
}

// ---------------------------------------------------------------- ChangeCameraPosBeforeStartingRace

void ChangeCameraPosBeforeStartingRace::OnEnable() {
  // Applies on each enabling, not just the first, and needs both references to be set.
  if (!SetPositionOnEnable) return;
  sl::GameObject* main = _MainCamera.Get();
  const sl::GameObject* reference = _RefrenceTransform.Get();
  if (main && reference)
    main->transform.SetPositionAndRotation(reference->transform.Position(), reference->transform.Rotation());
}

// ---------------------------------------------------------------- LevelEndRotateCam

void LevelEndRotateCam::Update() {
  const sl::GameObject* a = from.Get();
  const sl::GameObject* b = to.Get();
  if (!a || !b) return;
  // Follows the engine's time itself, not the time since this object appeared: at speed 0.1 the
  // turn reaches `to` at time 10 and stays there. The product is taken in double so that a long
  // run loses no precision before the narrowing.
  const auto k = static_cast<float>(GetEngine().Time().time * static_cast<double>(speed));
  transform.SetRotation(Quaternion::Lerp(a->transform.Rotation(), b->transform.Rotation(), mathf::Clamp01(k)));
}

// ---------------------------------------------------------------- Level1CutScene

namespace {
constexpr float kMaxAimPitch = 50;
constexpr float kMinAimDistance = 0.001f;
}  // namespace

// A null car clears the target and leaves the pivot where it is.
void Level1CutScene::SetTransform(sl::GameObject* car) {
  target = car;
  if (car)
    if (sl::GameObject* p = pivot.Get()) p->transform.SetPosition(car->transform.Position());
}

void Level1CutScene::Start() {
  mTrans = &transform;
  // The parent is what gets detached, not this camera: Update turns the parent, and the camera
  // must stay its child to be carried round.
  if (sl::Transform* parent = transform.Parent()) parent->SetParent(nullptr, true);
  sl::Camera* main = playerCameraMain.Get();
  // Starting at the main camera's place avoids a jump at the cut, and its offset from the parent
  // becomes the arm of the orbit.
  if (main) transform.SetPosition(main->transform.Position());
  if (const sl::GameObject* t = target.Get()) transform.LookAt(t->transform.Position());
  if (main) main->SetEnabled(false);
}

void Level1CutScene::Update() {
  if (!GetEngine().Watched()) {  // the orbit is only ever seen
    RestUntilWatched(Hook::Update);
    return;
  }
  sl::Transform* parent = transform.Parent();
  if (!parent) return;
  // The car rolls on past the line: the pivot goes with it, or the orbit would circle the spot
  // where it crossed (through the gantry's posts) with the car shrinking into the distance.
  if (const sl::GameObject* t = target.Get()) parent->SetPosition(t->transform.Position());
  const float dt = GetEngine().Time().deltaTime;
  // Covers a share of the remaining angle each frame. With lerpSpeed 0.5 and a frame of 0.02 s the
  // share is 0.01: from 0 towards -90 gives -0.9, read back as 359.1, and the next frame gives
  // about 354.6.
  const float yaw = mathf::Lerp(_from, _to, lerpSpeed * dt);
  parent->SetEulerAngles({0, yaw, 0});
  // Read back in 0..360: the goal of −90 is never reached, so the pivot keeps turning.
  _from = parent->EulerAngles().y;
  // A range is tested because the yaw moves in steps and would skip an exact angle. Once set, the
  // flag stays set here.
  if (!isCompleted && _from > 90 && _from < 120) isCompleted = true;
}

void Level1CutScene::LateUpdate() {
  if (!GetEngine().Watched()) {  // the aim is only ever seen
    RestUntilWatched(Hook::LateUpdate);
    return;
  }
  const sl::GameObject* t = target.Get();
  if (!t) return;
  const Vector3 d = t->transform.Position() - transform.Position();
  // A target this close gives no usable direction to look along; past the pitch limit the rotation
  // is left as it is.
  if (d.Magnitude() <= kMinAimDistance || transform.EulerAngles().x > kMaxAimPitch) return;
  // Clamped so that a long frame ends on the target's direction instead of turning past it.
  const float k = mathf::Clamp01(speed * GetEngine().Time().deltaTime);
  transform.SetRotation(Quaternion::Slerp(transform.Rotation(), Quaternion::LookRotation(d), k));
}

}  // namespace game
