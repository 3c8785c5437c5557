#pragma once
// Timed sequences: C++20 coroutines that run across frames.
//
//   Sequence Blink(Image& img) {
//     for (int i = 0; i < 3; ++i) {
//       img.enabled = !img.enabled;
//       co_await Wait(0.5f);         // scaled game time: stalls while the time scale is 0
//     }
//     co_await WaitRealtime(1.0f);   // real time: runs on under pause
//     co_await NextFrame();          // after the next frame's Update
//     co_await NextPhysicsStep();    // after the next physics step
//     co_await EndOfFrame();         // after this frame's LateUpdate and drawing
//   }
//   component.StartSequence("Blink", Blink(img));
//
// A Sequence does nothing until a component starts it; the scheduler then owns it. Waits resume
// no earlier than the next frame (a 0 s wait is one frame), except EndOfFrame, which resumes at
// the end of the current frame, and NextPhysicsStep, which resumes after the next step to run.
// A wait may only be awaited inside a Sequence that a component started.

#include <coroutine>
#include <functional>
#include <utility>

namespace sl {

namespace detail {
struct Task;
}

class Sequence {
 public:
  struct promise_type {
    detail::Task* task = nullptr;  // set when a component starts the sequence
    Sequence get_return_object() { return Sequence(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept;
  };
  using Handle = std::coroutine_handle<promise_type>;

  Sequence(Sequence&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Sequence(const Sequence&) = delete;
  Sequence& operator=(const Sequence&) = delete;
  ~Sequence() {
    if (handle_) handle_.destroy();
  }

  /// Gives up ownership of the coroutine (the scheduler takes it).
  Handle Release() { return std::exchange(handle_, {}); }

 private:
  explicit Sequence(Handle h) : handle_(h) {}
  Handle handle_;
};

enum class WaitKind { None, Scaled, Realtime, NextFrame, PhysicsStep, EndOfFrame, Until, AtScaledTime };

namespace detail {
/// Records what the suspended sequence waits for; defined by the scheduler.
void Suspend(Sequence::Handle h, WaitKind kind, double seconds, std::function<bool()> until = {});
}  // namespace detail

struct WaitAwaiter {
  WaitKind kind;
  double seconds = 0;
  std::function<bool()> until;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) { detail::Suspend(h, kind, seconds, std::move(until)); }
  void await_resume() const noexcept {}
};

/// Waits `seconds` of scaled game time.
inline WaitAwaiter Wait(float seconds) { return {WaitKind::Scaled, seconds, {}}; }
/// Waits `seconds` of real time (ignores the time scale).
inline WaitAwaiter WaitRealtime(float seconds) { return {WaitKind::Realtime, seconds, {}}; }
inline WaitAwaiter NextFrame() { return {WaitKind::NextFrame, 0, {}}; }
inline WaitAwaiter NextPhysicsStep() { return {WaitKind::PhysicsStep, 0, {}}; }
inline WaitAwaiter EndOfFrame() { return {WaitKind::EndOfFrame, 0, {}}; }
/// Checked once a frame after Update; resumes on the first frame it holds.
inline WaitAwaiter WaitUntil(std::function<bool()> condition) { return {WaitKind::Until, 0, std::move(condition)}; }
inline WaitAwaiter WaitWhile(std::function<bool()> condition) {
  return {WaitKind::Until, 0, [c = std::move(condition)] { return !c(); }};
}

}  // namespace sl
