/*
 * Starts a jet's take-off when a tagged collider enters, working on that collider's root object,
 * so the tag may sit on a child part.
 */
#include "race/opponent/jet_detector.h"

#include "platform/core/game_object.h"
#include "platform/physics/physics.h"
#include "race/opponent/fly_jet.h"

namespace game {

void JetDetector::OnTriggerEnter(sl::Collider& other) {
  if (!other.gameObject.CompareTag("AI")) return;
  sl::GameObject& jet = other.transform.Root().gameObject;
  parentGO = &jet;
  if (FlyJet* fly = jet.GetComponent<FlyJet>()) fly->SetEnabled(true);
  if (sl::GameObject* waypoints = _go_Waypoints.Get()) waypoints->SetActive(false);
}

}  // namespace game
