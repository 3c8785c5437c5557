/*
 * Drives started coroutines through their waits and frees their frames. A started sequence runs up
 * to its first co_await, whose awaiter calls Suspend and so OnSuspend, which records the wait
 * kind, due time and current stamp on the Task. The resume phases then pick tasks by kind and
 * stamp, and Run carries each one to its next wait or its end. Finished tasks stay in the list,
 * marked done, until Compact, which must not run inside a resume phase because the loops there go
 * by index.
 */
#include "platform/core/scheduler.h"

#include <algorithm>
#include <exception>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace sl {

void Sequence::promise_type::unhandled_exception() noexcept {
  std::string what = "unknown exception";
  try {
    // Rethrowing the exception being handled is what recovers its type. After the log line the
    // coroutine goes to its final suspend point, so Run sees it as done and frees it.
    throw;
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  debug::Log("sequence '" + (task ? task->name : std::string()) + "' stopped by an exception: " + what);
}

namespace detail {

void Suspend(Sequence::Handle h, WaitKind kind, double seconds, std::function<bool()> until) {
  Task* task = h.promise().task;
  if (task) task->scheduler->OnSuspend(*task, kind, seconds, std::move(until));
}

Scheduler::~Scheduler() {
  for (auto& t : tasks_)
    if (t->handle) t->handle.destroy();
}

void Scheduler::Start(Component& owner, std::string_view name, Sequence sequence, bool isInvoke) {
  Sequence::Handle h = sequence.Release();
  if (!h) return;
  auto task = std::make_unique<Task>();
  task->scheduler = this;
  task->handle = h;
  task->owner = &owner;
  task->name = std::string(name);
  task->isInvoke = isInvoke;
  // Must be set before Run: the first wait finds its Task through the promise.
  h.promise().task = task.get();
  Task& t = *task;
  tasks_.push_back(std::move(task));
  Run(t);  // like any engine: a started sequence runs at once up to its first wait
}

void Scheduler::OnSuspend(Task& task, WaitKind kind, double seconds, std::function<bool()> until) {
  task.kind = kind;
  task.suspendStamp = stamp_;
  task.until = std::move(until);
  switch (kind) {
    case WaitKind::Scaled:
      task.resumeAt = time_.time + seconds;
      break;
    case WaitKind::Realtime:
      task.resumeAt = time_.unscaledTime + seconds;
      break;
    case WaitKind::AtScaledTime:
      // Here `seconds` is already a point on the scaled clock, whereas Wait(0.5) begun at time 12
      // resumes at 12.5.
      task.resumeAt = seconds;
      break;
    default:
      task.resumeAt = 0;
      break;
  }
}

void Scheduler::Run(Task& task) {
  task.running = true;
  task.kind = WaitKind::None;
  task.handle.resume();
  task.running = false;
  // Cancelling a running task only sets the flag, since a coroutine may be destroyed only while
  // suspended; it is suspended again here.
  if (task.handle.done() || task.cancelled) {
    task.handle.destroy();
    task.handle = {};
    task.done = true;
  }
}

void Scheduler::Cancel(Task& task) {
  if (task.done) return;
  task.cancelled = true;
  if (!task.running) {  // a running task is freed by Run once it reaches its next wait
    task.handle.destroy();
    task.handle = {};
    task.done = true;
  }
}

void Scheduler::Stop(const Component& owner, std::string_view name, bool invokes) {
  for (std::size_t i = 0; i < tasks_.size(); ++i) {
    Task& t = *tasks_[i];
    if (t.owner == &owner && t.isInvoke == invokes && t.name == name) Cancel(t);
  }
}

void Scheduler::StopAll(const Component& owner, Which which) {
  for (std::size_t i = 0; i < tasks_.size(); ++i) {
    Task& t = *tasks_[i];
    if (t.owner != &owner) continue;
    // For Which::Sequences the inner comparison is false, so it matches tasks whose isInvoke is
    // false.
    if (which == Which::Both || (which == Which::Invokes) == t.isInvoke) Cancel(t);
  }
}

int Scheduler::Count(const Component& owner, std::string_view name, bool invokes) const {
  int n = 0;
  for (const auto& t : tasks_)
    if (!t->done && !t->cancelled && t->owner == &owner && t->isInvoke == invokes && t->name == name) ++n;
  return n;
}

void Scheduler::ResumePhysicsStep() {
  const std::uint64_t stamp = ++stamp_;
  // Resumed code may start sequences and grow tasks_, so the loop uses indices; the Task itself is
  // on the heap and does not move. Waits begun in this pass carry the new stamp and are left for
  // the next step.
  for (std::size_t i = 0; i < tasks_.size(); ++i) {
    Task& t = *tasks_[i];
    if (!t.done && !t.running && t.kind == WaitKind::PhysicsStep && t.suspendStamp < stamp) Run(t);
  }
}

// Frame times are sums of float deltas: without a little slack a 0.3 s wait could miss the frame
// that reaches 0.3 s by a rounding error and end one frame late.
constexpr double kTimeSlack = 1e-6;

void Scheduler::ResumeFrame() {
  // Only tasks that went to sleep before this frame's Update are due: a wait begun during Update
  // (even of 0 s) lasts until the next frame.
  const std::uint64_t boundary = updateStamp_;
  ++stamp_;
  for (std::size_t i = 0; i < tasks_.size(); ++i) {
    Task& t = *tasks_[i];
    if (t.done || t.running || t.suspendStamp >= boundary) continue;
    bool due = false;
    switch (t.kind) {
      case WaitKind::NextFrame:
        due = true;
        break;
      case WaitKind::Scaled:
      case WaitKind::AtScaledTime:
        due = time_.time >= t.resumeAt - kTimeSlack;
        break;
      case WaitKind::Realtime:
        due = time_.unscaledTime >= t.resumeAt - kTimeSlack;
        break;
      case WaitKind::Until:
        // An empty condition counts as met; otherwise it is called once per pass.
        due = !t.until || t.until();
        break;
      default:
        break;
    }
    if (due) Run(t);
  }
}

void Scheduler::ResumeEndOfFrame() {
  // The raised stamp lets an EndOfFrame wait begun in ResumeFrame end in this frame, while one
  // begun in this pass waits for the next call.
  const std::uint64_t stamp = ++stamp_;
  for (std::size_t i = 0; i < tasks_.size(); ++i) {
    Task& t = *tasks_[i];
    if (!t.done && !t.running && t.kind == WaitKind::EndOfFrame && t.suspendStamp < stamp) Run(t);
  }
}

void Scheduler::Compact() {
  std::erase_if(tasks_, [](const std::unique_ptr<Task>& t) { return t->done; });
}

}  // namespace detail
}  // namespace sl
