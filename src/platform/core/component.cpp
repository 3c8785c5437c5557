/*
 * Ties a component to its object, to the engine's per-frame walks and to the scheduler. The
 * constructor takes its owner from a thread-local pointer that a PendingOwner guard sets. Changes
 * of state update the component's flags first and then call Engine::SetWalking, which reads those
 * flags to decide whether the component belongs in a walk. Sequences and delayed calls share the
 * scheduler and are told apart by a flag.
 */
#include "platform/core/component.h"

#include <cassert>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"

namespace sl {

namespace {
thread_local GameObject* pendingOwner = nullptr;

GameObject& TakeOwner() {
  assert(pendingOwner && "components are made with GameObject::AddComponent");
  return *pendingOwner;
}

Sequence InvokeBody(const TimeState* time, float delay, float interval, bool repeat, std::function<void()> call) {
  // Started at 10 with delay 1 and interval 0.5, the calls are due at 11, 11.5 and 12, even if a
  // frame reaches the first one late.
  double next = time->time + static_cast<double>(delay);
  co_await WaitAwaiter{WaitKind::AtScaledTime, next, {}};
  for (;;) {
    call();
    if (!repeat) co_return;
    if (interval <= 0) {
      co_await NextFrame();
    } else {
      next += static_cast<double>(interval);  // from the schedule, not from now: no drift
      co_await WaitAwaiter{WaitKind::AtScaledTime, next, {}};
    }
  }
}
}  // namespace

// Keeps the outer owner and puts it back on destruction, so a component made while another is
// being constructed does not lose the first one's owner.
GameObject::PendingOwner::PendingOwner(GameObject& owner) : previous(pendingOwner) { pendingOwner = &owner; }
GameObject::PendingOwner::~PendingOwner() { pendingOwner = previous; }

// gameObject must be bound first, since the other two are read through it.
Component::Component() : gameObject(TakeOwner()), transform(gameObject.transform), engine_(gameObject.GetEngine()) {}

Component::~Component() = default;

void Component::ReportLive() { GetEngine().SetWalking(*this, kNoFixedUpdate | kNoUpdate | kNoLateUpdate); }

void Component::LeaveForGood(unsigned char hook) {
  // Set before SetWalking, which reads it; later calls to Wake or Refresh then leave this hook out
  // of its walk.
  emptyHooks_ |= hook;
  GetEngine().SetWalking(*this, hook);
}

void Component::Rest(Hook hook) {
  const auto bit = static_cast<unsigned char>(hook);
  // Done even when the hook already rests, so a plain Rest after RestUntilWatched is no longer
  // ended by SetWatched.
  watchWakes_ &= static_cast<unsigned char>(~bit);
  if ((restingHooks_ & bit) != 0) return;
  restingHooks_ |= bit;
  GetEngine().SetWalking(*this, bit);
}

void Component::RestUntilWatched(Hook hook) {
  if (GetEngine().Watched()) return;  // the work is due now
  Rest(hook);
  // Must follow Rest, which clears this bit.
  watchWakes_ |= static_cast<unsigned char>(hook);
  // One listing serves all three hooks. It may outlast an early Wake; SetWatched then finds no bit
  // set and wakes nothing.
  if (!watchListed_) {
    watchListed_ = true;
    GetEngine().WakeWhenWatched(*this);
  }
}

void Component::Wake(Hook hook) {
  const auto bit = static_cast<unsigned char>(hook);
  watchWakes_ &= static_cast<unsigned char>(~bit);
  if ((restingHooks_ & bit) == 0) return;
  restingHooks_ &= static_cast<unsigned char>(~bit);
  GetEngine().SetWalking(*this, bit);
}

void Component::MarkDestroyPending() {
  destroyPending_ = true;
  gameObject.ForgetLookups();  // GetComponent no longer finds it
  Refresh();
}

bool Component::IsActiveAndEnabled() const { return enabled_ && gameObject.ActiveInHierarchy(); }

void Component::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  // Only the flag changes here; Engine::QueueAwake reads it when it wakes the component.
  if (!awoken_ || !gameObject.ActiveInHierarchy() || destroyPending_) return;
  if (enabled) {
    // Set before the hook runs, so an OnEnable that disables its own component gets the matching
    // OnDisable. The start queued below is then skipped by RunPendingStarts.
    SetEnableCalled(true);
    OnEnable();
    if (!started_) GetEngine().QueueStart(*this);
  } else if (onEnableCalled_) {
    SetEnableCalled(false);
    OnDisable();
  }
}

void Component::StartSequence(std::string_view name, Sequence sequence) {
  // Like the engines this mirrors: nothing starts on an inactive object.
  if (!gameObject.ActiveInHierarchy() || destroyPending_) return;
  GetEngine().GetScheduler().Start(*this, name, std::move(sequence), false);
}

void Component::StopSequence(std::string_view name) { GetEngine().GetScheduler().Stop(*this, name, false); }

void Component::StopAllSequences() { GetEngine().GetScheduler().StopAll(*this, detail::Scheduler::Which::Sequences); }

int Component::RunningSequences(std::string_view name) const {
  return GetEngine().GetScheduler().Count(*this, name, false);
}

void Component::Invoke(std::string_view name, float delay, std::function<void()> call) {
  // Unlike StartSequence this does not check for an active object. The body gets a pointer to the
  // engine's clock, so it reads the current time whenever it runs.
  GetEngine().GetScheduler().Start(*this, name, InvokeBody(&GetEngine().Time(), delay, 0, false, std::move(call)),
                                   true);
}

void Component::InvokeRepeating(std::string_view name, float delay, float interval, std::function<void()> call) {
  GetEngine().GetScheduler().Start(*this, name, InvokeBody(&GetEngine().Time(), delay, interval, true, std::move(call)),
                                   true);
}

void Component::CancelInvoke(std::string_view name) { GetEngine().GetScheduler().Stop(*this, name, true); }

void Component::CancelInvoke() { GetEngine().GetScheduler().StopAll(*this, detail::Scheduler::Which::Invokes); }

bool Component::IsInvoking(std::string_view name) const {
  return GetEngine().GetScheduler().Count(*this, name, true) > 0;
}

}  // namespace sl
