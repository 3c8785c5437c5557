#pragma once
// FlyJet: a jet opponent's take-off, climb, levelling and speed-up.
//
// A jet races along the ground as an ordinary opponent car until its take-off zone (JetDetector)
// enables this component, which is authored disabled. Enabling it is the take-off: the
// ground-vehicle components are switched off (the recorder among them, so the opponent's race
// time and top speed freeze), gravity stops, and the jet pitches up 20° while climbing towards a
// point 8.8 m above where it took off. After 0.5 s, or earlier once it reaches that height, it
// levels off: position y and every rotation are frozen on its body, its take-off velocity is
// restored, it eases back to the identity orientation for 2 s, and from then on it gains
// planeHorizontalSpeed / 10 m/s along the world z axis (the track) every
// _f_timeToincreasePlaneSpeed / 10 s of game time (so a pause holds it too), until the scene goes.
//
// Poses here are local (relative to the jet's parent; the race detaches opponents, so world).

#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/sequence.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector.h"

namespace sl {
class GameObject;
class Rigidbody;
}  // namespace sl

namespace game {

class AI_Controller;
class FollowAI;
class GasMotor;
class GearboxTransmission;
class SteeringControl;
class Suspension;
class VehicleAssist;
class VehicleParent;

class FlyJet : public sl::Component {
 public:
  // ---- authored per jet
  float FlyAnglespeed = 10;    ///< pitch-up rate factor (share of the way per second / 2)
  float FlyUpliftSpeed = 0;    ///< climb and levelling rate factor (share of the way per second)
  sl::Ref<sl::Rigidbody> _rb;  ///< the jet's body; its own when not set
  sl::Ref<VehicleParent> _vehicleParent;
  sl::Ref<VehicleAssist> _vehicleAssist;
  sl::Ref<sl::Component> _FlipControl;  ///< the air-control extra, when the jet has one
  sl::Ref<FollowAI> _followAI;
  sl::Ref<AI_Controller> _aicontroller;
  sl::Ref<GasMotor> _gasmotor;
  sl::Ref<SteeringControl> _steeringControl;
  sl::Ref<GearboxTransmission> _gearboxtransmisstion;
  sl::Ref<Suspension> _suspension_1, _suspension_2, _suspension_3, _suspension_4;
  std::vector<sl::Ref<sl::GameObject>> _objectsToBeOff;  ///< switched off at take-off (wheels)
  std::vector<sl::Ref<sl::GameObject>> _objectsToBeOn;   ///< switched on once levelled (flames)
  float _f_timeToincreasePlaneSpeed = 1;                 ///< ten times the game-time interval between speed-ups, s
  float planeHorizontalSpeed = 3.1f;                     ///< ten times the speed added at each speed-up, m/s

  // ---- computed
  sl::Vector3 _velocity;  ///< world velocity at take-off, m/s
  bool _b_rotateMeToFlyAngle = false;
  bool _b_liftMeToFly = false;
  bool _b_neutralizeAngleAgain = false;
  sl::Vector3 targetPosInAir;      ///< local position climbed to
  sl::Quaternion _targetRotation;  ///< local climb attitude

  /// Height gained by the climb, m, and the climb's nose-up pitch, degrees.
  static constexpr float kClimbHeight = 8.8f;
  static constexpr float kClimbPitch = 20;

  void OnEnable() override;  ///< the take-off
  void Update() override;

  /// Ends the climb and levels the jet off. Runs 0.5 s after take-off, or earlier when the climb
  /// reaches its height; only the first call of a take-off acts.
  void ReachedToItsHeight();
  /// Ends the easing back to level flight.
  void FalsePlaneNeutralization() { _b_neutralizeAngleAgain = false; }

 private:
  sl::Sequence IncreasePlaneSpeed();
  void SwitchOffGroundVehicle();
  bool levelled_ = false;
};

}  // namespace game
