#pragma once
// The scheduler that owns and resumes timed sequences and delayed calls. Internal to the core:
// game code reaches it through Component::StartSequence / Invoke.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/sequence.h"

namespace sl {

class Component;
struct TimeState;

namespace detail {

struct Task {
  class Scheduler* scheduler = nullptr;
  Sequence::Handle handle;
  Component* owner = nullptr;
  std::string name;
  bool isInvoke = false;  // delayed calls survive deactivation; sequences don't
  WaitKind kind = WaitKind::None;
  double resumeAt = 0;
  std::uint64_t suspendStamp = 0;
  std::function<bool()> until;
  bool running = false;
  bool cancelled = false;
  bool done = false;
};

class Scheduler {
 public:
  explicit Scheduler(const TimeState& time) : time_(time) {}
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  void Start(Component& owner, std::string_view name, Sequence sequence, bool isInvoke);
  void Stop(const Component& owner, std::string_view name, bool invokes);
  enum class Which { Sequences, Invokes, Both };
  /// Stops every sequence and/or delayed call of the owner.
  void StopAll(const Component& owner, Which which);
  int Count(const Component& owner, std::string_view name, bool invokes) const;

  // Resume phases of the frame loop.
  void ResumePhysicsStep();
  void BeginUpdatePhase() { updateStamp_ = ++stamp_; }
  void ResumeFrame();
  void ResumeEndOfFrame();
  /// Frees finished tasks; called once a frame.
  void Compact();

  std::size_t TaskCount() const { return tasks_.size(); }
  void OnSuspend(Task& task, WaitKind kind, double seconds, std::function<bool()> until);

 private:
  void Run(Task& task);
  void Cancel(Task& task);

  const TimeState& time_;
  std::vector<std::unique_ptr<Task>> tasks_;
  std::uint64_t stamp_ = 1;
  std::uint64_t updateStamp_ = 1;
};

}  // namespace detail
}  // namespace sl
